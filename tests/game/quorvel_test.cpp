// The Quorvel track (a clip noticing that its local time left 0) and the start-offset animator.

#include "test_world.hpp"

#include "zoq/engine/animation/animator.hpp"
#include "zoq/engine/engine.hpp"
#include "zoq/game/tracks/quorvel.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zoq::game {
namespace {

using ::testing::ElementsAreArray;

// Builds a five-second timeline with one Quorvel track, whose single clip spans 1 to 2 seconds,
// and a player on its own object. Tests jump the player to chosen times and compare the captured
// log, because the log shows which behaviour ran, in what order and with what flag.
class QuorvelTrackTest : public zoq::testing::TestWorld {
protected:
  QuorvelTrackTest() {
    (void)testScene();
    auto asset = std::make_unique<TimelineAsset>();
    asset->fixedDuration = 5.0;
    auto track = std::make_unique<QuorvelTrack>();
    track->setName("Quorvel");
    TimelineClip clip;
    clip.start = 1.0;
    clip.duration = 1.0;
    clip.asset = std::make_unique<QuorvelClip>();
    track->clips.push_back(std::move(clip));
    asset->tracks.push_back(std::move(track));
    // The move gives the asset to the world's store, so from here on the timeline is reached
    // through the pointer that add returns. The cast back is valid because a TimelineAsset went
    // in.
    auto* timeline = static_cast<TimelineAsset*>(world().assets().add("timelines/quorvel.json", std::move(asset)));
    GameObject* director = world().createGameObject("Director", &testScene());
    player_ = director->addComponent<TimelinePlayer>();
    player_->playOnAwake = false;
    player_->playableAsset = timeline;
  }
  // Jumps to `time`, forwards or backwards, and processes that one frame. Setting the time alone
  // is not enough: evaluate is what runs the behaviours.
  void evaluateAt(double time) {
    player_->setTime(time);
    player_->evaluate();
  }
  /// Each line as "I text" or "W text".
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const LogRecord& r : world_->log().captured())
      out.push_back(std::string(r.level == LogLevel::Warning ? "W " : "I ") + r.message);
    return out;
  }
  TimelinePlayer* player_ = nullptr;
};

// The "Before IF" line comes with every processed frame and prints the flag as the previous frame
// left it. The "Process Frame" line follows only when the local time is not 0, and the warning
// only when the flag was still False.
constexpr const char* kBeforeFalse = "I Process Frame Before IF : isEventFired : False";
constexpr const char* kBeforeTrue = "I Process Frame Before IF : isEventFired : True";
constexpr const char* kFrameFalse = "I Process Frame : isEventFired : False";
constexpr const char* kFrameTrue = "I Process Frame : isEventFired : True";
constexpr const char* kFire = "W Fire Event Begin !";

TEST_F(QuorvelTrackTest, AClipAtLocalTimes0And01And02FiresOnceAt01AndTheMixerUsesTheTimelinesTime) {
  // The clip spans [1, 2]: its local times are 0, 0.1 and 0.2. Each evaluation runs the clip's
  // instance first, then the mixer (a QuorvelBehaviour too), whose local time is 1, 1.1, 1.2.
  evaluateAt(1.0);
  evaluateAt(1.1);
  evaluateAt(1.2);
  const std::vector<std::string> expected{
      kBeforeFalse,                                     // clip at 0: re-armed only
      kBeforeFalse, kFrameFalse, kFire,                 // mixer at 1: fires at once
      kBeforeFalse, kFrameFalse, kFire,                 // clip at 0.1: fires
      kBeforeTrue,  kFrameTrue,                         // mixer
      kBeforeTrue,  kFrameTrue,                         // clip at 0.2
      kBeforeTrue,  kFrameTrue,                         // mixer
  };
  EXPECT_THAT(lines(), ElementsAreArray(expected));
}

TEST_F(QuorvelTrackTest, OutsideItsClipTheClipIsSilentAndLocalTimeZeroReArmsIt) {
  evaluateAt(0.5); // before the clip: the mixer only
  EXPECT_THAT(lines(), ElementsAreArray({kBeforeFalse, kFrameFalse, kFire}));
  // This empties the log but not the behaviours: the mixer fired at 0.5 and keeps its flag, so it
  // prints True at 1.5.
  clearLog();
  evaluateAt(1.5);
  evaluateAt(2.5); // after the clip: the mixer only
  // The clip fires at local time 0.5 although it was never evaluated at its start: an unset flag
  // and a non-zero time are enough.
  EXPECT_THAT(lines(), ElementsAreArray({kBeforeFalse, kFrameFalse, kFire, kBeforeTrue, kFrameTrue,  // 1.5
                                         kBeforeTrue, kFrameTrue}));
  clearLog();
  evaluateAt(1.0); // back at the clip's start: the clip re-arms
  evaluateAt(1.25);
  // At 1.0 the clip still prints True, left from 1.5, and clears the flag after that line. At 1.25
  // it therefore fires again, while the mixer, whose time has not been back at 0, stays fired.
  EXPECT_THAT(lines(), ElementsAreArray({kBeforeTrue, kBeforeTrue, kFrameTrue, kBeforeFalse, kFrameFalse, kFire,
                                         kBeforeTrue, kFrameTrue}));
  clearLog();
  evaluateAt(0.0); // the timeline's start re-arms the mixer
  evaluateAt(0.25);
  EXPECT_THAT(lines(), ElementsAreArray({kBeforeTrue, kBeforeFalse, kFrameFalse, kFire}));
}

