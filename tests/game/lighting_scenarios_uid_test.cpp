// Unique ids: registration on load and by RegisterAllUIDs, duplicates, removal, the manager
// object, and how records find (or fail to find) their targets.

#include "lighting_scenarios_fixture.hpp"

#include <gmock/gmock.h>

#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zoq::game::lighting_test {
namespace {

using LSS_Components::LSS_GameObject;
using LSS_Components::LSS_LensFlare;
using LSS_Components::LSS_Light;
using ::testing::HasSubstr;

/// A record of kind R for `id`, with its other fields at their defaults.
template <class R>
R recordFor(std::string id) {
  // The remaining fields are enough for tests about finding a target or failing to. A test that
  // checks applied values sets them on the returned record.
  R record;
  record.uniqueId = std::move(id);
  return record;
}

class UniqueIdTest : public zoq::testing::TestWorld {
protected:
  // The registry and the manager object belong to the class, not to a world, so what an earlier
  // test left there would otherwise be visible in this one.
  UniqueIdTest() { LightingProject::resetClassWideState(); }
  ~UniqueIdTest() override {
    // The world goes first, because destroying its objects runs hooks that can still change the
    // class-wide state. Resetting before that could leave traces for the next test.
    world_.reset();
    LightingProject::resetClassWideState();
  }
  UniqueIdTest(const UniqueIdTest&) = delete;
  UniqueIdTest& operator=(const UniqueIdTest&) = delete;

