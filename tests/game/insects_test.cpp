// Keyboard-driven insects: parameters set every frame a key is held, later lines winning, and the
// delayed resets that keep running after a key is released.

#include "test_world.hpp"

#include "zoq/engine/animation/animator.hpp"
#include "zoq/engine/engine.hpp"
#include "zoq/game/creatures/insects.hpp"

#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

namespace zoq::game {
namespace {

using AP = AnimatorControllerParameterType;

class InsectsTest : public zoq::testing::TestWorld {
protected:
  InsectsTest() { world().setFixedDeltaTime(0.0625); } // exact in binary: waits end on known frames

  Animator& insect(const std::string& name, const std::vector<std::string>& parameters, bool cockroach) {
    auto controller = std::make_unique<AnimatorController>();
    for (const std::string& p : parameters) controller->add(p, AP::Bool);
    auto* asset = static_cast<AnimatorController*>(world().assets().add("anim/" + name + ".json", std::move(controller)));
    GameObject* object = world().createGameObject(name, &testScene());
    auto* animator = object->addComponent<Animator>();
    animator->runtimeAnimatorController = asset;
    if (cockroach)
      object->addComponent<Cockroach>();
    else
      object->addComponent<Fly>();
    return *animator;
  }
  Animator& cockroach() {
    return insect("Cockroach", {"idle", "walk", "run", "hit", "attack", "death", "turn_right", "turn_left"}, true);
  }
  Animator& fly() {
    return insect("Fly", {"idle", "walk", "rubbing", "turnright", "turnleft", "takeoff", "flying", "landing", "flyleft",
                          "flyright", "die"},
                  false);
  }
  /// Sets every parameter to `value`.
  static void setAll(Animator& a, bool value) {
    for (const Animator::Value& v : std::vector<Animator::Value>(a.values())) a.setBool(v.name, value);
  }
  /// The parameters that are on, in the controller's order.
  static std::string on(Animator& a) {
    std::string text;
    for (const Animator::Value& v : a.values())
      if (v.value != 0.0) text += (text.empty() ? "" : " ") + v.name;
    return text;
  }
};

TEST_F(InsectsTest, EachFlyKeyHeldForOneFrameSetsItsLines) {
  struct Case {
    std::vector<const char*> keys;
    bool startAllOn;
    std::string expectedOn;
  };
  // clang-format off
  const std::vector<Case> cases{
      {{"s"},        true,  "idle takeoff landing die"},              // both the resting and the landing line
      {{"s"},        false, "idle landing"},
      {{"w"},        false, "walk flying"},                           // walks and flies
      {{"w"},        true,  "walk rubbing turnright turnleft takeoff flying landing die"},
      {{"r"},        false, "takeoff"},
      {{"space"},    false, "takeoff"},
      {{"f"},        false, "landing"},
      {{"e"},        false, "rubbing"},
      {{"a"},        false, "turnleft flyleft"},
      {{"d"},        false, "turnright flyright"},
      {{"a", "d"},   false, "turnright flyright"},                    // the later lines win
      {{"keypad 0"}, true,  "idle walk rubbing turnright turnleft takeoff landing flyleft flyright die"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Animator& a = fly();
    run(1);
    setAll(a, c.startAllOn);
    for (const char* key : c.keys) world().input().pressKey(key);
    run(1);
    std::string keys;
    for (const char* key : c.keys) keys += std::string(key) + " ";
    EXPECT_EQ(on(a), c.expectedOn) << keys;
    for (const char* key : c.keys) world().input().releaseKey(key);
    world().destroyImmediate(&a.gameObject());
    run(1);
  }
}

TEST_F(InsectsTest, HoldingSOnTheFlyStartsAnIdleRoutineEveryFrame) {
  Animator& a = fly();
  run(1);
  world().input().pressKey("s");
  run(1); // the frame's routine starts; the 0.1 s wait ends two frames later
  EXPECT_EQ(world().routineCount(), 1u);
  run(1);
  EXPECT_EQ(world().routineCount(), 2u);
  world().input().releaseKey("s");
  a.setBool("landing", true);
  a.setBool("flying", true);
  run(1); // the first routine ends: idle on, flying and landing off
  EXPECT_EQ(on(a), "idle");
  EXPECT_EQ(world().routineCount(), 1u);
  run(1);
  EXPECT_EQ(world().routineCount(), 0u);
}

TEST_F(InsectsTest, TakeOffTurnsToFlyingAfterItsDelay) {
  Animator& a = fly();
  run(1);
  world().input().pressKey("r");
  run(1);
  world().input().releaseKey("r");
  EXPECT_EQ(on(a), "takeoff");
  run(1);
  EXPECT_EQ(on(a), "takeoff") << "0.0625 s: still waiting";
  run(1);
  EXPECT_EQ(on(a), "flying") << "0.125 s: takeoff off, flying on";
}

TEST_F(InsectsTest, TappingTwoOnTheCockroachHitsForTwoTenthsThenRests) {
  Animator& a = cockroach();
  run(1);
  world().input().pressKey("2");
  run(1); // time t: hit on, idle2 waits until t + 0.2
  world().input().releaseKey("2");
  EXPECT_EQ(on(a), "hit");
  run(3); // t + 0.1875
  EXPECT_EQ(on(a), "hit");
  run(1); // t + 0.25
  EXPECT_EQ(on(a), "idle");
  EXPECT_EQ(world().routineCount(), 0u);
}

TEST_F(InsectsTest, HoldingRightArrowStartsAWalkRoutinePerFrameThatOutlastTheKey) {
  Animator& a = cockroach();
  run(1);
  world().input().pressKey("right");
  run(30);
  EXPECT_EQ(world().routineCount(), 16u) << "frames 1..16 still wait; the first ones have already finished";
  // Each frame's update turns right again, and the routine started 16 frames earlier (1 s) then
  // ends in the same frame, after the updates: walk on, the turn off.
  EXPECT_EQ(on(a), "walk");
  world().input().releaseKey("right");
  // For about a second after the release the routines keep resetting the turn.
  int resets = 0;
  for (int frame = 0; frame < 20; ++frame) {
    a.setBool("turn_right", true);
    a.setBool("walk", false);
    run(1);
    if (!a.getBool("turn_right") && a.getBool("walk")) ++resets;
  }
  EXPECT_EQ(resets, 16);
  EXPECT_EQ(world().routineCount(), 0u);
  a.setBool("turn_right", true);
  run(2);
  EXPECT_TRUE(a.getBool("turn_right")) << "nothing runs any more";
}

TEST_F(InsectsTest, CockroachKeysInOrder) {
  struct Case {
    std::vector<const char*> keys;
    std::string expectedOn;
  };
  const std::vector<Case> cases{
      {{"1"}, "idle"},          {{"down"}, "walk"},           {{"up"}, "run"},
      {{"down", "up"}, "run"},  {{"3"}, "attack"},            {{"4"}, "death"},
      {{"left"}, "turn_left"},  {{"1", "down"}, "walk"},       {{"2", "1"}, "hit"},
  };
  for (const Case& c : cases) {
    Animator& a = cockroach();
    run(1);
    for (const char* key : c.keys) world().input().pressKey(key);
    run(1);
    EXPECT_EQ(on(a), c.expectedOn) << c.keys.front();
    for (const char* key : c.keys) world().input().releaseKey(key);
    world().destroyImmediate(&a.gameObject());
    run(1);
  }
}

TEST_F(InsectsTest, WithoutAnAnimatorTheInsectsDoNothing) {
  GameObject* object = world().createGameObject("Bare", &testScene());
  object->addComponent<Fly>();
  object->addComponent<Cockroach>();
  world().input().pressKey("s");
  world().input().pressKey("2");
  run(10);
  EXPECT_TRUE(messages(LogLevel::Warning).empty());
  EXPECT_TRUE(messages(LogLevel::Error).empty());
}

} // namespace
} // namespace zoq::game
