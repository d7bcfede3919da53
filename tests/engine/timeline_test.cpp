// The timeline: clip weights, players (wrap modes, pause, root speed), markers, graphs and the
// notice of their stop, bindings by track, and timeline files refused with the place of the fault.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatEq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pointwise;

// ---------------------------------------------------------------------------------------------
// A float-blending track family for the tests: each clip carries a value, and the mixer writes
// the weighted sum of its inputs' values into the bound ValueTarget.

/// What the family's behaviours saw, in order ("mixer start", "mixer 0.25", "clip stop", ...).
std::vector<std::string>& journal() {
  // One list for the whole process, shared by all behaviours of the family. The Timeline fixture
  // empties it before each test, and a test that checks a later stretch on its own clears it
  // again.
  static std::vector<std::string> entries;
  return entries;
}

// Default stream formatting: up to six significant digits and no trailing zeros, so 1.0 becomes
// "1" and 0.875 stays "0.875". The expected journal texts are written in this form.
std::string number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The object the value tracks drive. ValueMixer stores its latest weighted sum in `value` and
// counts the store in `writes`, so a test can tell a written 0 from no write at all.
class ValueTarget final : public Behaviour {
  ZOQ_OBJECT(ValueTarget, Behaviour)
public:
  float value = 0.0f;
  int writes = 0;
};

// One clip's input to a ValueMixer. It does no work per frame: the mixer reads `value` from it,
// and its own part in the journal is the notice that the graph stopped.
class ValueBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(ValueBehaviour, PlayableBehaviour)
public:
  float value = 0.0f;
  void onGraphStop(TimelineGraph&) override { journal().push_back("clip stop"); }
};

class ValueClip final : public ClipAsset {
  ZOQ_OBJECT(ValueClip, ClipAsset)
public:
  // The settings that each graph's behaviour starts from. Registered below as the field
  // "template", so timeline files can fill it.
  std::unique_ptr<ValueBehaviour> templ = std::make_unique<ValueBehaviour>();

  // Makes a fresh behaviour for each graph and copies the template's registered fields into it.
  // Handing out shared state instead would let a change in one player's graph show up in
  // another's. Without a template the behaviour keeps its defaults.
  std::unique_ptr<PlayableBehaviour> createBehaviour(TimelineGraph&, GameObject&) override {
    auto behaviour = std::make_unique<ValueBehaviour>();
    if (templ) {
      // The copy asks this function what to do with references to objects; returning the same
      // object keeps them pointing where the template's point.
      auto same = [](Object* object) { return object; };
      copyFields(CopyContext{same}, ValueBehaviour::staticType(), static_cast<Object*>(behaviour.get()),
                 static_cast<const Object*>(templ.get()));
    }
    return behaviour;
  }
};

// Mixes its track's clips into the bound ValueTarget and keeps what it was last given, for the
// tests to look at. Its journal entries come in graph order, so they show which tracks were
// evaluated and when they heard of a start, pause, resume or stop.
class ValueMixer final : public PlayableBehaviour {
  ZOQ_OBJECT(ValueMixer, PlayableBehaviour)
public:
  /// Runs at the end of every evaluated frame of every mixer of the family.
  static std::function<void(ValueMixer&, const FrameData&)>& hook() {
    // Static, because the graph creates the mixers and a test has no earlier chance to reach one.
    // A hook set by one test would act on the next, so the fixture resets it on both sides of a
    // test.
    static std::function<void(ValueMixer&, const FrameData&)> h;
    return h;
  }

  // The input count announced when the mixer was created, kept to compare with the inputs it has
  // once the graph is built.
  std::size_t createdInputs = 0;
  Object* lastBinding = nullptr;
  FrameData lastFrame;

  void onGraphStart(TimelineGraph&) override { journal().push_back("mixer start"); }
  void onGraphStop(TimelineGraph&) override { journal().push_back("mixer stop"); }
  void onGraphPause(TimelineGraph&) override { journal().push_back("mixer pause"); }
  void onGraphResume(TimelineGraph&) override { journal().push_back("mixer resume"); }
  void processFrame(const FrameData& frame, Object* binding) override {
    // The frame, the binding and the journal entry are recorded before anything else, so they are
    // there even when the hook at the end throws or stops the player.
    lastFrame = frame;
    lastBinding = binding;
    journal().push_back("mixer " + number(frame.time));
    // Null for a track without a binding, and for a bound object that isn't a ValueTarget; in both
    // cases the mixer is still evaluated but writes nothing.
    if (auto* target = objectCast<ValueTarget>(binding)) {
      float sum = 0.0f;
      // Inputs are in clip order and there is one per clip, including clips with weight 0. The
      // cast relies on the track holding ValueClips, whose createBehaviour() makes
      // ValueBehaviours. Without clips the sum is 0, and that 0 is written.
      for (std::size_t i = 0; i < inputCount(); ++i)
        sum += inputWeight(i) * static_cast<ValueBehaviour*>(input(i))->value;
      target->value = sum;
      ++target->writes;
    }
    // Comes last because a hook may stop the player or rebuild its graph from inside this call;
    // the target has been written by then.
    if (hook()) hook()(*this, frame);
  }
};

class ValueTrack final : public TrackAsset {
  ZOQ_OBJECT(ValueTrack, TrackAsset)
public:
  // The type that outputs() reports for this track. Having one is what sets it apart from a plain
  // TrackAsset, which drives nothing and is left out of the outputs.
  [[nodiscard]] const TypeInfo* bindingType() const override { return &ValueTarget::staticType(); }
  // A timeline file that puts a clip of another type on this track is refused, which is what
  // OtherClip is for.
  [[nodiscard]] const TypeInfo* clipType() const override { return &ValueClip::staticType(); }
  std::unique_ptr<PlayableBehaviour> createMixer(TimelineGraph&, GameObject&, std::size_t inputCount) override {
    auto mixer = std::make_unique<ValueMixer>();
    mixer->createdInputs = inputCount;
    return mixer;
  }
};

/// A clip of another family.
class OtherClip final : public ClipAsset {
  ZOQ_OBJECT(OtherClip, ClipAsset)
};

// These names are what timeline and scene files write as "type". `writes` isn't registered as a
// field, so it is a plain counter of the test that files can't set.
ZOQ_DEFINE_TYPE(ValueTarget, "zoq::test::ValueTarget") { t.field<&ValueTarget::value>("value"); }
ZOQ_DEFINE_TYPE(ValueBehaviour, "zoq::test::ValueBehaviour") { t.field<&ValueBehaviour::value>("value"); }
ZOQ_DEFINE_TYPE(ValueClip, "zoq::test::ValueClip") { t.field<&ValueClip::templ>("template"); }
ZOQ_DEFINE_TYPE(ValueMixer, "zoq::test::ValueMixer") {}
ZOQ_DEFINE_TYPE(ValueTrack, "zoq::test::ValueTrack") {}
ZOQ_DEFINE_TYPE(OtherClip, "zoq::test::OtherClip") {}

// The staticType() results are dropped: the calls are made so that the types are known by name
// before a file mentions them. Runs again for each Timeline test, so repeated calls have to be
// harmless.
void registerTimelineTestTypes() {
  registerAllTypes();
  (void)ValueTarget::staticType();
  (void)ValueBehaviour::staticType();
  (void)ValueClip::staticType();
  (void)ValueMixer::staticType();
  (void)ValueTrack::staticType();
  (void)OtherClip::staticType();
}

// Filled by position in the tests: start, duration, ease-in, ease-out, value. {0.0, 2.0, 0.0, 0.5}
// is a two-second clip with an ease-out of half a second and the value 1.
struct ClipSpec {
  double start;
  double duration;
  double easeIn = 0.0;
  double easeOut = 0.0;
  float value = 1.0f;
};

