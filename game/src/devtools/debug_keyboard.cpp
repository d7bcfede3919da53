/*
 * Turns keyboard input into debug controls for recentring the headset, pausing, skipping ahead,
 * restarting at an episode and quitting. Both components poll the input in update and act through
 * the same small helpers, which do nothing to a target whose handle is empty. Each keeps its own
 * play flag, so a pause made through one is not known to the other.
 */
#include "zoq/game/devtools/debug_keyboard.hpp"

#include "zoq/engine/core/world.hpp"
#include "zoq/engine/input/input.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/game/story/chapter_manager.hpp"
#include "zoq/game/story/chapter_static_manager.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(QuillfenController, "zoq::game::QuillfenController") {
  t.field<&QuillfenController::chapterManager>("chapterManager");
  t.field<&QuillfenController::DebugUIGameObject>("DebugUIGameObject");
  t.field<&QuillfenController::DebugSoundGameObject>("DebugSoundGameObject");
  t.field<&QuillfenController::isPlay>("isPlay");
  t.field<&QuillfenController::isControlPressed>("isControlPressed");
}

ZOQ_DEFINE_TYPE(DebugModeKeyboard, "zoq::game::DebugModeKeyboard") {
  t.field<&DebugModeKeyboard::chapterManager>("chapterManager");
  t.field<&DebugModeKeyboard::DebugUIGameObject>("DebugUIGameObject");
  t.field<&DebugModeKeyboard::isPlay>("isPlay");
}

namespace {

using Episode = ChapterStaticManager::Episode;

void toggle(const Handle<GameObject>& object) {
  // The current state is read from the object, so a change made elsewhere is respected.
  if (GameObject* target = object.get()) target->setActive(!target->activeSelf());
}

// The reference is to the caller's own field. It flips even when there is no manager, so it
// follows key presses and not what the story is really doing.
void playPause(const Handle<ChapterManager>& manager, bool& isPlay) {
  isPlay = !isPlay;
  if (ChapterManager* target = manager.get()) target->PlayPause(isPlay);
}

void nextStep(const Handle<ChapterManager>& manager) {
  if (ChapterManager* target = manager.get()) target->GoToNextStepOfCurrentChapter();
}

void fastForward(const Handle<ChapterManager>& manager) {
  if (ChapterManager* target = manager.get()) target->FastForward();
}

// True in the frame where either key is released; the keypad name may be left out.
bool wentUp(const Input& input, const char* key, const char* keypad = nullptr) {
  return input.getKeyUp(key) || (keypad != nullptr && input.getKeyUp(keypad));
}

} // namespace

void QuillfenController::update() {
  World& world = gameObject().world();
  const Input& input = world.input();
  isControlPressed = input.getKey("left ctrl") || input.getKey("right ctrl");

  if (input.getKeyUp("c")) world.headset().recenter();
  if (input.getKeyUp("p")) playPause(chapterManager, isPlay);
  if (input.getKey("return") || input.getKey("r")) ChapterStaticManager::RestartProject(Episode::INTRO);
  if (input.getKeyUp("escape")) world.quit();
  if (wentUp(input, "1", "keypad 1")) ChapterStaticManager::RestartProject(Episode::EP_01);
  if (wentUp(input, "2", "keypad 2")) ChapterStaticManager::RestartProject(Episode::EP_02);
  if (wentUp(input, "3", "keypad 3")) ChapterStaticManager::RestartProject(Episode::EP_03);
  // The keys above work with or without control, the ones below only while it is down. For the
  // release-based ones, the letter must be let go before control.
  if (!isControlPressed) return;

  if (input.getKeyUp("a")) toggle(DebugUIGameObject);
  if (input.getKeyUp("e")) toggle(DebugSoundGameObject);
  if (input.getKeyUp("n")) nextStep(chapterManager);
  // Reads the held state, so fast-forward is asked for again on every frame until the key is
  // released.
  if (input.getKey("m")) fastForward(chapterManager);
}

// Needs no control key for any shortcut, and has no keys for single episodes or for the sound
// object. The checks are independent, so several keys can act in one frame.
void DebugModeKeyboard::update() {
  World& world = gameObject().world();
  const Input& input = world.input();

  if (input.getKeyUp("c")) world.headset().recenter();
  if (input.getKeyUp("p")) playPause(chapterManager, isPlay);
  if (input.getKey("return") || input.getKey("r")) ChapterStaticManager::RestartProject(Episode::INTRO);
  if (input.getKeyUp("a")) toggle(DebugUIGameObject);
  if (input.getKeyUp("escape")) world.quit();
  if (input.getKeyUp("n")) nextStep(chapterManager);
  if (input.getKey("m")) fastForward(chapterManager);
}

} // namespace zoq::game
