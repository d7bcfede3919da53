// The bundled demo starts the way the story starts: the loader scene's splash, the main scene, the
// introduction's chapter and a fast launch to episode one.

#include "zoq_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using Line = LogLine;

bool startsWithAny(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes)
    if (text.starts_with(prefix)) return true;
  return false;
}

/// One object's block of a snapshot, from its name to the next object at the same depth (enough for
/// the root objects of the main scene this test looks at).
std::string objectBlock(const std::string& snapshot, const std::string& name) {
  const std::size_t at = snapshot.find("\"name\": \"" + name + "\"");
  if (at == std::string::npos) return {};
  const std::size_t end = snapshot.find("\"name\": ", at + 1);
  return snapshot.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

class DemoStory : public ::testing::Test {
protected:
  void SetUp() override {
    run_ = runZoq({"run", "--snapshot-at", "4.0"}, scratch_.path());
    ASSERT_EQ(run_.exitCode, 0) << run_.err;
    lines_ = parseTextLog(run_.out);
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path()))
      if (entry.path().filename().string().starts_with("snapshot-")) snapshot_ = readFile(entry.path());
  }

  std::vector<std::string> messages(std::initializer_list<const char*> prefixes) const {
    std::vector<std::string> out;
    for (const Line& l : lines_)
      if (startsWithAny(l.message, prefixes)) out.push_back(l.message);
    return out;
  }
  int frameOf(const std::string& message) const {
    for (const Line& l : lines_)
      if (l.message == message) return l.frame;
    return -1;
  }

  ScratchDir scratch_;
  ZoqRun run_;
  std::vector<Line> lines_;
  std::string snapshot_;
};

TEST_F(DemoStory, TheSplashPanelsFadeOneIntoTheNextThenTheMainSceneLoads) {
  // Two panels of 0.5 s at 72 frames a second: the second at frame 37 (the panel's own log line
  // comes a frame after it shows), ready at frame 73, the main scene asked for 0.1 s later.
  EXPECT_EQ(frameOf("Loader: the studio panel fades in"), 3);
  EXPECT_EQ(frameOf("Loader: the title panel fades in"), 39);
  EXPECT_EQ(frameOf("SystemInfo.graphicsDeviceType : Null"), 73) << "written when the splash is ready";
  EXPECT_THAT(messages({"SystemInfo."}),
              ElementsAre("SystemInfo.graphicsDeviceType : Null", "SystemInfo.graphicsMemorySize : 0",
                          "SystemInfo.processorCount : 1", "SystemInfo.processorFrequency : 0",
                          "SystemInfo.systemMemorySize : 0"));
  // Requested at frame 81 (the first at or after 1.0139 + 0.1 s), built at 82, started at 83.
  EXPECT_EQ(frameOf("ChapterManager Init"), 83);
}

TEST_F(DemoStory, TheIntroductionsChapterRunsItsStepsThenAFastLaunchStartsEpisodeOne) {
  EXPECT_THAT(messages({"launchChapter", "-- currenty chapter step type: ", "Chapter complete", "ResolveBindings",
                        "Main: the interlude", "Main: on to", "Main: episode one", "Main: the end"}),
              ElementsAre("launchChapter INTRO",
                          "-- currenty chapter step type: PLAY_TIMELINES", // the interlude, frozen at its start
                          "-- currenty chapter step type: LOAD_LEVELS",
                          "-- currenty chapter step type: LOAD_LEVELS", // the lighting scene, not waited for
                          "-- currenty chapter step type: LOAD_PREFAB",
                          "-- currenty chapter step type: PLAY_TIMELINES", "ResolveBindings",
                          "-- currenty chapter step type: PLAY_TIMELINES", "ResolveBindings", // the lighting
                          "-- currenty chapter step type: PLAY_TIMELINES", // the interlude goes on
                          "-- currenty chapter step type: PAUSE", "Main: the interlude resumes the story",
                          "-- currenty chapter step type: UNLOAD_LEVELS", "-- currenty chapter step type: LOAD_PREFAB",
                          "Chapter complete0", "Main: on to episode one", "Main: episode one begins",
                          "launchChapterFromBeginning EP_01", "-- currenty chapter step type: LOAD_LEVELS",
                          "-- currenty chapter step type: LOAD_PREFAB", "Chapter complete0", "Main: the end"));
  // The timeline's tracks reach the garden through their records.
  EXPECT_LT(frameOf("Garden: the lantern is lit"), frameOf("Main: the interlude resumes the story"));
  // Everything is info but the Quorvel clip's warning when it begins (the clip's and the track's).
  for (const Line& l : lines_) EXPECT_EQ(l.level, l.message == "Fire Event Begin !" ? "warning" : "info") << l.message;
  EXPECT_EQ(lines_.back().message, "Main: the end");
}

TEST_F(DemoStory, TheEpisodeRestartKeepsOnlyTheMainSceneAndSilencesTheLoop) {
  // At 4.0 s: after the fast launch at 3.96 s, before episode one loads the garden again.
  ASSERT_FALSE(snapshot_.empty());
  EXPECT_THAT(snapshot_, HasSubstr("\"activeScene\": \"main\""));
  EXPECT_THAT(snapshot_, Not(HasSubstr("\"name\": \"Garden\"")));
  EXPECT_THAT(objectBlock(snapshot_, "BuildVersionInfo"), HasSubstr("\"active\": false"));
  const std::string music = objectBlock(snapshot_, "MUSIC_Loop");
  EXPECT_THAT(music, HasSubstr("\"enabled\": false"));
  EXPECT_THAT(music, HasSubstr("\"mute\": true"));
}

} // namespace
} // namespace zoq::testing
