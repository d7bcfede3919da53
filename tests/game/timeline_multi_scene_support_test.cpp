/*
 * Checks that tracks of a player stay bound to objects living in other scenes, through identifiers
 * held on those objects. An object registers under its identifier in a static map, and each
 * registration or removal moves a static counter. The support component keeps one entry per track
 * output, with identifier and type, and writes the matching objects back into the player when it
 * sees the counter move or a scene load. Most tests therefore set the player's bindings first and
 * add the support component afterwards, since enabling it is what records the identifiers.
 */
#include "timeline_bindings_fixture.hpp"

#include "zoq/game/timeline_bindings/timeline_id.hpp"
#include "zoq/game/timeline_bindings/timeline_multi_scene_support.hpp"
#include "zoq/game/timeline_bindings/unique_id.hpp"

#include <gmock/gmock.h>

#include <regex>
#include <string>
#include <vector>

namespace zoq::game::timeline_test {
namespace {

using ::testing::IsEmpty;

const std::string kObject = "zoq::GameObject";
const std::string kLamp = "zoq::game::timeline_test::Lamp";

class TimelineIdTest : public TimelineBindingsTest {
protected:
  /// An object in `s` whose TimelineId holds `id` when it is loaded.
  GameObject* carrying(Scene& s, const std::string& name, const std::string& id) {
    // The object is switched off before the component is added, so that it registers once, on
    // activation, and under `id` rather than a generated value. The counter checks depend on this:
    // one call moves LastUpdate by exactly one.
    GameObject* object = root(s, name);
    object->setActive(false);
    object->addComponent<TimelineId>()->Id = id;
    object->setActive(true);
    return object;
  }
  // Null stands both for a missing key and for an entry whose object is gone, so tests that need
  // the key to be absent count it in the map instead.
  static GameObject* registered(const std::string& id) {
    const auto it = TimelineId::IdMap.find(id);
    return it != TimelineId::IdMap.end() ? it->second.get() : nullptr;
  }
};

TEST_F(TimelineIdTest, NewIdentifiersAreGuidsDrawnFromTheirOwnSeededStream) {
  Scene& s = scene("Set");
  // A copy of the generator, taken before any identifier is made. Its next number must equal the
  // world's next number, which fails if making identifiers draws from the same stream.
  const Random before = world().random();
  const std::string first = root(s, "A")->addComponent<TimelineId>()->Id;
  const std::string second = root(s, "B")->addComponent<TimelineId>()->Id;
  // The pattern fixes the version digit 4 at the start of the third group and one of 8, 9, a or b
  // at the start of the fourth, as a random GUID requires.
  const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(first, guid)) << first;
  EXPECT_TRUE(std::regex_match(second, guid)) << second;
  EXPECT_NE(first, second);
  // Identifiers don't move the world's own numbers.
  Random expected = before;
  EXPECT_EQ(world().random().next(), expected.next());

  const auto firstIdOfAWorld = [](std::uint64_t seed) {
    World other(WorldSettings{1.0 / 72.0, seed});
    Scene& scene = other.scenes().createLoadedScene("Set");
    return other.createGameObject("A", &scene)->addComponent<TimelineId>()->Id;
  };
  // A new world with the same seed repeats the first identifier, and the next seed gives another.
  // The comparison needs `first` to be the first identifier made in the fixture's world.
  EXPECT_EQ(firstIdOfAWorld(world().random().seed()), first);
  EXPECT_NE(firstIdOfAWorld(world().random().seed() + 1), first);
}

TEST_F(TimelineIdTest, TheLastRegisteredObjectOfAnIdWinsAndDestroyingEitherRemovesIt) {
  for (const bool destroyLast : {false, true}) {
    SCOPED_TRACE(destroyLast ? "destroying the one registered last" : "destroying the one registered first");
    // The map and counter are static, so the second pass would otherwise start from the 4 that the
    // first pass ends on.
    TimelineId::ResetRegistry();
    Scene& s = scene("Set");
    GameObject* a = carrying(s, "A", "shared");
    EXPECT_EQ(registered("shared"), a);
    EXPECT_EQ(TimelineId::LastUpdate, 1);
    GameObject* b = carrying(s, "B", "shared");
    EXPECT_EQ(registered("shared"), b);
    EXPECT_EQ(TimelineId::LastUpdate, 2);

    // The key goes away whichever object is destroyed, even though the other is still alive: the
    // registry does not fall back to the survivor.
    world().destroyImmediate(destroyLast ? b : a);
    EXPECT_EQ(TimelineId::IdMap.count("shared"), 0u);
    EXPECT_EQ(TimelineId::LastUpdate, 3);
    // The key is already gone here, yet the removal still counts, taking LastUpdate from 3 to 4.
    world().destroyImmediate(destroyLast ? a : b);
    EXPECT_EQ(TimelineId::LastUpdate, 4);
  }
}

TEST_F(TimelineIdTest, ALoadedIdentifierKeepsItsValueAndACopyCarriesTheSameOne) {
  loadScene("Set", [](Scene& s, World& w) {
    w.createGameObject("Key", &s)->addComponent<TimelineId>()->Id = "0f0e0d0c-0b0a-4908-8706-050403020100";
  });
  GameObject* key = registered("0f0e0d0c-0b0a-4908-8706-050403020100");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->name(), "Key");

