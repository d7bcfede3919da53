// The camera rig and tracking: recentring by runtime, cancelled tracking, the controller
// trigger's hysteresis, rotation copies, look-at, and the desktop mouse rig with its drag lock.

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/engine/render/camera.hpp"
#include "zoq/engine/ui/ui.hpp"
#include "zoq/engine/ui/ui_events.hpp"
#include "zoq/game/vr/camera_rig.hpp"
#include "zoq/game/vr/camera_vr.hpp"
#include "zoq/game/vr/disable_tracking.hpp"
#include "zoq/game/vr/oculus_controller.hpp"
#include "zoq/game/vr/rig_transforms.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zoq::game {
namespace {

// An absolute tolerance, applied to one component at a time. On |w| of a unit quaternion it is
// looser than it looks: w is the cosine of half the angle, so 0.9999 still admits a turn of about
// 1.6 degrees.
constexpr float kTolerance = 1e-4f;

void expectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// UIClicked and UIHelpOverlay belong to no World, so they outlive the fixture. Clearing them on
// both sides keeps a drag or overlay left on by one test from deciding the next.
class VrRigTest : public zoq::testing::TestWorld {
protected:
  VrRigTest() {
    EMUI::UIClicked = false;
    EMUI::UIHelpOverlay = false;
  }
  ~VrRigTest() override {
    EMUI::UIClicked = false;
    EMUI::UIHelpOverlay = false;
  }
  GameObject* make(const std::string& name, GameObject* parent = nullptr) {
    GameObject* o = world().createGameObject(name, &testScene());
    if (parent != nullptr) o->transform().setParent(&parent->transform(), false);
    return o;
  }
};

TEST_F(VrRigTest, RecentringLowersTheRigByTheStandingHeightOnlyUnderOpenVR) {
  struct Case {
    const char* runtime;
    Vector3 expected;
  };
  // The third case differs from the first in letter case alone and expects no offset, which pins
  // the comparison as case-sensitive.
  const Case cases[] = {{"OpenVR", {0.0f, -1.6f, 0.0f}}, {"Oculus", {0.0f, 0.0f, 0.0f}}, {"openvr", {0.0f, 0.0f, 0.0f}}};
  for (const Case& c : cases) {
    world().headset().setRuntimeName(c.runtime);
    GameObject* parent = make("Parent");
    parent->transform().setPosition({2.0f, 5.0f, 0.0f});
    GameObject* rig = make("Rig", parent);
    // A non-zero start, so that an untouched rig can't pass for one put back to zero.
    rig->transform().setLocalPosition({0.3f, 0.4f, 0.5f});
    // One headset serves the whole loop and its count keeps growing, so a case compares with the
    // count just before its component is added.
    const int before = world().headset().recenterCount();
    auto* cameraVR = rig->addComponent<CameraVR>();
    EXPECT_FLOAT_EQ(cameraVR->heightY, 1.6f);
    run(1);
    EXPECT_EQ(world().headset().recenterCount(), before + 1) << c.runtime << ": recentred before the first frame";
    expectNear(rig->transform().localPosition(), c.expected, c.runtime);
    // The offset is local: under OpenVR a parent at height 5 leaves the rig at 5 - 1.6 = 3.4 in
    // the world.
    expectNear(rig->transform().position(), Vector3{2.0f, 5.0f, 0.0f} + c.expected, c.runtime);
    world().destroyImmediate(parent);
  }
}

TEST_F(VrRigTest, TheYKeyRecentresAgainOnlyOnTheFrameItGoesDown) {
  GameObject* rig = make("Rig");
  rig->addComponent<CameraVR>();
  run(1);
  rig->transform().setLocalPosition({1.0f, 1.0f, 1.0f});
  world().input().pressKey("y");
  run(3);
  // One recentring came from the first frame and one from the key press; the further frames with
  // the key held add none.
  EXPECT_EQ(world().headset().recenterCount(), 2);
  expectNear(rig->transform().localPosition(), Vector3{0.0f}, "recentred");
  // Changed after the component's first frame, so the -1.6 below holds only if the name is read
  // again at the recentring.
  world().headset().setRuntimeName("OpenVR");
  world().input().releaseKey("y");
  // This frame with the key up lets the next press count as going down again.
  run(1);
  world().input().pressKey("Y");
  run(1);
  EXPECT_EQ(world().headset().recenterCount(), 3);
  expectNear(rig->transform().localPosition(), Vector3{0.0f, -1.6f, 0.0f}, "recentred under OpenVR");
}

TEST_F(VrRigTest, DisableTrackingMovesTheObjectOppositeToTheTrackedCamera) {
  GameObject* prop = make("Prop");
  prop->transform().setLocalPosition({1.0f, 2.0f, 3.0f});
  GameObject* head = make("Head", prop);
  head->addComponent<Camera>();
  auto* tracking = prop->addComponent<DisableTracking>();
  run(1);
  // The test did not assign cam: the component found the Camera on the child itself.
  EXPECT_EQ(tracking->cam.get(), head->getComponent<Camera>());
  expectNear(prop->transform().localPosition(), Vector3{1.0f, 2.0f, 3.0f}, "off: nothing moves");

  tracking->DisableTraking = true;
  // Expected position by component: 1 - 0.2 = 0.8, 2 - 1.7 = 0.3 and 3 + 0.1 = 3.1. The start
  // position must therefore date from before the head moved.
  head->transform().setLocalPosition({0.2f, 1.7f, -0.1f});
  head->transform().setLocalEulerAngles({10.0f, 40.0f, 5.0f});
  run(1);
  expectNear(prop->transform().localPosition(), Vector3{0.8f, 0.3f, 3.1f}, "startPos minus the head");
  // The head's world rotation is the prop's times its own: the identity once cancelled.
  const Quaternion headWorld = head->transform().rotation();
  // q and -q are the same rotation, so the sign of w is ignored.
  EXPECT_NEAR(std::abs(headWorld.w), 1.0f, kTolerance);
}

TEST_F(VrRigTest, TheTriggerTogglesOncePerPullWithHysteresisAtExactly095) {
  GameObject* canvas = make("Canvas");
  GameObject* target = make("FirstButton");
  GameObject* events = make("EventSystem");
  auto* eventSystem = events->addComponent<EventSystem>();
  GameObject* hand = make("Hand");
  auto* controller = hand->addComponent<OculusController>();
  controller->canvasToDisplay = canvas;
  controller->m_controller = Controller::Left;
  controller->activeObjectEvent = target;
  run(1);
  EXPECT_FALSE(canvas->activeSelf()) << "hidden before the first frame";

  // The steps share one controller, so their order matters: a row gives the state left after its
  // frame. The rows at 0.95f also need a float threshold, since 0.95f is slightly below the double
  // 0.95 and would re-arm against that.
  struct Step {
    float trigger;
    bool canvasActive;
    bool pulled;
  };
  // clang-format off
  const std::vector<Step> steps{
      {0.95f, false, false},  // exactly 0.95 does not fire
      {1.0f,  true,  true},   // a pull toggles once...
      {1.0f,  true,  true},   // ...not every frame it is held
      {0.95f, true,  true},   // exactly 0.95 does not re-arm
      {0.96f, true,  true},
      {0.94f, true,  false},  // below re-arms
      {0.99f, false, true},   // the next pull toggles back
      {0.0f,  false, false},
  };
  // clang-format on
  int frame = 0;
  for (const Step& s : steps) {
    world().headset().setAxis("PrimaryIndexTrigger", Controller::Left, s.trigger);
    run(1);
    ++frame;
    EXPECT_EQ(canvas->activeSelf(), s.canvasActive) << "step " << frame;
    EXPECT_EQ(controller->triggerIsPulled, s.pulled) << "step " << frame;
    EXPECT_FLOAT_EQ(controller->f, s.trigger) << "step " << frame;
  }
  // The canvas is hidden again by now, yet the target is still selected.
  EXPECT_EQ(eventSystem->currentSelectedGameObject(), target);

  // The other controller's trigger is not this one's.
  world().headset().setAxis("PrimaryIndexTrigger", Controller::Right, 1.0f);
  run(2);
  EXPECT_FALSE(canvas->activeSelf());
}

TEST_F(VrRigTest, CopyTransformRotationTakesPitchAndHeadingAndNeverRoll) {
  struct Case {
    bool x;
    bool y;
    Vector3 expected;
  };
  // The source is rolled by 20 degrees in each case, yet the expected z stays 0 even with copyRotZ
  // set.
  const Case cases[] = {{false, true, {0.0f, 45.0f, 0.0f}}, {true, false, {30.0f, 0.0f, 0.0f}}, {true, true, {30.0f, 45.0f, 0.0f}}};
  for (const Case& c : cases) {
    GameObject* other = make("Other");
    other->transform().setEulerAngles({30.0f, 45.0f, 20.0f});
    GameObject* follower = make("Follower");
    follower->transform().setLocalPosition({0.0f, 1.0f, 0.0f});
    auto* copy = follower->addComponent<CopyTransformRotation>();
    copy->other = &other->transform();
    copy->copyRotX = c.x;
    copy->copyRotY = c.y;
    copy->copyRotZ = true; // read by nothing
    run(1);
    expectNear(follower->transform().eulerAngles(), c.expected, "copy");
    EXPECT_EQ(copy->_t.get(), &follower->transform());
    expectNear(copy->initPos, Vector3{0.0f, 1.0f, 0.0f}, "initPos");
    // Limited to the heading-only case, since a copied pitch of 30 degrees tilts the up axis.
    if (!c.x) expectNear(follower->transform().up(), math::up, "heading only stays level");
    // The test does not clear copy->other, so the component has to notice that its source is gone
    // and keep the last rotation.
    world().destroyImmediate(other);
    run(1); // the source gone: nothing changes
    expectNear(follower->transform().eulerAngles(), c.expected, "source gone");
    world().destroyImmediate(follower);
  }
}

TEST_F(VrRigTest, ResetTransformAndCameraLookAt) {
  GameObject* parent = make("Parent");
  // The turned parent tells world from local: if only the local rotation were cleared, the prop
  // would keep the 90-degree heading and |w| would be cos 45 = 0.707. The position, by contrast,
  // is checked in local space.
  parent->transform().setEulerAngles({0.0f, 90.0f, 0.0f});
  GameObject* prop = make("Prop", parent);
  prop->transform().setLocalPosition({1.0f, 2.0f, 3.0f});
  prop->transform().setLocalEulerAngles({10.0f, 0.0f, 0.0f});
  prop->setActive(false);
  prop->addComponent<ResetTransform>();
  // No frame runs before the checks, so the reset has to be done by the time this call returns.
  prop->setActive(true);
  expectNear(prop->transform().localPosition(), Vector3{0.0f}, "reset position");
  EXPECT_NEAR(std::abs(prop->transform().rotation().w), 1.0f, kTolerance) << "world identity";

  GameObject* target = make("Target");
  target->transform().setPosition({0.0f, 3.0f, 4.0f});
  GameObject* looker = make("Looker");
  looker->addComponent<CameraLookAt>()->target = &target->transform();
  run(1);
  // The target is 5 units away, so the direction is (0, 3/5, 4/5).
  expectNear(looker->transform().forward(), Vector3{0.0f, 0.6f, 0.8f}, "aims at the target");
  EXPECT_NEAR(looker->transform().right().y, 0.0f, kTolerance) << "world up kept up";
}

TEST_F(VrRigTest, CameraMouseRotationTurnsWhileTheLeftButtonIsHeld) {
  GameObject* viewer = make("Viewer");
  auto* rotation = viewer->addComponent<CameraMouseRotation>();
  run(1);
  EXPECT_FALSE(world().input().cursorVisible());
  world().input().moveMouse({3.0f, 1.0f});
  run(1);
  EXPECT_FLOAT_EQ(rotation->f_axisX, 0.0f) << "button not held";
  world().input().pressMouseButton(0);
  world().input().moveMouse({3.0f, 1.0f});
  run(1);
  world().input().moveMouse({1.0f, -2.0f});
  run(1);
  // Held moves add up, doubled, with the vertical sign flipped: (3 + 1) x 2 = 8 and (1 - 2) x -2 =
  // 2. Had the move without the button counted, the first sum would be 14.
  EXPECT_FLOAT_EQ(rotation->f_axisX, 8.0f);
  EXPECT_FLOAT_EQ(rotation->f_AxisY, 2.0f);
  expectNear(viewer->transform().eulerAngles(), Vector3{2.0f, 8.0f, 0.0f}, "Euler angles");
}

class CameraRigTest : public VrRigTest {
protected:
  // Builds a rig at the origin with its camera as a child. Call it before run(): the first frame
  // reads cam and takes the camera's position as the default for the zoom target.
  CameraRig& rig(const std::string& name, Vector3 cameraAt = {0.0f, 0.0f, -10.0f}) {
    GameObject* rigObject = make(name);
    GameObject* camera = make(name + "Camera", rigObject);
    camera->transform().setPosition(cameraAt);
    auto* r = rigObject->addComponent<CameraRig>();
    r->cam = camera;
    return *r;
  }
  static Vector3 cameraPosition(const CameraRig& r) { return r.cam->transform().position(); }
};

TEST_F(CameraRigTest, TheCameraGlidesOnePercentOfTheWayPerFrameAtZoomSens3And60Fps) {
  // The 1 % step asserted below holds for this frame length.
  world().setFixedDeltaTime(1.0 / 60.0);
  CameraRig& r = rig("Rig");
  run(1);
  GameObject* target = r.pos_new.get();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->name(), "pos_new");
  EXPECT_EQ(target->transform().parent(), &r.transform());
  expectNear(r.defaultPos, Vector3{0.0f, 0.0f, -10.0f}, "the target starts at the camera");