// The value goes into the asset's template and reaches a mixer when a graph is built and
// createBehaviour() copies it. The returned clip owns its asset.
TimelineClip makeClip(const ClipSpec& spec) {
  TimelineClip clip;
  clip.start = spec.start;
  clip.duration = spec.duration;
  clip.easeIn = spec.easeIn;
  clip.easeOut = spec.easeOut;
  auto asset = std::make_unique<ValueClip>();
  asset->templ->value = spec.value;
  clip.asset = std::move(asset);
  return clip;
}

// The name matters beyond the display: bindings are found by it, also after a player is given
// another timeline that has a track of the same name.
std::unique_ptr<ValueTrack> makeTrack(const std::string& name, const std::vector<ClipSpec>& clips) {
  auto track = std::make_unique<ValueTrack>();
  track->setName(name);
  for (const ClipSpec& spec : clips) track->clips.push_back(makeClip(spec));
  return track;
}

// ---------------------------------------------------------------------------------------------
// Clip weights.

struct WeightCase {
  const char* what;
  std::vector<ClipSpec> clips;
  double time;
  // One expected weight per clip, in the order of `clips`.
  std::vector<float> weights;
};

// The cases fix both sides of each boundary. A clip still counts at its exact end, unless another
// one starts there and takes over; inside an overlap the two weights add up to 1.
TEST(TimelineWeights, ClipWeightsFollowEaseRampsCrossFadesAndHeldEnds) {
  // A plain test without the Timeline fixture, so it has to register the types itself.
  registerTimelineTestTypes();
  const std::vector<ClipSpec> easedIn{{0.0, 2.0, 0.5}};
  const std::vector<ClipSpec> easedOut{{0.0, 2.0, 0.0, 0.5}};
  // The clips overlap from 1 to 2 without any ease of their own, so the overlap itself is the
  // ramp. At 1.25 the second has (1.25 - 1) ÷ 1 = 0.25 and the first the remaining 0.75.
  const std::vector<ClipSpec> crossFade{{0.0, 2.0}, {1.0, 2.0}};
  const std::vector<ClipSpec> withGap{{0.0, 1.0}, {2.0, 1.0}};
  const std::vector<ClipSpec> adjacent{{0.0, 1.0}, {1.0, 1.0}};
  const std::vector<WeightCase> cases{
      {"ease-in: nothing at the clip's start", easedIn, 0.0, {0.0f}},
      {"ease-in: half way up the ramp", easedIn, 0.25, {0.5f}},
      {"ease-in: full at the ramp's end", easedIn, 0.5, {1.0f}},
      {"ease-out: full before the ramp", easedOut, 1.5, {1.0f}},
      {"ease-out: half way down the ramp", easedOut, 1.75, {0.5f}},
      {"ease-out: the held end of an eased-out clip is its end state, 0", easedOut, 2.0, {0.0f}},
      {"cross-fade: the first alone before the overlap", crossFade, 0.5, {1.0f, 0.0f}},
      {"cross-fade: the overlap's start", crossFade, 1.0, {1.0f, 0.0f}},
      {"cross-fade: a quarter into the overlap", crossFade, 1.25, {0.75f, 0.25f}},
      {"cross-fade: the overlap's middle", crossFade, 1.5, {0.5f, 0.5f}},
      {"cross-fade: the first's end, the second alone", crossFade, 2.0, {0.0f, 1.0f}},
      {"cross-fade: the second's end, nothing after", crossFade, 3.0, {0.0f, 1.0f}},
      {"before every clip", {{1.0, 1.0}}, 0.5, {0.0f}},
      {"in a gap between clips", withGap, 1.5, {0.0f, 0.0f}},
      {"after every clip", withGap, 3.5, {0.0f, 0.0f}},
      {"exactly at a clip's end with a gap after: its end state", withGap, 1.0, {1.0f, 0.0f}},
      {"exactly at a clip's end where the next starts: the next", adjacent, 1.0, {0.0f, 1.0f}},
  };
  for (const WeightCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto track = makeTrack("T", c.clips);
    // Starts at -1, which no clip can weigh, so a weight of 0 in the results was really written
    // and not left over.
    std::vector<float> weights(c.clips.size(), -1.0f);
    track->clipWeights(c.time, weights);
    EXPECT_THAT(weights, Pointwise(FloatEq(), c.weights));
  }
}

// ---------------------------------------------------------------------------------------------
// Players.

// A quarter-second step keeps every time exact in binary, so times are plain arithmetic.
constexpr double kStep = 0.25;

// Players in a world whose frames each last kStep. The helpers are called in a fixed order:
// makeTimeline, then addTrack, then makePlayer, which binds the tracks that exist at that moment.
class Timeline : public TestWorld {
protected:
  Timeline() {
    registerTimelineTestTypes();
    world().setFixedDeltaTime(kStep);
    journal().clear();
    ValueMixer::hook() = nullptr;
  }
  // Hooks capture a test's local variables by reference, and those are gone when the fixture is
  // torn down. The hook is dropped before the base class takes the world apart.
  ~Timeline() override { ValueMixer::hook() = nullptr; }

  /// A timeline held by the world's asset database.
  TimelineAsset& makeTimeline(double fixedDuration = 0.0) {
    auto asset = std::make_unique<TimelineAsset>();
    // With 0 the timeline's length comes from its clips; more than 0 sets it outright, which lets
    // a timeline without clips run for a while.
    asset->fixedDuration = fixedDuration;
    // The number keeps the paths apart, so a test can hold several timelines. The asset database
    // owns them, and the reference returned points into it.
    const std::string path = "timelines/t" + std::to_string(++assetCount_) + ".json";
    return static_cast<TimelineAsset&>(*world().assets().add(path, std::move(asset)));
  }

  // The reference stays good when further tracks are added: the list holds pointers, so its growth
  // moves those and not the tracks.
  ValueTrack& addTrack(TimelineAsset& asset, const std::string& name, const std::vector<ClipSpec>& clips) {
    asset.tracks.push_back(makeTrack(name, clips));
    return static_cast<ValueTrack&>(*asset.tracks.back());
  }

  /// A player on a new object "Director" with a ValueTarget "Lamp" bound to every value track.
  TimelinePlayer& makePlayer(TimelineAsset& asset, WrapMode mode = WrapMode::None) {
    GameObject* director = world().createGameObject("Director", &testScene());
    auto& player = *director->addComponent<TimelinePlayer>();
    player.playableAsset = &asset;
    player.wrapMode = mode;
    // Created by the first call and shared by all later players of the test, so two players on
    // timelines with value tracks write to the same lamp.
    if (lamp == nullptr) lamp = world().createGameObject("Lamp", &testScene())->addComponent<ValueTarget>();
    for (const TrackOutput& output : player.outputs()) player.setBinding(*output.track, lamp);
    return player;
  }

  // The mixer of the track at that position of the player's timeline, or null without a graph. The
  // pointer belongs to the current graph, so it must be fetched again after a stop or a rebuild.
  ValueMixer* mixerOf(const TimelinePlayer& player, std::size_t track = 0) const {
    if (player.graph() == nullptr) return nullptr;
    return static_cast<ValueMixer*>(player.graph()->mixerOf(*player.playableAsset->tracks.at(track)));
  }

  /// The times the mixers evaluated, in order.
  static std::vector<std::string> evaluatedTimes() {
    // Keeps the entries that have a digit after "mixer ", which leaves out "mixer start", "mixer
    // pause" and the like. Each mixer adds its own entry, so a timeline with two tracks gives
    // every fully evaluated time twice.
    std::vector<std::string> times;
    for (const std::string& entry : journal())
      if (entry.rfind("mixer ", 0) == 0 && std::isdigit(static_cast<unsigned char>(entry[6])) != 0) {
        times.push_back(entry.substr(6));
      }
    return times;
  }

