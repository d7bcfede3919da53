// The bundled demo's pause menu, driven through `zoq run` with input scripts: the P key and the
// controller's Start button pause, the camera is turned onto a gaze button and dwells on it, and
// the buttons resume, restart through the loader scene and quit.

#include "zoq_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Pause at 2 s, in the garden visit; look at "Resume" at 2.5 s and dwell on it; look at "Restart"
// while the story plays again, pause at 4.2 s and dwell there. The same text is in
// docs/input-script.md.
constexpr const char* kPauseResumeRestart = R"([
  {"time": 2.0, "key": {"down": "p"}},
  {"time": 2.1, "key": {"up": "p"}},
  {"time": 2.5, "call": {"object": "/Camera", "component": "LookAt", "method": "LookAtObject",
                         "arg": {"object": "/Pause/PauseMenu/Buttons/Resume"}}},
  {"time": 4.0, "call": {"object": "/Camera", "component": "LookAt", "method": "LookAtObject",
                         "arg": {"object": "/Pause/PauseMenu/Buttons/Restart"}}},
  {"time": 4.2, "key": {"down": "p"}},
  {"time": 4.3, "key": {"up": "p"}}
])";

// Pause and resume with the Start button while looking straight ahead (no button there), pause
// again with P, then look at "Quit".
constexpr const char* kPauseQuit = R"([
  {"time": 2.0, "controller": {"controller": "right", "button": "Start", "down": true}},
  {"time": 2.1, "controller": {"controller": "right", "button": "Start", "down": false}},
  {"time": 3.0, "controller": {"controller": "right", "button": "Start", "down": true}},
  {"time": 3.1, "controller": {"controller": "right", "button": "Start", "down": false}},
  {"time": 3.5, "key": {"down": "p"}},
  {"time": 3.6, "key": {"up": "p"}},
  {"time": 3.7, "call": {"object": "/Camera", "component": "LookAt", "method": "LookAtObject",
                         "arg": {"object": "/Pause/PauseMenu/Buttons/Quit"}}}
])";

using Line = LogLine;

class DemoPause : public ::testing::Test {
protected:
  /// Runs the demo with `script` (and extra options) and parses its log.
  void play(const char* script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"run", "--input", scratch_.write("script.json", script).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    run_ = runZoq(args, scratch_.path());
    lines_ = parseTextLog(run_.out);
  }

  /// The messages starting with one of `prefixes`, in order.
  std::vector<std::string> messages(std::initializer_list<const char*> prefixes) const {
    std::vector<std::string> out;
    for (const Line& l : lines_)
      if (std::any_of(prefixes.begin(), prefixes.end(), [&](const char* p) { return l.message.starts_with(p); }))
        out.push_back(l.message);
    return out;
  }
  /// Frames of every line with exactly `message`.
  std::vector<int> framesOf(const std::string& message) const {
    std::vector<int> frames;
    for (const Line& l : lines_)
      if (l.message == message) frames.push_back(l.frame);
    return frames;
  }
  std::string snapshot(int frame) const { return readFile(scratch_.path() / ("snapshot-" + std::to_string(frame) + ".json")); }

  ScratchDir scratch_;
  ZoqRun run_;
  std::vector<Line> lines_;
};

