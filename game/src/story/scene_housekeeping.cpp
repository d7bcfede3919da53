/*
 * Small components that act once at a lifecycle point, mostly to switch off or remove their own
 * object. The disabling ones work in awake, while unloading levels and destroying the object wait
 * for start. ActiveScene instead works in onEnable, so enabling it again makes its scene the
 * active one again.
 */
#include "zoq/game/story/scene_housekeeping.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/story/chapter_static_manager.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(SceneUnloadAtStart, "zoq::game::SceneUnloadAtStart") {}
ZOQ_DEFINE_TYPE(ActiveScene, "zoq::game::ActiveScene") {}
ZOQ_DEFINE_TYPE(DisabledAtStart, "zoq::game::DisabledAtStart") {}
ZOQ_DEFINE_TYPE(DisabledOnBuild, "zoq::game::DisabledOnBuild") {}
ZOQ_DEFINE_TYPE(DisabledAtStartIfNotActiveScene, "zoq::game::DisabledAtStartIfNotActiveScene") {}
ZOQ_DEFINE_TYPE(DestroyOnPlay, "zoq::game::DestroyOnPlay") {}
ZOQ_DEFINE_TYPE(DisactiveInFrontOfMask, "zoq::game::DisactiveInFrontOfMask") {
  t.field<&DisactiveInFrontOfMask::mask>("mask");
  t.field<&DisactiveInFrontOfMask::trCam>("trCam");
  t.field<&DisactiveInFrontOfMask::smr>("smr");
}
ZOQ_DEFINE_TYPE(DontOverrideLighting, "zoq::game::DontOverrideLighting") {}

void SceneUnloadAtStart::start() { ChapterStaticManager::UnloadAllLevels(); }

void ActiveScene::onEnable() {
  if (Scene* scene = gameObject().scene()) gameObject().world().scenes().setActiveScene(scene);
}

void DisabledAtStart::awake() { gameObject().setActive(false); }

void DisabledOnBuild::awake() { gameObject().setActive(false); }

void DisabledAtStartIfNotActiveScene::awake() {
  // Compared only once, at awake: if another scene becomes active later, this check neither
  // disables the object nor brings it back.
  if (gameObject().scene() != gameObject().world().scenes().activeScene()) gameObject().setActive(false);
}

void DestroyOnPlay::start() { gameObject().world().destroy(&gameObject()); }

} // namespace zoq::game