  /// Marker names as "frame:name", in firing order.
  std::vector<std::string>& listen(TimelinePlayer& player) {
    // Frames are numbered by the world's clock, and the first run(1) of a test is frame 1. The
    // listener writes into the fixture's `fired`, so listening to two players would mix their
    // markers in one list.
    player.addMarkerListener([this](const TimelineMarker& marker) {
      fired.push_back(std::to_string(world().time().frameCount) + ":" + marker.name);
    });
    return fired;
  }

  // Null until the first makePlayer() call.
  ValueTarget* lamp = nullptr;
  std::vector<std::string> fired;

private:
  int assetCount_ = 0;
};

TEST_F(Timeline, TheFirstFrameAfterPlayShowsTheCurrentTimeAndLaterFramesAdvance) {
  TimelineAsset& asset = makeTimeline(10.0);
  addTrack(asset, "T", {{0.0, 10.0}});
  TimelinePlayer& player = makePlayer(asset);
  player.setTime(1.0);
  player.play();
  EXPECT_EQ(player.state(), PlayState::Playing);
  // The first of the three frames shows 1 without a step, so the time ends at 1 + 2 × 0.25 = 1.5.
  run(3);
  EXPECT_THAT(evaluatedTimes(), ElementsAre("1", "1.25", "1.5"));
  EXPECT_DOUBLE_EQ(player.time(), 1.5);
  ASSERT_NE(mixerOf(player), nullptr);
  EXPECT_DOUBLE_EQ(mixerOf(player)->lastFrame.deltaTime, kStep);
  EXPECT_TRUE(mixerOf(player)->lastFrame.playing);
}

TEST_F(Timeline, TheMixerWritesTheWeightedSumOfItsClipsIntoTheBoundObject) {
  TimelineAsset& asset = makeTimeline();
  addTrack(asset, "T", {{0.0, 2.0, 0.5, 0.0, 10.0f}, {1.0, 2.0, 0.0, 0.0, 20.0f}});
  TimelinePlayer& player = makePlayer(asset);
  player.play();
  run(1); // t 0: the first clip's ease-in starts at 0
  EXPECT_FLOAT_EQ(lamp->value, 0.0f);
  run(1); // t 0.25: half way up the ramp
  EXPECT_FLOAT_EQ(lamp->value, 5.0f);
  run(4); // t 1.25: a quarter into the cross-fade
  // The clips overlap from 1 to 2, so at 1.25 the weights are 0.75 and 0.25 and the sum is 7.5 + 5
  // = 12.5. The first clip's ease-in, over at 0.5, plays no part any more.
  EXPECT_FLOAT_EQ(lamp->value, 0.75f * 10.0f + 0.25f * 20.0f);
  const ValueMixer* mixer = mixerOf(player);
  ASSERT_NE(mixer, nullptr);
  EXPECT_EQ(mixer->createdInputs, 2u);
  ASSERT_EQ(mixer->inputCount(), 2u);
  EXPECT_FLOAT_EQ(static_cast<ValueBehaviour*>(mixer->input(1))->value, 20.0f); // in clip order
  // Time within the clip, not the timeline: 1.25 less the clip's start at 1.0.
  EXPECT_DOUBLE_EQ(mixer->input(1)->localTime(), 0.25);
  EXPECT_FLOAT_EQ(mixer->input(1)->weight(), 0.25f);
}

// What is left after seven frames. `stoppedCalls` also serves as the expected number of "mixer
// stop" entries, since each timeline has a single track.
struct WrapCase {
  WrapMode mode;
  std::vector<std::string> evaluated; // seven frames, timeline 0.875 s long
  double time;
  PlayState state;
  bool graphBuilt;
  int stoppedCalls;
};

TEST_F(Timeline, WrapModesDecideWhatHappensAtTheEnd) {
  const std::vector<WrapCase> cases{
      // None: the end itself is evaluated, then the player stops and goes back to its initial time.
      {WrapMode::None, {"0", "0.25", "0.5", "0.75", "0.875"}, 0.0, PlayState::Paused, false, 1},
      // Hold: clamped at the end, still playing, still evaluated every frame.
      {WrapMode::Hold, {"0", "0.25", "0.5", "0.75", "0.875", "0.875", "0.875"}, 0.875, PlayState::Playing, true, 0},
      // Loop: 0.75 + 0.25 wraps to 0.125.
      {WrapMode::Loop, {"0", "0.25", "0.5", "0.75", "0.125", "0.375", "0.625"}, 0.625, PlayState::Playing, true, 0},
  };
  for (const WrapCase& c : cases) {
    // Uses the mode's value as an index into its table of names, so the enumerators have to count
    // up from 0 in the table's order.
    SCOPED_TRACE(std::string(zoqEnumNames(WrapMode{})[static_cast<std::size_t>(c.mode)].second));
    journal().clear();
    TimelineAsset& asset = makeTimeline(0.875);
    // The clip ends at 0.5, before the fixed duration of 0.875, so the end that the modes react to
    // is the fixed one. That length isn't a multiple of the step, which makes the step from 0.75
    // overshoot it.
    addTrack(asset, "T", {{0.0, 0.5}});
    TimelinePlayer& player = makePlayer(asset, c.mode);
    int stoppedCalls = 0;
    player.stopped.push_back([&](TimelinePlayer& p) {
      ++stoppedCalls;
      EXPECT_EQ(&p, &player);
    });
    player.play();
    // The fifth frame would reach 0.75 + 0.25 = 1.0. None and Hold clamp that to 0.875; Loop takes
    // off one length and gets 0.125. With None the last two frames evaluate nothing.
    run(7);
    EXPECT_THAT(evaluatedTimes(), ElementsAreArray(c.evaluated));
    EXPECT_DOUBLE_EQ(player.time(), c.time);
    EXPECT_EQ(player.state(), c.state);
    EXPECT_EQ(player.graphBuilt(), c.graphBuilt);
    EXPECT_EQ(stoppedCalls, c.stoppedCalls);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "mixer stop"), c.stoppedCalls);
    // The Hold and Loop players are still running and would add their times to the journal of the
    // next case. Done after the checks, because destroying a player also stops its graph.
    world().destroyImmediate(&player.gameObject());
  }
}

TEST_F(Timeline, PauseFreezesResumeGoesOnAndStopReturnsToTheInitialTime) {
  TimelineAsset& asset = makeTimeline(10.0);
  addTrack(asset, "T", {{0.0, 10.0}});
  TimelinePlayer& player = makePlayer(asset);
  // The time a stop goes back to. The play() below doesn't jump there: the first time evaluated is
  // 0.
  player.initialTime = 0.5;
  int stoppedCalls = 0;
  player.stopped.push_back([&](TimelinePlayer&) { ++stoppedCalls; });
  player.play();
  run(3); // 0, 0.25, 0.5
  player.pause();
  // Frames go by without an evaluation while the player is paused, so neither the time nor the
  // journal moves.
  run(3);
  EXPECT_EQ(player.state(), PlayState::Paused);
  EXPECT_DOUBLE_EQ(player.time(), 0.5);
  EXPECT_TRUE(player.graphBuilt()); // a pause keeps the graph, and its mixers hear nothing
  EXPECT_THAT(evaluatedTimes(), ElementsAre("0", "0.25", "0.5"));

  player.resume();
  run(1); // a resume goes on from where it stood: no second look at 0.5
  EXPECT_THAT(evaluatedTimes(), ElementsAre("0", "0.25", "0.5", "0.75"));

  player.stop();
  EXPECT_EQ(player.state(), PlayState::Paused);
  EXPECT_DOUBLE_EQ(player.time(), 0.5);
  EXPECT_FALSE(player.graphBuilt());
  EXPECT_EQ(stoppedCalls, 1);
  EXPECT_EQ(journal().back(), "mixer stop");

  player.resume(); // nothing to resume once stopped
  player.stop();   // nor to stop: no second callback
  run(2);
  EXPECT_EQ(player.state(), PlayState::Paused);
  EXPECT_EQ(stoppedCalls, 1);
  EXPECT_THAT(evaluatedTimes(), ElementsAre("0", "0.25", "0.5", "0.75"));
}

