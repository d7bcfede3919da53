/*
 * Fades a filter material in as this object moves away from a collider. Each frame, update
 * measures the distance between the two positions and, beyond distMin, writes an alpha that grows
 * linearly and reaches 1 at distMax. The colour's other channels are kept.
 */
#include "zoq/game/effects/camera_filter.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <charconv>
#include <string>

namespace zoq::game {

ZOQ_DEFINE_TYPE(CameraFilter, "zoq::game::CameraFilter") {
  t.field<&CameraFilter::MaterialFilter>("MaterialFilter");
  t.field<&CameraFilter::otherCollider>("otherCollider");
  t.field<&CameraFilter::distMin>("distMin");
  t.field<&CameraFilter::distMax>("distMax");
}

namespace {
/// The shortest text that reads back as the same float ("0.5", "1", "0.3").
std::string shortest(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
} // namespace

void CameraFilter::awake() { tr = &transform(); }

void CameraFilter::update() {
  Collider* other = otherCollider.get();
  Material* filter = MaterialFilter.get();
  if (other == nullptr) throw Error("CameraFilter has no otherCollider");
  if (filter == nullptr) throw Error("CameraFilter has no MaterialFilter");
  // Falls back to the component's own transform if awake has not stored one.
  Transform* own = tr.get() != nullptr ? tr.get() : &transform();
  const float d = glm::distance(other->transform().position(), own->position());
  if (d <= distMin) return;
  World& world = gameObject().world();
  world.log().info("on est trop loin là");
  // With distMin 2 and distMax 4, a distance of 3 gives 0.5. Equal limits never reach the
  // division, because a distance above distMin is then above distMax too.
  const float alpha = d > distMax ? 1.0f : (d - distMin) / (distMax - distMin);
  Color color = filter->color();
  color.a = alpha;
  filter->setColor(color);
  world.log().info("alpha : " + shortest(alpha));
}

} // namespace zoq::game
