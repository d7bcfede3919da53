// Projects, scene files, templates and data assets: reading, writing back, and refusing bad content
// with the file and the place of the fault.

#include "content_types.hpp"
#include "test_world.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Tests that just read open this folder directly. A test that changes a file, a link or a folder
// works on a TempProject copy, so the shared fixture stays the same for the tests that follow.
const fs::path kGoodProject = fs::path(ZOQ_FIXTURES_DIR) / "content" / "good";

/// A copy of a fixture project in a fresh temporary folder; `outside()` is a folder beside it.
class TempProject {
public:
  // The process id keeps parallel test runs apart and the counter keeps copies within one run
  // apart: the first two copies of process 4711 are zoq_content_4711_1 and zoq_content_4711_2.
  explicit TempProject(const fs::path& fixture = kGoodProject) {
    static int counter = 0;
    base_ = fs::temp_directory_path() /
            ("zoq_content_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    // A run that ended without its destructors can leave a folder behind, and process ids come
    // round again. Without this, old files would mix with the fresh copy.
    fs::remove_all(base_);
    // This makes base_ as well as outside. The recursive copy below creates the last folder of its
    // target but not the parents, so base_ has to exist by then.
    fs::create_directories(base_ / "outside");
    fs::copy(fixture, dir(), fs::copy_options::recursive);
  }
  // The error_code overload reports a failed removal through ec instead of throwing, because an
  // exception leaving a destructor would end the whole test program. Links are removed as links,
  // without following them.
  ~TempProject() {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  // A copy would share base_, and the first of the two to go would delete the folder under the
  // other.
  TempProject(const TempProject&) = delete;
  TempProject& operator=(const TempProject&) = delete;

  // The last part of this path matters: a project file without a name takes its folder's name, and
  // OptionalSettingsTakeTheirDefaults expects "project".
  [[nodiscard]] fs::path dir() const { return base_ / "project"; }
  [[nodiscard]] fs::path outside() const { return base_ / "outside"; }
  // Replaces the file if it exists and creates its parent folders if they don't. Binary mode keeps
  // line ends as given, and the temporary stream closes at the end of its statement, so the text
  // is on disk when write returns.
  void write(const std::string& relative, const std::string& text) const {
    fs::create_directories((dir() / relative).parent_path());
    std::ofstream(dir() / relative, std::ios::binary) << text;
  }

private:
  fs::path base_;
};

class Content : public TestWorld {
protected:
  // The types must be registered before a project is built, since component and asset types are
  // looked up by name. The constructor runs anew for each test.
  Content() { registerContentTestTypes(); }

  /// A scene of the project built detached (not loaded); its objects go when the scene does.
  struct Built {
    // The index selects an entry of the project's scene list and also becomes the scene's build
    // index. An index past the end makes at() throw before anything has been built.
    Built(World& w, Project& project, std::size_t index)
        : world(w), scene(project.settings().scenes.at(index).name, project.settings().scenes.at(index).path,
                          static_cast<int>(index)) {
      try {
        project.buildScene(project.settings().scenes.at(index), scene, world);
      } catch (...) {
        // When a constructor throws, the destructor of that object doesn't run. The objects made
        // before the fault have to be destroyed here, or they would stay in the world.
        world.destroySceneObjects(scene);
        throw;
      }
    }
    // Runs before the scene member is destroyed, so the objects go while their scene still exists.
    ~Built() { world.destroySceneObjects(scene); }
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;

    // Takes an absolute path and never returns null: a path that leads nowhere throws.
    // "/Root/Hall/Lamp" splits into the root name "Root" and the rest "Hall/Lamp", which is looked
    // up from the root's transform. The path must have at least its leading slash, because
    // substr(1) throws on an empty string.
    GameObject& at(std::string_view path) const {
      std::string_view rest = path.substr(1);
      const std::string_view rootName = rest.substr(0, rest.find('/'));
      for (GameObject* root : scene.roots()) {
        if (root->name() != rootName) continue;
        // Equal lengths mean that no slash followed the root name, so the root itself is wanted.
        if (rest.size() == rootName.size()) return *root;
        // A miss doesn't end the search: a later root of the same name may still hold the path.
        if (Transform* t = root->transform().find(rest.substr(rootName.size() + 1))) return t->gameObject();
      }
      throw std::runtime_error("no object " + std::string(path));
    }

    World& world;
    Scene scene;
  };

  // Gathers all GameObjects in the world, scene objects included, and keeps the templates.
  // Children of a template count too, so a template with one child adds two entries. The casts
  // hold because the query asks for GameObject.
  std::vector<GameObject*> templates() {
    std::vector<Object*> all;
    world().findObjectsOfTypeAll(GameObject::staticType(), all);
    std::vector<GameObject*> found;
    for (Object* o : all)
      if (static_cast<GameObject*>(o)->isTemplate()) found.push_back(static_cast<GameObject*>(o));
    return found;
  }
};

TEST_F(Content, OpensTheProjectSettings) {
  const auto project = Project::open(kGoodProject);
  const ProjectSettings& s = project->settings();
  EXPECT_EQ(s.name, "content test");
  ASSERT_EQ(s.scenes.size(), 2u);
  EXPECT_EQ(s.scenes[0].name, "Loader");
  // The list order gives the build index. The tests below that pass index 1 to Built get the Main
  // scene from it.
  EXPECT_EQ(s.scenes[1].name, "Main");
  EXPECT_EQ(s.scenes[1].path, "scenes/Main.json");
  EXPECT_EQ(s.startScene, "Main"); // asked as "main"
  EXPECT_THAT(s.locales, ElementsAre("en", "fr"));
  EXPECT_EQ(s.startupLocale, "fr");
  EXPECT_EQ(s.layers[0], "Default");
  EXPECT_EQ(s.layers[2], "Ignore Raycast");
  EXPECT_EQ(s.layers[4], "Water");
  EXPECT_EQ(s.layers[5], "Interface"); // the project's name wins over the default "UI"
  EXPECT_EQ(s.layers[8], "Lighting");
  // A layer that nobody named reads as an empty string.
  EXPECT_EQ(s.layers[9], "");
  EXPECT_THAT(s.tags, ElementsAre("Player"));
  EXPECT_TRUE(s.headset.present);
  EXPECT_EQ(s.headset.runtimeName, "Test Runtime");
  // An exact comparison works here because 1.25 is 5/4, which a float holds without rounding.
  EXPECT_EQ(s.headset.eyeTextureResolutionScale, 1.25f);
}

TEST_F(Content, OptionalSettingsTakeTheirDefaults) {
  TempProject temp;
  // Replaces the whole project file, so every setting but the scene list is absent.
  temp.write("project.json", R"({"scenes": ["scenes/Main.json", "scenes/Loader.json"]})");
  const auto project = Project::open(temp.dir());
  EXPECT_EQ(project->settings().name, "project"); // the folder's name
  // The first scene in the list is the default start scene. Main is listed first here, the reverse
  // of the order in the good project, so a default that just repeated that project's order would
  // be noticed.
  EXPECT_EQ(project->settings().startScene, "Main");
  EXPECT_EQ(project->settings().layers[5], "UI");
  EXPECT_FALSE(project->settings().headset.present);
  EXPECT_EQ(project->settings().headset.runtimeName, "Headless");
}

TEST_F(Content, BuildsASceneWithForwardReferencesTemplatesAndAssets) {
  const auto project = Project::open(kGoodProject);
  Built built(world(), *project, 1);

  ASSERT_EQ(built.scene.rootCount(), 2u);
  GameObject& root = built.at("/Root");
  GameObject& porch = built.at("/Porch");
  GameObject& lampObject = built.at("/Root/Hall/Lamp");
  EXPECT_EQ(root.scene(), &built.scene);
  EXPECT_EQ(lampObject.scene(), &built.scene);
  EXPECT_FALSE(root.activeInHierarchy()); // built, not loaded: nothing is active yet
  EXPECT_EQ(root.tag(), "Player");
  EXPECT_EQ(root.layer(), 8); // by name
  EXPECT_EQ(lampObject.layer(), 3);
  EXPECT_FALSE(porch.activeSelf());
  EXPECT_EQ(root.transform().localPosition(), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(root.transform().localScale(), Vector3(2.0f, 2.0f, 2.0f));
  // The rotation is checked by what it does to a vector rather than by its four numbers. Turning
  // by an angle brings rounding, hence the small tolerance.
  const Vector3 forward = root.transform().localRotation() * math::forward;
  EXPECT_NEAR(forward.x, 1.0f, 1e-6f); // 90 degrees about Y turns +Z to +X
  EXPECT_NEAR(forward.z, 0.0f, 1e-6f);

  auto* lamp = lampObject.getComponent<Lamp>();
  auto* porchLamp = porch.getComponent<Lamp>();
  auto* porchSwitch = porch.getComponent<LampSwitch>();
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(porchLamp, nullptr);
  EXPECT_FALSE(lamp->enabled());
  EXPECT_EQ(lamp->label, "hall \"lamp\"");
  EXPECT_EQ(lamp->mode, LampMode::Blink);
  EXPECT_EQ(lamp->target.get(), &porch); // Porch comes later in the file
  EXPECT_EQ(lamp->partner.get(), porchLamp);
  // Porch carries both a Lamp and a LampSwitch, so a reference that may hold any component has to
  // pick the right one of the two.
  EXPECT_EQ(lamp->anyComponent.get(), porchSwitch);
  EXPECT_EQ(root.getComponent<LampSwitch>()->lamp.get(), lamp);
  EXPECT_EQ(porchSwitch->lamp.get(), porchLamp);
  EXPECT_EQ(porchLamp->intensity, 0.1f);
  ASSERT_EQ(lamp->onLit.calls.size(), 3u);
  EXPECT_EQ(lamp->onLit.calls[2].arg, EventArg(0.5));

  // Assets: a data asset whose fallback names another that names it back.
  auto* warm = lamp->profile.get();
  ASSERT_NE(warm, nullptr);
  EXPECT_EQ(warm->label, "warm");
  EXPECT_EQ(warm->path(), "assets/warm.json");
  ASSERT_NE(warm->fallback.get(), nullptr);
  EXPECT_EQ(warm->fallback->label, "cold");
  // The two assets form a cycle. Getting the same warm object back shows that cold was linked to
  // the one being loaded, not to a second copy, and that loading came to an end.
  EXPECT_EQ(warm->fallback->fallback.get(), warm);
  EXPECT_EQ(lamp->anything.get(), warm);
  // The world's asset table finds the object by its project-relative path.
  EXPECT_EQ(world().assets().find("assets/warm.json"), warm);

  // A template: never active, outside every scene, and it may name itself.
  GameObject* lantern = lamp->spawn.get();
  ASSERT_NE(lantern, nullptr);
  EXPECT_TRUE(lantern->isTemplate());
  EXPECT_EQ(lantern->scene(), nullptr);
  EXPECT_FALSE(lantern->activeInHierarchy());
  // Exactly two objects are expected, the lantern and its child. The lantern also names itself in
  // spawn, so a template built once per reference would show up here as extra entries.
  EXPECT_THAT(templates(), ::testing::UnorderedElementsAre(lantern, &lantern->transform().child(0)->gameObject()));
  auto* lanternLamp = lantern->getComponent<Lamp>();
  EXPECT_EQ(lanternLamp->spawn.get(), lantern);
  EXPECT_EQ(lanternLamp->intensity, 3.0f);
}

TEST_F(Content, AnAssetIsLoadedOnceAndNarrowedToWhatTheFieldHolds) {
  const auto project = Project::open(kGoodProject);
  Object* lantern = project->loadAsset(world(), "templates/Lantern.json", GameObject::staticType());
  // The leading "./" is dropped before the lookup, so both spellings lead to one object.
  EXPECT_EQ(project->loadAsset(world(), "./templates/Lantern.json", GameObject::staticType()), lantern);
  // The requested type decides what comes back from the same file: the root object for GameObject,
  // or a component on that root for a component type.
  Object* lanternLamp = project->loadAsset(world(), "templates/Lantern.json", Lamp::staticType());
  EXPECT_EQ(lanternLamp, static_cast<GameObject*>(lantern)->getComponent<Lamp>());
  try {
    (void)project->loadAsset(world(), "templates/Lantern.json", LampSwitch::staticType(), "scenes/X.json", "/a");
    FAIL();
  } catch (const ContentError& e) {
    // The last two arguments of loadAsset say where the reference was written. The error names
    // that place, not the template, because the request is at fault. what() joins the parts as
    // file, place and message.
    EXPECT_STREQ(e.what(),
                 "scenes/X.json: /a: the template 'templates/Lantern.json' has no zoq::test::LampSwitch on its root object");
  }
}

// The writer's output is compared with its own output after reading it back, not with the fixture,
// whose layout and order may differ from what the writer produces.
TEST_F(Content, SceneFilesRoundTripThroughWriteScene) {
  TempProject temp;
  const auto project = Project::open(temp.dir());
  std::string first;
  {
    // The inner scope ends this scene before the next one is built, so the two sets of objects
    // don't exist at once.
    Built built(world(), *project, 1);
    first = writeScene(built.scene);
  }
  // The same open project is used again, so the second build has to read this new text from disk.
  temp.write("scenes/Main.json", first);
  std::string second;
  {
    Built built(world(), *project, 1);
    second = writeScene(built.scene);
  }
  EXPECT_EQ(second, first);

  // Spot checks of what is written.
  EXPECT_THAT(first, HasSubstr("\"layer\": 8"));
  EXPECT_THAT(first, HasSubstr("\"lamp\": \"/Root/Hall/Lamp\""));
  EXPECT_THAT(first, HasSubstr("\"rotation\": [0, 90, 0]"));
  EXPECT_THAT(first, HasSubstr("\"spawn\": \"templates/Lantern.json\""));
  // A plain path would be ambiguous for this field, since Porch has two components. The reference
  // is therefore written as an object that also names the component type.
  EXPECT_THAT(first, HasSubstr("\"anyComponent\": {\n"));
  EXPECT_THAT(first, HasSubstr("\"component\": \"zoq::test::LampSwitch\""));
  // The comma pins the end of the number. The float nearest to 0.1 is about 0.1000000015 when
  // widened to a double, and writing that out would not match.
  EXPECT_THAT(first, HasSubstr("\"exposure\": 0.1,"));
  EXPECT_THAT(first, HasSubstr("\"active\": false"));
  // The transform has its own member in the file and must not appear in the component list as
  // well.
  EXPECT_THAT(first, ::testing::Not(HasSubstr("zoq::Transform")));
}

TEST_F(Content, ARotationThatEulerAnglesCannotRepeatIsWrittenAsAQuaternion) {
  TempProject temp;
  // Four numbers are read as a quaternion and three as Euler angles. The first rotation is of unit
  // length: 0.01 + 0.04 + 0.09 + 0.86 = 1.
  temp.write("scenes/Main.json", R"({"objects": [
    {"name": "Odd", "transform": {"rotation": [0.1, 0.2, 0.3, 0.92736185]}},
    {"name": "Even", "transform": {"rotation": [30, 45, 60]}}]})");
  const auto project = Project::open(temp.dir());
  std::string first;
  {
    Built built(world(), *project, 1);
    first = writeScene(built.scene);
    const Quaternion odd = built.at("/Odd").transform().localRotation();
    // Compared exactly: reading must not renormalise or otherwise shift the value, or the text
    // written from it would change.
    EXPECT_EQ(odd.w, 0.92736185f);
  }
  EXPECT_THAT(first, HasSubstr("\"rotation\": [0.1, 0.2, 0.3, 0.92736185]"));
  temp.write("scenes/Main.json", first);
  Built built(world(), *project, 1);
  // Covers both forms at once: the quaternion and the Euler angles of "Even" must come out
  // unchanged after a second pass.
  EXPECT_EQ(writeScene(built.scene), first);
}

TEST_F(Content, InstallAndStartLoadTheStartSceneIntoTheWorld) {
  const auto project = Project::open(kGoodProject);
  // install hands the headset settings, layer names and scene list to the world. The checks right
  // after it run before start, so they don't depend on a loaded scene.
  project->install(world());
  EXPECT_TRUE(world().headset().present());
  EXPECT_EQ(world().headset().runtimeName(), "Test Runtime");
  EXPECT_EQ(world().nameToLayer("Lighting"), 8);
  ASSERT_EQ(world().scenes().buildList().size(), 2u);

  project->start(world());
  // The scene is examined after these steps, so the test doesn't require the load to be finished
  // when start returns.
  run(2);
  Scene* active = world().scenes().activeScene();
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->name(), "Main");
  // The build index is the position in the scene list, where Main comes second.
  EXPECT_EQ(active->buildIndex(), 1);
  GameObject* lamp = world().find("/Root/Hall/Lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_TRUE(lamp->activeInHierarchy());
  EXPECT_EQ(world().find("Porch"), nullptr); // inactive
}

TEST_F(Content, ValidateBuildsEverySceneAndLeavesNoSceneObjectsBehind) {
  const auto project = Project::open(kGoodProject);
  project->install(world());
  project->validate(world());
  std::vector<Object*> all;
  world().findObjectsOfTypeAll(GameObject::staticType(), all);
  // Templates may remain because they are held as loaded assets rather than as parts of a scene.
  // Anything else left over would have come from a scene that wasn't cleared.
  for (Object* o : all) EXPECT_TRUE(static_cast<GameObject*>(o)->isTemplate()) << o->name();
}

TEST_F(Content, ASceneFileThatDisappearsAfterOpeningIsAContentError) {
  TempProject temp;
  const auto project = Project::open(temp.dir());
  // open checks that the listed scene files exist, so the file has to vanish afterwards for the
  // fault to reach validate.
  fs::remove(temp.dir() / "scenes/Main.json");
  try {
    project->validate(world());
    FAIL();
  } catch (const ContentError& e) {
    // With no place inside the file to point at, what() is just the file and the message.
    EXPECT_STREQ(e.what(), "scenes/Main.json: scene file not found");
  }
}

TEST_F(Content, AFailedTemplateLeavesNothingBehindAndFailsAgain) {
  // A plain value at fault, and one read once every object of the template exists (after a
  // reference), each named at its place below the template.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"template": {"name": "Broken", "children": [{"name": "Part"}],
          "components": [{"type": "Lamp", "intensity": "x"}]}})",
       "/template/components/0/intensity"},
      {R"({"template": {"name": "Broken", "children": [{"name": "Part", "components": [
          {"type": "Lamp", "partner": "/Broken", "intensity": "x"}]}], "components": [{"type": "Lamp"}]}})",
       "/template/children/0/components/0/intensity"},
  };
  // Each case gets its own project, while the world is shared, so objects left by the first case
  // would also be seen in the second.
  for (const auto& [text, place] : cases) {
    TempProject temp;
    temp.write("templates/Broken.json", text);
    const auto project = Project::open(temp.dir());
    // The second attempt shows that a failed load isn't remembered as a loaded asset: it has to
    // fail again at the same place instead of returning a half-built template.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        (void)project->loadAsset(world(), "templates/Broken.json", GameObject::staticType());
        // FAIL records the failure and returns from the test. It doesn't throw, so the catch below
        // can't take it for a content error.
        FAIL();
      } catch (const ContentError& e) {
        EXPECT_EQ(e.file(), "templates/Broken.json");
        EXPECT_EQ(e.place(), place);
      }
      // The child "Part" counts here as well, so the clean-up must cover the whole hierarchy and
      // not just the root.
      EXPECT_THAT(templates(), ::testing::IsEmpty());
    }
  }
}