TEST_F(Timeline, APausedOrDisabledPlayerTellsItsGraphAndHoldsItsTime) {
  TimelineAsset& asset = makeTimeline(10.0);
  addTrack(asset, "T", {{0.0, 10.0}});
  TimelinePlayer& player = makePlayer(asset);
  player.play();
  run(2); // 0, 0.25
  player.pause();
  player.resume();
  // Deactivating the object gives the mixers the same pause notice as pause() does, but leaves the
  // player's state at Playing. That is why activating it again is enough to go on, without a
  // resume().
  player.gameObject().setActive(false);
  run(2);
  EXPECT_DOUBLE_EQ(player.time(), 0.25);
  EXPECT_EQ(player.state(), PlayState::Playing); // still playing, just not evaluated
  player.gameObject().setActive(true);
  // Goes on with a step to 0.5; coming back doesn't evaluate 0.25 a second time.
  run(1);
  EXPECT_DOUBLE_EQ(player.time(), 0.5);
  player.pause();
  player.stop();
  // The three pauses come from pause(), from the deactivation and from the last pause(). A stop
  // while paused sends no resume first, and the clip's behaviour hears it before its mixer.
  EXPECT_THAT(journal(),
              ElementsAre("mixer start", "mixer 0", "mixer 0.25", "mixer pause", "mixer resume", "mixer pause",
                          "mixer resume", "mixer 0.5", "mixer pause", "clip stop", "mixer stop"));
}

TEST_F(Timeline, RootSpeedScalesTheStepAndZeroFreezesTheTime) {
  TimelineAsset& asset = makeTimeline(10.0);
  addTrack(asset, "T", {{0.0, 10.0}});
  TimelinePlayer& player = makePlayer(asset);
  // The speed belongs to the graph, so this call has no effect and the default of 1 remains.
  player.setRootSpeed(0.0); // no graph yet: nothing to set
  EXPECT_DOUBLE_EQ(player.rootSpeed(), 1.0);
  player.play();
  run(2); // 0, 0.25
  player.setRootSpeed(0.0);
  run(3);
  EXPECT_DOUBLE_EQ(player.time(), 0.25);
  EXPECT_EQ(player.state(), PlayState::Playing);
  // Frozen, yet still evaluated every frame with no step.
  EXPECT_THAT(evaluatedTimes(), ElementsAre("0", "0.25", "0.25", "0.25", "0.25"));
  EXPECT_DOUBLE_EQ(mixerOf(player)->lastFrame.deltaTime, 0.0);

  player.setRootSpeed(2.0);
  // One step at double speed: 0.25 + 2 × 0.25 = 0.75.
  run(1);
  EXPECT_DOUBLE_EQ(player.time(), 0.75);
  player.rebuildGraph(); // a rebuild keeps the speed
  EXPECT_DOUBLE_EQ(player.rootSpeed(), 2.0);
  player.stop();
  player.play(); // a new graph starts at speed 1
  EXPECT_DOUBLE_EQ(player.rootSpeed(), 1.0);
}

TEST_F(Timeline, AFrozenWorldClockFreezesThePlayers) {
  TimelineAsset& asset = makeTimeline(10.0);
  addTrack(asset, "T", {{0.0, 10.0}});
  TimelinePlayer& player = makePlayer(asset);
  player.play();
  run(2);
  // A time scale of 0 makes the world's own step 0, so the player stands still at its normal root
  // speed while the frames keep coming.
  world().setTimeScale(0.0f);
  run(3);
  EXPECT_DOUBLE_EQ(player.time(), 0.25);
}

// ---------------------------------------------------------------------------------------------
// Markers.

TEST_F(Timeline, AMarkerFiresInTheFrameThatReachesOrPassesItsTimeAndOnlyThen) {
  TimelineAsset& asset = makeTimeline(2.0);
  // Times at frame boundaries (0, 0.25, 0.5) fire in the frame that lands on them; 0.6 in the
  // frame that passes it.
  asset.markers = {{0.0, "at0"}, {0.25, "at0.25"}, {0.5, "at0.5"}, {0.6, "at0.6"}};
  TimelinePlayer& player = makePlayer(asset);
  listen(player);
  player.play();
  // Runs on to 1.25, well past the last marker, to show that none fires again. A step covers the
  // times after its beginning up to and including its end, so "at0.25" belongs to frame 2 and not
  // to frame 3; the first frame shows time 0 itself and fires "at0".
  run(6);
  EXPECT_THAT(fired, ElementsAre("1:at0", "2:at0.25", "3:at0.5", "4:at0.6"));
}

TEST_F(Timeline, MarkersJumpedOverByOneLongStepAllFireOnceInTimeOrder) {
  TimelineAsset& asset = makeTimeline(10.0);
  // Listed out of time order, two at the same time.
  asset.markers = {{0.9, "d"}, {0.2, "a"}, {0.5, "b"}, {0.5, "c"}, {1.5, "later"}};
  TimelinePlayer& player = makePlayer(asset);
  listen(player);
  player.play();
  run(1);
  player.setRootSpeed(4.0); // one step of 1 s
  run(1);
  // The step goes from 0 to 1, so 1.5 isn't reached. Markers fire by time and not in listed order,
  // and the two at 0.5 keep the order in which they were listed.
  EXPECT_THAT(fired, ElementsAre("2:a", "2:b", "2:c", "2:d"));
  player.setRootSpeed(1.0);
  run(1); // 1.25: nothing new
  EXPECT_THAT(fired, ElementsAre("2:a", "2:b", "2:c", "2:d"));
}

TEST_F(Timeline, MarkersOnBothSidesOfALoopWrapFire) {
  TimelineAsset& asset = makeTimeline(1.0);
  asset.markers = {{0.0, "start"}, {0.9, "late"}, {1.0, "end"}};
  TimelinePlayer& player = makePlayer(asset, WrapMode::Loop);
  listen(player);
  player.play();
  run(6); // 0, 0.25, 0.5, 0.75, wrap to 0, 0.25
  // Frame 5 steps from 0.75 to 1.0, which is the end and wraps to 0. It first finishes the old
  // loop with "late" and "end", then begins the new one with "start".
  EXPECT_THAT(fired, ElementsAre("1:start", "5:late", "5:end", "5:start"));
  EXPECT_DOUBLE_EQ(player.time(), 0.25);
}

TEST_F(Timeline, ALoopStepFarLongerThanTheTimelineFiresTheSkippedLoopsOnce) {
  // Each loop run through in one step used to be replayed one by one: a tiny timeline with a big
  // step never returned.
  TimelineAsset& asset = makeTimeline(1.0);
  asset.markers = {{0.0, "start"}, {0.5, "middle"}};
  TimelinePlayer& player = makePlayer(asset, WrapMode::Loop);
  listen(player);
  player.play();
  run(1);
  // The step is 0.25 × (1e12 + 2) = 2.5e11 + 0.5 seconds. A double holds both numbers exactly, so
  // the time left after the whole loops is exactly 0.5.
  player.setRootSpeed(1e12 + 2.0); // 2.5e11 loops and half a second
  run(1);
  // Up to the end, the loops run through (once), then the new loop up to the step's time.
  EXPECT_THAT(fired, ElementsAre("1:start", "2:middle", "2:start", "2:middle", "2:start", "2:middle"));
  EXPECT_DOUBLE_EQ(player.time(), 0.5);
}

