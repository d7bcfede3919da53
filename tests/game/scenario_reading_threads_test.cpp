// Scenario files read on several threads at once, as the preparation's reading thread does beside
// the main thread: each read gives what a read alone gives, faults included (a malformed file is
// located by the shared pool of JSON parsers), and the warnings stay with the read that found them.
// Run under the thread sanitizer by the tsan preset.

#include "zoq/engine/core/error.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"

#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <vector>

namespace zoq::game {
namespace {

struct ReadOutcome {
  std::string written; // the records written back, or the fault
  std::vector<std::string> warnings;
  friend bool operator==(const ReadOutcome&, const ReadOutcome&) = default;
};

ReadOutcome readOnce(const std::string& text, const std::string& file) {
  ReadOutcome outcome;
  try {
    outcome.written = writeScenario(readScenario(text, file, 0, outcome.warnings), false);
  } catch (const ContentError& e) {
    outcome.written = e.what();
  }
  return outcome;
}

TEST(ScenarioReadingThreads, ReadsOnSeveralThreadsGiveWhatOneReadGives) {
  std::string large = R"({"lightmaps": ["a"], "newerMember": 1, "rendererInfos": [)";
  for (int i = 0; i < 4000; ++i) {
    if (i > 0) large += ',';
    large += R"({"uniqueId": "r)" + std::to_string(i) + R"(", "lightmapIndex": )" + std::to_string(i % 7) +
             R"(, "lightmapOffsetScale": {"x": 0.5, "y": 0.25, "z": 0.125, "w": 1}})";
  }
  large += "]}";
  const std::vector<std::pair<std::string, std::string>> files{
      {"Resources/Large/mapconfig.txt", large},
      {"Resources/Bad/mapconfig.txt", "{\"lightmaps\": [\n  \"a\",\n  ]\n}"}, // malformed: line 3
      {"Resources/Typed/mapconfig.txt", R"({"lightmaps": [], "lightmapsMode": "two"})"},
      {"Resources/Skips/mapconfig.txt", R"({"lightmaps": [], "lightInfos": [{"uniqueId": "l", "shadows": 7}]})"},
  };
  std::vector<ReadOutcome> alone;
  for (const auto& [file, text] : files) alone.push_back(readOnce(text, file));
  EXPECT_THAT(alone[0].warnings, ::testing::ElementsAre(::testing::HasSubstr("unknown member 'newerMember'")));
  EXPECT_THAT(alone[1].written, ::testing::HasSubstr("3:"));
  EXPECT_THAT(alone[3].warnings, ::testing::ElementsAre(::testing::HasSubstr("shadows 7")));

  constexpr int kThreads = 4;
  constexpr int kRounds = 6;
  std::vector<std::vector<ReadOutcome>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Each thread starts at another file, so that different reads overlap.
        const auto& [file, text] = files[static_cast<std::size_t>(t + round) % files.size()];
        seen[static_cast<std::size_t>(t)].push_back(readOnce(text, file));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("thread " + std::to_string(t) + ", round " + std::to_string(round));
      EXPECT_EQ(seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(round)],
                alone[static_cast<std::size_t>(t + round) % files.size()]);
    }
  }
}

} // namespace
} // namespace zoq::game
