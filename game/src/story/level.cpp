/*
 * Collects Light components from the game object's hierarchy into lights; each Init replaces the
 * earlier list, so repeated calls add no duplicates.
 */
#include "zoq/game/story/level.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/reflect/reflection.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(Level, "zoq::game::Level") {
  t.field<&Level::ID>("ID");
  t.method<&Level::Init>("Init");
}

void Level::Init() {
  std::vector<Light*> found;
  gameObject().getComponentsInChildren(found, false);
  lights.assign(found.begin(), found.end());
}

} // namespace zoq::game
