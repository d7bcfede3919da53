#pragma once
// A gaze (dwell) button. While something points at it (`isUpdate`, set by the gaze ray), its fill
// image grows; when full, the button activates once: it marks the other buttons of its group as
// spent, fires `OnActivate` and hides the pointer object. Looking away drains the dwell at the
// rate it filled, so a short glance away costs only the time spent away. Its shortcut key
// activates it on release, spent or not. Everything stands still while a headset is present
// without input focus.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/ui/ui.hpp"

#include <string>
#include <vector>

namespace zoq::game {

class UIVRButton final : public Behaviour {
  ZOQ_OBJECT(UIVRButton, Behaviour)
public:
  /// What the button does: an event list without arguments.
  using MyEvent = EventList;

  /// Shows the dwell progress through its fill amount.
  Handle<Image> image;
  /// Seconds of pointing to activate. Not above 0: the first frame pointed at activates.
  float timeActivate = 1.0f;
  /// The pointer visual, deactivated when the button activates.
  Handle<GameObject> rayCastPointerObject;
  MyEvent OnActivate;
  /// Key that activates the button when released ("" for none).
  std::string shortcutKey;
  /// Something points at the button this frame.
  bool isUpdate = false;
  /// Dwell accumulated so far, in seconds.
  float updateCounter = 0.0f;
  bool hasBeenActivated = false;
  /// Another button of the group activated: this one shows empty and no longer fills.
  bool otherButtonHasBeenActivated = false;
  /// The other buttons of the same group.
  std::vector<Handle<UIVRButton>> OtherButtons;

  /// For pointers and event lists: start and stop pointing at the button.
  void OnCursorUpdate() { isUpdate = true; }
  void OnCursorExit() { isUpdate = false; }
  /// Activates the button (also when it already did or is spent).
  void Activate();

  void onEnable() override;
  void update() override;

private:
  void showState(float deltaTime);
};

} // namespace zoq::game
