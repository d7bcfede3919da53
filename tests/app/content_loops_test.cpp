// Content that makes the engine call back into itself: every loop stops at the nesting limit with
// one error naming the event list's file and place, and the run goes on.

#include "zoq_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zoq::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string callAt(const std::string& time, const std::string& object, const std::string& component,
                   const std::string& method, const std::string& arg = "null") {
  return "{\"time\": " + time + ", \"call\": {\"object\": \"" + object + "\", \"component\": \"" + component +
         "\", \"method\": \"" + method + "\", \"arg\": " + arg + "}}";
}

TEST(ContentLoops, EachLoopStopsWithAnErrorNamingItsListAndTheRunGoesOn) {
  struct Case {
    const char* what;
    std::string trigger;
    const char* place; // of the list that went past the limit
  };
  // The indexes follow the order of objects and components in the loops fixture, so reordering it
  // breaks them. The place is where the limit was passed, not where the loop began: with two
  // buttons taking turns, a limit one deeper would name the other button.
  const Case cases[] = {
      {"a button whose list activates that same button", callAt("0", "/Self", "UIVRButton", "Activate"),
       "/objects/1/components/0/OnActivate"},
      {"two buttons activating each other", callAt("0", "/A", "UIVRButton", "Activate"),
       "/objects/2/components/0/OnActivate"},
      {"a list of three calls that each re-enter it", callAt("0", "/Fan", "UIVRButton", "Activate"),
       "/objects/4/components/0/OnActivate"},
      {"an EventOnActive whose list switches its object off and on",
       callAt("0", "/Toggle", "GameObject", "SetActive", "true"), "/objects/5/components/0/triggers/0/callback"},
      {"a ChapterManager operation called from its own list", callAt("0", "/Manager", "ChapterManager", "PlayPause", "true"),
       "/objects/6/components/0/EventOnPlay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    const std::string script = scratch
                                   .write("input.json", "[" + c.trigger + ",\n" +
                                                            callAt("0.1", "/Probe", "LogMessage", "Info", "\"after\"") +
                                                            ",\n" + callAt("0.2", "/Probe", "QuitApplication", "Quit") + "]")
                                   .string();
    const ZoqRun run = runZoq({"run", appFixture("loops").string(), "--input", script});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The loop's error belongs to the run's log on stdout, so stderr stays empty.
    EXPECT_THAT(run.err, IsEmpty());
    const std::vector<LogLine> lines = parseTextLog(run.out);
    const auto errors = std::count_if(lines.begin(), lines.end(), [](const LogLine& l) { return l.level == "error"; });
    EXPECT_EQ(errors, 1);
    const auto error = std::find_if(lines.begin(), lines.end(), [](const LogLine& l) { return l.level == "error"; });
    // Guards the dereferences below when no error was logged.
    ASSERT_NE(error, lines.end());
    // The colon right after the place means the list itself is named, with no entry index behind
    // it.
    EXPECT_THAT(error->message, HasSubstr(std::string("scenes/Loops.json: ") + c.place + ": "));
    EXPECT_THAT(error->message, HasSubstr("nest more than 32 deep"));
    // The fan-out stops on the way back too: a few dozen activations, not three to the 32nd.
    const auto activations =
        std::count_if(lines.begin(), lines.end(), [](const LogLine& l) { return l.message == "active me !"; });
    // This is only an upper bound, shared by all cases, so a loop that logs no activation passes
    // too.
    EXPECT_LE(activations, 40);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogLine& l) { return l.message == "after"; }));
  }
}

} // namespace
} // namespace zoq::testing