  // Half a unit of scroll moves the target by 3, so a whole unit is worth 6.
  world().input().scroll({0.0f, 0.5f});
  run(1); // the target moves 3 forward (+z), and the camera starts toward it
  expectNear(target->transform().position(), Vector3{0.0f, 0.0f, -7.0f}, "wheel");
  // The first step falls in the same frame as the scroll: of the 3 units 2.97 remain, which puts
  // the camera at z = -9.97.
  float remaining = 3.0f * 0.99f;
  expectNear(cameraPosition(r), Vector3{0.0f, 0.0f, -7.0f - remaining}, "first step");
  // A step covers 1 % of what is left, not of the original 3 units, so the gap shrinks
  // geometrically: after eleven steps 3 x 0.99^11 = 2.686 remain.
  for (int i = 0; i < 10; ++i) {
    run(1);
    remaining *= 0.99f;
  }
  expectNear(cameraPosition(r), Vector3{0.0f, 0.0f, -7.0f - remaining}, "ten more steps of 1 %");
  expectNear(r.pos_old, cameraPosition(r), "pos_old");

  // No frame runs before the check, so the target has to jump back at once instead of gliding.
  r.ResetTransform();
  expectNear(target->transform().position(), Vector3{0.0f, 0.0f, -10.0f}, "reset zoom target");
}