  // The copy registers after the original under the same identifier, so it takes over the entry.
  GameObject* copy = world().instantiate(*key);
  EXPECT_EQ(copy->getComponent<TimelineId>()->Id, "0f0e0d0c-0b0a-4908-8706-050403020100");
  EXPECT_EQ(registered("0f0e0d0c-0b0a-4908-8706-050403020100"), copy);

  TimelineId::ResetRegistry();
  EXPECT_THAT(TimelineId::IdMap, IsEmpty());
  EXPECT_EQ(TimelineId::LastUpdate, 0);
}

TEST_F(TimelineIdTest, UniqueIdCarriesDataOnly) {
  auto* id = root(scene("Set"), "A")->addComponent<UniqueId>();
  EXPECT_EQ(id->uniqueId, "");
  EXPECT_THAT(UniqueId::allGuids, IsEmpty());
  EXPECT_NE(UniqueId::staticType().findField("uniqueId"), nullptr);
}

class MultiSceneTest : public TimelineIdTest {
protected:
  // The references are bound in the initialiser list because the body already uses them. Track
  // indices follow the order of the calls below: 0 Key, 1 Fill, 2 Prop, 3 Mixer, 4 Group. Group
  // yields no output, which is why five tracks give four entries.
  MultiSceneTest() : main_(scene("Main")), tl_(timeline("TL")) {
    addTrack<LampTrack>(tl_, "Key");
    addTrack<LampTrack>(tl_, "Fill");
    addTrack<ObjectTrack>(tl_, "Prop");
    addTrack<AssetTrack>(tl_, "Mixer");
    addTrack<SilentTrack>(tl_, "Group");
    GameObject* director = root(main_, "Director");
    player_ = director->addComponent<TimelinePlayer>();
    // Keeps the graph unbuilt until a test calls play(); the mixer counts start from that state.
    player_->playOnAwake = false;
    player_->playableAsset = &tl_;
    ownFill_ = chain(main_, "Stage/Fill")->addComponent<Lamp>();
    mixer_ = &newData("Mixer");

    set_ = &loadScene("Set", [this](Scene& s, World&) {
      setKey_ = chain(s, "Rig/Key")->addComponent<Lamp>();
      setProp_ = root(s, "Prop");
    });
  }

  // Indexes the live list, so after a track is erased the same index names the next one.
  TrackAsset& track(std::size_t i) { return *tl_.tracks.at(i); }
  Object* bound(std::size_t i) { return player_->getBinding(track(i)); }
  // Adding the component enables it at once and records the current bindings. Bindings set later
  // are not noted until the list is updated.
  TimelineMultiSceneSupport* support() { return player_->gameObject().addComponent<TimelineMultiSceneSupport>(); }
  /// A copy of the set's key, carrying the same identifier, in a scene of its own.
  Lamp* keyCopy() {
    // The active scene decides where the copy lands, so it is switched for the copy and then put
    // back. The whole root is copied because the lamp sits on a child of it.
    world().scenes().setActiveScene(&scene("Elsewhere"));
    GameObject* copy = world().instantiate(setKey_->transform().root().gameObject());
    world().scenes().setActiveScene(&main_);
    return copy->getComponentInChildren<Lamp>();
  }
  /// The player's entry for a track, or null.
  const TrackBinding* entryOf(std::size_t i) {
    for (const TrackBinding& b : player_->bindings())
      if (b.track == track(i).name()) return &b;
    return nullptr;
  }

  Scene& main_;
  TimelineAsset& tl_;
  TimelinePlayer* player_ = nullptr;
  Lamp* ownFill_ = nullptr;
  TimelineData* mixer_ = nullptr;
  Scene* set_ = nullptr;
  Lamp* setKey_ = nullptr;
  GameObject* setProp_ = nullptr;
};