TEST_F(Content, InstantiatingATemplateKeepsFieldsAndRemapsInternalReferences) {
  const auto project = Project::open(kGoodProject);
  auto* lantern = static_cast<GameObject*>(project->loadAsset(world(), "templates/Lantern.json", GameObject::staticType()));
  // Obtained before instantiate, so there is a scene for the clone to join.
  Scene& scene = testScene();
  GameObject* clone = world().instantiate(*lantern);
  ASSERT_NE(clone, nullptr);
  // The template has no scene and is inactive. The clone must take on neither trait, and the same
  // goes for its child.
  EXPECT_EQ(clone->scene(), &scene);
  EXPECT_FALSE(clone->isTemplate());
  EXPECT_TRUE(clone->activeInHierarchy());
  ASSERT_EQ(clone->transform().childCount(), 1u);
  GameObject& wick = clone->transform().child(0)->gameObject();
  EXPECT_FALSE(wick.isTemplate());

  auto* lamp = clone->getComponent<Lamp>();
  auto* wickLamp = wick.getComponent<Lamp>();
  EXPECT_EQ(lamp->intensity, 3.0f);
  EXPECT_EQ(lamp->partner.get(), wickLamp);           // inside the clone: the clone's own
  EXPECT_EQ(lamp->target.get(), &wick);
  EXPECT_EQ(wickLamp->partner.get(), lamp);
  EXPECT_EQ(lamp->spawn.get(), clone); // the template named itself: the clone names itself
  // The asset lies outside the template's hierarchy, so the reference isn't remapped and the clone
  // shares the one loaded object.
  EXPECT_EQ(wickLamp->anything.get(), world().assets().find("assets/warm.json"));
  ASSERT_EQ(lamp->onLit.calls.size(), 1u);
  EXPECT_EQ(lamp->onLit.calls[0].target.get(), &wick);
  // The template is untouched.
  EXPECT_EQ(lantern->getComponent<Lamp>()->partner.get(),
            lantern->transform().child(0)->gameObject().getComponent<Lamp>());
}