TEST_F(CameraRigTest, ADragTurnsTheRigAboutWorldUpThenItsOwnLeftAxis) {
  CameraRig& r = rig("Rig");
  run(1);
  world().input().pressMouseButton(0);
  world().input().moveMouse({15.0f, 0.0f});
  run(1);
  expectNear(r.transform().eulerAngles(), Vector3{0.0f, 90.0f, 0.0f}, "yaw 15 x 6 degrees");
  // 5 x 6 = 30 degrees. The yaw has turned forward to +x, so pitching gives (cos 30, sin 30, 0).
  // About the world's left axis forward would not move at all, which is how the check tells the
  // two axes apart.
  world().input().moveMouse({0.0f, 5.0f});
  run(1);
  // About its own left axis: a positive vertical move pitches it up (negative x angle).
  expectNear(r.transform().forward(), Vector3{0.8660254f, 0.5f, 0.0f}, "pitched up by 30 degrees");
  world().input().releaseMouseButton(0);
  // The rig gives up the drag lock in a frame of its own, so the flags are read after it.
  run(1);
  EXPECT_FALSE(EMUI::UIClicked);
  EXPECT_FALSE(r.m_UILockInstigator);

  r.ResetTransform();
  EXPECT_NEAR(std::abs(r.transform().rotation().w), 1.0f, kTolerance);
}

