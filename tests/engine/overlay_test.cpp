// The immediate-mode overlay: what onGUI() draws, frame by frame.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <functional>

namespace zoq::testing {

/// Runs `draw` in its onGUI().
class OverlayDrawer : public Behaviour {
  ZOQ_OBJECT(OverlayDrawer, Behaviour)
public:
  std::function<void()> draw;
  void onGUI() override {
    if (draw) draw();
  }
};

ZOQ_DEFINE_TYPE(OverlayDrawer, "zoq::test::OverlayDrawer") {}

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class OverlayTest : public TestWorld {
protected:
  OverlayTest() {
    drawer = world().createGameObject("Hud", &testScene())->addComponent<OverlayDrawer>();
    Screen::of(world()).setSize(800, 600);
  }
  std::vector<std::string> drawn() {
    std::vector<std::string> out;
    for (const OverlayItem& item : Overlay::of(world()).items()) {
      out.push_back(std::string(overlayItemKindName(item.kind)) + " " + std::to_string(static_cast<int>(item.rect.x)) +
                    "," + std::to_string(static_cast<int>(item.rect.y)) + " " + item.text);
    }
    return out;
  }
  OverlayDrawer* drawer = nullptr;
};

TEST_F(OverlayTest, EachFrameShowsWhatItsOnGuiDrew) {
  int frame = 0;
  drawer->draw = [&] {
    ++frame;
    gui::label({10, 20, 100, 30}, "frame " + std::to_string(frame));
    if (frame == 1) gui::box({0, 0, 50, 50}, "first only");
    EXPECT_EQ(gui::textArea({600, 0, 200, 100}, "notes"), "notes");
  };
  run(1);
  EXPECT_THAT(drawn(), ElementsAre("label 10,20 frame 1", "box 0,0 first only", "textArea 600,0 notes"));
  run(1);
  EXPECT_THAT(drawn(), ElementsAre("label 10,20 frame 2", "textArea 600,0 notes"));

  // A frame that draws nothing shows nothing, even before any later draw.
  drawer->setEnabled(false);
  run(1);
  EXPECT_THAT(drawn(), IsEmpty());
}

TEST_F(OverlayTest, AButtonIsClickedOnlyByTheMouseGoingUpOverIt) {
  std::vector<bool> clicks;
  drawer->draw = [&] { clicks.push_back(gui::button({0, 50, 300, 50}, "Add Chair(1)")); };
  Input& input = world().input();
  run(1);
  // Overlay rectangles count from the top, the mouse from the bottom: y 75 from the top is
  // 525 from the bottom of a 600-pixel screen.
  input.setMousePosition({150, 525});
  input.pressMouseButton(0);
  run(1);
  input.releaseMouseButton(0);
  run(1);
  run(1);
  input.pressMouseButton(0);
  run(1);
  input.setMousePosition({150, 75}); // y 525 from the top: outside
  input.releaseMouseButton(0);
  run(1);
  EXPECT_THAT(clicks, ElementsAre(false, false, true, false, false, false));
}

TEST_F(OverlayTest, SnapshotsListTheLastFramesItems) {
  drawer->draw = [] { gui::label({800 - 200, 0, 200, 100}, "current scene : 1\nMain\n"); };
  run(1);
  EXPECT_THAT(writeSnapshot(world()),
              HasSubstr("\"overlay\": [\n    {\n      \"kind\": \"label\",\n      \"rect\": [600, 0, 200, 100],\n"
                        "      \"text\": \"current scene : 1\\nMain\\n\"\n    }\n  ]"));
}

} // namespace
} // namespace zoq::testing
