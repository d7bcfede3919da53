// The activation track: the bound object is on while the play head is inside a clip, and is left as
// the track's post-playback state says when the graph stops.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <sstream>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

constexpr double kStep = 0.25;

class ActivationTracks : public TestWorld {
protected:
  ActivationTracks() {
    world().setFixedDeltaTime(kStep);
    lamp = world().createGameObject("Lamp", &testScene());
    other = world().createGameObject("Other", &testScene());
    director = world().createGameObject("Director", &testScene())->addComponent<TimelinePlayer>();
    director->playOnAwake = false;
  }

  /// A timeline of one activation track with clips at [start, start + duration), bound to the lamp.
  ActivationTrack& buildTimeline(std::initializer_list<std::pair<double, double>> clips,
                                 PostPlaybackState post = PostPlaybackState::LeaveAsIs, double duration = 0.0) {
    auto asset = std::make_unique<TimelineAsset>();
    asset->fixedDuration = duration;
    auto track = std::make_unique<ActivationTrack>();
    track->setName("Lamp");
    track->postPlaybackState = post;
    for (const auto& [start, length] : clips) {
      TimelineClip clip;
      clip.start = start;
      clip.duration = length;
      clip.asset = std::make_unique<ActivationPlayableAsset>();
      track->clips.push_back(std::move(clip));
    }
    ActivationTrack& made = *track;
    asset->tracks.push_back(std::move(track));
    const std::string path = "timelines/Lamp" + std::to_string(++built_) + ".json";
    timeline = static_cast<TimelineAsset*>(world().assets().add(path, std::move(asset)));
    director->playableAsset = timeline;
    director->setBinding(made, lamp);
    return made;
  }

  /// "<player time>: on" or "<player time>: off" after each of `frames` frames.
  std::vector<std::string> trace(int frames) {
    std::vector<std::string> out;
    for (int i = 0; i < frames; ++i) {
      run(1);
      std::ostringstream line;
      line << director->time() << ": " << (lamp->activeSelf() ? "on" : "off");
      out.push_back(line.str());
    }
    return out;
  }

  GameObject* lamp = nullptr;
  GameObject* other = nullptr;
  TimelinePlayer* director = nullptr;
  TimelineAsset* timeline = nullptr;

private:
  int built_ = 0;
};

TEST_F(ActivationTracks, TheBoundObjectIsOnInsideClipsAndOffOutsideThem) {
  buildTimeline({{0.5, 0.5}, {1.5, 0.5}}, PostPlaybackState::LeaveAsIs, 2.5);
  director->play();
  const std::vector<std::string> expected{"0: off",  "0.25: off", "0.5: on", "0.75: on",  "1: off", "1.25: off",
                                          "1.5: on", "1.75: on",  "2: off",  "2.25: off", "0: off"};
  EXPECT_EQ(trace(11), expected);
}

TEST_F(ActivationTracks, ActivationRunsTheObjectsHooks) {
  auto* delayed = lamp->addComponent<DelayedEvent>();
  delayed->delay = 0.0f;
  int lit = 0;
  delayed->onElapsed.addListener([&lit] { ++lit; });
  lamp->setActive(false);
  buildTimeline({{0.25, 1.0}});
  director->play();
  run(2); // the clip starts: the lamp wakes and its routine starts
  EXPECT_TRUE(lamp->activeInHierarchy());
  run(2); // it starts the next frame and fires the one after
  EXPECT_GE(lit, 1);
}

TEST_F(ActivationTracks, WhenTheGraphStopsTheObjectIsLeftAsThePostPlaybackStateSays) {
  struct Case {
    PostPlaybackState post;
    bool startsActive;
    bool clipAtTheEnd; // the end of the timeline lies inside a clip
    bool expected;
  };
  const Case cases[] = {
      {PostPlaybackState::LeaveAsIs, false, true, true}, {PostPlaybackState::LeaveAsIs, true, false, false},
      {PostPlaybackState::Active, false, false, true},   {PostPlaybackState::Inactive, true, true, false},
      {PostPlaybackState::Revert, false, true, false},   {PostPlaybackState::Revert, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.post) << (c.startsActive ? ", starts on" : ", starts off")
                                      << (c.clipAtTheEnd ? ", ends inside a clip" : ", ends outside clips"));
    lamp->setActive(c.startsActive);
    buildTimeline({c.clipAtTheEnd ? std::pair{0.5, 0.5} : std::pair{0.25, 0.25}}, c.post, 1.0);
    director->play();
    run(6); // past the end: wrap mode none stops the graph
    EXPECT_FALSE(director->graphBuilt());
    EXPECT_EQ(lamp->activeSelf(), c.expected);
  }
}

TEST_F(ActivationTracks, ABindingMovedToAnotherObjectReleasesTheFirstOne) {
  lamp->setActive(false);
  ActivationTrack& track = buildTimeline({{0.0, 2.0}}, PostPlaybackState::Revert);
  director->play();
  run(2);
  ASSERT_TRUE(lamp->activeSelf());
  other->setActive(false);
  director->setBinding(track, other);
  run(1);
  EXPECT_FALSE(lamp->activeSelf()); // reverted when the track let it go
  EXPECT_TRUE(other->activeSelf());
  world().destroyImmediate(other);
  run(1); // a destroyed binding is let go without touching anything
  EXPECT_FALSE(lamp->activeSelf());
}

} // namespace
} // namespace zoq::testing