  /// An object with an `LSS_UID` of `id` (and `extra` components), loaded only when `active`.
  template <class... Extra>
  GameObject& make(const std::string& name, const std::string& id, bool active = true) {
    GameObject* object = world().createGameObject(name, &testScene());
    // The id has to be in place before the component loads, since loading registers it. With
    // active false the object never loads, and only RegisterAllUIDs or GetUniqueID can register
    // it.
    object->setActive(false);
    object->addComponent<LSS_UID>()->m_uniqueId = id;
    (object->addComponent<Extra>(), ...);
    object->setActive(active);
    return *object;
  }
};

TEST_F(UniqueIdTest, TheFirstToRegisterKeepsADuplicateId) {
  GameObject& first = make("First", "same");
  GameObject& second = make("Second", "same");
  EXPECT_EQ(&LSS_UID::allGuids.at("same").gameObject(), &first);

  // Removal goes by id, whichever component the entry maps to.
  world().destroyImmediate(&second);
  EXPECT_FALSE(LSS_UID::allGuids.ContainsKey("same"));

  LSS_FrontEndBase& manager = *make<LSS_FrontEndBase>("Manager", "manager").getComponent<LSS_FrontEndBase>();
  // The first object is still alive though its entry went with the second, so a pass over the
  // scene's objects puts it back.
  manager.RegisterAllUIDs();
  EXPECT_EQ(&LSS_UID::allGuids.at("same").gameObject(), &first);
}

TEST_F(UniqueIdTest, InactiveObjectsAreReachedOnlyAfterRegisterAllUIDs) {
  GameObject& hidden = make<LSS_GameObject>("Hidden", "hidden", false);
  GameObject& manager = make<LSS_FrontEndBase>("Manager", "");
  // The inner braces fill the part that holds the unique id; true is the record's enabled value.
  const GameObjectModel show{{"hidden"}, true};
  EXPECT_FALSE(LSS_UID::allGuids.ContainsKey("hidden"));
  // An unregistered id raises instead of giving null, which is kept for an object that lacks the
  // wanted component.
  EXPECT_THROW((void)show.GetComponentObject(), Error);

  manager.getComponent<LSS_FrontEndBase>()->RegisterAllUIDs();
  EXPECT_EQ(show.GetComponentObject(), &hidden);
  show.CustomFunction();
  EXPECT_TRUE(hidden.activeInHierarchy());
  // An empty id is an ordinary key.
  EXPECT_EQ(&LSS_UID::allGuids.at("").gameObject(), &manager);
}

TEST_F(UniqueIdTest, RegisterAllUIDsRegistersObjectsMadeAfterTheLastPass) {
  LSS_FrontEndBase& manager = *make<LSS_FrontEndBase>("Manager", "manager").getComponent<LSS_FrontEndBase>();
  manager.RegisterAllUIDs();
  // Left inactive so that it can't register by loading. Its entry can come only from the second
  // pass, which must search the scene again.
  make("Late", "late", false);
  manager.RegisterAllUIDs();
  EXPECT_TRUE(LSS_UID::allGuids.ContainsKey("late"));
  // A removed entry comes back at the next pass.
  LSS_UID::allGuids.remove("late");
  manager.RegisterAllUIDs();
  EXPECT_TRUE(LSS_UID::allGuids.ContainsKey("late"));
}

TEST_F(UniqueIdTest, TheRegistryAgreesWithAPlainMapThroughAddsRemovesAndGoneComponents) {
  // Random adds, removes and look-ups over short, GUID-long, long and empty ids, past several
  // growths of the table and with entries whose component is gone, checked against a plain map.
  std::vector<std::string> ids{"", "a", "lamp-7"};
  // A shared 34-character start followed by 10 to 159, so the ids are 36 or 37 characters long and
  // differ only at the end. A comparison that stopped early would confuse them.
  for (int i = 0; i < 150; ++i) ids.push_back("0b1c2d3e-4f50-6172-8394-a5b6c7d8e9" + std::to_string(10 + i));
  for (int i = 0; i < 50; ++i) ids.push_back(std::string(60, 'x') + std::to_string(i));
  std::vector<Handle<LSS_UID>> uids;
  // The holders stay inactive and share one id on purpose: add() is given the id separately, so
  // what a holder carries itself doesn't matter.
  for (int i = 0; i < 40; ++i) uids.emplace_back(make("Holder", "holder", false).getComponent<LSS_UID>());

  // A registry of its own, so that the hooks of destroyed holders, which act on LSS_UID::allGuids,
  // can't change it behind the model's back.
  UniqueIdRegistry registry;
  std::map<std::string, Handle<LSS_UID>> model;
  // A fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 random(5);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int step = 0; step < 6000; ++step) {
    const std::string& id = ids[pick(ids.size())];
    // Of eight equally likely draws, three add, two remove, one may destroy a holder and two look
    // an id up.
    switch (pick(8)) {
    case 0:
    case 1:
    case 2: {
      Handle<LSS_UID>& holder = uids[pick(uids.size())];
      if (!holder) break;
      const auto it = model.find(id);
      // An id can be taken when it has no entry or when its entry's component is gone. A living
      // owner keeps it, and add() then returns false.
      const bool expected = it == model.end() || !it->second;
      EXPECT_EQ(registry.add(id, *holder), expected) << id;
      if (expected) model[id] = holder;
      break;
    }
    case 3:
    // Removing succeeds for an entry whose component is gone too, just as the map erases it
    // whatever its handle says.
    case 4: EXPECT_EQ(registry.remove(id), model.erase(id) == 1) << id; break;
    case 5:
      // 120 of the 6000 steps meet this condition, and one in eight of them draws case 5, so about
      // 15 holders are destroyed.
      if (step % 50 == 5) { // a holder goes; its entries stay, reading as absent
        Handle<LSS_UID>& holder = uids[pick(uids.size())];
        if (holder) world().destroyImmediate(&holder->gameObject());
        holder = make("Holder", "holder", false).getComponent<LSS_UID>();
      }
      break;
    // Null has two causes here, no entry or an entry whose component is gone, and find() doesn't
    // tell them apart.
    default: EXPECT_EQ(registry.find(id), model.contains(id) ? model[id].get() : nullptr) << id; break;
    }
  }
  // Entries of destroyed components still count until they are removed or taken over, in the
  // registry as in the map.
  EXPECT_EQ(registry.size(), model.size());