TEST_F(DemoPause, PauseResumeByGazeThenRestartThroughTheLoader) {
  const std::vector<Line> unpaused = parseTextLog(runZoq({"run"}, scratch_.path()).out);
  play(kPauseResumeRestart, {"--snapshot-at", "2.5,3.6"});
  ASSERT_EQ(run_.exitCode, 0) << run_.err;

  EXPECT_THAT(messages({"Menu:", "active me !", "Loader: the splash", "ChapterManager Init", "launchChapter",
                        "Main: the end"}),
              ElementsAre("Loader: the splash is showing", "ChapterManager Init", "launchChapter INTRO",
                          "Menu: the pause menu opens", "active me !", "Menu: resume",
                          "Menu: the pause menu opens", "active me !", "Menu: restart",
                          // the experience over again, from the loader scene to the end
                          "Loader: the splash is showing", "ChapterManager Init", "launchChapter INTRO",
                          "launchChapterFromBeginning EP_01", "Main: the end"));

  // P at 2 s is frame 144. The camera turns at the end of frame 180 and the ray finds the button
  // from frame 181: one second of dwell at 72 frames a second fills it in frame 252. The second
  // pause (4.2 s) opens the menu with the camera already on "Restart".
  EXPECT_THAT(framesOf("Menu: the pause menu opens"), ElementsAre(144, 303));
  EXPECT_THAT(framesOf("Menu: resume"), ElementsAre(252));
  EXPECT_THAT(framesOf("Menu: restart"), ElementsAre(374));

  // The pause holds the story: nothing of it happens behind the menu, and what the unpaused run
  // does from frame 144 on happens 108 frames (the pause's length) later, up to the second pause.
  auto isStory = [](const Line& l) {
    return l.message.starts_with("[Chapter]") || l.message.starts_with("-- currenty") ||
           l.message.starts_with("Main:") || l.message.starts_with("Execute");
  };
  for (const Line& l : lines_) {
    if (l.frame >= 144 && l.frame < 252) {
      EXPECT_FALSE(isStory(l)) << "frame " << l.frame << ": " << l.message;
    }
  }
  auto storyBetween = [&](const std::vector<Line>& log, int from, int to, int shift) {
    std::vector<std::string> out;
    for (const Line& l : log)
      if (isStory(l) && l.frame >= from && l.frame < to) out.push_back(std::to_string(l.frame + shift) + " " + l.message);
    return out;
  };
  const std::vector<std::string> expected = storyBetween(unpaused, 144, 144 + (303 - 252), 108);
  EXPECT_FALSE(expected.empty()) << "the story should have something to do after 2 s";
  EXPECT_EQ(storyBetween(lines_, 252, 303, 0), expected);

  // The restarted story is the whole story again: its chapters complete as in an unpaused run.
  const std::vector<std::string> afterRestart = [&] {
    std::vector<std::string> out;
    for (const Line& l : lines_)
      if (l.frame > 374 && l.message.starts_with("Chapter complete")) out.push_back(l.message);
    return out;
  }();
  std::vector<std::string> completions;
  for (const Line& l : unpaused)
    if (l.message.starts_with("Chapter complete")) completions.push_back(l.message);
  EXPECT_EQ(afterRestart, completions);
  // Everything is info but the Quorvel clip's warning when it begins (once for the clip, once for
  // the track, each time the main scene loads).
  for (const Line& l : lines_) EXPECT_EQ(l.level, l.message == "Fire Event Begin !" ? "warning" : "info") << l.message;
  EXPECT_EQ(lines_.back().message, "Main: the end");

  // While paused the menu's camera is current and the playing sources are paused; after the
  // resume the viewer's camera is back and the sources play.
  const std::string paused = snapshot(180);
  EXPECT_THAT(paused, HasSubstr("\"current\": \"main:/Pause/PauseMenu/MenuCamera (Camera)\""));
  EXPECT_THAT(paused, Not(HasSubstr("\"playing\": true")));
  EXPECT_THAT(paused, HasSubstr("\"paused\": true"));
  const std::string resumed = snapshot(260);
  EXPECT_THAT(resumed, HasSubstr("\"current\": \"main:/Camera (Camera)\""));
  EXPECT_THAT(resumed, Not(HasSubstr("\"paused\": true")));
}

TEST_F(DemoPause, TheStartButtonPausesAndResumesAndTheQuitButtonEndsTheRun) {
  play(kPauseQuit);
  ASSERT_EQ(run_.exitCode, 0) << run_.err;
  // Looking straight ahead dwells on no button: the first pause lasts until Start is pressed again.
  EXPECT_THAT(messages({"Menu:", "active me !"}),
              ElementsAre("Menu: the pause menu opens", "Menu: the pause menu opens", "active me !", "Menu: quit"));
  EXPECT_THAT(framesOf("Menu: the pause menu opens"), ElementsAre(144, 252));
  // The run ends with the frame the button quit in.
  EXPECT_THAT(framesOf("Menu: quit"), ElementsAre(lines_.back().frame));
  EXPECT_THAT(messages({"Main: the end", "Chapter complete"}), ::testing::IsEmpty());
}

TEST_F(DemoPause, TheSameScriptPrintsTheSameLog) {
  for (const char* script : {kPauseResumeRestart, kPauseQuit}) {
    play(script);
    const ZoqRun first = run_;
    play(script);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(run_.exitCode, 0);
    EXPECT_EQ(first.out, run_.out);
  }
}

TEST_F(DemoPause, WithoutInputTheMenuStaysClosed) {
  run_ = runZoq({"run"}, scratch_.path());
  lines_ = parseTextLog(run_.out);
  ASSERT_EQ(run_.exitCode, 0) << run_.err;
  EXPECT_THAT(messages({"Menu:", "active me !"}), ::testing::IsEmpty());
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.back().message, "Main: the end");
}

} // namespace
} // namespace zoq::testing
