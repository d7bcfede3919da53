/*
 * Brings the running world back to a starting state: it unloads scenes other than the main one,
 * hides buttons and version info, silences the music and stops the timelines it finds. For an
 * episode with a launch timeline it then plays that one.
 */
#include "zoq/game/story/chapter_static_manager.hpp"

#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/timeline/timeline.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/vr/ui_vr_button.hpp"

#include <string>
#include <vector>

namespace zoq::game {

namespace {

constexpr const char* kMainScene = "main";

// Null means the episode has no launch timeline, as for INTRO, and RestartProject then ends with
// everything stopped. The names have to match the scene objects exactly.
const char* launchTimelineName(ChapterStaticManager::Episode ep) {
  switch (ep) {
  case ChapterStaticManager::Episode::EP_01: return "TL_LAUNCH_EP01";
  case ChapterStaticManager::Episode::EP_02: return "TL_LAUNCH_EP02";
  case ChapterStaticManager::Episode::EP_03: return "TL_LAUNCH_EP03";
  case ChapterStaticManager::Episode::INTRO: break;
  }
  return nullptr;
}

} // namespace

void ChapterStaticManager::UnloadAllLevels() {
  SceneManager& scenes = World::current().scenes();
  // The unloads are asynchronous: the list of loaded scenes does not change under this loop.
  for (int i = 0; i < scenes.sceneCount(); ++i) {
    Scene* scene = scenes.sceneAt(i);
    if (scene != nullptr && scene->sceneName() != kMainScene) scenes.unloadSceneAsync(scene);
  }
}

void ChapterStaticManager::RestartProject(Episode ep) {
  World& world = World::current();
  UnloadAllLevels();

  std::vector<UIVRButton*> buttons;
  world.findObjectsOfType(buttons);
  for (UIVRButton* button : buttons) button->gameObject().setActive(false);

  if (GameObject* version = world.find("BuildVersionInfo")) version->setActive(false);

  GameObject* music = world.find("MUSIC_Loop");
  if (AudioSource* source = music != nullptr ? music->getComponent<AudioSource>() : nullptr) {
    source->mute = true;
    source->setEnabled(false);
  } else {
    log::info("MUSIC_Loop not found");
  }

  std::vector<TimelinePlayer*> players;
  world.findObjectsOfType(players);
  // Held as handles because stopping one player may lead to another being destroyed; each is
  // tested again before use.
  std::vector<Handle<TimelinePlayer>> handles(players.begin(), players.end());
  for (const Handle<TimelinePlayer>& player : handles)
    if (TimelinePlayer* p = player.get()) p->stop();

  const char* launch = launchTimelineName(ep);
  if (launch == nullptr) return;
  // Runs after all players were stopped, so the launch timeline is not halted again. Only the
  // first player with the name is started.
  for (const Handle<TimelinePlayer>& player : handles) {
    TimelinePlayer* p = player.get();
    if (p != nullptr && p->gameObject().name() == launch) {
      p->play();
      return;
    }
  }
}

} // namespace zoq::game