TEST_F(Timeline, ReceiversBesideThePlayerHearAMarkerBeforeTheListenersAndAfterTheEvaluation) {
  TimelineAsset& asset = makeTimeline(2.0);
  addTrack(asset, "T", {{0.0, 2.0, 0.0, 0.0, 3.0f}});
  asset.markers = {{0.5, "NEXT"}, {0.75, "OTHER"}};
  TimelinePlayer& player = makePlayer(asset);
  GameObject& director = player.gameObject();
  director.addComponent<LogMessage>();
  // Adds one more receiver component that logs `text` through the LogMessage component of the same
  // object. The messages therefore show the order in which receivers and listener were called.
  auto reactTo = [&](const std::string& marker, const std::string& text) {
    auto* receiver = director.addComponent<TimelineEventReceiver>();
    TimelineEventReceiver::Reaction reaction;
    reaction.marker = marker;
    reaction.events.calls.push_back(EventCall{&director, "LogMessage", "Info", EventArg(text)});
    receiver->reactions.push_back(std::move(reaction));
    return receiver;
  };
  reactTo("NEXT", "receiver 1: NEXT");
  reactTo("NEXT", "receiver 2: NEXT");
  // Present but disabled: its text must not appear, while the listener still hears the marker.
  reactTo("OTHER", "disabled: OTHER")->setEnabled(false);
  player.addMarkerListener([&](const TimelineMarker& marker) {
    // The frame's evaluation is done: the mixer has written the marker's frame.
    world().log().info("listener: " + marker.name + " after " + evaluatedTimes().back());
  });
  player.play();
  run(4);
  EXPECT_THAT(messages(), ElementsAre("receiver 1: NEXT", "receiver 2: NEXT", "listener: NEXT after 0.5",
                                      "listener: OTHER after 0.75"));
}

TEST_F(Timeline, AMarkerHandlerThatStopsThePlayerEndsTheRestOfThatStep) {
  TimelineAsset& asset = makeTimeline(2.0);
  asset.markers = {{0.5, "stop here"}, {0.75, "after"}};
  // Looping, so the player wouldn't stop by itself at the end, and the one stop counted below has
  // to come from the handler.
  TimelinePlayer& player = makePlayer(asset, WrapMode::Loop);
  int stoppedCalls = 0;
  player.stopped.push_back([&](TimelinePlayer&) { ++stoppedCalls; });
  // Added before the listener that stops the player, so "stop here" is noted first.
  listen(player);
  player.addMarkerListener([&](const TimelineMarker& marker) {
    if (marker.name == "stop here") player.stop();
  });
  GameObject& director = player.gameObject();
  director.addComponent<LogMessage>();
  TimelineEventReceiver::Reaction reaction;
  // A receiver that waits for the second marker, so that the test covers receivers as well as
  // listeners.
  reaction.marker = "after";
  reaction.events.calls.push_back(EventCall{&director, "LogMessage", "Info", EventArg(std::string("after"))});
  director.addComponent<TimelineEventReceiver>()->reactions.push_back(std::move(reaction));
  player.play();
  run(1);
  player.setRootSpeed(4.0); // one step from 0 to 1 jumps over both markers
  run(3);
  EXPECT_THAT(fired, ElementsAre("2:stop here"));
  EXPECT_THAT(messages(), IsEmpty()); // neither receivers nor listeners hear "after"
  EXPECT_EQ(stoppedCalls, 1);
  EXPECT_EQ(player.state(), PlayState::Paused);
  EXPECT_DOUBLE_EQ(player.time(), 0.0); // the stop's initial time, not the step's end
}

TEST_F(Timeline, AnEndMarkerThatStopsThePlayerStopsItOnce) {
  TimelineAsset& asset = makeTimeline(1.0);
  asset.markers = {{1.0, "END"}};
  // With this mode the player also stops by itself at the end, in the same frame in which the
  // marker's listener stops it. The two must not add up to two callbacks.
  TimelinePlayer& player = makePlayer(asset, WrapMode::None);
  int stoppedCalls = 0;
  player.stopped.push_back([&](TimelinePlayer&) { ++stoppedCalls; });
  player.addMarkerListener([&](const TimelineMarker&) { player.stop(); });
  player.play();
  run(6);
  EXPECT_EQ(stoppedCalls, 1);
  EXPECT_EQ(player.state(), PlayState::Paused);
}

// ---------------------------------------------------------------------------------------------
// Graphs.

TEST_F(Timeline, TheGraphIsBuiltByPlayOrEvaluateAndItsMixersHearItsStartAndStop) {
  TimelineAsset& asset = makeTimeline(4.0);
  addTrack(asset, "A", {{0.0, 1.0, 0.0, 0.0, 5.0f}});
  addTrack(asset, "B", {});
  TimelinePlayer& player = makePlayer(asset);
  player.clearBinding(*asset.tracks[1]); // B's empty sum would overwrite A's value
  EXPECT_FALSE(player.graphBuilt());
  player.setTime(0.5);
  // The first graph of the test. Both mixers hear the start before either is evaluated, and B's is
  // evaluated although it has no clips and no binding.
  player.evaluate(); // builds and shows the time, without playing
  EXPECT_TRUE(player.graphBuilt());
  EXPECT_EQ(player.state(), PlayState::Paused);
  EXPECT_FLOAT_EQ(lamp->value, 5.0f);
  EXPECT_FALSE(mixerOf(player)->lastFrame.playing);
  EXPECT_THAT(journal(), ElementsAre("mixer start", "mixer start", "mixer 0.5", "mixer 0.5"));

  journal().clear();
  const ValueMixer* before = mixerOf(player);
  player.rebuildGraph();
  EXPECT_NE(mixerOf(player), before);
  // One "clip stop" for A's single clip and a "mixer stop" for each track, all before the new
  // mixers start. The rebuild itself evaluates nothing.
  EXPECT_THAT(journal(), ElementsAre("clip stop", "mixer stop", "mixer stop", "mixer start", "mixer start"));
  EXPECT_DOUBLE_EQ(player.time(), 0.5);

  journal().clear();
  // destroy() takes effect during the next frame, hence the run(1) before the journal is checked.
  world().destroy(&player.gameObject()); // a destroyed player's graph stops too (once disabled)
  run(1);
  EXPECT_THAT(journal(), ElementsAre("mixer pause", "mixer pause", "clip stop", "mixer stop", "mixer stop"));
}

TEST_F(Timeline, RebuildingWithoutAGraphBuildsNothing) {
  TimelineAsset& asset = makeTimeline(1.0);
  addTrack(asset, "A", {{0.0, 1.0}});
  TimelinePlayer& player = makePlayer(asset);
  // Rebuilding replaces a graph that exists and doesn't create a first one; that is left to play()
  // and evaluate().
  player.rebuildGraph();
  EXPECT_FALSE(player.graphBuilt());
  EXPECT_THAT(journal(), IsEmpty());
}

TEST_F(Timeline, EveryGraphHasItsOwnCopiesOfTheClipTemplates) {
  TimelineAsset& asset = makeTimeline(1.0);
  addTrack(asset, "A", {{0.0, 1.0, 0.0, 0.0, 7.0f}});
  TimelinePlayer& first = makePlayer(asset);
  TimelinePlayer& second = makePlayer(asset);
  first.evaluate();
  second.evaluate();
  auto* behaviour = static_cast<ValueBehaviour*>(mixerOf(first)->input(0));
  // Changes the first player's copy alone. The second player's behaviour and the template in the
  // asset both have to keep 7, which rests on the copy made in ValueClip::createBehaviour().
  behaviour->value = 99.0f;
  EXPECT_FLOAT_EQ(static_cast<ValueBehaviour*>(mixerOf(second)->input(0))->value, 7.0f);
  EXPECT_FLOAT_EQ(static_cast<ValueClip&>(*asset.tracks[0]->clips[0].asset).templ->value, 7.0f);
}