  // Views into ids, which must not change while they are in use.
  std::vector<std::string_view> all(ids.begin(), ids.end());
  all.push_back("never-registered");
  // Results come back in the order of the ids, one each, with null for an id that isn't found.
  std::vector<LSS_UID*> found(all.size());
  registry.findAll(all, found);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto it = model.find(std::string(all[i]));
    EXPECT_EQ(found[i], it != model.end() ? it->second.get() : nullptr) << all[i];
    EXPECT_EQ(found[i], registry.find(all[i])) << all[i];
  }
  // Room for two results against 204 ids: a mismatch is refused.
  EXPECT_THROW(registry.findAll(all, std::span(found).first(2)), Error);
}

TEST_F(UniqueIdTest, DestroyedNeverLoadedIdDoesNotBlockTheObjectLoadedNext) {
  // A component destroyed before it was ever loaded gets no destroy hook, so it can't take its
  // entry out; the next object with that id (the scene loaded again) must still be reachable.
  GameObject& old = make("Old", "door", false);
  // The old object never loads, so this pass is what gives it its entry.
  make<LSS_FrontEndBase>("Manager", "manager").getComponent<LSS_FrontEndBase>()->RegisterAllUIDs();
  world().destroyImmediate(&old);
  EXPECT_FALSE(LSS_UID::allGuids.ContainsKey("door"));

  GameObject& fresh = make<LSS_GameObject>("Fresh", "door");
  EXPECT_EQ(recordFor<GameObjectModel>("door").GetComponentObject(), &fresh);
}

TEST_F(UniqueIdTest, ASleepingDuplicateTakesOverWhenTheSleepingOwnerGoes) {
  LSS_FrontEndBase& manager = *make<LSS_FrontEndBase>("Manager", "manager").getComponent<LSS_FrontEndBase>();
  GameObject& owner = make("Owner", "gate", false);
  GameObject& duplicate = make("Duplicate", "gate", false);
  GameObject& other = make("Other", "gate", false);
  // All three are inactive, so this pass alone decides, and the one made first gets the id.
  manager.RegisterAllUIDs();
  EXPECT_EQ(&LSS_UID::allGuids.at("gate").gameObject(), &owner);

  // A duplicate that goes leaves the owner's entry alone.
  world().destroyImmediate(&duplicate);
  EXPECT_EQ(&LSS_UID::allGuids.at("gate").gameObject(), &owner);
  // The owner going takes the entry; the next pass gives it to the one left.
  world().destroyImmediate(&owner);
  EXPECT_FALSE(LSS_UID::allGuids.ContainsKey("gate"));
  manager.RegisterAllUIDs();
  EXPECT_EQ(&LSS_UID::allGuids.at("gate").gameObject(), &other);
}

TEST_F(UniqueIdTest, GetUniqueIDRegistersAndNeedsAnLSS_UID) {
  LSS_FrontEndBase& manager = *make<LSS_FrontEndBase>("Manager", "manager").getComponent<LSS_FrontEndBase>();
  GameObject& sleeping = make("Sleeping", "zz", false);
  EXPECT_EQ(manager.GetUniqueID(sleeping), "zz");
  // Asking for the id is enough to register an inactive object, without a RegisterAllUIDs pass.
  EXPECT_TRUE(LSS_UID::allGuids.ContainsKey("zz"));
  GameObject* bare = world().createGameObject("Bare", &testScene());
  EXPECT_THROW((void)manager.GetUniqueID(*bare), Error);
}

TEST_F(UniqueIdTest, TheManagerObjectIsTheLastLoadedOneThatCarriesALoader) {
  GameObject& first = make<LSS_FrontEnd>("First", "first");
  EXPECT_EQ(LSS_UID::managerInstance.get(), &first);
  GameObject& second = make<LSS_FrontEnd>("Second", "second");
  EXPECT_EQ(LSS_UID::managerInstance.get(), &second);
  // Loads last but carries no loader, so it doesn't replace the manager object.
  make("Plain", "plain");
  EXPECT_EQ(LSS_UID::managerInstance.get(), &second);

  EXPECT_EQ(first.getComponent<LSS_Light>(), nullptr);
}