TEST_F(Content, RegisteredReadersLoadOtherFileKinds) {
  // Static because the reader stays registered after this test returns: a captured local would be
  // gone by then. A static can also be used in the lambda without a capture.
  static std::vector<std::string> readFiles;
  // Registered with capitals but used for "glow.lampblob", so endings are compared without case.
  registerAssetReader(".LampBlob", [](Project&, World&, const fs::path&, const std::string& name) -> std::unique_ptr<Object> {
    readFiles.push_back(name);
    auto profile = std::make_unique<LampProfile>();
    profile->label = "from " + name;
    return profile;
  });
  registerAssetReader(".big.lampblob", [](Project&, World&, const fs::path&, const std::string&) -> std::unique_ptr<Object> {
    auto profile = std::make_unique<LampProfile>();
    profile->label = "big";
    return profile;
  });
  TempProject temp;
  // The text isn't JSON, so the load can succeed only if the registered reader is chosen over the
  // JSON path.
  temp.write("assets/glow.lampblob", "not json");
  // This name ends in both ".lampblob" and ".big.lampblob", which makes the choice between the two
  // readers visible in the label.
  temp.write("assets/glow.big.lampblob", "not json");
  const auto project = Project::open(temp.dir());
  auto* profile = static_cast<LampProfile*>(project->loadAsset(world(), "assets/glow.lampblob", LampProfile::staticType()));
  EXPECT_EQ(profile->label, "from assets/glow.lampblob");
  // Asking for the wider type Object still returns the object already loaded. The list checked
  // next confirms that the reader ran once.
  EXPECT_EQ(project->loadAsset(world(), "assets/glow.lampblob", Object::staticType()), profile);
  EXPECT_THAT(readFiles, ElementsAre("assets/glow.lampblob"));
  // The longest ending that matches decides.
  auto* big = static_cast<LampProfile*>(project->loadAsset(world(), "assets/glow.big.lampblob", LampProfile::staticType()));
  EXPECT_EQ(big->label, "big");
}

