// The item particle emitter: spaced spawn points, the spacing error, one spawn per frame, items
// drifting, spinning and expiring (also with a starting age), and the two looks.

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/game/creatures/item_particles.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zoq::game {
namespace {

using ::testing::HasSubstr;

constexpr const char* kSpacingError = "Particles Error : maxDistanceBetweenParticles is too long";
constexpr float kTolerance = 1e-4f;

class ItemParticlesTest : public zoq::testing::TestWorld {
protected:
  // An eighth of a second is exact in binary, so frame times add up without rounding: eight frames
  // are exactly 1 s, which the checks at the edge of a lifetime rely on.
  ItemParticlesTest() { world().setFixedDeltaTime(0.125); }

  /// A leaf template with two looks, "Green" and "Brown".
  GameObject* leaf() {
    GameObject* t = world().createDetached("Leaf", nullptr, true);
    world().createDetached("Green", nullptr, true)->transform().setParent(&t->transform(), false);
    world().createDetached("Brown", nullptr, true)->transform().setParent(&t->transform(), false);
    return t;
  }
  ItemParticlesEmitter& emitter() {
    GameObject* object = world().createGameObject("Emitter", &testScene());
    auto* e = object->addComponent<ItemParticlesEmitter>();
    e->sources.push_back(leaf());
    return *e;
  }
  // Counts over the whole log since the last clearLog(), so the errors of one spawn are the
  // difference of two calls.
  int errors() const {
    int n = 0;
    for (const std::string& m : messages(LogLevel::Error))
      if (m == kSpacingError) ++n;
    return n;
  }
  // Lists every child of the emitter, whether or not it carries an ItemParticle.
  static std::vector<GameObject*> items(const ItemParticlesEmitter& e) {
    std::vector<GameObject*> out;
    for (Transform* child : e.transform().children()) out.push_back(&child->gameObject());
    return out;
  }
};

// An accepted point lies at least twice maxDistanceBetweenParticles from all ten remembered
// points: 0.5 gives the 1.0 checked below. A spawn that finds no such point still returns an item
// and stores its position, but logs the error.
TEST_F(ItemParticlesTest, SpawnPointsKeepTheirSpacingFromTheLastTenOrLogTheErrorOnce) {
  ItemParticlesEmitter& e = emitter();
  e.useDistanceSecurity = true;
  e.maxDistanceBetweenParticles = 0.5f;
  e.range = 3.0f; // in a unit disc every point is within 1 of the centre, which counts at first
  ASSERT_EQ(e.recentPositions.size(), 10u);
  int spaced = 0;
  int crowded = 0;
  for (int spawn = 0; spawn < 60; ++spawn) {
    // A copy is needed because the spawn overwrites one slot of the ring; checked against the ring
    // afterwards, the new point would meet itself at distance 0.
    const std::vector<Vector3> before = e.recentPositions;
    const int errorsBefore = errors();
    GameObject* item = e.SpawnItem(0.0f);
    ASSERT_NE(item, nullptr);
    const Vector3 p = item->transform().localPosition();
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_LE(glm::length(p), 3.0f + kTolerance);
    const int logged = errors() - errorsBefore;
    ASSERT_LE(logged, 1) << "at most once per spawn";
    if (logged == 0) {
      ++spaced;
      for (const Vector3& r : before) EXPECT_GE(glm::distance(p, r), 1.0f) << "spawn " << spawn;
    } else {
      ++crowded;
    }
    // Spawn 0 fills slot 0, spawn 9 slot 9, and spawn 10 replaces slot 0, so the ring holds the
    // last ten positions, crowded ones included.
    EXPECT_EQ(e.recentPositions[static_cast<std::size_t>(spawn % 10)], p) << "stored in the ring";
    EXPECT_EQ(e.indexRecentPositions, (spawn + 1) % 10);
  }
  // Ten points a unit apart only just fit in the disc: both outcomes happen.
  EXPECT_GT(spaced, 0);
  EXPECT_GT(crowded, 0);
}

TEST_F(ItemParticlesTest, TheFirstSpawnAvoidsTheCentreAndHopelessSpacingTriesTwelveCandidates) {
  ItemParticlesEmitter& e = emitter();
  e.useDistanceSecurity = true;
  e.maxDistanceBetweenParticles = 0.3f;
  GameObject* first = e.SpawnItem(0.0f);
  // The spacing is 2 x 0.3 = 0.6 from the ring's zeros. The check is conditional because all
  // twelve random candidates may fall inside that radius, and then the error is logged instead.
  if (errors() == 0) {
    EXPECT_GE(glm::length(first->transform().localPosition()), 0.6f) << "the ring starts at zero";
  }

  clearLog();
  e.maxDistanceBetweenParticles = 5.0f; // nothing in the disc is 10 from the origin
  // The copy keeps the generator's state from before the spawns, so their draws can be replayed
  // without touching the world's own sequence.
  Random copy = world().random();
  for (int i = 0; i < 3; ++i) e.SpawnItem(0.0f);
  EXPECT_EQ(errors(), 3) << "once per spawn";
  // Each spawn drew a template index, twelve disc points and a rotation: replay the draws.
  for (int i = 0; i < 3; ++i) {
    (void)copy.range(0, 1);
    for (int c = 0; c < 12; ++c) (void)copy.insideUnitCircle();
    (void)copy.rotationUniform();
  }
  // Equal next values show that both generators advanced equally: a thirteenth candidate, or a
  // search that stopped early, would leave them apart.
  EXPECT_EQ(copy.next(), world().random().next());
}

TEST_F(ItemParticlesTest, OneSpawnPerFrameHoweverLongTheFrameAndOnlyPastTheInterval) {
  world().setFixedDeltaTime(1.0); // ten intervals a frame
  ItemParticlesEmitter& e = emitter();
  e.duration = 100.0f;
  run(3);
  EXPECT_EQ(items(e).size(), 3u);
  EXPECT_FLOAT_EQ(e.counter, 0.0f) << "the time beyond the interval is dropped";

  world().setFixedDeltaTime(0.0625);
  // The counter, left at 0 above, goes 0.0625, 0.125, 0.1875: only the third value is greater than
  // 0.125, so the spawn comes in the third frame.
  e.timeSpawn = 0.125f; // two frames make exactly the interval, which is not past it
  run(2);
  EXPECT_EQ(items(e).size(), 3u);
  run(1);
  EXPECT_EQ(items(e).size(), 4u);
}

TEST_F(ItemParticlesTest, ItemsDriftSpinAndExpireAndAStartingAgeMovesThemAlong) {
  ItemParticlesEmitter& e = emitter();
  e.duration = 1.0f;
  e.speedTranslation = {0.0f, 2.0f, 0.0f};
  e.speedRotation = {0.0f, 40.0f, 0.0f};
  e.timeSpawn = 100.0f; // spawned by hand only
  e.transform().setPosition({5.0f, 0.0f, 0.0f});

  GameObject* fresh = e.SpawnItem(0.0f);
  const Vector3 freshStart = fresh->transform().position();
  const Vector3 freshTurn = fresh->transform().localEulerAngles();
  // Starts with 0.5 s on its counter, moved along by 0.5 x 2 = 1 unit. Its position is read before
  // any frame runs, to keep this offset apart from the later drift.
  GameObject* aged = e.SpawnItem(0.5f);
  auto* agedItem = aged->getComponent<ItemParticle>();
  EXPECT_FLOAT_EQ(agedItem->counter, 0.5f);
  const Vector3 agedPlaced = aged->transform().position();
  EXPECT_NEAR(agedPlaced.y, 1.0f, kTolerance) << "placed 0.5 s along (the disc is at height 0)";

  // Handles turn false once their object is destroyed, whereas the raw pointers would dangle, so
  // survival is checked through these first.
  const Handle<GameObject> freshHandle(fresh);
  const Handle<GameObject> agedHandle(aged);
  // Afterwards the aged item's counter is 0.5 + 0.5 = 1.0 and the fresh one's 0.5. One more frame
  // gives 1.125 and 0.625; the fresh item needs nine frames in all to pass 1.0.
  run(4); // 0.5 s of drift
  ASSERT_TRUE(freshHandle);
  EXPECT_NEAR(fresh->transform().position().y - freshStart.y, 1.0f, kTolerance);
  const Quaternion spun = math::euler(freshTurn + Vector3{0.0f, 20.0f, 0.0f});
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::abs(glm::dot(fresh->transform().localRotation(), spun)), 1.0f, 1e-3f) << "40 degrees a second";
  ASSERT_TRUE(agedHandle) << "aged exactly its lifetime: not past it";
  EXPECT_NEAR(aged->transform().position().y - agedPlaced.y, 1.0f, kTolerance);
  run(1);
  EXPECT_FALSE(agedHandle) << "0.5 s old at its spawn: expired half a second early";
  run(3);
  EXPECT_TRUE(freshHandle);
  run(1);
  EXPECT_FALSE(freshHandle) << "expired once past its second";
  EXPECT_TRUE(items(e).empty());
}

TEST_F(ItemParticlesTest, SwapsTurnLivingAndLaterItemsToTheOtherLook) {
  ItemParticlesEmitter& e = emitter();
  e.timeSpawn = 100.0f;
  e.duration = 100.0f;
  e.willSwap = true;
  e.modeleAName = "Green";
  e.modeleBName = "Brown";
  auto look = [](GameObject* item) {
    const bool green = item->transform().find("Green")->gameObject().activeSelf();
    const bool brown = item->transform().find("Brown")->gameObject().activeSelf();
    return std::string(green ? "G" : "") + (brown ? "B" : "");
  };
  GameObject* early = e.SpawnItem(0.0f);
  EXPECT_TRUE(early->getComponent<ItemParticle>()->isSwappable);
  EXPECT_EQ(look(early), "G");
  e.SwapModels(true);
  EXPECT_THAT(messages(LogLevel::Info), ::testing::Contains("SWAP MODELS !!"));
  EXPECT_EQ(look(early), "B");
  GameObject* later = e.SpawnItem(0.0f);
  EXPECT_EQ(look(later), "B") << "later items start with the second look";
  e.SwapModels(false);
  EXPECT_EQ(look(early), "G");
  EXPECT_EQ(look(later), "G");

  // One name empty: a single look, left as the template had it.
  e.modeleBName = "";
  e.SwapModels(true);
  GameObject* single = e.SpawnItem(0.0f);
  EXPECT_FALSE(single->getComponent<ItemParticle>()->isSwappable);
  // Both children stay on, as leaf() made them, even though the swap asked for the second look.
  EXPECT_EQ(look(single), "GB");
  // Other children of the emitter are passed over by a swap.
  world().createGameObject("NotAnItem", &testScene())->transform().setParent(&e.transform(), false);
  e.SwapModels(false);
  EXPECT_EQ(look(single), "GB");
}

TEST_F(ItemParticlesTest, LoadingResetsTheRingAndTheLookAndAnEmptyEmitterWarnsOnce) {
  GameObject* object = world().createGameObject("Emitter", &testScene());
  // Inactive while the fields are set, so that the later activation runs the loading step over
  // these stale values.
  object->setActive(false);
  auto* e = object->addComponent<ItemParticlesEmitter>();
  e->willInstantiateModeleB = true;
  e->recentPositions = {Vector3{1.0f}};
  object->setActive(true);
  EXPECT_FALSE(e->willInstantiateModeleB);
  EXPECT_EQ(e->recentPositions, std::vector<Vector3>(10, Vector3{0.0f}));
  run(5);
  EXPECT_THAT(messages(LogLevel::Warning), ::testing::ElementsAre(HasSubstr("no template to spawn")));
  EXPECT_EQ(object->transform().childCount(), 0u);
}

} // namespace
} // namespace zoq::game
