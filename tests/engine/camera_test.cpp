// Which camera is current, and which is the main camera.

#include "test_world.hpp"

#include <gmock/gmock.h>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class CameraTest : public TestWorld {
protected:
  Camera* camera(const std::string& name, float depth, const std::string& tag = "Untagged",
                 GameObject* parent = nullptr) {
    GameObject* o = world().createGameObject(name, &testScene());
    o->setTag(tag);
    if (parent != nullptr) o->transform().setParent(&parent->transform());
    auto* c = o->addComponent<Camera>();
    c->depth = depth;
    return c;
  }
  static std::string nameOf(const Camera* c) { return c != nullptr ? c->gameObject().name() : "none"; }
};

TEST_F(CameraTest, TheCurrentCameraIsTheActiveEnabledOneOfHighestDepth) {
  EXPECT_EQ(Camera::current(), nullptr);
  Camera* low = camera("Low", -1);
  Camera* high = camera("High", 2);
  camera("Middle", 0);
  EXPECT_EQ(nameOf(Camera::current()), "High");

  high->setEnabled(false);
  EXPECT_EQ(nameOf(Camera::current()), "Middle");
  world().find("Middle")->setActive(false);
  EXPECT_EQ(nameOf(Camera::current()), "Low");
  world().destroyImmediate(&low->gameObject());
  EXPECT_EQ(Camera::current(), nullptr);

  // Between equal depths the one enabled last is drawn last, so it is the one seen.
  high->setEnabled(true);
  Camera* twin = camera("Twin", 2);
  EXPECT_EQ(Camera::current(), twin);
  high->setEnabled(false);
  high->setEnabled(true);
  EXPECT_EQ(Camera::current(), high);
}

TEST_F(CameraTest, ACameraMadeCurrentWinsWhileItIsActiveAndEnabled) {
  Camera* head = camera("Head", 0, "MainCamera");
  GameObject* menu = world().createGameObject("PauseMenu", &testScene());
  Camera* menuCamera = camera("MenuCamera", -5, "Untagged", menu);
  menu->setActive(false);

  // What a pause does: remember the current camera, open the menu, switch to its camera.
  Camera* remembered = Camera::current();
  menu->setActive(true);
  Camera::setCurrent(menuCamera);
  EXPECT_EQ(Camera::current(), menuCamera);
  // ... and what resuming does.
  Camera::setCurrent(remembered);
  menu->setActive(false);
  EXPECT_EQ(Camera::current(), head);

  // A chosen camera that is switched off gives way to the depth rule, and returns with it.
  Camera::setCurrent(menuCamera);
  EXPECT_EQ(Camera::current(), head);
  menu->setActive(true);
  EXPECT_EQ(Camera::current(), menuCamera);
  world().destroyImmediate(menu);
  EXPECT_EQ(Camera::current(), head);
  EXPECT_EQ(CameraRegistry::of(world()).chosen(), nullptr);
  Camera::setCurrent(nullptr);
  EXPECT_EQ(Camera::current(), head);
}

TEST_F(CameraTest, TheMainCameraIsTheFirstEnabledCameraTaggedMainCamera) {
  camera("Other", 10);
  Camera* first = camera("First", 0, "MainCamera");
  Camera* second = camera("Second", 5, "MainCamera");
  EXPECT_EQ(Camera::main(), first);
  first->setEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  first->setEnabled(true); // enabled again: now after the second
  EXPECT_EQ(Camera::main(), second);
  second->gameObject().setTag("Untagged");
  EXPECT_EQ(Camera::main(), first);

  std::vector<Camera*> all;
  Camera::allCameras(all);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all.front()->gameObject().name(), "Other");
}

TEST_F(CameraTest, SnapshotsNameTheCurrentAndMainCameras) {
  camera("Head", 0, "MainCamera");
  camera("Overview", 3);
  run(1);
  const std::string snapshot = writeSnapshot(world());
  EXPECT_THAT(snapshot, HasSubstr("\"cameras\": {\n    \"current\": \"Test:/Overview (Camera)\",\n    \"main\": "
                                  "\"Test:/Head (Camera)\",\n    \"chosen\": null\n  }"));
  EXPECT_THAT(snapshot, HasSubstr("\"farClipPlane\": 1000"));
}

} // namespace
} // namespace zoq::testing
