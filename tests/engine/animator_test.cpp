// Animator parameters: declared by the controller, set and read by name, warnings for unknown
// names and wrong kinds, values visible in snapshots and read from controller files.

#include "test_world.hpp"

#include "zoq/engine/animation/animator.hpp"
#include "zoq/engine/engine.hpp"

#include <gmock/gmock.h>

#include <memory>
#include <string>

namespace zoq {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using AP = AnimatorControllerParameterType;

// Each test gets its Animator from animator(), which calls controller() to build one shared set of
// five parameters on first use. The asset database owns that controller and the fixture keeps a
// plain pointer to it, so a second animator() call would add another object named Fly that uses
// the same controller.
class AnimatorTest : public zoq::testing::TestWorld {
protected:
  AnimatorController& controller() {
    if (controller_ == nullptr) {
      auto owned = std::make_unique<AnimatorController>();
      // The third argument is the default value, held as a number for each kind: 1 makes "idle"
      // start true. Left out, it stands for zero, so "walk" starts false and "ANM" starts unset.
      owned->add("walk", AP::Bool).add("idle", AP::Bool, 1).add("speed", AP::Float, 1.5).add("step", AP::Int, 3)
          .add("ANM", AP::Trigger);
      // The move gives the controller to the database, and the cast turns the general asset
      // pointer that comes back into the concrete type. The pointer is good for as long as the
      // database keeps the asset.
      controller_ = static_cast<AnimatorController*>(world().assets().add("anim/Fly.controller.json", std::move(owned)));
    }
    return *controller_;
  }
  Animator& animator() {
    GameObject* object = world().createGameObject("Fly", &testScene());
    auto* a = object->addComponent<Animator>();
    // Names are looked up in this controller, so it has to be assigned before a test sets or reads
    // a parameter. Without it each name counts as unknown.
    a->runtimeAnimatorController = &controller();
    return *a;
  }
  AnimatorController* controller_ = nullptr;
};

TEST_F(AnimatorTest, ParametersStartAtTheirDefaultsAndAreSetAndReadByName) {
  Animator& a = animator();
  EXPECT_FALSE(a.getBool("walk"));
  EXPECT_TRUE(a.getBool("idle"));
  EXPECT_FLOAT_EQ(a.getFloat("speed"), 1.5f);
  EXPECT_EQ(a.getInteger("step"), 3);
  EXPECT_FALSE(a.getTrigger("ANM"));

  a.setBool("walk", true);
  a.setBool("idle", false);
  a.setFloat("speed", -2.25f);
  a.setInteger("step", 7);
  a.setTrigger("ANM");
  EXPECT_TRUE(a.getBool("walk"));
  EXPECT_FALSE(a.getBool("idle"));
  EXPECT_FLOAT_EQ(a.getFloat("speed"), -2.25f);
  EXPECT_EQ(a.getInteger("step"), 7);
  EXPECT_TRUE(a.getTrigger("ANM")) << "a trigger stays set until reset";
  // Three frames pass with nothing resetting the trigger, which shows that running the world does
  // not use it up.
  run(3);
  EXPECT_TRUE(a.getTrigger("ANM"));
  a.resetTrigger("ANM");
  EXPECT_FALSE(a.getTrigger("ANM"));
  // Six is the five set calls plus resetTrigger, so a reset counts as a set. The reads in between
  // add nothing.
  EXPECT_EQ(a.setCount(), 6u);
  EXPECT_TRUE(messages(LogLevel::Warning).empty());
}

TEST_F(AnimatorTest, UnknownNamesAndWrongKindsChangeNothingAndWarn) {
  Animator& a = animator();
  // The name is misspelled on purpose. This call and the next three are each refused with a
  // warning, and a refused set does not raise setCount().
  a.setBool("wlak", true);
  a.setBool("speed", true);
  a.setFloat("walk", 3.0f);
  a.setTrigger("idle");
  // Reading warns as well as setting: an unknown name reads as false and adds the fifth message.
  // The two reads after it use the right kind and add none.
  EXPECT_FALSE(a.getBool("nothing"));
  EXPECT_FLOAT_EQ(a.getFloat("speed"), 1.5f);
  EXPECT_TRUE(a.getBool("idle"));
  EXPECT_EQ(a.setCount(), 0u);
  EXPECT_THAT(messages(LogLevel::Warning),
              ElementsAre("Animator on /Fly: parameter 'wlak' does not exist",
                          "Animator on /Fly: parameter 'speed' is a Float, not a Bool",
                          "Animator on /Fly: parameter 'walk' is a Bool, not a Float",
                          "Animator on /Fly: parameter 'idle' is a Bool, not a Trigger",
                          "Animator on /Fly: parameter 'nothing' does not exist"));
  EXPECT_FALSE(a.hasParameter("nothing"));
  EXPECT_TRUE(a.hasParameter("ANM"));
}

TEST_F(AnimatorTest, WithoutAControllerEveryNameIsUnknownAndAChangedControllerStartsAfresh) {
  GameObject* object = world().createGameObject("Bare", &testScene());
  auto* a = object->addComponent<Animator>();
  a->setBool("walk", true);
  // One refused call gives one warning, even when the cause is that no controller is assigned.
  EXPECT_EQ(messages(LogLevel::Warning).size(), 1u);
  EXPECT_TRUE(a->values().empty());

  a->runtimeAnimatorController = &controller();
  a->setBool("walk", true);
  EXPECT_TRUE(a->getBool("walk"));
  auto other = std::make_unique<AnimatorController>();
  other->add("walk", AP::Bool);
  a->runtimeAnimatorController =
      static_cast<AnimatorController*>(world().assets().add("anim/Other.controller.json", std::move(other)));
  // Both controllers declare a Bool called "walk", yet the true set under the first one is not
  // carried over. Values belong to the controller that was assigned when they were set, not to the
  // name.
  EXPECT_FALSE(a->getBool("walk")) << "the new controller's defaults";
  // The one value is the new controller's single parameter; the five of the earlier controller are
  // gone.
  EXPECT_EQ(a->values().size(), 1u);
}

TEST_F(AnimatorTest, SnapshotsShowTheCurrentValues) {
  Animator& a = animator();
  a.setBool("walk", true);
  a.setFloat("speed", 0.5f);
  run(1);
  const std::string snapshot = writeSnapshot(world());
  EXPECT_THAT(snapshot, HasSubstr(R"("runtimeAnimatorController": "anim/Fly.controller.json")"));
  EXPECT_THAT(snapshot, HasSubstr("\"name\": \"walk\",\n"));
  // Each value as a number: booleans and triggers 0 or 1.
  const auto walk = snapshot.find("\"name\": \"walk\"");
  ASSERT_NE(walk, std::string::npos);
  // Searching 80 characters from the name ties the type and value to "walk" itself. "idle" also
  // has the value 1, so a search of the whole snapshot could succeed for the wrong parameter. The
  // assertion above is needed because substr throws when given npos.
  const std::string tail = snapshot.substr(walk, 80);
  EXPECT_THAT(tail, HasSubstr("\"type\": \"Bool\""));
  EXPECT_THAT(tail, HasSubstr("\"value\": 1"));
  EXPECT_THAT(snapshot, HasSubstr("\"value\": 0.5"));
}

TEST(AnimatorControllerContent, DuplicateEmptyAndFractionalIntegerParametersAreRefused) {
  zoq::testing::registerAllTypes();
  struct Case {
    const char* name;
    std::vector<AnimatorController::Parameter> parameters;
    const char* message;
  };
  // The parameters are put straight into the controller, without add(), so validateContent is what
  // must refuse them. The repeated "walk" has two different kinds, which shows that the name alone
  // makes a duplicate. A default of 1.5 is fine for a Float such as "speed" but not for an Int.
  const std::vector<Case> cases{
      {"empty name", {{"", AP::Bool, 0}}, "needs a name"},
      {"twice", {{"walk", AP::Bool, 0}, {"walk", AP::Float, 0}}, "declared twice"},
      {"fractional integer", {{"step", AP::Int, 1.5}}, "not a whole number"},
  };
  for (const Case& c : cases) {
    AnimatorController controller;
    controller.parameters = c.parameters;
    ReadContext context("anim/Bad.controller.json");
    try {
      controller.validateContent(context);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const ContentError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.name;
      EXPECT_THAT(e.what(), HasSubstr("anim/Bad.controller.json")) << c.name;
    }
  }
}

} // namespace
} // namespace zoq
