#pragma once
// The story's pause: the controller's menu button or the P key pauses and resumes; losing
// application focus, coming back from a suspension, or the headset taking input or VR focus away
// pauses too. The pause stops every timeline player and audio source that is playing and resumes
// exactly those; while paused it catches every frame what starts playing meanwhile (a scene that
// finishes loading, for example). It opens the pause menu, whose camera becomes the current one.
//
// It works on the engine's players and sources directly, not through the chapter.

#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/render/camera.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/timeline/timeline.hpp"

#include <vector>

namespace zoq::game {

class Pause final : public Behaviour {
  ZOQ_OBJECT(Pause, Behaviour)
public:
  /// Shown while paused (optional); the first camera below it is current while it shows.
  Handle<GameObject> PauseMenu;
  /// While this object is active in the hierarchy, pausing is refused (optional).
  Handle<GameObject> DontPauseIfActive;
  bool Paused = false;
  /// A restart was requested: input is no longer read.
  bool Restarting = false;
  /// Players this component paused, to be resumed.
  std::vector<Handle<TimelinePlayer>> Timelines;
  /// Audio sources this component paused, to be resumed (not those a paused timeline drives).
  std::vector<Handle<AudioSource>> AudioSources;
  /// The camera that was current when the menu opened.
  Handle<Camera> MainCamera;

  /// Pauses whatever plays now (again every frame while paused) and opens the menu. Refused while
  /// `DontPauseIfActive` is active.
  void _Pause();
  /// Resumes what the pause stopped and still exists, and closes the menu.
  void _UnPause();
  /// Hides the menu's buttons and panels (its camera stays) and loads the loader scene in single
  /// mode, which starts the experience over. Nothing is read from the input afterwards.
  void _Restart();

  void update() override;
  void onApplicationFocus(bool hasFocus) override;
  void onApplicationPause(bool paused) override;

private:
  void collectDrivenAudio();
  void openMenu();
  void closeMenu();

  // Scratch lists reused from frame to frame: the pause runs every frame while paused.
  std::vector<Component*> found_;
  std::vector<AudioSource*> driven_;
  // The camera chosen explicitly when the menu opened (null: the depth rule picked it), so that
  // closing the menu gives back exactly the choice that was in effect.
  Handle<Camera> previousChoice_;
  bool menuOpened_ = false;
};

} // namespace zoq::game
