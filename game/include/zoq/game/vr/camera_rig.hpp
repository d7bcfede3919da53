#pragma once
// Desktop viewing aids driven by the mouse: `CameraMouseRotation` looks around while the left
// button is held; `CameraRig` is a free orbit camera with wheel zoom. `EMUI` arbitrates the mouse
// drag between them and the UI. See docs/vr-rig.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/ui/ui_events.hpp"

#include <vector>

namespace zoq::game {

/// Base of the components that drag with the mouse. The first one whose drag starts away from a
/// UI element owns the drag until the button is released; the others are refused meanwhile.
class EMUI : public Behaviour {
  ZOQ_OBJECT(EMUI, Behaviour)
public:
  /// Some component holds the mouse drag (shared by every EMUI of the process).
  static inline bool UIClicked = false;
  /// A help overlay blocks dragging (nothing in the game sets it).
  static inline bool UIHelpOverlay = false;

  /// Whether the caller may drag this frame with mouse button `mouseButtonIndex`;
  /// `UILockInstigator` is the caller's own flag saying that it holds the drag.
  bool CheckGUI(int mouseButtonIndex, bool& UILockInstigator);

private:
  std::vector<UIRaycastResult> hits_;
};

/// Looks around while the left mouse button is held: 2 degrees per unit of mouse movement.
class CameraMouseRotation final : public Behaviour {
  ZOQ_OBJECT(CameraMouseRotation, Behaviour)
public:
  /// Kept for authoring; nothing reads them.
  Handle<GameObject> obj;
  bool b_ActiveScript = false;
  /// Accumulated heading and pitch in degrees.
  float f_axisX = 0.0f;
  float f_AxisY = 0.0f;

  void start() override;
  void update() override;
};

/// A free orbit camera: the mouse wheel moves a zoom target ("pos_new", a child made at start)
/// along its forward direction, the camera glides toward it by `zoomSens` × frame time × 0.2 of
/// the way each frame, and a drag turns the rig about the world up axis and its own left axis.
class CameraRig final : public EMUI {
  ZOQ_OBJECT(CameraRig, EMUI)
public:
  Quaternion defaultRot{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 defaultPos{0.0f, 0.0f, 0.0f};
  /// The camera's object, moved toward the zoom target.
  Handle<GameObject> cam;
  float zoomSens = 3.0f;
  float rotSens = 6.0f;
  Vector3 pos_old{0.0f, 0.0f, 0.0f};
  Handle<GameObject> pos_new;
  bool m_UILockInstigator = false;

  /// Back to the starting orientation and zoom target; the camera glides back over the next frames.
  void ResetTransform();

  void start() override;
  void update() override;
};

} // namespace zoq::game