TEST_F(Timeline, AMutedTrackIsNotEvaluated) {
  TimelineAsset& asset = makeTimeline(1.0);
  // Muted before the player is made and played, so no frame has been evaluated with the track
  // switched on.
  addTrack(asset, "A", {{0.0, 1.0, 0.0, 0.0, 7.0f}}).muted = true;
  TimelinePlayer& player = makePlayer(asset);
  player.play();
  run(2);
  EXPECT_EQ(lamp->writes, 0);
  EXPECT_THAT(evaluatedTimes(), IsEmpty());
}

TEST_F(Timeline, ABehaviourThatStopsItsOwnPlayerMidEvaluationLeavesNoDanglingGraph) {
  // The graph used to be freed under the evaluation that was still walking it.
  TimelineAsset& asset = makeTimeline(2.0);
  addTrack(asset, "A", {{0.0, 2.0}});
  addTrack(asset, "B", {{0.0, 2.0}});
  TimelinePlayer& player = makePlayer(asset);
  // Runs inside a mixer's processFrame(), so the stop and the rebuild come while the graph is
  // being evaluated. Comparing the times with == is sound because quarter-second steps are exact
  // in binary.
  ValueMixer::hook() = [&](ValueMixer&, const FrameData& frame) {
    if (frame.time == 0.5) player.stop();
    if (frame.time == 1.0) player.rebuildGraph();
  };
  player.play();
  run(3); // stopped by the first track at 0.5: the second is not evaluated
  // Two tracks give each time twice; the single "0.5" shows that the evaluation broke off after
  // the first track.
  EXPECT_THAT(evaluatedTimes(), ElementsAre("0", "0", "0.25", "0.25", "0.5"));
  EXPECT_FALSE(player.graphBuilt());
  player.setTime(1.0);
  player.play();
  run(1); // rebuilt by the first track at 1.0: the old graph's second track is not evaluated
  EXPECT_TRUE(player.graphBuilt());
  EXPECT_EQ(player.state(), PlayState::Playing);
  // The rebuilt graph goes on from 1.0 with a normal step. Showing 1.0 again would set off the
  // hook's rebuild once more, and the time would stay where it is.
  run(1);
  EXPECT_DOUBLE_EQ(player.time(), 1.25);
}

TEST_F(Timeline, AThrowingMixerIsLoggedAndTheOtherPlayersStillAdvance) {
  TimelineAsset& failing = makeTimeline(10.0);
  addTrack(failing, "A", {{0.0, 10.0}});
  TimelineAsset& healthy = makeTimeline(10.0);
  TimelinePlayer& bad = makePlayer(failing);
  TimelinePlayer& good = makePlayer(healthy);
  // The hook applies to all mixers of the family, but the healthy timeline has no tracks and so no
  // mixer that could throw.
  ValueMixer::hook() = [](ValueMixer&, const FrameData&) { throw Error("the mixer broke"); };
  bad.play();
  good.play();
  run(3);
  // One error per frame: the failing player isn't switched off, and its time goes on as well.
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre("the mixer broke", "the mixer broke", "the mixer broke"));
  EXPECT_DOUBLE_EQ(good.time(), 0.5);
  EXPECT_DOUBLE_EQ(bad.time(), 0.5);
}

TEST_F(Timeline, AStopCallbackThatDestroysThePlayerEndsTheCallbacks) {
  TimelineAsset& asset = makeTimeline(1.0);
  TimelinePlayer& player = makePlayer(asset);
  int later = 0;
  // Destroys the player component and leaves its object, which is why the Director can still be
  // found below. The reference `player` must not be used after the stop() that triggers this.
  player.stopped.push_back([&](TimelinePlayer& p) { world().destroyImmediate(&p); });
  player.stopped.push_back([&](TimelinePlayer&) { ++later; });
  player.play();
  player.stop();
  EXPECT_EQ(later, 0);
  EXPECT_EQ(world().find("Director")->getComponent<TimelinePlayer>(), nullptr);
  // Two more frames, to show that the world goes on without the destroyed player.
  run(2);
}

TEST_F(Timeline, AReassignedTimelineGetsANewGraphAtTheNextFrame) {
  TimelineAsset& first = makeTimeline(10.0);
  addTrack(first, "A", {{0.0, 10.0, 0.0, 0.0, 1.0f}});
  TimelineAsset& second = makeTimeline(10.0);
  addTrack(second, "A", {{0.0, 10.0, 0.0, 0.0, 2.0f}});
  TimelinePlayer& player = makePlayer(first);
  player.play();
  run(2);
  EXPECT_FLOAT_EQ(lamp->value, 1.0f);
  // A plain assignment in the middle of playing; the player notices it at its next frame and
  // builds the graph from the new timeline.
  player.playableAsset = &second;
  run(1);
  EXPECT_EQ(player.graph()->asset(), &second);
  // The binding named after track "A" follows the new timeline's own track "A".
  EXPECT_FLOAT_EQ(lamp->value, 2.0f);
  EXPECT_EQ(player.getBinding(*second.tracks[0]), lamp);
}

// ---------------------------------------------------------------------------------------------
// Bindings.

TEST_F(Timeline, BindingsAreKeptPerTrack) {
  TimelineAsset& asset = makeTimeline(1.0);
  ValueTrack& a = addTrack(asset, "TL###0", {{0.0, 1.0, 0.0, 0.0, 4.0f}});
  ValueTrack& b = addTrack(asset, "TL###1", {{0.0, 1.0, 0.0, 0.0, 6.0f}});
  // Has no binding type, so outputs() passes over it and reports two outputs for three tracks.
  auto notes = std::make_unique<TrackAsset>(); // drives nothing: no output
  notes->setName("Notes");
  asset.tracks.push_back(std::move(notes));

  GameObject* director = world().createGameObject("Director", &testScene());
  auto& player = *director->addComponent<TimelinePlayer>();
  player.playableAsset = &asset;
  const std::vector<TrackOutput> outputs = player.outputs();
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[0].track, &a);
  // The track's whole name, including the part after "###", which is what keeps these two apart.
  EXPECT_EQ(outputs[0].streamName, "TL###0");
  EXPECT_EQ(outputs[0].targetType, &ValueTarget::staticType());
  EXPECT_EQ(outputs[1].streamName, "TL###1");

  auto* left = world().createGameObject("Left", &testScene())->addComponent<ValueTarget>();
  auto* right = world().createGameObject("Right", &testScene())->addComponent<ValueTarget>();
  player.setBinding(a, left);
  player.setBinding(b, left);
  player.setBinding(b, right); // replaces
  EXPECT_EQ(player.getBinding(a), left);
  EXPECT_EQ(player.getBinding(b), right);
  // Three calls but two entries: binding a track again replaces its entry.
  EXPECT_EQ(player.bindings().size(), 2u);
  player.play();
  run(1);
  EXPECT_FLOAT_EQ(left->value, 4.0f);
  EXPECT_FLOAT_EQ(right->value, 6.0f);

  player.clearBinding(a);
  EXPECT_EQ(player.getBinding(a), nullptr);
  // The timeline lasts 1 s and the test runs three frames, up to 0.5. Going past the end would
  // stop the player and take away the mixers that are looked at here.
  run(1);
  EXPECT_EQ(mixerOf(player, 0)->lastBinding, nullptr); // an unbound track's mixer gets nothing

  // The binding itself isn't cleared: the player has to notice by itself that the object is gone.
  world().destroyImmediate(&right->gameObject());
  run(1);
  EXPECT_EQ(player.getBinding(b), nullptr); // a destroyed object reads as unbound
  EXPECT_EQ(mixerOf(player, 1)->lastBinding, nullptr);
}