TEST_F(QuorvelTrackTest, TheTrackBindsNothingAndItsMixerStartsWithDefaults) {
  const TrackAsset& track = *player_->playableAsset->tracks.front();
  EXPECT_EQ(track.bindingType(), nullptr);
  EXPECT_TRUE(player_->outputs().empty());
  // Time 0 is needed here: at another time the mixer would fire and its flag would no longer be
  // the default.
  evaluateAt(0.0);
  ASSERT_NE(player_->graph(), nullptr);
  auto* mixer = objectCast<QuorvelBehaviour>(player_->graph()->mixerOf(track));
  ASSERT_NE(mixer, nullptr);
  EXPECT_FALSE(mixer->isEventFired) << "the timeline's time is 0";
  EXPECT_TRUE(mixer->EventAtBeginning.empty());
  EXPECT_TRUE(mixer->EventAtEnd.empty());
  EXPECT_EQ(mixer->inputCount(), 1u);
}

class QuorvelAnimatorTest : public zoq::testing::TestWorld {
protected:
  // A step of 0.125 s is exact in binary, so summed steps carry no rounding error.
  QuorvelAnimatorTest() { world().setFixedDeltaTime(0.125); }
  QuorvelAnimatorController& controller(Vector2 range) {
    auto asset = std::make_unique<AnimatorController>();
    asset->add("WAITING", AnimatorControllerParameterType::Bool);
    auto* ctrl = static_cast<AnimatorController*>(world().assets().add("anim/Vinyl.json", std::move(asset)));
    object_ = world().createGameObject("Vinyl", &testScene());
    // The object stays inactive while it is put together, so the component is first enabled when
    // the animator, its parameter and the range are all in place. Activation then draws the offset
    // and sets the parameter.
    object_->setActive(false);
    animator_ = object_->addComponent<Animator>();
    animator_->runtimeAnimatorController = ctrl;
    auto* c = object_->addComponent<QuorvelAnimatorController>();
    c->offsetTimeRange = range;
    object_->setActive(true);
    return *c;
  }
  GameObject* object_ = nullptr;
  Animator* animator_ = nullptr;
};

TEST_F(QuorvelAnimatorTest, AZeroRangeSetsTheParameterAndClearsItAfterAZeroWait) {
  QuorvelAnimatorController& c = controller({0.0f, 0.0f});
  EXPECT_EQ(c.animator.get(), animator_);
  EXPECT_EQ(c.varBoolName, "WAITING");
  EXPECT_FLOAT_EQ(c.offsetTime, 0.0f);
  EXPECT_TRUE(animator_->getBool("WAITING"));
  // Even a zero wait lasts until the next step, which is why the parameter was still true above.
  run(1);
  EXPECT_FALSE(animator_->getBool("WAITING"));
  EXPECT_EQ(world().routineCount(), 0u);
}

TEST_F(QuorvelAnimatorTest, TheParameterIsHeldForTheDrawnWaitAndReEnablingDrawsAnew) {
  QuorvelAnimatorController& c = controller({0.5f, 1.5f});
  const float first = c.offsetTime;
  EXPECT_GE(first, 0.5f);
  EXPECT_LE(first, 1.5f);
  run(2); // 0.25 s: still waiting
  EXPECT_TRUE(animator_->getBool("WAITING"));

  // Deactivated before the wait ends, the routine stops; the next enabling starts a new wait.
  object_->setActive(false);
  // Cleared by hand, so that the true value below can only come from the second enabling.
  animator_->setBool("WAITING", false);
  object_->setActive(true);
  EXPECT_TRUE(animator_->getBool("WAITING"));
  EXPECT_NE(c.offsetTime, first);
  EXPECT_EQ(world().routineCount(), 1u);
  const double start = world().time().time;
  // The wait ends on the first step at or after the drawn time. A draw of 0.6 s, for example,
  // takes five steps and ends at 0.625 s. The small tolerance absorbs rounding in the sum.
  while (world().time().time < start + c.offsetTime - 1e-9) {
    EXPECT_TRUE(animator_->getBool("WAITING")) << world().time().time;
    run(1);
  }
  EXPECT_FALSE(animator_->getBool("WAITING"));
}

} // namespace
} // namespace zoq::game
