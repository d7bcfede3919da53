// The AudioMixer track family played by a real timeline player, AudioMixerManager and
// MusicLauncher.

#include "test_world.hpp"

#include "zoq/game/tracks/audio_mixer.hpp"
#include "zoq/game/tracks/audio_mixer_manager.hpp"
#include "zoq/game/tracks/music_launcher.hpp"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

namespace zoq::game {
namespace {

using ::testing::ElementsAre;

// Plays AudioMixer tracks through a timeline player against a mixer whose volumes start at -20,
// then checks the manager that sets those volumes and the launcher that starts and stops music
// sources. A test describes clips as MixerClip values; track turns them into a bound track on the
// shared timeline, at evaluates one frame at a chosen time, and volume reads the mixer back. The
// mixer keeps its values from one frame to the next, so a test with several cases puts the start
// value back itself. The launcher tests use a separate fixture with audio sources found by object
// name.
struct MixerClip {
  double start;
  double duration;
  float target;
  AnimationCurve curve = AnimationCurve::linear(0.0f, 0.0f, 1.0f, 1.0f);
  double easeIn = 0.0;
  std::string parameter = "MUS_Volume";
};

class AudioMixerTrackTest : public zoq::testing::TestWorld {
protected:
  AudioMixerTrackTest() {
    world().setFixedDeltaTime(0.25);
    (void)testScene();
    auto owned = std::make_unique<AudioMixer>();
    for (const char* name : {"ADD_Volume", "AMB_Volume", "FOL_Volume", "FOO_Volume", "MUS_Volume", "SFX_Volume",
                             "VO_Volume"})
      owned->parameters.push_back(AudioMixer::Parameter{name, -20.0f});
    // The asset store takes the object over, so mixer is a plain pointer that is good only while
    // the world keeps the asset; the same goes for timeline.
    mixer = static_cast<AudioMixer*>(world().assets().add("audio/Main.mixer.json", std::move(owned)));
    auto asset = std::make_unique<TimelineAsset>();
    // Longer than the times the tests ask for, so the end of the timeline does not come into play.
    asset->fixedDuration = 10.0;
    timeline = static_cast<TimelineAsset*>(world().assets().add("timelines/mix.json", std::move(asset)));
  }

  // Appends a track with these clips to the shared timeline and binds it to mixer. A test that
  // reuses a player with an existing graph calls rebuildGraph afterwards.
  AudioMixerTrack& track(const std::vector<MixerClip>& clips) {
    auto made = std::make_unique<AudioMixerTrack>();
    made->setName("Mix");
    for (const MixerClip& c : clips) {
      TimelineClip clip;
      clip.start = c.start;
      clip.duration = c.duration;
      clip.easeIn = c.easeIn;
      auto asset = std::make_unique<AudioMixerClip>();
      asset->template_->floatPropertyName = c.parameter;
      asset->template_->floatPropertyValue = c.target;
      asset->template_->curve = c.curve;
      clip.asset = std::move(asset);
      made->clips.push_back(std::move(clip));
    }
    timeline->tracks.push_back(std::move(made));
    // made is empty after the move, so the track is reached through the list; the reference stays
    // good while the timeline keeps the track.
    auto& ref = static_cast<AudioMixerTrack&>(*timeline->tracks.back());
    player().setBinding(ref, mixer);
    return ref;
  }

  // Made on the first call and kept. playOnAwake is off so that the player runs only when at
  // starts it.
  TimelinePlayer& player() {
    if (player_ == nullptr) {
      player_ = world().createGameObject("Director", &testScene())->addComponent<TimelinePlayer>();
      player_->playableAsset = timeline;
      player_->playOnAwake = false;
      player_->wrapMode = WrapMode::Hold;
    }
    return *player_;
  }