TEST_F(Timeline, ManyBindingsStayWithTheirTracksThroughGrowthAndClears) {
  TimelineAsset& asset = makeTimeline(1.0);
  std::vector<ValueTrack*> tracks;
  // No clips, as nothing is played here; the number gives each track its own name. The pointers
  // stay valid while the list grows to 300.
  for (int i = 0; i < 300; ++i) tracks.push_back(&addTrack(asset, "TL###" + std::to_string(i), {}));
  GameObject* director = world().createGameObject("Director", &testScene());
  auto& player = *director->addComponent<TimelinePlayer>();
  player.playableAsset = &asset;
  std::vector<ValueTarget*> targets;
  for (int i = 0; i < 300; ++i) {
    targets.push_back(world().createGameObject("T" + std::to_string(i), &testScene())->addComponent<ValueTarget>());
    player.setBinding(*tracks[static_cast<std::size_t>(i)], targets.back());
  }
  // Clears tracks 0, 3, 6 up to 297, which is 100 of the 300 and leaves 200. Removing entries from
  // between others is where a look-up could end up at a neighbour's binding.
  for (std::size_t i = 0; i < tracks.size(); i += 3) player.clearBinding(*tracks[i]);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(player.getBinding(*tracks[i]), i % 3 == 0 ? nullptr : targets[i]);
  }
  EXPECT_EQ(player.bindings().size(), 200u);
  // Rebound after the clears: each track still has one entry.
  for (std::size_t i = 0; i < tracks.size(); i += 3) player.setBinding(*tracks[i], targets[0]);
  EXPECT_EQ(player.bindings().size(), 300u);
  // 297 was the last one cleared and bound again, 298 was left alone: neighbours that must now
  // give different targets.
  EXPECT_EQ(player.getBinding(*tracks[297]), targets[0]);
  EXPECT_EQ(player.getBinding(*tracks[298]), targets[298]);
}

// ---------------------------------------------------------------------------------------------
// Timeline files and scene files.

const fs::path kStage = fs::path(ZOQ_FIXTURES_DIR) / "timeline" / "stage";

// Goes through the files of the "stage" project from loading to writing back. The file names types
// of this test family, which the fixture has registered before the project is opened.
TEST_F(Timeline, ATimelineFileAndAPlayerInASceneFilePlayTogether) {
  const std::unique_ptr<Project> project = Project::open(kStage);
  project->install(world());
  project->start(world());
  run(1); // the scene loads and its player shows its initial time in the same frame

  auto* player = world().find("Director")->getComponent<TimelinePlayer>();
  ASSERT_NE(player, nullptr);
  const TimelineAsset* asset = player->playableAsset.get();
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->path(), "timelines/fade.json");
  EXPECT_DOUBLE_EQ(asset->duration(), 3.0); // the last clip's end
  ASSERT_EQ(asset->tracks.size(), 3u);
  const TrackAsset& fade = *asset->tracks[0];
  EXPECT_EQ(fade.type().name(), "zoq::test::ValueTrack");
  EXPECT_EQ(fade.name(), "Fade###0");
  ASSERT_EQ(fade.clips.size(), 2u);
  EXPECT_EQ(fade.clips[0].displayName, "warm");
  EXPECT_DOUBLE_EQ(fade.clips[0].easeIn, 0.5);
  EXPECT_DOUBLE_EQ(fade.clips[1].start, 1.5);
  EXPECT_FLOAT_EQ(static_cast<const ValueClip&>(*fade.clips[1].asset).templ->value, 20.0f);
  ASSERT_EQ(asset->markers.size(), 1u);
  EXPECT_EQ(asset->markers[0].name, "NEXT");
  EXPECT_EQ(player->outputs().size(), 2u); // "Notes" drives nothing

  EXPECT_EQ(player->wrapMode, WrapMode::Hold);
  EXPECT_EQ(player->state(), PlayState::Playing); // played on awake
  EXPECT_DOUBLE_EQ(player->time(), 0.5);          // from its initial time
  GameObject* lampObject = world().find("Lamp");
  auto* target = lampObject->getComponent<ValueTarget>();
  EXPECT_EQ(player->getBinding(fade), target);
  EXPECT_EQ(player->getBinding(*asset->tracks[1]), lampObject); // a plain path binds the object
  // At 0.5 the first clip has just finished its half-second ease-in, so its value counts in full.
  EXPECT_FLOAT_EQ(target->value, 10.0f);

  run(2); // 1.0: the marker
  EXPECT_THAT(messages(), ElementsAre("receiver: NEXT"));
  run(3); // 1.75: half way through the cross-fade
  // The second clip starts at 1.5 and 1.75 is the middle of the overlap: 0.5 × 10 + 0.5 × 20 = 15.
  EXPECT_FLOAT_EQ(target->value, 15.0f);
  // Eight steps from 1.75 would lead to 3.75; Hold keeps the player at 3.0, where the last clip's
  // end state still counts.
  run(8); // held at the end, 3.0
  EXPECT_DOUBLE_EQ(player->time(), 3.0);
  EXPECT_EQ(player->state(), PlayState::Playing);
  EXPECT_FLOAT_EQ(target->value, 20.0f);

  // Written back, the bindings name their tracks and, for a component, its type.
  const std::string written = writeScene(*world().scenes().sceneByName("Stage"));
  EXPECT_THAT(written, HasSubstr("\"track\": \"Fade###0\""));
  EXPECT_THAT(written, HasSubstr("\"component\": \"zoq::test::ValueTarget\""));
  EXPECT_THAT(written, HasSubstr("\"playableAsset\": \"timelines/fade.json\""));
}