TEST_F(Content, ResolvesPathsInsideTheProjectAndResourcePathsInsideResources) {
  const auto project = Project::open(kGoodProject);
  // The last two arguments are the file and place to blame in an error, so they have no effect on
  // a path that resolves.
  EXPECT_EQ(project->resolve("scenes/./Main.json", "f", "p"), project->folder() / "scenes/Main.json");
  EXPECT_EQ(project->resolveResource("Scenarios/Day/mapconfig.json", "f", "p"),
            project->folder() / "Resources/Scenarios/Day/mapconfig.json");
  EXPECT_EQ(project->relativeName(project->folder() / "scenes/Main.json"), "scenes/Main.json");
  // A path that isn't below the project folder comes back unchanged.
  EXPECT_EQ(project->relativeName("/elsewhere/file.json"), "/elsewhere/file.json");

  // `resource` chooses between resolveResource and resolve. Note the case
  // "scenes/../project.json": it would end up inside the project after simplification, yet it is
  // refused, so the parts of a path are judged and not just its end point.
  struct Case {
    bool resource;
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {false, "", "empty path"},
      {false, "/etc/hostname", "absolute path '/etc/hostname' is not allowed: paths are relative to the project folder"},
      {false, "scenes/../../x.json", "path 'scenes/../../x.json' leaves the project folder"},
      {false, "scenes/../project.json", "path 'scenes/../project.json' leaves the project folder"},
      {false, ".", "path '.' names the project folder itself"},
      {true, "../project.json", "path '../project.json' leaves the Resources folder"},
      {true, "/Scenarios", "absolute path '/Scenarios' is not allowed: paths are relative to the Resources folder"},
  };
  for (const Case& c : cases) {
    try {
      (void)(c.resource ? project->resolveResource(c.path, "scenes/A.json", "/x") : project->resolve(c.path, "scenes/A.json", "/x"));
      // ADD_FAILURE lets the loop go on, so one accepted path doesn't hide the result of the
      // others.
      ADD_FAILURE() << "accepted " << c.path;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "scenes/A.json");
      EXPECT_EQ(e.place(), "/x");
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

// --- Bad content -------------------------------------------------------------------------------

struct BadCase {
  const char* name;
  // A case lists just the files it breaks. The rest comes from the copied project, so a damaged
  // assets/warm.json is reached through the Main scene that refers to it.
  std::vector<std::pair<std::string, std::string>> files; // written over the good project
  const char* file;
  std::string place;
  std::string message;
};

// Puts one Lamp at /objects/0/components/0. Both arguments are pasted in as they are, so each must
// begin with a comma when not empty. With `, "intensity": 1e400` the number starts at column 73 of
// the single line, which is the column InfiniteNumber expects.
std::string scene(const std::string& lampFields, const std::string& more = {}) {
  return R"({"objects": [{"name": "A", "components": [{"type": "Lamp")" + lampFields + "}]}" + more + "]}";
}

// Content is already a test fixture, so the parameter is added through WithParamInterface.
// TestWithParam would bring in a second Test base.
class BadContent : public Content, public ::testing::WithParamInterface<BadCase> {};

// Opening and validating share one try block because the faults appear at different stages: those
// in project.json while opening, those in scenes and assets while validating. The message is
// compared without the file and place, which are checked on their own.
TEST_P(BadContent, IsAContentErrorNamingTheFileAndThePlace) {
  const BadCase& c = GetParam();
  TempProject temp;
  for (const auto& [file, text] : c.files) temp.write(file, text);
  try {
    const auto project = Project::open(temp.dir());
    project->validate(world());
    FAIL() << "no error";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), c.file);
    EXPECT_EQ(e.place(), c.place);
    EXPECT_EQ(e.message(), c.message);
  }
}

