/*
 * Turns mouse input into camera movement. CameraMouseRotation turns its own transform while button
 * 0 is held; CameraRig turns by dragging and zooms by easing its camera toward a target object.
 * The rig creates that target in start, the wheel moves it, and update draws the camera after it.
 * Dragging depends on CheckGUI, which combines UIClicked with a lock flag that the caller keeps
 * between frames.
 */
#include "zoq/game/vr/camera_rig.hpp"

#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/ui/ui_events.hpp"

#include <algorithm>

namespace zoq::game {
namespace {
constexpr int kUiLayer = 5;
} // namespace

ZOQ_DEFINE_TYPE(EMUI, "zoq::game::EMUI") {}

// Returns true while the caller owns the drag. The press that succeeds sets both flags; on later
// frames UIClicked is set and the answer is the caller's own flag, so a caller without the lock
// gets false.
bool EMUI::CheckGUI(int mouseButtonIndex, bool& UILockInstigator) {
  const Input& input = gameObject().world().input();
  if (input.getMouseButton(mouseButtonIndex)) {
    if (UIHelpOverlay) return false;
    if (!UIClicked && !UILockInstigator) {
      // Cleared here because without an event system nothing refills the list, and old hits would
      // decide.
      hits_.clear();
      if (const EventSystem* events = EventSystem::current()) events->raycastAll(input.mousePosition(), hits_);
      if (!hits_.empty()) {
        const GameObject* first = hits_.front().gameObject.get();
        // Only the front hit counts. No lock is taken on refusal, so the test runs again on the
        // next held frame.
        if (first != nullptr && first->layer() == kUiLayer) return false;
      }
      UILockInstigator = true;
      UIClicked = true;
      return true;
    }
    if (UIClicked) return UILockInstigator;
    // The caller still holds its lock though nobody holds the drag: settle it as a release would.
  }
  if (input.getMouseButtonUp(mouseButtonIndex) && UILockInstigator) {
    UILockInstigator = false;
    UIClicked = false;
  }
  return false;
}

ZOQ_DEFINE_TYPE(CameraMouseRotation, "zoq::game::CameraMouseRotation") {
  t.field<&CameraMouseRotation::obj>("obj");
  t.field<&CameraMouseRotation::b_ActiveScript>("b_ActiveScript");
  t.field<&CameraMouseRotation::f_axisX>("f_axisX");
  t.field<&CameraMouseRotation::f_AxisY>("f_AxisY");
}

void CameraMouseRotation::start() { gameObject().world().input().setCursorVisible(false); }

void CameraMouseRotation::update() {
  const Input& input = gameObject().world().input();
  if (!input.getMouseButton(0)) return;
  const Vector2 move = input.mouseDelta();
  // Angles are accumulated here, not read back from the transform. A move of (3, 1) adds 6 to the
  // yaw and takes 2 from the pitch.
  f_axisX += 2.0f * move.x;
  f_AxisY -= 2.0f * move.y;
  transform().setEulerAngles(Vector3{f_AxisY, f_axisX, 0.0f});
}

ZOQ_DEFINE_TYPE(CameraRig, "zoq::game::CameraRig") {
  t.field<&CameraRig::defaultRot>("defaultRot");
  t.field<&CameraRig::defaultPos>("defaultPos");
  t.field<&CameraRig::cam>("cam");
  t.field<&CameraRig::zoomSens>("zoomSens");
  t.field<&CameraRig::rotSens>("rotSens");
  t.field<&CameraRig::pos_old>("pos_old");
  t.field<&CameraRig::pos_new>("pos_new");
  t.field<&CameraRig::m_UILockInstigator>("m_UILockInstigator");
  t.method<&CameraRig::ResetTransform>("ResetTransform");
}

void CameraRig::start() {
  defaultRot = transform().rotation();
  GameObject* target = gameObject().world().createGameObject("pos_new", gameObject().scene());
  // As a child of the rig, the target swings round with it when the rig turns.
  target->transform().setParent(&transform(), false);
  if (const GameObject* camera = cam.get()) {
    target->transform().setPosition(camera->transform().position());
    target->transform().setRotation(camera->transform().rotation());
  }
  pos_new = target;
  defaultPos = target->transform().position();
}

void CameraRig::update() {
  World& world = gameObject().world();
  const Input& input = world.input();
  GameObject* target = pos_new.get();
  const float wheel = input.mouseScrollDelta().y;
  if (target != nullptr && wheel != 0.0f) {
    Transform& zoom = target->transform();
    zoom.setPosition(zoom.position() + zoom.forward() * (6.0f * wheel));
  }
  GameObject* camera = cam.get();
  if (camera != nullptr && target != nullptr) {
    // The share of the remaining distance covered this frame: zoomSens 5 and a 0.02 s frame give
    // 0.02. The clamp keeps a long frame from overshooting the target.
    const float t = std::clamp(zoomSens * world.time().deltaTime * 0.2f, 0.0f, 1.0f);
    const Vector3 from = camera->transform().position();
    pos_old = from + (target->transform().position() - from) * t;
    camera->transform().setPosition(pos_old);
  }
  if (CheckGUI(0, m_UILockInstigator)) {
    const Vector2 move = input.mouseDelta();
    // Yaw about world up and pitch about the rig's own axis keep dragging from adding roll.
    transform().rotate(math::up, move.x * rotSens, Space::World);
    transform().rotate(Vector3{-1.0f, 0.0f, 0.0f}, move.y * rotSens, Space::Self);
  }
}

void CameraRig::ResetTransform() {
  // Rotation goes first: turning the rig afterwards would carry its child target away from
  // defaultPos.
  transform().setRotation(defaultRot);
  if (GameObject* target = pos_new.get()) target->transform().setPosition(defaultPos);
}

} // namespace zoq::game