TEST_F(MultiSceneTest, EnablingNotesTheIdentifierOfEveryTrackBoundIntoAnotherScene) {
  player_->setBinding(track(0), setKey_);
  player_->setBinding(track(1), ownFill_);
  player_->setBinding(track(3), mixer_);
  TimelineMultiSceneSupport* s = support();

  const auto* keyId = setKey_->gameObject().getComponent<TimelineId>();
  ASSERT_NE(keyId, nullptr) << "an identifier is added to the bound object";
  EXPECT_EQ(registered(keyId->Id), &setKey_->gameObject());
  ASSERT_EQ(s->bindings.size(), 4u) << "one entry per output";
  // In track order: Key is bound into another scene and gets an identifier, Fill is bound within
  // the player's scene, Prop is unbound, and Mixer is bound to an asset.
  const std::vector<std::string> ids{s->bindings[0].id, s->bindings[1].id, s->bindings[2].id, s->bindings[3].id};
  EXPECT_EQ(ids, (std::vector<std::string>{keyId->Id, "", "", ""}));
  EXPECT_EQ(s->bindings[0].track.get(), &track(0));
  EXPECT_EQ(s->bindings[3].track.get(), &track(3));
  EXPECT_EQ(s->bindings[0].type, kLamp);
  // Prop has no binding but its entry still has a type, so the type comes from the track's output
  // and not from the bound object.
  EXPECT_EQ(s->bindings[2].type, kObject);
  EXPECT_EQ(s->bindings[3].type, "zoq::Asset");
  EXPECT_EQ(bound(0), setKey_);
  EXPECT_EQ(bound(1), ownFill_) << "a binding within the player's scene stays in charge";
  EXPECT_EQ(bound(3), mixer_);
  EXPECT_EQ(ownFill_->gameObject().getComponent<TimelineId>(), nullptr);
}

TEST_F(MultiSceneTest, ATrackReboundWithinThePlayersSceneIsBoundBackToTheOtherScene) {
  player_->setBinding(track(0), setKey_);
  TimelineMultiSceneSupport* s = support();
  const std::string id = s->bindings[0].id;
  Lamp* ownKey = chain(main_, "Key")->addComponent<Lamp>();
  player_->setBinding(track(0), ownKey);
  // Updating the list while the track points into the player's own scene keeps the stored
  // identifier, and the next UpdateBindings() writes the old object back over the new binding.
  s->UpdateBindingList();
  EXPECT_EQ(s->bindings[0].id, id);
  s->UpdateBindings();
  EXPECT_EQ(bound(0), setKey_);
}

TEST_F(MultiSceneTest, ARegistryChangeRebindsOnTheNextFrame) {
  player_->setBinding(track(0), setKey_);
  TimelineMultiSceneSupport* s = support();
  // Lets the component catch up with the counter first, so that the later rebind can be put down
  // to the copy alone.
  run();
  EXPECT_EQ(s->lastUpdate, TimelineId::LastUpdate);

  Lamp* copy = keyCopy(); // registered last under the same identifier
  EXPECT_EQ(bound(0), setKey_);
  run();
  EXPECT_EQ(bound(0), copy);
  EXPECT_EQ(s->lastUpdate, TimelineId::LastUpdate);

  // Destroying the copy takes the identifier out for the original too: the entry is skipped and
  // the player keeps its binding, now to nothing.
  world().destroyImmediate(&copy->transform().root().gameObject());
  run();
  EXPECT_EQ(TimelineId::IdMap.count(s->bindings[0].id), 0u);
  ASSERT_NE(entryOf(0), nullptr);
  EXPECT_TRUE(entryOf(0)->value.wasAssigned());
  EXPECT_EQ(bound(0), nullptr);
}

TEST_F(MultiSceneTest, AnUnloadedSceneIsBoundAgainAsSoonAsItHasLoaded) {
  GameObject& key = setKey_->gameObject();
  // A fixed identifier is needed because the scene built again below must carry the same one; a
  // generated value would differ.
  key.setActive(false);
  key.addComponent<TimelineId>()->Id = "key";
  key.setActive(true);
  player_->setBinding(track(0), setKey_);
  TimelineMultiSceneSupport* s = support();
  ASSERT_EQ(s->bindings[0].id, "key");

  unloadScene(*set_);
  run();
  EXPECT_EQ(bound(0), nullptr);
  EXPECT_EQ(s->bindings[0].id, "key");

  source_.builders["Set"] = [this](Scene& scene, World&) {
    setKey_ = chain(scene, "Rig/Key")->addComponent<Lamp>();
    setKey_->gameObject().addComponent<TimelineId>()->Id = "key";
  };
  Object* atLoad = nullptr;
  // Subscribed after the support component was enabled, so `atLoad` captures what the component's
  // own handler has already bound. It is unsubscribed below because it refers to a local.
  const int watching = world().scenes().onSceneLoaded([&](Scene&, LoadSceneMode) { atLoad = bound(0); });
  const auto operation = world().scenes().loadSceneAsync("Set", LoadSceneMode::Additive);
  // The frame limit ends the test with a failure, not a hang, if the load never completes.
  for (int frame = 0; frame < 20 && !operation->isDone(); ++frame) run();
  world().scenes().unsubscribe(watching);
  EXPECT_EQ(atLoad, setKey_) << "bound by the scene-loaded handler, before any update";
  EXPECT_EQ(bound(0), setKey_);
}