  /// One frame evaluated at `time` exactly; returns MUS_Volume after it.
  float at(double time) {
    // The mixer behaviour remembers its start value from one call to the next, so a case lists its
    // times in playing order.
    player().setTime(time);
    player().play();
    run(1);
    return volume();
  }
  float volume(const char* name = "MUS_Volume") const {
    float v = 0.0f;
    mixer->getFloat(name, v);
    return v;
  }
  // Needs a built graph, so tests call it after at has run a frame.
  AudioMixerMixerBehaviour& mixerBehaviour(const TrackAsset& t) {
    return *objectCast<AudioMixerMixerBehaviour>(player().graph()->mixerOf(t));
  }

  AudioMixer* mixer = nullptr;
  TimelineAsset* timeline = nullptr;
  TimelinePlayer* player_ = nullptr;
};

// The value written is start + (target - start) * curve(progress), where start is what the mixer
// held at the first full-weight frame. In the ease-in case the clip begins at 1.0 s and has full
// weight from 1.5 s: progress is then 0.25 and start is -30, so the value is -30 + 30 * 0.25 =
// -22.5.
TEST_F(AudioMixerTrackTest, ClipsMoveTheParameterFromItsValueAtTheFirstFullWeightFrame) {
  // Rises from 0 to 1 at half time and falls back to 0, so the parameter visits the target and
  // returns.
  const AnimationCurve back({Keyframe{0, 0, 0, 0}, Keyframe{0.5f, 1, 0, 0}, Keyframe{1, 0, 0, 0}});
  struct Step {
    double time;
    float expected;
    float setBefore = 1.0f; // other code sets MUS_Volume before this frame when not 1
  };
  struct Case {
    const char* what;
    std::vector<MixerClip> clips;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"linear from -20 to 0: half way at progress 0.5, the target at the end, kept after",
       {{1.0, 2.0, 0.0f}},
       {{0.5, -20.0f}, {1.0, -20.0f}, {2.0, -10.0f}, {2.5, -5.0f}, {3.0, 0.0f}, {4.0, 0.0f}}},
      {"an ease-in: untouched while easing; the start is the value at the first full-weight frame",
       {{1.0, 2.0, 0.0f, AnimationCurve::linear(0, 0, 1, 1), 0.5}},
       {{1.25, -30.0f, -30.0f}, {1.5, -22.5f}, {2.0, -15.0f}}},
      {"a gap: the second clip starts from where the first left the parameter",
       {{0.0, 1.0, -10.0f}, {2.0, 1.0, 0.0f}},
       {{0.5, -15.0f}, {1.0, -10.0f}, {1.5, -10.0f}, {2.0, -10.0f}, {2.5, -5.0f}}},
      {"a curve back to 0 brings the parameter back to its start value at the end",
       {{0.0, 2.0, 0.0f, back}},
       {{1.0, 0.0f}, {2.0, -20.0f}}},
      {"an empty curve leaves the parameter at its start value",
       {{0.0, 2.0, 0.0f, AnimationCurve()}},
       {{0.0, -20.0f}, {1.0, -20.0f}}},
      {"a parameter the mixer lacks reads as 0 and is never written",
       {{0.0, 2.0, 5.0f, AnimationCurve::linear(0, 0, 1, 1), 0.0, "Missing"}},
       {{1.0, -20.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    timeline->tracks.clear();
    player().stop();
    // Set after the stop, so that nothing left of the previous case's run can write over this
    // starting value.
    mixer->setFloat("MUS_Volume", -20.0f);
    track(c.clips);
    // The player may still have the graph of the previous case's track, so the new track needs a
    // new one. That graph then serves all steps of the case, which lets the captured start carry
    // over from one step to the next.
    player().rebuildGraph();
    for (const Step& s : c.steps) {
      if (s.setBefore != 1.0f) mixer->setFloat("MUS_Volume", s.setBefore);
      EXPECT_NEAR(at(s.time), s.expected, 1e-4f) << "at " << s.time;
    }
  }
}

TEST_F(AudioMixerTrackTest, TheTrackCopiesClipTimesIntoAssetsAndBehaviours) {
  // The first clip ends at 1.5 + 2.0 = 3.5, and at 2.0 s its progress is (2.0 - 1.5) / 2.0 = 0.25.
  // One frame fills in both the assets and the behaviours, including the duration of the second
  // clip, which is not yet playing.
  AudioMixerTrack& t = track({{1.5, 2.0, 0.0f}, {4.0, 0.5, 0.0f}});
  (void)at(2.0);
  const auto* first = objectCast<AudioMixerClip>(t.clips[0].asset.get());
  EXPECT_EQ(first->start, 1.5);
  EXPECT_EQ(first->end, 3.5);
  EXPECT_EQ(first->template_->duration, 2.0);
  const auto* behaviour = objectCast<AudioMixerBehaviour>(mixerBehaviour(t).input(0));
  EXPECT_EQ(behaviour->start, 1.5);
  EXPECT_EQ(behaviour->end, 3.5);
  EXPECT_EQ(behaviour->duration, 2.0);
  EXPECT_DOUBLE_EQ(behaviour->progress, 0.25);
  EXPECT_EQ(objectCast<AudioMixerBehaviour>(mixerBehaviour(t).input(1))->duration, 0.5);
}

TEST_F(AudioMixerTrackTest, AStopInTheMiddleKeepsTheValueAndTheNextRunCapturesAgain) {
  AudioMixerTrack& t = track({{0.0, 2.0, 0.0f}});
  EXPECT_NEAR(at(0.5), -15.0f, 1e-4f);
  // m belongs to the graph of this run, so it is read only before the stop.
  AudioMixerMixerBehaviour& m = mixerBehaviour(t);
  EXPECT_TRUE(m.m_FirstFrameHappened);
  EXPECT_EQ(m.currentIndex, 0);
  EXPECT_EQ(m.m_DefaultPropertyName, "MUS_Volume");
  // The target 0 minus the captured start of -20.
  EXPECT_FLOAT_EQ(m.m_deltaValue, 20.0f);
  player().stop();
  EXPECT_NEAR(volume(), -15.0f, 1e-4f);
  // Had the next run kept the old start of -20, it would read -10 at half way.
  mixer->setFloat("MUS_Volume", -5.0f);
  EXPECT_NEAR(at(1.0), -2.5f, 1e-4f); // a fresh start of -5, half way to 0
}

TEST_F(AudioMixerTrackTest, AnUnboundOrForeignBindingDoesNothing) {
  AudioMixerTrack& t = track({{0.0, 2.0, 0.0f}});
  // track has already bound the mixer, so the binding is cleared after it. With the mixer bound,
  // progress 0.5 would have moved the volume to -10.
  player().setBinding(t, nullptr);
  EXPECT_EQ(at(1.0), -20.0f);
  EXPECT_EQ(mixerBehaviour(t).m_TrackBinding.get(), nullptr);
  EXPECT_FALSE(mixerBehaviour(t).m_FirstFrameHappened);
}

TEST_F(AudioMixerTrackTest, ResetAllChannelsPutsEverySevenVolumesToZeroAndSetChannelFloatSetsOne) {
  auto* manager = world().createGameObject("Audio", &testScene())->addComponent<AudioMixerManager>();
  manager->audioMixer = mixer;
  manager->setChannelFloat("SFX_Volume", -7.5f);
  EXPECT_EQ(volume("SFX_Volume"), -7.5f);
  manager->setChannelFloat("Unknown", 3.0f); // not exposed: nothing changes
  invokeMethod(*manager, "ResetAllChannels", {});
  // The names are string views, so each is copied into a string to get the terminated text that
  // volume takes. The fixture starts the channels at -20, so one left untouched would show.
  for (std::string_view name : AudioMixerManager::kChannelVolumes) EXPECT_EQ(volume(std::string(name).c_str()), 0.0f) << name;
}

// Gives the tests a launcher and two clips, A and B, but no sources. Each test makes just the
// players it needs, and other names stay missing.
class MusicLauncherTest : public zoq::testing::TestWorld {
protected:
  MusicLauncherTest() {
    (void)testScene();
    launcher = world().createGameObject("Music", &testScene())->addComponent<MusicLauncher>();
    for (const char* name : {"A", "B"}) {
      // 44,100 silent mono samples at 44,100 Hz make one second.
      auto clip = AudioClip::fromSamples(std::vector<float>(44100, 0.0f), 1, 44100);
      clip->setName(name);
      clips.push_back(static_cast<AudioClip*>(world().assets().add(std::string("audio/") + name + ".wav", std::move(clip))));
    }
  }
  AudioSource& player(const char* name) {
    auto* source = world().createGameObject(name, &testScene())->addComponent<AudioSource>();
    source->playOnAwake = false;
    return *source;
  }
  MusicLauncher* launcher = nullptr;
  std::vector<AudioClip*> clips;
};

TEST_F(MusicLauncherTest, LaunchesOnTheNamedPlayerFromTheStartReplacingWhatPlays) {
  AudioSource& loop = player("MUSIC_Loop");
  loop.playClip(clips[1]);
  // Moves B's play head off the start, so a time of exactly 0 after the launch shows a fresh start
  // and not a mere swap of clips.
  run(10);
  launcher->launchMusicLoop(clips[0]);
  EXPECT_EQ(loop.clip.get(), clips[0]);
  EXPECT_TRUE(loop.isPlaying());
  EXPECT_EQ(loop.time(), 0.0);
}

TEST_F(MusicLauncherTest, AMissingPlayerOrSourceIsLoggedWithTheOperationsPrefix) {
  // This name has an object but no source, while the other operations find no object; both end in
  // the same kind of message.
  world().createGameObject("MUSIC_01", &testScene()); // no audio source
  struct Case {
    const char* operation; // called by name, as event lists call it
    const char* logged;
  };
  // The text is matched whole, line end included. Left and right share one prefix, and the loop
  // operation logs MUSIC_Loop in place of its own name.
  const Case cases[] = {
      {"launchMusicLeft", "ZOQ-TIMELINE: launchMusicLeftRight A (zoq::AudioClip) cannot be launched\n"},
      {"launchMusicRight", "ZOQ-TIMELINE: launchMusicLeftRight A (zoq::AudioClip) cannot be launched\n"},
      {"launchMusic01", "ZOQ-TIMELINE: launchMusic01 A (zoq::AudioClip) cannot be launched\n"},
      {"launchMusic02", "ZOQ-TIMELINE: launchMusic02 A (zoq::AudioClip) cannot be launched\n"},
      {"launchMusicLoop", "ZOQ-TIMELINE: MUSIC_Loop A (zoq::AudioClip) cannot be launched\n"},
  };
  for (const Case& c : cases) {
    clearLog();
    invokeMethod(*launcher, c.operation, EventArg{Handle<Object>(clips[0])});
    EXPECT_THAT(messages(LogLevel::Info), ElementsAre(c.logged)) << c.operation;
  }
  clearLog();
  // A null clip has no name or type to print, so the message says null where they would be.
  launcher->launchMusic01(nullptr);
  EXPECT_THAT(messages(LogLevel::Info), ElementsAre("ZOQ-TIMELINE: launchMusic01 null cannot be launched\n"));
}

TEST_F(MusicLauncherTest, StopMusicStopsEveryActiveSourceOfThatClipOnly) {
  struct Case {
    const char* what;
    int sourcesWithA;
  };
  for (const Case& c : {Case{"no source plays it", 0}, Case{"one source", 1}, Case{"two sources", 2}}) {
    SCOPED_TRACE(c.what);
    std::vector<AudioSource*> withA;
    for (int i = 0; i < c.sourcesWithA; ++i) {
      // Both sources get the same object name, so stopping just the first one found by name would
      // leave the other playing.
      withA.push_back(&player("S"));
      withA.back()->playClip(clips[0]);
    }
    AudioSource& other = player("Other");
    other.playClip(clips[1]);
    launcher->StopMusic(clips[0]);
    for (AudioSource* s : withA) EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(other.isPlaying());
    // Removed so that the next pass has only its own sources.
    for (AudioSource* s : withA) world().destroyImmediate(&s->gameObject());
    world().destroyImmediate(&other.gameObject());
  }
}

} // namespace
} // namespace zoq::game
