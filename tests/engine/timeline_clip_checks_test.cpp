// The checks between a track's clips (one inside another, more than two at once) against a plain
// all-pairs model of them, on many small random tracks with repeated times.

#include "test_world.hpp"

#include "zoq/engine/timeline/activation_track.hpp"
#include "zoq/engine/timeline/timeline.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zoq::testing {
namespace {

struct Outcome {
  std::string place;
  std::string message;
  bool operator==(const Outcome&) const = default;
};

/// What the all-pairs checks report for valid clip fields: the first clip inside another (naming
/// the earliest that holds it; of identical clips the later one), else the first clip at whose
/// start more than two clips run.
Outcome allPairs(const TrackAsset& track) {
  const auto& clips = track.clips;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    for (std::size_t j = 0; j < clips.size(); ++j) {
      if (j == i) continue;
      const bool covers = clips[j].start <= clips[i].start && clips[j].end() >= clips[i].end();
      const bool same = clips[j].start == clips[i].start && clips[j].end() == clips[i].end();
      if (covers && (!same || j < i))
        return {"/clips/" + std::to_string(i), "the clip lies entirely inside clip " + std::to_string(j)};
    }
  }
  for (std::size_t i = 0; i < clips.size(); ++i) {
    int covering = 0;
    for (const TimelineClip& other : clips)
      if (other.start <= clips[i].start && other.end() > clips[i].start) ++covering;
    if (covering > 2) return {"/clips/" + std::to_string(i), "more than two clips overlap"};
  }
  return {};
}

Outcome checked(const TrackAsset& track) {
  ReadContext context("t.json");
  try {
    track.validate(context);
  } catch (const ContentError& e) {
    std::string message = e.message();
    if (message.starts_with("more than two clips overlap")) message = "more than two clips overlap";
    return {e.place(), message};
  }
  return {};
}

class TimelineClipChecks : public TestWorld {};

TEST_F(TimelineClipChecks, AgreeWithTheAllPairsChecksOnRandomTracks) {
  std::mt19937 random(17);
  int refused = 0;
  for (int round = 0; round < 4000; ++round) {
    ActivationTrack track;
    const int count = 1 + static_cast<int>(random() % 7);
    for (int k = 0; k < count; ++k) {
      TimelineClip clip;
      clip.start = static_cast<double>(random() % 6) * 0.5; // few distinct times: ties and repeats
      clip.duration = static_cast<double>(1 + random() % 4) * 0.5;
      clip.asset = std::make_unique<ActivationPlayableAsset>();
      track.clips.push_back(std::move(clip));
    }
    const Outcome expected = allPairs(track);
    if (!expected.place.empty()) ++refused;
    SCOPED_TRACE(round);
    ASSERT_EQ(checked(track), expected) << checked(track).place << " " << checked(track).message;
  }
  EXPECT_GT(refused, 1000); // both kinds of fault, and clean tracks, were met often
  EXPECT_LT(refused, 3900);
}

} // namespace
} // namespace zoq::testing