TEST_F(MultiSceneTest, TheGraphIsRebuiltOnlyWhenItIsBuiltAndSomethingChanged) {
  player_->setBinding(track(0), setKey_);
  TimelineMultiSceneSupport* s = support();
  Lamp* ownKey = chain(main_, "Key")->addComponent<Lamp>();

  player_->setBinding(track(0), ownKey);
  s->UpdateBindings();
  EXPECT_EQ(bound(0), setKey_);
  EXPECT_EQ(LampTrack::mixersCreated, 0) << "no graph, no rebuild";

  player_->play();
  ASSERT_TRUE(player_->graphBuilt());
  // One mixer for each of the two lamp tracks, so a single rebuild takes the count from 2 to 4.
  EXPECT_EQ(LampTrack::mixersCreated, 2);
  s->UpdateBindings();
  EXPECT_EQ(LampTrack::mixersCreated, 2) << "nothing changed";
  player_->setBinding(track(0), ownKey);
  s->UpdateBindings();
  EXPECT_EQ(bound(0), setKey_);
  EXPECT_EQ(LampTrack::mixersCreated, 4);
  EXPECT_EQ(player_->state(), PlayState::Playing);
}

TEST_F(MultiSceneTest, DisablingClearsEveryBindingIntoAnotherSceneAndStopsListening) {
  player_->setBinding(track(0), setKey_);
  player_->setBinding(track(1), ownFill_);
  player_->setBinding(track(3), mixer_);
  TimelineMultiSceneSupport* s = support();
  // Bound after the entries were made, so its entry has no identifier. Disabling clears it all the
  // same: what counts is the scene the bound object is in.
  player_->setBinding(track(2), setProp_); // not set by the support component

  s->setEnabled(false);
  EXPECT_EQ(bound(0), nullptr);
  EXPECT_EQ(bound(1), ownFill_);
  EXPECT_EQ(bound(2), nullptr);
  EXPECT_EQ(bound(3), mixer_);

  // The copy changes the registry and the load below raises the scene event, covering both
  // triggers for a rebind.
  keyCopy();
  run(2);
  loadScene("Late");
  EXPECT_EQ(bound(0), nullptr) << "neither the registry nor a scene load rebinds a disabled component";

  s->setEnabled(true);
  EXPECT_NE(bound(0), nullptr);
}

TEST_F(MultiSceneTest, RebindingSkipsEntriesItCannotUse) {
  TimelineMultiSceneSupport* s = support();
  const std::string key = setKey_->gameObject().addComponent<TimelineId>()->Id;
  const std::string prop = setProp_->addComponent<TimelineId>()->Id;
  Lamp* ownKey = chain(main_, "Key")->addComponent<Lamp>();

  // `ownKey` as the expected object means the entry was skipped and the binding left alone; null
  // means the entry was applied and found no such component.
  struct Case {
    const char* what;
    DynamicBinding entry;
    Object* expected;
  };
  const Case cases[] = {
      {"an entry without an identifier", {&track(0), "", kLamp}, ownKey},
      {"an identifier that is not registered", {&track(0), "nobody", kLamp}, ownKey},
      {"a type that no longer exists", {&track(0), key, "zoq::game::RetiredLamp"}, ownKey},
      {"a type that is neither a component nor the object type", {&track(0), key, "zoq::Asset"}, ownKey},
      {"an entry without a track", {nullptr, key, kLamp}, ownKey},
      {"a component type binds the object's component", {&track(0), key, kLamp}, setKey_},
      {"the object type binds the object", {&track(0), key, kObject}, &setKey_->gameObject()},
      {"an object without the component binds nothing", {&track(0), prop, kLamp}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the starting binding, so a result of the previous case cannot pass for this one.
    player_->setBinding(track(0), ownKey);
    s->bindings = {c.entry};
    s->UpdateBindings();
    EXPECT_EQ(bound(0), c.expected);
  }
}

TEST_F(MultiSceneTest, EntriesOfRemovedTracksAreDropped) {
  player_->setBinding(track(0), setKey_);
  TimelineMultiSceneSupport* s = support();
  ASSERT_EQ(s->bindings.size(), 4u);
  // The remaining tracks move down by one, so track(0) is Fill from here on.
  tl_.tracks.erase(tl_.tracks.begin()); // the Key track is destroyed
  s->UpdateBindingList();
  ASSERT_EQ(s->bindings.size(), 3u);
  EXPECT_EQ(s->bindings[0].track.get(), &track(0));
  EXPECT_EQ(track(0).name(), "Fill");
}

} // namespace
} // namespace zoq::game::timeline_test