const std::string kMain = "scenes/Main.json";

// The outer object is level 1, so the array with number k is level k + 1 and stands at column 12 +
// k. The 1024th array is level 1025, the first one too deep, at column 1036.
std::string nestedArrays(std::size_t depth) {
  return R"({"objects": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Builds a single chain of objects named L1, L2 and so on. Two levels give L1 with a children list
// holding L2. Each level adds two JSON levels, so 257 objects reach 515, well below the JSON limit
// of 1024, and the hierarchy limit is the one that is met.
std::string hierarchy(std::size_t levels) {
  std::string text = R"({"objects": [)";
  for (std::size_t i = 0; i < levels; ++i) text += std::string(i == 0 ? "" : R"(, "children": [)") + R"({"name": "L)" + std::to_string(i + 1) + "\"";
  // Closes from the inside out. Every object but the outermost also closes the children list it
  // sits in, and the outermost list is closed by the return statement.
  for (std::size_t i = 0; i < levels; ++i) text += i + 1 == levels ? "}" : "}]";
  return text + "]}";
}

// Gives the place of the innermost object of hierarchy(levels). The first level is /objects/0
// itself, so 257 levels add 256 steps down.
std::string deepPlace(std::size_t levels) {
  std::string place = "/objects/0";
  for (std::size_t i = 1; i < levels; ++i) place += "/children/0";
  return place;
}

