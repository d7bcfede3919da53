// The track family frame (the approximate test, the blend-with-default rule, clip templates) and the
// three lightmap families, played by real timeline players: ControlLightmap, ControlLerpLightMap and
// CTR_LoadScenario_LM driving LoadScenarioLightmap's loads.

#include "lighting_scenarios_fixture.hpp"
#include "test_world.hpp"

#include "zoq/engine/render/render_state.hpp"
#include "zoq/game/lighting_scenarios/change_lightmap.hpp"
#include "zoq/game/lighting_scenarios/load_scenario_lightmap.hpp"
#include "zoq/game/tracks/control_lerp_light_map.hpp"
#include "zoq/game/tracks/control_lightmap.hpp"
#include "zoq/game/tracks/ctr_load_scenario_lm.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zoq::game {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// ---------------------------------------------------------------------------------------------
// The rule's helpers, on weights given directly.

TEST(TrackFamilyRule, ApproximatelyIsRelativeWithAFloorOfEightSmallestFloats) {
  // Whole multiples of the smallest denormal are exact, so 7 and 8 of them probe the two sides of
  // the floor. 7 counts as equal to zero and 8 doesn't, which makes the comparison a strict
  // less-than.
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float a;
    float b;
    bool equal;
  };
  // The tolerance scales with the larger magnitude. At 1.0 it is about 0.000001, so a gap of
  // 0.0000005 passes and one of 0.000002 fails; at a million it is about 1, so a gap of 0.5 passes
  // and one of 2 fails. Infinity minus infinity is NaN, and no ordering holds for NaN, so a test
  // on the difference finds two infinities unequal.
  const Case cases[] = {
      {"two zeros", 0.0f, 0.0f, true},
      {"zero and minus zero", 0.0f, -0.0f, true},
      {"seven smallest floats from zero", 0.0f, 7.0f * tiny, true},
      {"eight smallest floats from zero", 0.0f, 8.0f * tiny, false},
      {"a smallest normal float is far from zero", 0.0f, std::numeric_limits<float>::min(), false},
      {"within a millionth of the larger", 1.0f, 1.0000005f, true},
      {"beyond a millionth", 1.0f, 1.000002f, false},
      {"relative to the larger of the two", 1000000.0f, 1000000.5f, true},
      {"two units are too much at a million", 1000000.0f, 1000002.0f, false},
      {"signs differ", 0.5f, -0.5f, false},
      {"infinities never compare equal", inf, inf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(approximately(c.a, c.b), c.equal);
    // Swapping the arguments must not change the answer, because the tolerance comes from the
    // larger of the two and not from the first.
    EXPECT_EQ(approximately(c.b, c.a), c.equal);
  }
  EXPECT_FALSE(approximately(std::nanf(""), std::nanf("")));
}