TEST_F(CameraRigTest, ADragStartedOverAUiElementOwnsNothingForItsWholeLength) {
  GameObject* canvas = make("Canvas");
  canvas->addComponent<RectTransform>();
  canvas->addComponent<Canvas>();
  GameObject* panel = make("Panel", canvas);
  panel->setLayer(5);
  auto* rect = panel->addComponent<RectTransform>();
  rect->setAnchorMin({0.0f, 0.0f});
  rect->setAnchorMax({0.0f, 0.0f});
  rect->setSizeDelta({100.0f, 100.0f});
  // With its pivot at the centre, the panel spans 0 to 100 on both axes, so a cursor at (40, 40)
  // starts inside.
  rect->setAnchoredPosition({50.0f, 50.0f});
  panel->addComponent<Image>();
  make("EventSystem")->addComponent<EventSystem>();
  CameraRig& r = rig("Rig");
  world().input().setMousePosition({40.0f, 40.0f});
  run(1);

  world().input().pressMouseButton(0);
  for (int i = 0; i < 5; ++i) {
    // Five moves end at (50, 45), still inside the panel.
    world().input().moveMouse({2.0f, 1.0f}); // stays over the panel
    run(1);
    EXPECT_FALSE(EMUI::UIClicked) << "frame " << i;
  }
  EXPECT_NEAR(std::abs(r.transform().rotation().w), 1.0f, kTolerance) << "never turned";
  // The refusal lasts as long as the drag, so the button must come up for a frame before a new
  // drag can be tried.
  world().input().releaseMouseButton(0);
  run(1);

  // On a layer other than UI the element does not hold the drag back.
  panel->setLayer(0);
  world().input().pressMouseButton(0);
  world().input().moveMouse({1.0f, 0.0f});
  run(1);
  EXPECT_TRUE(EMUI::UIClicked);
  // Just the last move counts: 1 x 6 = 6 degrees. The refused moves, 10 units across, would have
  // added 60.
  expectNear(r.transform().eulerAngles(), Vector3{0.0f, 6.0f, 0.0f}, "turned");
}