/// An empty project in a fresh temporary folder, to write timeline files into.
class ScratchProject {
public:
  ScratchProject() {
    // The process number keeps test processes running side by side apart, the counter keeps the
    // projects within one process apart.
    static int counter = 0;
    dir_ = fs::temp_directory_path() / ("zoq_timeline_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    // A folder of the same name may be left from an earlier process that had this number and ended
    // early.
    fs::remove_all(dir_);
    write("project.json", R"({"scenes": ["scenes/Empty.json"]})");
    write("scenes/Empty.json", R"({"objects": []})");
  }
  ~ScratchProject() {
    std::error_code ec;
    // The form with an error code, because a destructor must not throw when the folder can't be
    // removed.
    fs::remove_all(dir_, ec);
  }
  // A copy would remove the same folder a second time, and possibly while the other one still uses
  // it.
  ScratchProject(const ScratchProject&) = delete;
  ScratchProject& operator=(const ScratchProject&) = delete;

  // Creates the folders on the way, the project's own included, and replaces a file that exists;
  // tests use that to put their own scene in place of the empty one.
  void write(const std::string& relative, const std::string& text) const {
    fs::create_directories((dir_ / relative).parent_path());
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // when the project reads it.
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }
  [[nodiscard]] const fs::path& dir() const { return dir_; }

private:
  fs::path dir_;
};

/// A timeline file with one value track holding `clips` (JSON of the clip list).
std::string timelineWithClips(const std::string& clips) {
  return R"({"type": "TimelineAsset", "tracks": [{"type": "zoq::test::ValueTrack", "name": "TL###0", "clips": [)" +
         clips + "]}]}";
}

// `times` holds the clip's members without the braces, such as "start" and "duration", and can
// carry further ones. It can't be empty, because a comma follows it.
std::string clipJson(const std::string& times, const std::string& asset = R"({"type": "zoq::test::ValueClip"})") {
  return "{" + times + R"(, "asset": )" + asset + "}";
}

struct BadTimeline {
  const char* what;
  std::string json;
  // A path beginning with "/" has to match exactly. Anything else is a piece of the place, used
  // for the number that the JSON parser itself rejects and reports by line and column.
  std::string place;
  std::string message;
};

TEST_F(Timeline, BadTimelineFilesAreRefusedWithTheirPlace) {
  // A clip without a fault, placed first so that the faulty one is clip 1 and the index in the
  // reported place is put to the test.
  const std::string ok = clipJson(R"("start": 0, "duration": 1)");
  const std::vector<BadTimeline> cases{
      {"unknown track type",
       R"({"type": "TimelineAsset", "tracks": [{"type": "zoq::test::NoSuchTrack", "name": "TL###0"}]})",
       "/tracks/0/type", "unknown type 'zoq::test::NoSuchTrack'"},
      {"a clip type in the track list", R"({"type": "TimelineAsset", "tracks": [{"type": "zoq::test::ValueClip"}]})",
       "/tracks/0/type", "'zoq::test::ValueClip' is not a concrete zoq::TrackAsset type"},
      {"a track without a type", R"({"type": "TimelineAsset", "tracks": [{"name": "TL###0"}]})", "/tracks/0",
       "missing \"type\""},
      {"a null track", R"({"type": "TimelineAsset", "tracks": [null]})", "/tracks/0", "a track can't be null"},
      {"a clip asset of another family",
       timelineWithClips(ok + ", " + clipJson(R"("start": 1, "duration": 1)", R"({"type": "zoq::test::OtherClip"})")),
       "/tracks/0/clips/1/asset/type",
       "a zoq::test::OtherClip clip can't go on a zoq::test::ValueTrack (it takes zoq::test::ValueClip clips)"},
      {"a clip without an asset", timelineWithClips(R"({"start": 0, "duration": 1})"), "/tracks/0/clips/0/asset",
       "the clip has no asset"},
      {"a zero duration", timelineWithClips(clipJson(R"("start": 0, "duration": 0)")), "/tracks/0/clips/0/duration",
       "a clip's duration must be more than 0"},
      {"a negative duration", timelineWithClips(clipJson(R"("start": 0, "duration": -1)")),
       "/tracks/0/clips/0/duration", "a clip's duration must be more than 0"},
      {"a negative start", timelineWithClips(clipJson(R"("start": -0.5, "duration": 1)")), "/tracks/0/clips/0/start",
       "a clip's start must be 0 or more"},
      {"a negative ease-in", timelineWithClips(clipJson(R"("start": 0, "duration": 1, "easeIn": -1)")),
       "/tracks/0/clips/0/easeIn", "ease-in must be 0 or more"},
      {"eases longer than the clip",
       timelineWithClips(clipJson(R"("start": 0, "duration": 1, "easeIn": 0.75, "easeOut": 0.5)")), "/tracks/0/clips/0",
       "ease-in and ease-out together are longer than the clip"},
      {"an end beyond the largest number", timelineWithClips(clipJson(R"("start": 1.5e308, "duration": 1.5e308)")),
       "/tracks/0/clips/0/duration", "the clip ends too far away to be played"},
      {"three clips at once",
       timelineWithClips(clipJson(R"("start": 0, "duration": 2)") + ", " + clipJson(R"("start": 1, "duration": 2)") +
                         ", " + clipJson(R"("start": 1.5, "duration": 2)")),
       "/tracks/0/clips/2", "more than two clips overlap at 1.5 s"},
      // A shared start used to slip through and give both clips full weight.
      {"a clip inside a longer one with the same start",
       timelineWithClips(clipJson(R"("start": 0, "duration": 1)") + ", " + clipJson(R"("start": 0, "duration": 2)")),
       "/tracks/0/clips/0", "the clip lies entirely inside clip 1"},
      {"two identical clips",
       timelineWithClips(clipJson(R"("start": 0, "duration": 1)") + ", " + clipJson(R"("start": 0, "duration": 1)")),
       "/tracks/0/clips/1", "the clip lies entirely inside clip 0"},
      {"an unknown clip field", timelineWithClips(clipJson(R"("start": 0, "duration": 1, "speed": 2)")),
       "/tracks/0/clips/0/speed", "unknown field 'speed'"},
      {"a negative marker time", R"({"type": "TimelineAsset", "markers": [{"time": -1, "name": "M"}]})", "/markers/0",
       "a marker's time must be 0 or more"},
      {"a negative duration of the timeline", R"({"type": "TimelineAsset", "duration": -2})", "/duration",
       "the duration must be 0 (from the clips) or more"},
      {"a number too large for a double", timelineWithClips(clipJson(R"("start": 1e400, "duration": 1)")),
       "line 1, column", "out of range"},
  };
  // One project serves all cases. It is opened before the timeline files are written, so they are
  // read when loadAsset() asks for them.
  ScratchProject scratch;
  const std::unique_ptr<Project> project = Project::open(scratch.dir());
  int index = 0;
  for (const BadTimeline& c : cases) {
    SCOPED_TRACE(c.what);
    // A new path for each case, so no case can be answered by what an earlier one left in the
    // asset database.
    const std::string file = "timelines/bad" + std::to_string(++index) + ".json";
    scratch.write(file, c.json);
    try {
      // The last two arguments say where the timeline is referred to from. The error has to name
      // the timeline file and the place inside it, not this referrer.
      project->loadAsset(world(), file, TimelineAsset::staticType(), "scenes/Empty.json", "/objects/0");
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), file);
      EXPECT_THAT(e.place(), HasSubstr(c.place));
      if (c.place.front() == '/') {
        EXPECT_EQ(e.place(), c.place);
      }
      EXPECT_THAT(e.message(), HasSubstr(c.message));
    }
    EXPECT_EQ(world().assets().find(file), nullptr); // nothing half-read is kept
  }
}

TEST_F(Timeline, ASceneNamingABadTimelineIsRefusedWithTheTimelinesPlace) {
  ScratchProject scratch;
  scratch.write("timelines/bad.json", timelineWithClips(clipJson(R"("start": 0, "duration": 0)")));
  // Replaces the empty scene with one whose player names the bad timeline. validate() therefore
  // meets the fault by way of the scene, and still has to report the timeline's own file and
  // place.
  scratch.write(
      "scenes/Empty.json",
      R"({"objects": [{"name": "D", "components": [{"type": "TimelinePlayer", "playableAsset": "timelines/bad.json"}]}]})");
  const std::unique_ptr<Project> project = Project::open(scratch.dir());
  try {
    project->validate(world());
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), "timelines/bad.json");
    EXPECT_EQ(e.place(), "/tracks/0/clips/0/duration");
  }
}

TEST_F(Timeline, BadPlayerFieldsInASceneFileAreRefused) {
  struct Case {
    const char* what;
    std::string fields;
    std::string place;
    std::string message;
  };
  const std::vector<Case> cases{
      {"an unknown wrap mode", R"("wrapMode": "Bounce")", "/objects/0/components/0/wrapMode", "unknown value 'Bounce'"},
      {"a binding's unknown member", R"("bindings": [{"track": "T", "object": "/D"}])",
       "/objects/0/components/0/bindings/0/object", "unknown field 'object'"},
      {"a binding to a missing object", R"("bindings": [{"track": "T", "value": "/Gone"}])",
       "/objects/0/components/0/bindings/0/value", "no object at '/Gone'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh project per case, since each one writes its own version of the same scene file.
    ScratchProject scratch;
    // The case's fields are put in after the component's "type", so they are read as members of
    // the TimelinePlayer and the places below begin at that component.
    scratch.write("scenes/Empty.json",
                  R"({"objects": [{"name": "D", "components": [{"type": "TimelinePlayer", )" + c.fields + "}]}]}");
    const std::unique_ptr<Project> project = Project::open(scratch.dir());
    try {
      project->validate(world());
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "scenes/Empty.json");
      EXPECT_EQ(e.place(), c.place);
      EXPECT_THAT(e.message(), HasSubstr(c.message));
    }
  }
}

} // namespace
} // namespace zoq::testing