// The function at the end turns each case's name into the test's name, so names must be unique and
// made of letters and digits. NumberBeyondAFloat and InfiniteNumber are different faults: -1e39
// fits a double and is refused when the float field is read, while 1e400 fits no double and fails
// during parsing.
INSTANTIATE_TEST_SUITE_P(
    Content, BadContent,
    ::testing::Values(
        BadCase{"MalformedJson", {{kMain, "{\"objects\": [\n  {\"name\": \"A\",}\n]}"}}, "scenes/Main.json",
                "line 2, column 16", "malformed JSON: expected a member name in double quotes"},
        BadCase{"WrongValueType", {{kMain, scene(R"(, "intensity": "bright")")}}, "scenes/Main.json",
                "/objects/0/components/0/intensity", "expected a number, found a string"},
        BadCase{"UnknownComponentType", {{kMain, R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})"}},
                "scenes/Main.json", "/objects/0/components/0/type", "unknown component type 'Nope'"},
        BadCase{"NotAComponentType",
                {{kMain, R"({"objects": [{"name": "A", "components": [{"type": "zoq::test::LampProfile"}]}]})"}},
                "scenes/Main.json", "/objects/0/components/0/type", "'zoq::test::LampProfile' is not a component type"},
        BadCase{"TransformAsAComponent",
                {{kMain, R"({"objects": [{"name": "A", "components": [{"type": "Transform"}]}]})"}}, "scenes/Main.json",
                "/objects/0/components/0/type",
                "the transform is written in the object's \"transform\" member, not as a component"},
        BadCase{"ComponentWithoutType", {{kMain, R"({"objects": [{"name": "A", "components": [{"count": 1}]}]})"}},
                "scenes/Main.json", "/objects/0/components/0", "a component needs a \"type\""},
        BadCase{"UnknownField", {{kMain, scene(R"(, "brightness": 1)")}}, "scenes/Main.json",
                "/objects/0/components/0/brightness", "unknown field 'brightness' of zoq::test::Lamp"},
        BadCase{"UnknownObjectMember", {{kMain, R"({"objects": [{"name": "A", "childs": []}]})"}}, "scenes/Main.json",
                "/objects/0/childs", "unknown member 'childs' of a scene object"},
        BadCase{"UnknownSceneMember", {{kMain, R"({"objects": [], "lights": []})"}}, "scenes/Main.json", "/lights",
                "unknown member 'lights' of a scene file"},
        BadCase{"ObjectWithoutName", {{kMain, R"({"objects": [{"active": true}]})"}}, "scenes/Main.json", "/objects/0",
                "a scene object needs a \"name\""},
        BadCase{"UnknownTransformMember", {{kMain, R"({"objects": [{"name": "A", "transform": {"pos": [0, 0, 0]}}]})"}},
                "scenes/Main.json", "/objects/0/transform/pos",
                "unknown member 'pos' of a transform (it has position, rotation, scale)"},
        BadCase{"RotationOfTwoNumbers", {{kMain, R"({"objects": [{"name": "A", "transform": {"rotation": [0, 0]}}]})"}},
                "scenes/Main.json", "/objects/0/transform/rotation",
                "expected 3 Euler angles or 4 quaternion numbers, found 2"},
        BadCase{"UnresolvedReference", {{kMain, scene(R"(, "target": "/Nowhere")")}}, "scenes/Main.json",
                "/objects/0/components/0/target", "unresolved reference: no object at '/Nowhere'"},
        BadCase{"ReferenceToAnObjectWithoutTheComponent", {{kMain, scene(R"(, "partner": "/B")", R"(, {"name": "B"})")}},
                "scenes/Main.json", "/objects/0/components/0/partner",
                "the object at '/B' has no zoq::test::Lamp component"},
        BadCase{"ReferenceIntoAnotherRoot", {{kMain, scene(R"(, "target": "/A/B")", R"(, {"name": "B"})")}},
                "scenes/Main.json", "/objects/0/components/0/target", "unresolved reference: no object at '/A/B'"},
        BadCase{"MissingAssetFile", {{kMain, scene(R"(, "profile": "assets/none.json")")}}, "scenes/Main.json",
                "/objects/0/components/0/profile", "file not found: assets/none.json"},
        BadCase{"AssetPathLeavingTheProject", {{kMain, scene(R"(, "profile": "../outside/x.json")")}},
                "scenes/Main.json", "/objects/0/components/0/profile",
                "path '../outside/x.json' leaves the project folder"},
        BadCase{"AssetOfAnotherType", {{kMain, scene(R"(, "profile": "templates/Lantern.json")")}}, "scenes/Main.json",
                "/objects/0/components/0/profile", "'templates/Lantern.json' is a zoq::GameObject, not a zoq::test::LampProfile"},
        BadCase{"UnknownAssetType", {{"assets/warm.json", R"({"type": "Nope"})"}}, "assets/warm.json", "/type",
                "unknown asset type 'Nope'"},
        BadCase{"AssetTypeThatIsAComponent", {{"assets/warm.json", R"({"type": "Lamp"})"}}, "assets/warm.json", "/type",
                "'zoq::test::Lamp' is not an asset type"},
        BadCase{"AssetReferringToASceneObject",
                {{"assets/warm.json", R"({"type": "LampProfile", "prop": "/Root"})"}}, "assets/warm.json", "/prop",
                "a data asset can't refer to the scene object '/Root'"},
        BadCase{"AssetWithoutType", {{"assets/warm.json", R"({"label": "x"})"}}, "assets/warm.json", "",
                "an asset file needs a \"type\" member (or a \"template\")"},
        BadCase{"ErrorInsideATemplate",
                {{"templates/Lantern.json", R"({"template": {"name": "L", "components": [{"type": "Lamp", "intensity": "x"}]}})"}},
                "templates/Lantern.json", "/template/components/0/intensity", "expected a number, found a string"},
        BadCase{"TemplateWithMoreMembers", {{"templates/Lantern.json", R"({"template": {"name": "L"}, "extra": 1})"}},
                "templates/Lantern.json", "/extra", "unknown member 'extra' of a template file"},
        BadCase{"InfiniteNumber", {{kMain, scene(R"(, "intensity": 1e400)")}}, "scenes/Main.json", "line 1, column 73",
                "malformed JSON: number 1e400 is out of range (not finite)"},
        BadCase{"NumberBeyondAFloat", {{kMain, scene(R"(, "intensity": -1e39)")}}, "scenes/Main.json",
                "/objects/0/components/0/intensity", "number -1e+39 is out of range for a float"},
        BadCase{"JsonNestedTooDeep", {{kMain, nestedArrays(1100)}}, "scenes/Main.json", "line 1, column 1036",
                "nesting too deep (more than 1024 levels)"},
        BadCase{"HierarchyTooDeep", {{kMain, hierarchy(257)}}, "scenes/Main.json", deepPlace(257),
                "object hierarchy deeper than 256 levels"},
        BadCase{"LayerOutOfRange", {{kMain, R"({"objects": [{"name": "A", "layer": 32}]})"}}, "scenes/Main.json",
                "/objects/0/layer", "layer 32 is out of range (0 to 31)"},
        BadCase{"UnknownLayerName", {{kMain, R"({"objects": [{"name": "A", "layer": "Nope"}]})"}}, "scenes/Main.json",
                "/objects/0/layer", "unknown layer 'Nope'"},
        BadCase{"UnknownEnumValue", {{kMain, scene(R"(, "mode": "Strobe")")}}, "scenes/Main.json",
                "/objects/0/components/0/mode", "unknown value 'Strobe'"},
        BadCase{"MemberWrittenTwice", {{kMain, scene(R"(, "count": 1, "count": 2)")}}, "scenes/Main.json",
                "/objects/0/components/0/count", "member 'count' is written twice"},
        BadCase{"MissingSceneFile",
                {{"project.json", R"({"scenes": ["scenes/Loader.json", "scenes/Main.json", "scenes/Gone.json"]})"}},
                "project.json", "/scenes/2", "scene file not found: scenes/Gone.json"},
        BadCase{"ScenePathLeavingTheProject", {{"project.json", R"({"scenes": ["../outside/Main.json"]})"}},
                "project.json", "/scenes/0", "path '../outside/Main.json' leaves the project folder"},
        BadCase{"AbsoluteScenePath", {{"project.json", R"({"scenes": ["/etc/hostname"]})"}}, "project.json", "/scenes/0",
                "absolute path '/etc/hostname' is not allowed: paths are relative to the project folder"},
        BadCase{"SceneNamesDifferingOnlyInCase",
                {{"project.json", R"({"scenes": ["scenes/Main.json", "other/main.json"]})"}, {"other/main.json", "{}"}},
                "project.json", "/scenes/1", "two scenes are named 'main' (scene names are compared without case)"},
        BadCase{"UnknownStartScene", {{"project.json", R"({"scenes": ["scenes/Main.json"], "startScene": "Intro"})"}},
                "project.json", "/startScene", "no scene named 'Intro' in the scene list"},
        BadCase{"NoScenes", {{"project.json", R"({"scenes": []})"}}, "project.json", "/scenes", "the project lists no scenes"},
        BadCase{"NoSceneList", {{"project.json", R"({"name": "x"})"}}, "project.json", "",
                "project.json needs a \"scenes\" list"},
        BadCase{"UnknownProjectMember", {{"project.json", R"({"scenes": ["scenes/Main.json"], "scene": 1})"}},
                "project.json", "/scene", "unknown member 'scene' of project.json"},
        BadCase{"LayerIndexOutOfRange", {{"project.json", R"({"scenes": ["scenes/Main.json"], "layers": {"40": "X"}})"}},
                "project.json", "/layers/40", "a layer is named by its number, 0 to 31"},
        BadCase{"HeadsetScaleNotPositive",
                {{"project.json", R"({"scenes": ["scenes/Main.json"], "headset": {"eyeTextureResolutionScale": 0}})"}},
                "project.json", "/headset/eyeTextureResolutionScale",
                "the eye texture resolution scale must be greater than 0"},
        BadCase{"MalformedProjectFile", {{"project.json", "{\"scenes\": [\"scenes/Main.json\"]"}}, "project.json",
                "line 1, column 32", "malformed JSON: the document ends inside an object"}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

// The accepted side of the limit whose refused side is HierarchyTooDeep, one level further.
// Changing the limit means changing both.
TEST_F(Content, TheDeepestHierarchyAllowedLoads) {
  TempProject temp;
  temp.write("scenes/Main.json", hierarchy(256));
  const auto project = Project::open(temp.dir());
  Built built(world(), *project, 1);
  const Transform* t = &built.scene.roots().front()->transform();
  // Starts at 1 because the root is a level too. The name check at the end confirms that the walk
  // reached the innermost object.
  std::size_t levels = 1;
  while (t->childCount() > 0) {
    t = t->child(0);
    ++levels;
  }
  EXPECT_EQ(levels, 256u);
  EXPECT_EQ(t->gameObject().name(), "L256");
}

// Neither path contains "..", so both look as if they stay inside. They can be refused only by
// following the links to where they really lead.
TEST_F(Content, LinksThatLeadOutOfTheProjectAreRefused) {
  struct Case {
    const char* name;
    const char* file;
    std::string place;
    std::string message;
  };
  const Case cases[] = {
      {"a scene file linked to a file outside", "project.json", "/scenes/1",
       "path 'scenes/Linked.json' leads outside the project folder (through a link)"},
      {"an asset inside a linked folder", "scenes/Main.json", "/objects/0/components/0/profile",
       "path 'shared/p.json' leads outside the project folder (through a link)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempProject temp;
    // Both outside files hold valid content, so their location is the only reason left for an
    // error. They are written directly because write() works relative to the project folder.
    std::ofstream(temp.outside() / "Linked.json") << R"({"objects": []})";
    std::ofstream(temp.outside() / "p.json") << R"({"type": "LampProfile"})";
    fs::create_symlink(temp.outside() / "Linked.json", temp.dir() / "scenes/Linked.json");
    fs::create_directory_symlink(temp.outside(), temp.dir() / "shared");
    // Both links exist in each round. What differs is which one is used: the project file names
    // the linked scene and fails while opening, or the Main scene names the asset and fails in
    // validate.
    if (std::string(c.file) == "project.json") {
      temp.write("project.json", R"({"scenes": ["scenes/Main.json", "scenes/Linked.json"]})");
    } else {
      temp.write("scenes/Main.json", scene(R"(, "profile": "shared/p.json")"));
    }
    try {
      const auto project = Project::open(temp.dir());
      project->validate(world());
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), c.file);
      EXPECT_EQ(e.place(), c.place);
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST_F(Content, LinksThatStayInsideTheProjectAreFollowed) {
  TempProject temp;
  fs::create_symlink(temp.dir() / "scenes/Main.json", temp.dir() / "scenes/Alias.json");
  // The layer name has to be given again because this replaces the whole project file. The Main
  // scene refers to layer 8 by name, and without the entry validate would report an unknown layer.
  temp.write("project.json", R"({"scenes": ["scenes/Alias.json"], "layers": {"8": "Lighting"}})");
  const auto project = Project::open(temp.dir());
  // The scene is named after the link, not after the file it points to.
  EXPECT_EQ(project->settings().scenes[0].name, "Alias");
  EXPECT_NO_THROW(project->validate(world()));
}

TEST_F(Content, AResourcesFolderLinkedOutsideIsRefused) {
  TempProject temp;
  // A link can't be created where something of the same name already exists, so the copied folder
  // goes first.
  fs::remove_all(temp.dir() / "Resources");
  fs::create_directory_symlink(temp.outside(), temp.dir() / "Resources");
  const auto project = Project::open(temp.dir());
  try {
    (void)project->resolveResource("Scenarios/Day/mapconfig.json", "scenes/Main.json", "/objects/0");
    FAIL();
  } catch (const ContentError& e) {
    // The requested file doesn't exist in the outside folder either. The error still speaks of the
    // Resources folder, so the folder is checked before the file is looked for. Opening the
    // project had succeeded, which puts this check in resolveResource.
    EXPECT_STREQ(e.what(),
                 "scenes/Main.json: /objects/0: the Resources folder leads outside the project folder (through a link)");
  }
}

} // namespace
} // namespace zoq::testing
