/*
 * Prepares the level manager, recentres the headset and runs a chapter over the step range in its
 * fields, either on start or when Init is called.
 */
#include "zoq/game/story/chapter_launcher.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/story/level_manager.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(ChapterLauncher, "zoq::game::ChapterLauncher") {
  t.field<&ChapterLauncher::chapter>("chapter");
  t.field<&ChapterLauncher::launchOnStart>("launchOnStart");
  t.field<&ChapterLauncher::stepBegin>("stepBegin");
  t.field<&ChapterLauncher::stepEnd>("stepEnd");
  t.method<&ChapterLauncher::Init>("Init");
}

void ChapterLauncher::start() {
  if (launchOnStart) Init();
}

void ChapterLauncher::Init() {
  if (LevelManager* levels = LevelManager::Instance()) levels->Init();
  gameObject().world().headset().recenter();
  Chapter* target = chapter.get();
  if (target == nullptr) {
    log::error("ChapterLauncher " + gameObject().name() + ": no chapter to start");
    return;
  }
  // Init has to come first: StartChapter runs the first step at once, and that step needs the
  // running list Init opens.
  target->Init();
  target->StartChapter(stepBegin, stepEnd);
}

} // namespace zoq::game
