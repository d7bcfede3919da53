#pragma once
// Keyboard shortcuts that drive the story without its normal flow: play and pause, restarts,
// episode jumps, step skipping and fast-forward, and the debug panels shown or hidden.
//
// "Released" keys act in the frame the key goes up; "held" keys act every frame while the key is
// down (so a held R restarts the introduction every frame, and a held M fast-forwards 0.3 s a frame).

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/object.hpp"

namespace zoq::game {

class ChapterManager;

/// The main developer controller. C, P, Return/R, Escape and the episode keys 1-3 (top row or keypad)
/// work alone; A, E, N and M need either Control key held.
class QuillfenController final : public Behaviour {
  ZOQ_OBJECT(QuillfenController, Behaviour)
public:
  Handle<ChapterManager> chapterManager;
  Handle<GameObject> DebugUIGameObject;
  Handle<GameObject> DebugSoundGameObject;
  /// The state the next P press toggles away from: the first press pauses.
  bool isPlay = true;
  /// Refreshed at the start of every frame.
  bool isControlPressed = false;

  void update() override;
};

/// The same shortcuts without Control (and without the sound panel and the episode keys).
class DebugModeKeyboard final : public Behaviour {
  ZOQ_OBJECT(DebugModeKeyboard, Behaviour)
public:
  Handle<ChapterManager> chapterManager;
  Handle<GameObject> DebugUIGameObject;
  bool isPlay = true;

  void update() override;
};

} // namespace zoq::game
