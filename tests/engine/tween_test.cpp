// Tweens: stepping by game time, eases, completion, several tweens on one value, owners that go
// away, and callbacks that start or stop tweens.

#include "test_world.hpp"

#include <gmock/gmock.h>

namespace zoq::testing {
namespace {

// Steps tweens through a world whose frames last a quarter of a second and checks what reaches a
// Probe component. Each test starts tweens with to(), advances them with run(), then reads the
// values, completion count and end value stored in the probe. The free functions record, completed
// and restart are the callbacks; they get the owner as an Object and cast it unchecked, so they
// may only be paired with a Probe owner. The ease test calls applyEase directly and needs no
// world.
class Probe final : public Behaviour {
  ZOQ_OBJECT(Probe, Behaviour)
public:
  float value = 0.0f;
  int completions = 0;
  float completedAt = -1.0f;
  std::vector<float> steps;
};

ZOQ_DEFINE_TYPE(Probe, "zoq::testing::TweenProbe") {}

void record(Object& o, float v) {
  auto& p = static_cast<Probe&>(o);
  p.value = v;
  p.steps.push_back(v);
}
void completed(Object& o, float end) {
  auto& p = static_cast<Probe&>(o);
  ++p.completions;
  p.completedAt = end;
}

class TweenTest : public TestWorld {
protected:
  TweenTest() {
    // Quarters are exact in binary floating point, so the steps can be compared for equality: 0 to
    // 10 in one second gives 2.5, 5, 7.5 and 10.
    world().setFixedDeltaTime(0.25);
    probe = world().createGameObject("P", &testScene())->addComponent<Probe>();
  }
  TweenSystem& tweens() { return TweenSystem::of(world()); }
  Probe* probe = nullptr;
};

TEST_F(TweenTest, LinearTweenStepsByGameTimeAndCompletesOnce) {
  tweens().to(*probe, 0.0f, 10.0f, 1.0f, Ease::Linear, &record, &completed);
  run(5);
  EXPECT_THAT(probe->steps, ::testing::ElementsAre(2.5f, 5.0f, 7.5f, 10.0f));
  EXPECT_EQ(probe->completions, 1);
  EXPECT_EQ(probe->completedAt, 10.0f);
  EXPECT_EQ(tweens().runningCount(), 0u);
}

TEST_F(TweenTest, ZeroDurationFinishesAtTheNextPass) {
  const TweenId id = tweens().to(*probe, 3.0f, 7.0f, 0.0f, Ease::Linear, &record, &completed);
  EXPECT_TRUE(tweens().isRunning(id));
  EXPECT_EQ(probe->completions, 0);
  run();
  EXPECT_THAT(probe->steps, ::testing::ElementsAre(7.0f));
  EXPECT_EQ(probe->completions, 1);
  EXPECT_FALSE(tweens().isRunning(id));
}

TEST_F(TweenTest, AStartedTweenDoesNotStopThePreviousOneAndTheLaterWriteStands) {
  tweens().to(*probe, 0.0f, 1.0f, 1.0f, Ease::Linear, &record, &completed);
  run();
  tweens().to(*probe, 100.0f, 200.0f, 0.5f, Ease::Linear, &record, &completed);
  run();
  // Both stepped this frame: the first to 0.5, then the second to 150.
  EXPECT_THAT(probe->steps, ::testing::ElementsAre(0.25f, 0.5f, 150.0f));
  EXPECT_EQ(probe->value, 150.0f);
  // In the first of these frames the second tween ends at 200; in the next only the first tween is
  // left, and it writes its end value, 1.
  run(2);
  EXPECT_EQ(probe->completions, 2);
  EXPECT_EQ(probe->value, 1.0f); // the longer first tween writes last
}

TEST_F(TweenTest, TimeScaleZeroFreezesAndKillStopsWithoutCompletion) {
  const TweenId id = tweens().to(*probe, 0.0f, 1.0f, 1.0f, Ease::Linear, &record, &completed);
  world().setTimeScale(0.0f);
  run(3);
  // Each also holds for an empty list, so frozen time may either repeat the start value or make no
  // step calls.
  EXPECT_THAT(probe->steps, ::testing::Each(0.0f));
  world().setTimeScale(1.0f);
  EXPECT_TRUE(tweens().kill(id));
  EXPECT_FALSE(tweens().kill(id));
  probe->steps.clear();
  run(5);
  EXPECT_TRUE(probe->steps.empty());
  EXPECT_EQ(probe->completions, 0);
}

TEST_F(TweenTest, ADestroyedOwnerDropsItsTweensSilently) {
  tweens().to(*probe, 0.0f, 1.0f, 1.0f, Ease::Linear, &record, &completed);
  world().destroyImmediate(&probe->gameObject());
  run(2);
  EXPECT_EQ(tweens().runningCount(), 0u);
  EXPECT_TRUE(messages(LogLevel::Error).empty());
}

void restart(Object& o, float end) {
  auto& p = static_cast<Probe&>(o);
  ++p.completions;
  // Starts from the end value it was handed, so the chain goes 0 to 1, 1 to 2, 2 to 3, and the
  // third completion starts nothing.
  if (p.completions < 3) TweenSystem::of(World::current()).to(o, end, end + 1.0f, 0.25f, Ease::Linear, &record, &restart);
}

TEST_F(TweenTest, ACompletionMayStartTheNextTweenWhichMovesFromTheNextFrame) {
  tweens().to(*probe, 0.0f, 1.0f, 0.25f, Ease::Linear, &record, &restart);
  run(4);
  EXPECT_THAT(probe->steps, ::testing::ElementsAre(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(probe->completions, 3);
}

TEST(Ease, EndsAreFixedAndShapesDiffer) {
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutSine}) {
    EXPECT_FLOAT_EQ(applyEase(e, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(applyEase(e, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(applyEase(e, 2.0f), 1.0f); // clamped
  }
  EXPECT_FLOAT_EQ(applyEase(Ease::Linear, 0.25f), 0.25f);
  // A quarter of the way in, an ease that starts slowly must lag behind the linear 0.25 and one
  // that starts fast must lead it.
  EXPECT_LT(applyEase(Ease::InQuad, 0.25f), 0.25f);
  EXPECT_GT(applyEase(Ease::OutQuad, 0.25f), 0.25f);
  EXPECT_NEAR(applyEase(Ease::InOutSine, 0.5f), 0.5f, 1e-6f);
}

} // namespace
} // namespace zoq::testing