TEST_F(UniqueIdTest, DestroyLightingScenarioComponentWaitsAFrameAndNeedsScenarioComponents) {
  GameObject& with = make<LSS_GameObject>("With", "with");
  GameObject& without = make("Without", "without");
  with.getComponent<LSS_UID>()->DestroyLightingScenarioComponent();
  without.getComponent<LSS_UID>()->DestroyLightingScenarioComponent();
  // The call only starts the removal; the component is still there until the frame has run.
  EXPECT_NE(with.getComponent<LSS_UID>(), nullptr);
  run(1);
  EXPECT_EQ(with.getComponent<LSS_UID>(), nullptr);
  EXPECT_FALSE(LSS_UID::allGuids.ContainsKey("with"));
  // Without another scenario component beside it, the LSS_UID is kept.
  EXPECT_NE(without.getComponent<LSS_UID>(), nullptr);
}

// --- records and their targets ----------------------------------------------------------------

TEST_F(UniqueIdTest, RecordsFindTheirPartAndRaiseWithoutTheirScenarioComponent) {
  make<Light>("BareLamp", "bare-lamp");
  make<LensFlare>("BareFlare", "bare-flare");
  make<Light, LSS_Light>("Lamp", "lamp");
  make("Empty", "empty");
  make<MeshRenderer>("Wall", "wall");

  // Finding the target and applying the record are checked apart because they need different
  // components. "BareLamp" has a Light, so its target is found, yet applying raises because it has
  // no LSS_Light.
  struct Case {
    const char* what;
    std::function<const Object*()> target;
    std::function<void()> apply;
    bool targetFound;
    const char* error; // of CustomFunction, nullptr when it applies
  };
  const auto bareLight = recordFor<LightModel>("bare-lamp");
  const auto bareFlare = recordFor<FlareModel>("bare-flare");
  auto lamp = recordFor<LightModel>("lamp");
  lamp.enabled = true;
  lamp.intensity = 2.0f;
  const auto noLight = recordFor<LightModel>("empty");
  const auto noRenderer = recordFor<RendererModel>("empty");
  const auto noTerrain = recordFor<TerrainModel>("wall");
  // A game object record targets the object itself, so it is found on "Wall" although
  // LSS_GameObject is missing there.
  const auto noScenarioComponent = recordFor<GameObjectModel>("wall");
  const Case cases[] = {
      {"light without LSS_Light", [&] { return bareLight.GetComponentObject(); }, [&] { bareLight.CustomFunction(); },
       true, "'BareLamp' (unique ID: bare-lamp) has no LSS_Light"},
      {"flare without LSS_LensFlare", [&] { return bareFlare.GetComponentObject(); },
       [&] { bareFlare.CustomFunction(); }, true, "has no LSS_LensFlare"},
      {"light with LSS_Light", [&] { return lamp.GetComponentObject(); }, [&] { lamp.CustomFunction(); }, true,
       nullptr},
      {"no light", [&] { return noLight.GetComponentObject(); }, [&] { noLight.CustomFunction(); }, false,
       "has no LSS_Light"},
      {"no renderer", [&] { return noRenderer.GetComponentObject(); }, [&] { noRenderer.CustomFunction(); }, false,
       "has no MeshRenderer"},
      {"no terrain", [&] { return noTerrain.GetComponentObject(); }, [&] { noTerrain.CustomFunction(); }, false,
       "has no Terrain"},
      {"no LSS_GameObject", [&] { return noScenarioComponent.GetComponentObject(); },
       [&] { noScenarioComponent.CustomFunction(); }, true, "has no LSS_GameObject"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.target() != nullptr, c.targetFound);
    if (c.error == nullptr) {
      EXPECT_NO_THROW(c.apply());
    } else {
      try {
        c.apply();
        ADD_FAILURE() << "applied";
      } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.error));
      }
    }
  }
  EXPECT_EQ(world().find("Lamp")->getComponent<Light>()->intensity, 2.0f);
  // Here the look-up itself raises, whereas the registered "empty" above gives a null renderer.
  EXPECT_THAT([] { (void)recordFor<RendererModel>("nobody").GetComponentObject(); },
              ::testing::ThrowsMessage<Error>(HasSubstr("'nobody' is not registered")));
}

} // namespace
} // namespace zoq::game::lighting_test
