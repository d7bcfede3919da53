// Scene loading over frames, single and additive modes, kept-alive objects, look-up by name.

#include "probe.hpp"
#include "test_world.hpp"

#include <gmock/gmock.h>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;

// Drives scene loads and unloads with scenes built by small functions instead of files. Each
// builder makes one object with a Probe, whose hooks go into the shared journal together with the
// loaded and unloaded notes. Requests are carried out while frames run, so a test asks for a load,
// calls run(n) and then looks at the loaded scenes, the journal or the log. A load takes two
// frames here, one to build the scene and one to activate it.
class Scenes : public TestWorld {
protected:
  Scenes() {
    Probe::journal().clear();
    auto objectWithProbe = [](const char* name) {
      // The builder keeps the bare name pointer, which stays valid because the names are string
      // literals. The object is made detached, so its hooks wait until the scene is activated.
      return [name](Scene& scene, World& w) { w.createDetached(name, &scene, false)->addComponent<Probe>(); };
    };
    source.builders["Main"] = objectWithProbe("MainObject");
    source.builders["mainLoader"] = objectWithProbe("LoaderObject");
    source.builders["Extra"] = objectWithProbe("ExtraObject");
    // The place in this list is the build index: mainLoader is 0, Main is 1 and Extra is 2.
    world().scenes().setBuildList(
        {{"mainLoader", "scenes/mainLoader.json"}, {"Main", "scenes/Main.json"}, {"Extra", "scenes/Extra.json"}});
    // The address of the fixture's member is passed, so source must still exist whenever a load
    // builds a scene.
    world().scenes().setSource(&source);
    world().scenes().onSceneLoaded([](Scene& s, LoadSceneMode) { Probe::journal().push_back("loaded:" + s.name()); });
    world().scenes().onSceneUnloaded([](Scene& s) { Probe::journal().push_back("unloaded:" + s.name()); });
  }
  // Names come in the order of loading. A scene that is built but not yet activated is not among
  // them.
  std::vector<std::string> loadedNames() {
    std::vector<std::string> names;
    for (Scene* s : world().scenes().loadedScenes()) names.push_back(s->name());
    return names;
  }
  FunctionSceneSource source;
};

TEST_F(Scenes, NamesResolveWithoutRegardToCaseAndTheSceneKeepsItsFileName) {
  struct Case {
    const char* asked;
    int index;
  };
  const Case cases[] = {{"Main", 1}, {"main", 1}, {"MAIN", 1}, {"MainLoader", 0}, {"mainLoader", 0}, {"Nope", -1}};
  for (const Case& c : cases) EXPECT_EQ(world().scenes().buildIndexOf(c.asked), c.index) << c.asked;

  // Asked for with a capital M, yet the loaded scene carries the spelling of the build list.
  world().scenes().loadSceneAsync("MainLoader", LoadSceneMode::Single);
  run(2);
  EXPECT_THAT(loadedNames(), ElementsAre("mainLoader"));
}

TEST_F(Scenes, MissingSceneIsRefusedWithAnError) {
  // An unknown name is refused at once, before any frame runs, with a null operation and a logged
  // error. Callers need to check for null before using the result.
  EXPECT_EQ(world().scenes().loadSceneAsync("Nope", LoadSceneMode::Additive), nullptr);
  EXPECT_THAT(messages(LogLevel::Error),
              ElementsAre("Scene 'Nope' couldn't be loaded because it is not in the project's scene list"));
}