// The walk goes through the inputs in order and writes one whenever it is strictly heavier than
// those before it. Afterwards it restores the defaults if the weight left over, one minus the
// total, is greater than the heaviest input. A single input with weight is exempt from that last
// step.
TEST(TrackFamilyRule, TheDiscreteWalkWritesEachHeavierInputThenRestoresUnlessOneClipClearlyLeads) {
  struct Case {
    const char* what;
    std::vector<float> weights;
    // A restore comes after the earlier writes and doesn't undo them, so the log shows the
    // momentary writes as well as the final state.
    std::string writes; // inputs written in order, then "defaults" when restored
  };
  // With 0.2 and 0.3, half of the weight is left over, and 0.3 is less than 0.5, so the defaults
  // follow. With 0.3 and 0.7 nothing is left and the 0.7 stays. With 0.5 twice the second isn't
  // strictly heavier, so it is never written. A lone 0.05 stays although 0.95 is left.
  const Case cases[] = {
      {"a cross-fade: the first, then the heavier second, which stays", {0.3f, 0.7f}, "0 1"},
      {"a cross-fade the other way: the first only", {0.7f, 0.3f}, "0"},
      {"equal weights: the earlier wins", {0.5f, 0.5f}, "0"},
      {"two light clips: both written, then the defaults", {0.2f, 0.3f}, "0 1 defaults"},
      {"one clip easing in wins at any weight", {0.05f}, "0"},
      {"one clip easing in beside a silent one", {0.0f, 0.25f}, "1"},
      {"one clip at full weight", {1.0f}, "0"},
      {"outside every clip", {0.0f, 0.0f}, "defaults"},
      {"no clips at all", {}, "defaults"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string writes;
    const auto note = [&writes](const std::string& what) { writes += (writes.empty() ? "" : " ") + what; };
    // The walk is given only a count and three callbacks: the weight of an input, the write of an
    // input and the restore. It works on indexes and never sees a value, so the same rule serves a
    // bool and a string alike.
    mixDiscrete(
        c.weights.size(), [&](std::size_t i) { return c.weights[i]; }, [&](std::size_t i) { note(std::to_string(i)); },
        [&] { note("defaults"); });
    EXPECT_EQ(writes, c.writes);
  }
}

TEST(TrackFamilyRule, TheContinuousBlendFillsTheMissingWeightWithTheDefault) {
  struct Case {
    const char* what;
    std::vector<float> weights;
    std::vector<float> values;
    float expected; // with a default of 10
  };
  // For the two light clips the total is 0.5, so the default has the other half: 0.2 * 1 + 0.3 * 2
  // + 0.5 * 10 = 5.8. When the weights add up to one, as in the cross-fade, the default has no
  // share.
  const Case cases[] = {
      {"a cross-fade", {0.3f, 0.7f}, {1.0f, 2.0f}, 0.3f * 1.0f + 0.7f * 2.0f},
      {"one clip half in", {0.5f}, {4.0f}, 0.5f * 4.0f + 0.5f * 10.0f},
      {"two light clips", {0.2f, 0.3f}, {1.0f, 2.0f}, 0.2f + 0.6f + 5.0f},
      {"outside every clip", {0.0f, 0.0f}, {1.0f, 2.0f}, 10.0f},
      {"no clips at all", {}, {}, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float blended = blendWithDefault(
        c.weights.size(), [&](std::size_t i) { return c.weights[i]; }, [&](std::size_t i) { return c.values[i]; },
        10.0f);
    EXPECT_NEAR(blended, c.expected, 1e-5f);
  }
}

// ---------------------------------------------------------------------------------------------
// Timelines built in code, played on a director.

struct Span {
  // A clip ends at start + duration, so the first of the shared spans covers 1 to 4 and overlaps
  // the second, which begins at 3.
  double start;
  double duration;
  // With no ease, a clip that overlaps no other has its full weight from its first moment to its
  // last.
  double easeIn = 0.0;
  double easeOut = 0.0;
};

// Builds a clip of one family. The clip type supplies its own template, and the setup only changes
// the fields it cares about.
template <class Clip, class Setup>
TimelineClip makeClip(const Span& span, Setup setup) {
  TimelineClip clip;
  clip.start = span.start;
  clip.duration = span.duration;
  clip.easeIn = span.easeIn;
  clip.easeOut = span.easeOut;
  auto asset = std::make_unique<Clip>();
  // The setup runs before the move, while the asset still has its concrete type. Once it is in the
  // clip it is reached through a base type and needs a cast.
  setup(asset->template_.get());
  clip.asset = std::move(asset);
  return clip;
}

TimelineClip lightmapClip(const Span& span, float lerp) {
  return makeClip<ControlLightmapClip>(span, [lerp](ControlLightmapBehaviour& b) { b.m_lerpControl = lerp; });
}

TimelineClip lerpClip(const Span& span, bool enabled, float lerp) {
  return makeClip<ControlLerpLightMapClip>(span, [=](ControlLerpLightMapBehaviour& b) {
    b.enabled = enabled;
    b.m_lerpControl = lerp;
  });
}

TimelineClip scenarioClip(const Span& span, bool activated, const std::string& name) {
  // Capturing by reference is enough here, because makeClip calls the setup before it returns and
  // doesn't keep it.
  return makeClip<CTR_LoadScenario_LMClip>(span, [&](CTR_LoadScenario_LMBehaviour& b) {
    b.IsActivated = activated;
    b.ScenarioName = name;
  });
}

// Clip geometry shared by the blend tests: the first clip eases in over [1, 2) and cross-fades into
// the second over [3, 4).
const Span kFirst{1.0, 3.0, 1.0};
// The overlap makes the fade, so no ease is given. At 3.3 the second has weight 0.3 and the first
// 0.7; from 4 to 5 the second is alone at full weight.
const Span kSecond{3.0, 2.0};

/// The fixture's parts for any world fixture: a timeline, a player held at the end, and frames
/// evaluated at chosen times.
template <class World>
class Tracks : public World {
protected:
  // A quarter is exact in binary, so times built by adding it up land exactly on clip edges. The
  // members of World need "this->" because the base class depends on the template parameter.
  Tracks() { this->world().setFixedDeltaTime(0.25); }

  // The asset is created on first use and handed to the world's assets, which own it from then on.
  // The fixture keeps a plain pointer, so that later tracks go into the same timeline.
  TimelineAsset& timeline() {
    if (timeline_ == nullptr) {
      auto asset = std::make_unique<TimelineAsset>();
      // Tests evaluate times past their last clip, such as 6.0 when the clips end at 5. The fixed
      // length keeps those times inside the timeline, whatever the clips cover.
      asset->fixedDuration = 10.0;
      timeline_ = static_cast<TimelineAsset*>(this->world().assets().add("timelines/lightmaps.json", std::move(asset)));
    }
    return *timeline_;
  }

  // Clips become the track's inputs in argument order. That order matters when weights are equal,
  // as the earlier clip then wins the switch.
  template <class Track, class... Clips>
  Track& addTrack(const std::string& name, Clips&&... clips) {
    auto track = std::make_unique<Track>();
    track->setName(name);
    (track->clips.push_back(std::forward<Clips>(clips)), ...);
    timeline().tracks.push_back(std::move(track));
    // The tracks are held by pointer, so this reference stays good when a later track makes the
    // vector grow.
    return static_cast<Track&>(*timeline().tracks.back());
  }

  // One player serves the whole test, so its graph, and the defaults its mixers remember, carry
  // over from one frame to the next.
  TimelinePlayer& player() {
    if (player_ == nullptr) {
      GameObject* director = this->world().createGameObject("Director", this->world().scenes().activeScene());
      player_ = director->addComponent<TimelinePlayer>();
      player_->playableAsset = &timeline();
      player_->wrapMode = WrapMode::Hold;
    }
    return *player_;
  }

  /// One frame whose evaluation is at `time` exactly.
  void frameAt(double time) {
    // The time is set afresh for each frame, so a test may jump backwards as well as forwards, as
    // the switch test does from 4.5 to 2.0.
    player().setTime(time);
    player().play();
    this->run(1);
  }

  // Call this after a frame has played, since the mixers belong to the player's graph. Asking for
  // the wrong family throws an error that names the track.
  template <class Mixer>
  Mixer& mixerOf(const TrackAsset& track) {
    auto* mixer = objectCast<Mixer>(player().graph()->mixerOf(track));
    if (mixer == nullptr) throw Error("no mixer of that family for " + track.name());
    return *mixer;
  }

  // The mixers take their default from the component, so the factor given here is the one expected
  // back wherever no clip has weight.
  ChangeLightmap& changeLightmap(const std::string& name = "Lightmaps", float lerp = 0.2f) {
    auto* change = this->world()
                       .createGameObject(name, this->world().scenes().activeScene())
                       ->template addComponent<ChangeLightmap>();
    change->m_lerpControl = lerp;
    return *change;
  }

  // This reads the global in the render state and not the component's field, so it shows whether
  // the component published after the track wrote.
  float publishedLerp() { return RenderState::of(this->world()).getGlobalFloat(ChangeLightmap::kLerpControl); }

private:
  TimelineAsset* timeline_ = nullptr;
  TimelinePlayer* player_ = nullptr;
};

class LightmapTracks : public Tracks<zoq::testing::TestWorld> {
protected:
  LightmapTracks() { (void)testScene(); }
};

struct FloatAt {
  double time;
  const char* what;
  float lerp;
};

TEST_F(LightmapTracks, ControlLightmapWritesTheWeightedClipsOverTheDefault) {
  ChangeLightmap& change = changeLightmap();
  auto& track = addTrack<ControlLightmapTrack>("Blend", lightmapClip(kFirst, 1.0f), lightmapClip(kSecond, 0.6f));
  player().setBinding(track, &change);
  // Half way up the ease-in the default fills the other half: 0.5 + 0.1 = 0.6. In the cross-fade
  // the two weights add up to one, so the default drops out: 0.7 + 0.18 = 0.88 at 3.3, and 0.3 +
  // 0.42 = 0.72 at 3.7.
  const FloatAt frames[] = {
      {0.5, "before every clip: the default", 0.2f},
      {1.5, "half way up the ease-in", 0.5f * 1.0f + 0.5f * 0.2f},
      {2.0, "the first at full weight", 1.0f},
      {3.3, "cross-fade 0.7 / 0.3", 0.7f * 1.0f + 0.3f * 0.6f},
      {3.7, "cross-fade 0.3 / 0.7", 0.3f * 1.0f + 0.7f * 0.6f},
      {4.5, "the second alone", 0.6f},
      {6.0, "after every clip: the default again", 0.2f},
  };
  for (const FloatAt& f : frames) {
    SCOPED_TRACE(f.what);
    frameAt(f.time);
    EXPECT_NEAR(change.m_lerpControl, f.lerp, 1e-6f);
    EXPECT_FLOAT_EQ(publishedLerp(), change.m_lerpControl); // the component published this frame's mix
    // The mixer keeps the value it last wrote. Comparing it with the component on a later frame is
    // how it tells its own value from one set by other code.
    EXPECT_FLOAT_EQ(mixerOf<ControlLightmapMixerBehaviour>(track).m_AssignedM_lerpControl, change.m_lerpControl);
  }
  // The default is still the first 0.2 after all the blended frames, so the mixer didn't take any
  // of its own writes for a new default.
  EXPECT_FLOAT_EQ(mixerOf<ControlLightmapMixerBehaviour>(track).m_DefaultM_lerpControl, 0.2f);
}

TEST_F(LightmapTracks, AFactorSetByOtherCodeOutsideClipsBecomesTheDefault) {
  ChangeLightmap& change = changeLightmap();
  auto& track = addTrack<ControlLightmapTrack>("Blend", lightmapClip(kFirst, 1.0f));
  player().setBinding(track, &change);
  frameAt(0.25);
  EXPECT_FLOAT_EQ(change.m_lerpControl, 0.2f);

  // The mixer last wrote 0.2 and now finds 0.4, so it takes 0.4 as the default. At 1.5 the clip is
  // half in, which gives 0.5 + 0.2 = 0.7, and past the clip's end at 4 the factor goes back to 0.4
  // and not to 0.2.
  change.m_lerpControl = 0.4f; // another component's doing, between two evaluations
  frameAt(0.5);
  EXPECT_FLOAT_EQ(change.m_lerpControl, 0.4f);
  frameAt(1.5);
  EXPECT_NEAR(change.m_lerpControl, 0.5f * 1.0f + 0.5f * 0.4f, 1e-6f);
  frameAt(5.0);
  EXPECT_FLOAT_EQ(change.m_lerpControl, 0.4f);

  // A change within the approximate test is the mixer's own value, not a new default.
  change.m_lerpControl = std::nextafter(0.4f, 1.0f);
  frameAt(5.25);
  EXPECT_FLOAT_EQ(mixerOf<ControlLightmapMixerBehaviour>(track).m_DefaultM_lerpControl, 0.4f);
}

struct SwitchAt {
  double time;
  const char* what;
  float lerp;
  bool enabled;
};

// The two fields follow different rules from the same weights: the factor is blended continuously,
// while the switch takes the value of one clip or the default.
TEST_F(LightmapTracks, ControlLerpLightMapBlendsTheFactorAndSwitchesByTheHeaviestClip) {
  ChangeLightmap& change = changeLightmap();
  auto& track =
      addTrack<ControlLerpLightMapTrack>("Switch", lerpClip(kFirst, false, 1.0f), lerpClip(kSecond, true, 0.6f));
  player().setBinding(track, &change);
  // At 1.25 the only clip with weight has 0.25. The factor moves just part of the way, 0.25 + 0.15
  // = 0.4, but the switch is already wholly the clip's. The jump back to 2.0 shows that the result
  // depends on the time evaluated and not on the frame before.
  const SwitchAt frames[] = {
      {0.5, "before every clip: the defaults", 0.2f, true},
      {1.25, "one clip easing in switches at once", 0.25f * 1.0f + 0.75f * 0.2f, false},
      {3.3, "cross-fade 0.7 / 0.3: the first", 0.7f * 1.0f + 0.3f * 0.6f, false},
      {3.5, "cross-fade 0.5 / 0.5: the earlier", 0.5f * 1.0f + 0.5f * 0.6f, false},
      {3.7, "cross-fade 0.3 / 0.7: the second", 0.3f * 1.0f + 0.7f * 0.6f, true},
      {4.5, "the second alone", 0.6f, true},
      {2.0, "back in the first alone", 1.0f, false},
      {6.0, "after every clip: the defaults again", 0.2f, true},
  };
  for (const SwitchAt& f : frames) {
    SCOPED_TRACE(f.what);
    frameAt(f.time);
    // The factor is expected to follow the blend even on the frames where the component is
    // switched off.
    EXPECT_NEAR(change.m_lerpControl, f.lerp, 1e-6f);
    EXPECT_EQ(change.enabled(), f.enabled);
  }
}

TEST_F(LightmapTracks, TwoLightClipsLeaveTheSwitchAtItsDefault) {
  ChangeLightmap& change = changeLightmap();
  auto* lightmap = static_cast<Texture*>(world().assets().add("textures/lm0.json", std::make_unique<Texture>()));
  change.m_LM0 = lightmap;
  // At 1.8 the first clip is 0.2 from the end of its cross-fade and the second 0.3 from the end of
  // its ease-out: neither leads, as 0.3 < 1 - (0.2 + 0.3).
  const Span first{0.0, 2.0, 2.0};
  // The second clip ends at about 2.143. At 1.8 it has about 0.343 left of an ease-out that lasts
  // 8/7, which is a weight of 0.3.
  const Span second{1.0, 8.0 / 7.0, 0.0, 8.0 / 7.0};
  auto& track =
      addTrack<ControlLerpLightMapTrack>("Switch", lerpClip(first, false, 1.0f), lerpClip(second, false, 0.6f));
  player().setBinding(track, &change);
  std::vector<float> weights(2);
  // The weights are checked first and stop the test if they are off, so that a mistake in the clip
  // geometry isn't mistaken for one in the mixing.
  track.clipWeights(1.8, weights);
  ASSERT_NEAR(weights[0], 0.2f, 1e-6f);
  ASSERT_NEAR(weights[1], 0.3f, 1e-6f);

  // The global is cleared beforehand, so finding the texture there later proves that it was
  // published during this frame.
  RenderState::of(world()).setGlobalTexture(ChangeLightmap::kLightmap0, nullptr);
  frameAt(1.8);
  // Both clips ask for the component to be off, yet it ends up on, because the weight left over,
  // 0.5, beats the heavier clip's 0.3. The factor still blends all three: 0.2 + 0.18 + 0.1 = 0.48.
  EXPECT_TRUE(change.enabled());
  EXPECT_NEAR(change.m_lerpControl, 0.2f * 1.0f + 0.3f * 0.6f + 0.5f * 0.2f, 1e-5f);
  // The walk did switch the component off for a moment: switched on again, it published its
  // textures.
  EXPECT_EQ(RenderState::of(world()).getGlobalTexture(ChangeLightmap::kLightmap0), lightmap);
  // The momentary switch-off inside the walk must not be remembered as the default.
  EXPECT_TRUE(mixerOf<ControlLerpLightMapMixerBehaviour>(track).m_DefaultEnabled);
}

TEST_F(LightmapTracks, ASwitchMadeByOtherCodeOutsideClipsBecomesTheDefault) {
  ChangeLightmap& change = changeLightmap();
  auto& track = addTrack<ControlLerpLightMapTrack>("Switch", lerpClip(kSecond, true, 0.6f));
  player().setBinding(track, &change);
  // This first frame lets the mixer record the component's own state, on, before other code
  // changes it.
  frameAt(0.5);
  change.setEnabled(false);
  frameAt(0.75);
  EXPECT_FALSE(change.enabled());
  // Inside the clip the component is switched on. After the clip's end at 5 it goes back to off,
  // the state set by other code, and not to the on it began with.
  frameAt(4.0);
  EXPECT_TRUE(change.enabled());
  frameAt(6.0);
  EXPECT_FALSE(change.enabled());
}

// Restoring the defaults used to leave the last clip's value as what the mixer last wrote; other
// code switching the component to that same value afterwards then went unseen, and the next frame
// switched it back.
TEST_F(LightmapTracks, ARestoreDoesNotHideAChangeBackToTheLastClipsValue) {
  ChangeLightmap& change = changeLightmap();
  auto& track = addTrack<ControlLerpLightMapTrack>("Switch", lerpClip(kSecond, false, 0.6f));
  player().setBinding(track, &change);
  frameAt(4.0);
  EXPECT_FALSE(change.enabled());
  frameAt(6.0);
  EXPECT_TRUE(change.enabled());
  change.setEnabled(false); // the clip's value, set by other code
  // The mixer last wrote the restored default, on, so it sees the off as a change and adopts it.
  // The second frame checks that the new state holds.
  frameAt(6.25);
  frameAt(6.5);
  EXPECT_FALSE(change.enabled());
  EXPECT_FALSE(mixerOf<ControlLerpLightMapMixerBehaviour>(track).m_DefaultEnabled);
}

TEST_F(LightmapTracks, StoppingTheGraphLeavesTheLastWrittenValues) {
  // Both families write the factor, so each track gets a component of its own; on a shared one,
  // one track would overwrite the other's value.
  ChangeLightmap& blended = changeLightmap("Blended");
  ChangeLightmap& switched = changeLightmap("Switched");
  auto& blend = addTrack<ControlLightmapTrack>("Blend", lightmapClip(kSecond, 0.6f));
  auto& toggle = addTrack<ControlLerpLightMapTrack>("Switch", lerpClip(kSecond, false, 0.9f));
  player().setBinding(blend, &blended);
  player().setBinding(toggle, &switched);
  frameAt(4.0);
  // Stopping inside the clips is the point here: the values of the clips stay, and neither 0.2 nor
  // the enabled state comes back. The frame after it gives a late restore the chance to show.
  player().stop();
  run(1);
  EXPECT_FALSE(player().graphBuilt());
  EXPECT_FLOAT_EQ(blended.m_lerpControl, 0.6f);
  EXPECT_FLOAT_EQ(switched.m_lerpControl, 0.9f);
  EXPECT_FALSE(switched.enabled());
}

TEST_F(LightmapTracks, ATrackWithoutItsKindOfObjectDoesNothingAndReportsNothing) {
  ChangeLightmap& change = changeLightmap();
  // The request sits on the same object as the lightmap component, so the object has a component
  // of each kind. Binding the object itself must still drive nothing, which shows that the mixers
  // don't search it.
  auto* request = change.gameObject().addComponent<LoadScenarioLightmap>();
  request->ScenarioName = "Scenarios/Day";
  // The clips cover the whole timeline at full weight, with a factor, a switch and a name that
  // differ from the components' own, so a stray write would show in the checks.
  auto& blend = addTrack<ControlLightmapTrack>("Blend", lightmapClip({0.0, 10.0}, 1.0f));
  auto& toggle = addTrack<ControlLerpLightMapTrack>("Switch", lerpClip({0.0, 10.0}, false, 1.0f));
  auto& load = addTrack<CTR_LoadScenario_LMTrack>("Load", scenarioClip({0.0, 10.0}, false, "Scenarios/Night"));
  struct Case {
    const char* what;
    Object* lightmapBinding;
    Object* scenarioBinding;
  };
  const Case cases[] = {
      {"unbound", nullptr, nullptr},
      {"the object rather than its component", &change.gameObject(), &change.gameObject()},
      {"a component of another family's kind", request, &change},
  };
  double time = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The casts give the list a single element type, as the two tracks are of different classes.
    for (TrackAsset* track : {static_cast<TrackAsset*>(&blend), static_cast<TrackAsset*>(&toggle)}) {
      if (c.lightmapBinding != nullptr)
        player().setBinding(*track, c.lightmapBinding);
      else
        player().clearBinding(*track);
    }
    if (c.scenarioBinding != nullptr)
      player().setBinding(load, c.scenarioBinding);
    else
      player().clearBinding(load);
    // The log is cleared after the bindings are made, so the check for silence covers only the
    // frame that is played.
    clearLog();
    frameAt(time += 0.25);
    EXPECT_FLOAT_EQ(change.m_lerpControl, 0.2f);
    EXPECT_TRUE(change.enabled());
    EXPECT_EQ(request->ScenarioName, "Scenarios/Day");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(mixerOf<ControlLightmapMixerBehaviour>(blend).m_TrackBinding.get(), nullptr);
    EXPECT_EQ(mixerOf<ControlLerpLightMapMixerBehaviour>(toggle).m_TrackBinding.get(), nullptr);
    EXPECT_EQ(mixerOf<CTR_LoadScenario_LMMixerBehaviour>(load).m_TrackBinding.get(), nullptr);
  }

  // Once bound to its kind, the same tracks drive it and remember it.
  player().setBinding(blend, &change);
  // The new binding takes effect on the next frame without the test asking for a rebuild. The clip
  // has full weight, so the factor is exactly its 1.0.
  frameAt(2.0);
  EXPECT_FLOAT_EQ(change.m_lerpControl, 1.0f);
  EXPECT_EQ(mixerOf<ControlLightmapMixerBehaviour>(blend).m_TrackBinding.get(), &change);
  // A bound component destroyed since leaves the track nothing to drive, and no trouble.
  world().destroyImmediate(&change);
  // From here on only the mixer and the log are looked at, since the component itself is gone.
  clearLog();
  frameAt(2.25);
  EXPECT_EQ(mixerOf<ControlLightmapMixerBehaviour>(blend).m_TrackBinding.get(), nullptr);
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(LightmapTracks, EveryGraphPlaysItsOwnCopyOfTheClipTemplate) {
  ChangeLightmap& change = changeLightmap();
  auto& track = addTrack<ControlLightmapTrack>("Blend", lightmapClip({0.0, 10.0}, 0.7f));
  player().setBinding(track, &change);
  frameAt(1.0);
  EXPECT_FLOAT_EQ(change.m_lerpControl, 0.7f);

  auto& clip = static_cast<ControlLightmapClip&>(*track.clips[0].asset);
  // Blending is the one ability this clip claims. That is what allows the overlaps and eases on
  // which the other tests rely.
  EXPECT_EQ(clip.caps().blending, true);
  EXPECT_FALSE(clip.caps().looping || clip.caps().extrapolation || clip.caps().clipIn || clip.caps().speed);
  // This edits the template in the asset, not the copy made when the graph was built.
  clip.template_->m_lerpControl = 0.1f;
  frameAt(1.25);
  EXPECT_FLOAT_EQ(change.m_lerpControl, 0.7f); // the running graph keeps its copy
  // Building the graph again takes a fresh copy. At full weight the default has no share, so the
  // 0.1 that follows comes wholly from the edited template.
  player().rebuildGraph();
  frameAt(1.5);
  EXPECT_FLOAT_EQ(change.m_lerpControl, 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Timeline files.

std::unique_ptr<TimelineAsset> readTimeline(const std::string& text) {
  // The text comes from the argument and no file is opened; the name only labels the errors, which
  // the refusal test checks.
  const std::string file = "timelines/lightmaps.json";
  const JsonDocument document = JsonDocument::parse(text, file);
  ReadContext context(file);
  auto asset = std::make_unique<TimelineAsset>();
  // The root's "type" key says what the object is and isn't one of its fields, so it is named here
  // to keep it from being refused as unknown.
  static constexpr std::string_view kType[] = {"type"};
  readFields(context, document.root(), TimelineAsset::staticType(), static_cast<Object*>(asset.get()), kType);
  asset->validateContent(context);
  return asset;
}

TEST(LightmapTrackFiles, TimelineFilesHoldTheThreeFamiliesAndTheirTemplates) {
  // The files name their types as strings, so the types have to be registered before anything is
  // read.
  zoq::testing::registerAllTypes();
  // The text mixes the accepted spellings on purpose: type names with and without their namespace,
  // templates with and without a type of their own, and a last clip with no template at all.
  const auto asset = readTimeline(R"({"type": "TimelineAsset", "tracks": [
    {"type": "ControlLightmapTrack", "name": "Blend",
     "clips": [{"start": 0, "duration": 2, "asset": {"type": "ControlLightmapClip", "template": {"m_lerpControl": 1}}}]},
    {"type": "ControlLerpLightMapTrack", "name": "Switch",
     "clips": [{"start": 0, "duration": 2, "asset": {"type": "ControlLerpLightMapClip",
                "template": {"type": "ControlLerpLightMapBehaviour", "enabled": true, "m_lerpControl": 0.5}}}]},
    {"type": "zoq::game::CTR_LoadScenario_LMTrack", "name": "Load",
     "clips": [{"start": 1, "duration": 1, "asset": {"type": "CTR_LoadScenario_LMClip",
                "template": {"IsActivated": true, "ScenarioName": "Scenarios/Night"}}},
               {"start": 2, "duration": 1, "asset": {"type": "CTR_LoadScenario_LMClip"}}]}]})");
  // The lookups below index straight into the tracks, so a wrong count has to end the test here.
  ASSERT_EQ(asset->tracks.size(), 3u);
  const auto clipOf = [&](std::size_t track, std::size_t clip) {
    return asset->tracks[track]->clips[clip].asset.get();
  };
  EXPECT_FLOAT_EQ(objectCast<ControlLightmapClip>(clipOf(0, 0))->template_->m_lerpControl, 1.0f);
  const auto* lerp = objectCast<ControlLerpLightMapClip>(clipOf(1, 0));
  EXPECT_TRUE(lerp->template_->enabled);
  EXPECT_FLOAT_EQ(lerp->template_->m_lerpControl, 0.5f);
  const auto* load = objectCast<CTR_LoadScenario_LMClip>(clipOf(2, 0));
  EXPECT_TRUE(load->template_->IsActivated);
  EXPECT_EQ(load->template_->ScenarioName, "Scenarios/Night");
  const auto* blank = objectCast<CTR_LoadScenario_LMClip>(clipOf(2, 1));
  EXPECT_FALSE(blank->template_->IsActivated); // a clip without a template has the defaults
  EXPECT_EQ(blank->template_->ScenarioName, "");

  // There is one output for each track, in track order, and its target type is the kind of
  // component that the track can drive.
  const std::vector<TrackOutput> outputs = asset->outputs();
  ASSERT_EQ(outputs.size(), 3u);
  EXPECT_EQ(outputs[0].targetType, &ChangeLightmap::staticType());
  EXPECT_EQ(outputs[1].targetType, &ChangeLightmap::staticType());
  EXPECT_EQ(outputs[2].targetType, &LoadScenarioLightmap::staticType());

  // Written back, a template is its fields: the file reads the same again.
  JsonWriter writer(false);
  WriteContext context;
  writer.beginObject();
  // The track is held through its base type, so its runtime type is passed along with the pointer;
  // that is how the fields of the concrete class get written.
  writeFields(context, writer, asset->tracks[2]->type(), static_cast<const Object*>(asset->tracks[2].get()));
  writer.endObject();
  // The expected text opens the template with its first field and no "type", as the clip's class
  // already fixes which behaviour it holds.
  EXPECT_THAT(writer.str(), HasSubstr(R"("template":{"IsActivated":true,"ScenarioName":"Scenarios/Night"})"));
}

TEST(LightmapTrackFiles, BadTemplatesAndClipsAreRefusedWithTheirPlace) {
  zoq::testing::registerAllTypes();
  struct Case {
    const char* what;
    std::string clip;
    // The place is a path from the root of the file, with list positions counted from zero, and it
    // must match exactly. The message need only contain the given words.
    std::string place;
    std::string message;
  };
  const Case cases[] = {
      {"another family's behaviour",
       R"({"type": "ControlLightmapClip", "template": {"type": "CTR_LoadScenario_LMBehaviour"}})",
       "/tracks/0/clips/0/asset/template/type", "is not a concrete zoq::game::ControlLightmapBehaviour type"},
      {"a field of another family", R"({"type": "ControlLightmapClip", "template": {"enabled": true}})",
       "/tracks/0/clips/0/asset/template/enabled", "enabled"},
      {"a value of the wrong kind", R"({"type": "ControlLightmapClip", "template": {"m_lerpControl": "half"}})",
       "/tracks/0/clips/0/asset/template/m_lerpControl", "string"},
      {"a null template", R"({"type": "ControlLightmapClip", "template": null})", "/tracks/0/clips/0/asset/template",
       "can't be null"},
      {"another family's clip", R"({"type": "ControlLerpLightMapClip"})", "/tracks/0/clips/0/asset/type",
       "takes zoq::game::ControlLightmapClip clips"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      (void)readTimeline(
          R"({"tracks": [{"type": "ControlLightmapTrack", "name": "Blend", "clips": [{"duration": 1, "asset": )" +
          c.clip + "}]}]}");
      // This line is reached only if the bad text was accepted. An exception of another type isn't
      // caught below and fails the test too.
      ADD_FAILURE() << "read without an error";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "timelines/lightmaps.json");
      EXPECT_EQ(e.place(), c.place);
      EXPECT_THAT(e.message(), HasSubstr(c.message));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// CTR_LoadScenario_LM with the scenario loader of the lighting fixture project.

class ScenarioTrack : public Tracks<lighting_test::LightingProject> {
protected:
  LoadScenarioLightmap& request() { return component<LoadScenarioLightmap>("/Loader"); }

  // Binds the new track to the project's loader at once, so each test only has to describe its
  // clips.
  template <class... Clips>
  CTR_LoadScenario_LMTrack& loadTrack(Clips&&... clips) {
    auto& track = addTrack<CTR_LoadScenario_LMTrack>("Load", std::forward<Clips>(clips)...);
    player().setBinding(track, &request());
    return track;
  }

  /// The scenarios whose load the frame logged.
  std::vector<std::string> loadsIn(double time) {
    clearLog();
    frameAt(time);
    std::vector<std::string> loads;
    // The prefix "Loading... " is 11 characters long, and the scenario's name runs from there to
    // the next space. If no space follows, the name is the rest of the message. A name with a
    // space in it would be cut short.
    for (const std::string& m : messages(LogLevel::Info))
      if (m.starts_with("Loading... ")) loads.push_back(m.substr(11, m.find(' ', 11) - 11));
    return loads;
  }
};

TEST_F(ScenarioTrack, TheHeaviestClipWritesTheRequestAndTheNameTogether) {
  // The name is set before the first frame, so the mixer finds it there and takes it as the
  // default.
  request().ScenarioName = "Scenarios/Day";
  auto& track =
      loadTrack(scenarioClip(kFirst, true, "Scenarios/Night"), scenarioClip(kSecond, false, "Scenarios/Other"));
  struct At {
    double time;
    const char* what;
    bool activated;
    const char* name;
  };
  // The flag and the name come from the same clip on each frame, so a request never pairs one
  // clip's flag with another's name. At 1.1 the clip's weight is only 0.1, yet it wins because no
  // other clip has any.
  const At frames[] = {
      {0.5, "before every clip: the component's own values", false, "Scenarios/Day"},
      {1.1, "easing in", true, "Scenarios/Night"},
      {3.5, "0.5 / 0.5: the earlier", true, "Scenarios/Night"},
      {3.7, "0.3 / 0.7: the later", false, "Scenarios/Other"},
      {6.0, "after every clip: the defaults", false, "Scenarios/Day"},
  };
  for (const At& f : frames) {
    SCOPED_TRACE(f.what);
    frameAt(f.time);
    EXPECT_EQ(request().IsActivated, f.activated);
    EXPECT_EQ(request().ScenarioName, f.name);
  }
  auto& mixer = mixerOf<CTR_LoadScenario_LMMixerBehaviour>(track);
  EXPECT_EQ(mixer.m_DefaultScenarioName, "Scenarios/Day");
  EXPECT_FALSE(mixer.m_DefaultIsActivated);
}

TEST_F(ScenarioTrack, ARisingEdgeLoadsOnceAndOneFrameOffReArmsTheComponent) {
  // Two clips back to back keep the request on while the name changes; after a gap of one frame,
  // a third clip loads again.
  loadTrack(scenarioClip({0.0, 1.0}, true, "Scenarios/Day"), scenarioClip({1.0, 1.0}, true, "Scenarios/Night"),
            scenarioClip({2.5, 1.0}, true, "Scenarios/Night"));
  std::vector<std::string> loads;
  // Steps of a quarter are exact, so the frames hit the clip edges and the last one is 4.0. The
  // flag is first written at 0.0 and stays on when the name changes at 1.0, so Night isn't loaded
  // then. It is off at 2.0 and 2.25, which arms the component again, and comes back on at 2.5.
  for (double t = 0.0; t <= 4.0; t += 0.25) {
    for (const std::string& load : loadsIn(t)) loads.push_back(std::to_string(t).substr(0, 4) + " " + load);
  }
  // The track writes after the component's update: each load shows on the frame after the edge.
  EXPECT_EQ(loads, (std::vector<std::string>{"0.25 Scenarios/Day", "2.75 Scenarios/Night"}));
  EXPECT_FALSE(component<Light>("/Lamp").enabled()); // the night's
}

TEST_F(ScenarioTrack, DefaultsFollowARequestMadeByOtherCodeBetweenClips) {
  loadTrack(scenarioClip({2.0, 1.0}, false, "Scenarios/Day"));
  EXPECT_THAT(loadsIn(0.0), IsEmpty());
  // Other code sets the request before the frame, so the component's update sees it in that same
  // frame and loads at 0.25. A request written by the track shows one frame later.
  request().IsActivated = true;
  request().ScenarioName = "Scenarios/Night";
  EXPECT_THAT(loadsIn(0.25), (std::vector<std::string>{"Scenarios/Night"}));
  EXPECT_TRUE(request().IsActivated);   // held by the track as the new default
  // The component still sees the request as on during this frame's update, but it has already been
  // served, so nothing loads; the track then clears it. At 2.75 the update finds it off and is
  // ready for a new rise.
  EXPECT_THAT(loadsIn(2.5), IsEmpty()); // the clip clears the request...
  EXPECT_THAT(loadsIn(2.75), IsEmpty());
  EXPECT_THAT(loadsIn(3.5), IsEmpty()); // ...and after it the default sets it again:
  // The clip ended at 3.0, so at 3.5 the track put the default back after the component's update.
  // This frame's update is the first to see the flag rise again, and so it loads Night a second
  // time.
  EXPECT_THAT(loadsIn(3.75), (std::vector<std::string>{"Scenarios/Night"}));
}

} // namespace
} // namespace zoq::game
