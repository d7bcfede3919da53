// The bundled demo's developer shortcuts, driven by the documented input script in the demo folder
// (content/demo/input/debug-keys.json): P twice, Control+A, Control+N, Control+M held, then 1.

#include "zoq_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

using ::testing::HasSubstr;

std::string demo() { return std::string(ZOQ_SOURCE_DIR) + "/content/demo"; }

TEST(DemoDevtools, TheDebugScriptSkipsAStepShowsThePanelAndRestartsEpisodeOne) {
  ScratchDir scratch;
  const ZoqRun run = runZoq({"run", demo(), "--seconds", "8", "--input", demo() + "/input/debug-keys.json",
                             "--snapshot-at", "2.5"},
                            scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<LogLine> log = parseTextLog(run.out);
  auto firstFrame = [&](const std::string& message) {
    const auto found =
        std::find_if(log.begin(), log.end(), [&](const LogLine& line) { return line.message == message; });
    return found == log.end() ? -1 : found->frame;
  };
  auto count = [&](const std::string& message) {
    return std::count_if(log.begin(), log.end(), [&](const LogLine& line) { return line.message == message; });
  };
  // Control+N at 2.1 s (frame 152 at 72 fps) skips the step the introduction waits in.
  EXPECT_EQ(count("CHAPTER MANAGER : GoToNextStepOfCurrentChapter"), 1);
  EXPECT_EQ(firstFrame("CHAPTER MANAGER : GoToNextStepOfCurrentChapter"), 155) << "the frame after N goes up";
  // 1 at 3.0 s restarts the first episode long before the introduction would have ended.
  const int episode = firstFrame("Main: episode one begins");
  ASSERT_GT(episode, 0);
  EXPECT_LT(episode, 72 * 7 / 2);
  // Control+A at 2.0 s showed the debug panel, which reads the step and the frame rate.
  const std::string snapshot = readFile(scratch.path() / "snapshot-180.json");
  const std::size_t panel = snapshot.find("\"name\": \"DebugPanel\"");
  ASSERT_NE(panel, std::string::npos);
  EXPECT_THAT(snapshot.substr(panel, 60), HasSubstr("\"active\": true"));
  // (Checked as flags: a failure should not print the whole snapshot.)
  EXPECT_TRUE(snapshot.find("\"text\": \"FPS : 72\"") != std::string::npos);
  EXPECT_TRUE(snapshot.find("\"text\": \"Scene : \\\"") != std::string::npos);
}

} // namespace
} // namespace zoq::testing
