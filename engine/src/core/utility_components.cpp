#include "zoq/engine/core/utility_components.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/routine.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace zoq {

ZOQ_DEFINE_TYPE(DelayedEvent, "zoq::DelayedEvent") {
  t.field<&DelayedEvent::delay>("delay");
  t.field<&DelayedEvent::onElapsed>("onElapsed");
  t.field<&DelayedEvent::repeat>("repeat");
}

void DelayedEvent::start() {
  started_ = true;
  startRoutine(countDown());
}

void DelayedEvent::onEnable() {
  // The first count starts with start(); a later enable starts a fresh one.
  if (started_) startRoutine(countDown());
}

void DelayedEvent::onDisable() { stopAllRoutines(); }

Routine DelayedEvent::countDown() {
  const World& world = gameObject().world();
  // Each firing is due a whole number of delays after the start, not one delay after the last
  // firing: a delay that is not a whole number of frames then does not drift.
  double due = world.time().time + static_cast<double>(delay);
  std::int64_t firedFrame = -1;
  do {
    co_await WaitSeconds{due - world.time().time};
    // A repeating event with no delay fires once per frame, never twice in one.
    while (world.time().frameCount == firedFrame) co_await NextFrame{};
    firedFrame = world.time().frameCount;
    ++fired_;
    const Handle<DelayedEvent> self(this);
    onElapsed.invoke();
    if (!self) co_return;
    due = delay > 0.0f ? due + static_cast<double>(delay) : world.time().time;
  } while (repeat);
}

ZOQ_DEFINE_TYPE(SceneSwitcher, "zoq::SceneSwitcher") {
  t.method<&SceneSwitcher::loadSingle>("LoadSingle");
  t.method<&SceneSwitcher::loadAdditive>("LoadAdditive");
  t.method<&SceneSwitcher::unload>("Unload");
}

void SceneSwitcher::loadSingle(const std::string& scene) {
  gameObject().world().scenes().loadSceneAsync(scene, LoadSceneMode::Single);
}

void SceneSwitcher::loadAdditive(const std::string& scene) {
  gameObject().world().scenes().loadSceneAsync(scene, LoadSceneMode::Additive);
}

void SceneSwitcher::unload(const std::string& scene) { gameObject().world().scenes().unloadSceneAsync(scene); }

ZOQ_DEFINE_TYPE(LogMessage, "zoq::LogMessage") {
  t.method<&LogMessage::info>("Info");
  t.method<&LogMessage::warning>("Warning");
  t.method<&LogMessage::error>("Error");
}

void LogMessage::info(const std::string& message) { gameObject().world().log().info(message); }
void LogMessage::warning(const std::string& message) { gameObject().world().log().warning(message); }
void LogMessage::error(const std::string& message) { gameObject().world().log().error(message); }

ZOQ_DEFINE_TYPE(Spawner, "zoq::Spawner") {
  t.field<&Spawner::templateObject>("template");
  t.field<&Spawner::parent>("parent");
  t.method<&Spawner::spawn>("Spawn");
}

GameObject* Spawner::spawn() {
  World& world = gameObject().world();
  const GameObject* original = templateObject.get();
  if (original == nullptr) {
    world.log().error("Spawner on " + gameObject().path() + ": no template to spawn");
    return nullptr;
  }
  return world.instantiate(*original, parent.get());
}

ZOQ_DEFINE_TYPE(LookAt, "zoq::LookAt") { t.method<&LookAt::lookAtObject>("LookAtObject"); }

void LookAt::lookAtObject(GameObject* target) {
  if (target == nullptr) return;
  Transform& self = transform();
  const Vector3 offset = target->transform().position() - self.position();
  const float length = glm::length(offset);
  if (!(length > 0.0f)) return;
  const Vector3 direction = offset / length;
  constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;
  // Rotations turn about Z, then X, then Y: the pitch about X tilts the forward direction down for
  // positive angles, the heading about Y turns it from +Z towards +X.
  const float pitch = -std::asin(std::clamp(direction.y, -1.0f, 1.0f)) * kDegrees;
  const bool vertical = std::abs(direction.x) < 1e-6f && std::abs(direction.z) < 1e-6f;
  const float heading = vertical ? self.eulerAngles().y : std::atan2(direction.x, direction.z) * kDegrees;
  self.setEulerAngles(Vector3{pitch, heading, 0.0f});
}

ZOQ_DEFINE_TYPE(QuitApplication, "zoq::QuitApplication") { t.method<&QuitApplication::quit>("Quit"); }

void QuitApplication::quit() { gameObject().world().quit(); }

} // namespace zoq