// UIClicked is the lock the rigs share, and m_UILockInstigator marks the rig that holds it. Both
// rigs see the same press in the same frame, so the one that gets there first shuts the other out.
TEST_F(CameraRigTest, TheFirstRigToDragOwnsItUntilReleaseAndTheHelpOverlayBlocksAll) {
  CameraRig& first = rig("First");
  CameraRig& second = rig("Second");
  run(1);
  world().input().pressMouseButton(0);
  world().input().moveMouse({1.0f, 0.0f});
  run(1);
  EXPECT_TRUE(first.m_UILockInstigator);
  EXPECT_FALSE(second.m_UILockInstigator);
  expectNear(first.transform().eulerAngles(), Vector3{0.0f, 6.0f, 0.0f}, "first turns");
  expectNear(second.transform().eulerAngles(), Vector3{0.0f}, "second does not");
  world().input().releaseMouseButton(0);
  run(1);
  EXPECT_FALSE(first.m_UILockInstigator);
  EXPECT_FALSE(EMUI::UIClicked);

  EMUI::UIHelpOverlay = true;
  world().input().pressMouseButton(0);
  world().input().moveMouse({1.0f, 0.0f});
  run(1);
  EXPECT_FALSE(EMUI::UIClicked);
  // Still 6 from the earlier drag; an accepted move would have made it 12.
  expectNear(first.transform().eulerAngles(), Vector3{0.0f, 6.0f, 0.0f}, "blocked");
}

} // namespace
} // namespace zoq::game