TEST_F(Scenes, AsyncLoadFinishesOverFramesThenHooksThenNotification) {
  auto op = world().scenes().loadSceneAsync("Main", LoadSceneMode::Additive);
  ASSERT_NE(op, nullptr);
  EXPECT_FALSE(op->isDone());
  run(1); // built, waiting to activate
  EXPECT_FALSE(op->isDone());
  // 0.9 marks a scene that is built but not activated; isDone() stays false until the activation.
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_TRUE(loadedNames().empty());
  EXPECT_TRUE(journalOf({}).empty()) << "no hook runs while the scene is being built";
  run(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_THAT(loadedNames(), ElementsAre("Main"));
  // One frame does all of this: awake and onEnable come before the loaded note, so a listener
  // finds the objects already awake, while start and the first update follow it.
  EXPECT_THAT(journalOf({}), ElementsAre("MainObject.awake", "MainObject.onEnable", "loaded:Main",
                                         "MainObject.start", "MainObject.update", "MainObject.lateUpdate",
                                         "MainObject.onGUI"));
}

TEST_F(Scenes, ActivationWaitsForAllowSceneActivation) {
  auto op = world().scenes().loadSceneAsync("Main", LoadSceneMode::Additive);
  op->allowSceneActivation = false;
  // Two frames would finish a free load; after five, just the flag can be holding it back.
  run(5);
  EXPECT_FALSE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  op->allowSceneActivation = true;
  // The scene was built long ago, so a single frame is enough to activate it.
  run(1);
  EXPECT_TRUE(op->isDone());
}

TEST_F(Scenes, AdditiveLoadsQueueOneAtATimeAndSingleLoadReplacesEverything) {
  world().scenes().loadSceneAsync("mainLoader", LoadSceneMode::Single);
  world().scenes().loadSceneAsync("Main", LoadSceneMode::Additive);
  world().scenes().loadSceneAsync("Extra", LoadSceneMode::Additive);
  // The three requests run one after another at two frames each, so each further pair of frames
  // adds one scene.
  run(2);
  EXPECT_THAT(loadedNames(), ElementsAre("mainLoader"));
  run(2);
  EXPECT_THAT(loadedNames(), ElementsAre("mainLoader", "Main"));
  run(2);
  EXPECT_THAT(loadedNames(), ElementsAre("mainLoader", "Main", "Extra"));
  // Additive loads leave the active scene as it was.
  EXPECT_EQ(world().scenes().activeScene()->name(), "mainLoader");
  EXPECT_EQ(world().scenes().sceneAt(1)->name(), "Main");
  EXPECT_EQ(world().scenes().sceneByName("Extra"), world().scenes().sceneAt(2));
  EXPECT_EQ(world().scenes().sceneByName("extra"), nullptr) << "loaded scenes are looked up by exact name";

  Probe::journal().clear();
  world().scenes().loadSceneAsync("Main", LoadSceneMode::Single);
  run(2);
  // This is a new Main: the old scene of that name is replaced along with the others, as its
  // object's onDestroy below shows.
  EXPECT_THAT(loadedNames(), ElementsAre("Main"));
  EXPECT_EQ(world().scenes().activeScene()->name(), "Main");
  EXPECT_THAT(journalOf({"onDestroy"}), ElementsAre("LoaderObject.onDestroy", "MainObject.onDestroy",
                                                    "ExtraObject.onDestroy"));
}

TEST_F(Scenes, KeptAliveObjectSurvivesASingleLoadAndStaysFindable) {
  world().scenes().loadSceneAsync("mainLoader", LoadSceneMode::Single);
  run(2);
  // Without a scene argument the object goes to the active scene, here mainLoader, which the next
  // single load removes.
  GameObject* keeper = world().createGameObject("Keeper");
  keeper->addComponent<Probe>();
  world().dontDestroyOnLoad(keeper);
  GameObject* other = world().createGameObject("Other");
  // Handles turn false when their object is destroyed, which the raw pointers cannot tell.
  Handle<GameObject> keeperHandle(keeper);
  Handle<GameObject> otherHandle(other);
  world().scenes().loadSceneAsync("Main", LoadSceneMode::Single);
  run(2);
  EXPECT_TRUE(keeperHandle);
  EXPECT_FALSE(otherHandle);
  EXPECT_EQ(keeper->scene(), &world().scenes().keptAliveScene());
  EXPECT_TRUE(keeper->activeInHierarchy());
  EXPECT_EQ(world().find("Keeper"), keeper);
  std::vector<Probe*> probes;
  world().findObjectsOfType(probes);
  // The two are Keeper's probe and that of the new MainObject; LoaderObject went with its scene.
  EXPECT_EQ(probes.size(), 2u) << "the kept-alive scene counts as loaded";
}

TEST_F(Scenes, UnloadRemovesTheSceneAndItsObjectsButNeverTheLastScene) {
  world().scenes().loadSceneAsync("Main", LoadSceneMode::Single);
  world().scenes().loadSceneAsync("Extra", LoadSceneMode::Additive);
  run(4);
  // Taken before the unload, so that it can show afterwards that the scene object itself is gone.
  Handle<Scene> extra(world().scenes().sceneByName("Extra"));
  auto op = world().scenes().unloadSceneAsync("Extra");
  ASSERT_NE(op, nullptr);
  run(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(extra);
  EXPECT_THAT(loadedNames(), ElementsAre("Main"));
  // One scene has to stay loaded, so this is refused with a null operation and a warning.
  EXPECT_EQ(world().scenes().unloadSceneAsync("Main"), nullptr);
  EXPECT_THAT(messages(LogLevel::Warning), ElementsAre("Unloading the last loaded scene 'Main' is not supported"));
}

TEST_F(Scenes, RoutineWaitingOnALoadResumesInTheFrameItFinishes) {
  Scene& holder = world().scenes().createLoadedScene("Holder");
  auto* waiter = world().createGameObject("Waiter", &holder)->addComponent<Probe>();
  std::vector<std::int64_t> frames;
  waiter->startRoutine([](World& w, std::vector<std::int64_t>& f) -> Routine {
    // The routine runs up to this wait inside startRoutine, so the load is requested in frame 0,
    // built in frame 1 and activated in frame 2, where the routine goes on.
    co_await WaitOperation{w.scenes().loadSceneAsync("Extra", LoadSceneMode::Additive)};
    f.push_back(w.time().frameCount);
  }(world(), frames));
  run(3);
  EXPECT_THAT(frames, ElementsAre(2));
}

TEST_F(Scenes, FindByNamePathAndTypeSkipsInactiveButFindAllSeesTemplates) {
  Scene& scene = testScene();
  GameObject* root = world().createGameObject("Root", &scene);
  GameObject* sounds = world().createGameObject("SOUNDS", &scene);
  sounds->transform().setParent(&root->transform());
  GameObject* music = world().createGameObject("MUSIC_02", &scene);
  music->transform().setParent(&sounds->transform());
  music->addComponent<Probe>();
  GameObject* hidden = world().createGameObject("Hidden", &scene);
  hidden->addComponent<Probe>();
  hidden->setActive(false);
  // A template belongs to no scene, which is why look-ups by name and searches of loaded scenes
  // pass it by.
  GameObject* templ = world().createDetached("Template", nullptr, true);
  templ->addComponent<Probe>();

  EXPECT_EQ(world().find("/Root/SOUNDS/MUSIC_02"), music);
  EXPECT_EQ(world().find("Root/SOUNDS/MUSIC_02"), music);
  // A bare name matches at any depth, here two levels below Root, whereas a path is followed from
  // a root, with or without the leading slash.
  EXPECT_EQ(world().find("MUSIC_02"), music);
  EXPECT_EQ(world().find("/Root/Nope"), nullptr);
  EXPECT_EQ(world().find("Hidden"), nullptr);
  EXPECT_EQ(world().find("Template"), nullptr);

  std::vector<Probe*> active;
  world().findObjectsOfType(active);
  EXPECT_EQ(active.size(), 1u);
  std::vector<Probe*> withInactive;
  // Adds the probe on Hidden to the one on MUSIC_02, but still leaves out the template.
  world().findObjectsOfType(withInactive, true);
  EXPECT_EQ(withInactive.size(), 2u);
  std::vector<Object*> all;
  // Also reaches objects outside the scenes, so the template's probe makes it three.
  world().findObjectsOfTypeAll(Probe::staticType(), all);
  EXPECT_EQ(all.size(), 3u);
  EXPECT_FALSE(templ->activeInHierarchy());
}

} // namespace
} // namespace zoq::testing
