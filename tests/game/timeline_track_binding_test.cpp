/*
 * Checks how stored text records are resolved to objects in the loaded scenes. A record names a
 * scene, a root, a path below that root, an object and a type. FindGameObjectFromPath() finds the
 * object or gives null, while FindObject() goes on to the recorded type and throws if the object
 * itself is missing. Tables of roots by name are kept between calls, so the later tests look
 * something up, change roots or scenes, and look again to catch stale answers.
 */
#include "timeline_bindings_fixture.hpp"

#include "zoq/game/timeline_bindings/scene_root_index.hpp"
#include "zoq/game/timeline_bindings/timeline_data.hpp"
#include "zoq/game/timeline_bindings/timeline_track_binding.hpp"
#include "zoq/game/timeline_bindings/transform_extension.hpp"

#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <string>

namespace zoq::game::timeline_test {
namespace {

using ::testing::HasSubstr;

// Fills just the five fields a look-up depends on and leaves the stream and asset fields at their
// defaults. All five are strings, so swapped arguments compile without complaint.
TimelineTrackBinding record(std::string sceneName, std::string rootName, std::string objectPath, std::string objectName,
                            std::string type) {
  TimelineTrackBinding r;
  r.sceneName = std::move(sceneName);
  r.rootName = std::move(rootName);
  r.objectPath = std::move(objectPath);
  r.objectName = std::move(objectName);
  r.type = std::move(type);
  return r;
}

const std::string kObject = "zoq::GameObject";

/// "a root added" -> "ARootAdded", for parameterised test names.
std::string caseName(const char* what) {
  std::string name;
  bool upper = true;
  for (const char* p = what; *p != '\0'; ++p) {
    const char ch = *p;
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
      // Only a lower-case letter at the start of a word changes; digits and capitals pass through
      // as they are.
      name += upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}
const std::string kLamp = "zoq::game::timeline_test::Lamp";

/// What FindObject gave, as a label of the fixture's objects, "none", or the error text.
template <class Labels>
std::string outcome(const TimelineTrackBinding& r, const Labels& labels) {
  try {
    const Object* found = r.FindObject();
    if (found == nullptr) return "none";
    for (const auto& [label, object] : labels)
      if (object == found) return label;
    return "unlabelled " + found->toString();
  } catch (const Error& error) {
    return std::string("error: ") + error.what();
  }
}

TEST(TransformExtensionTest, RootNameAndPathLeaveTheRootOutOfThePath) {
  // This test runs without the fixture, so it registers the types and makes its world itself.
  zoq::testing::registerAllTypes();
  World world;
  Scene& scene = world.scenes().createLoadedScene("Set");
  GameObject* stage = world.createGameObject("Stage", &scene);
  GameObject* room = world.createGameObject("Room", &scene);
  GameObject* lamp = world.createGameObject("Lamp", &scene);
  // An unnamed level still takes its place in the path: the empty name, a slash and "Bulb" make
  // "/Bulb". The leading slash does not mean that the path starts at the root.
  GameObject* unnamed = world.createGameObject("", &scene);
  GameObject* bulb = world.createGameObject("Bulb", &scene);
  room->transform().setParent(&stage->transform());
  lamp->transform().setParent(&room->transform());
  unnamed->transform().setParent(&stage->transform());
  bulb->transform().setParent(&unnamed->transform());

  struct Case {
    GameObject* object;
    const char* root;
    const char* path;
  };
  // A root is its own root and has an empty path; for deeper objects the root's name appears in
  // the first result and not in the second.
  for (const Case& c : {Case{stage, "Stage", ""}, Case{room, "Stage", "Room"}, Case{lamp, "Stage", "Room/Lamp"},
                        Case{bulb, "Stage", "/Bulb"}}) {
    SCOPED_TRACE(c.object->name());
    EXPECT_EQ(TransformExtension::GetRoot(c.object->transform()), c.root);
    EXPECT_EQ(TransformExtension::GetPath(c.object->transform()), c.path);
  }
}

class TrackBindingTest : public TimelineBindingsTest {};

TEST_F(TrackBindingTest, ARecordIsBuiltFromTheBoundObjectAndTheOutput) {
  Scene& set = scene("Set");
  // The object has no Lamp component, yet the record below is made with that type: the constructor
  // takes the type it is given and does not look for it on the object.
  GameObject* lamp = chain(set, "Stage/Room/Lamp");
  TimelineAsset& tl = timeline("TL");
  // The name contains "###" and a digit, and streamName has to keep it whole.
  LampTrack& track = addTrack<LampTrack>(tl, "TL###4");
  const TrackOutput output = tl.outputs().at(0);

  const TimelineTrackBinding r(*lamp, Lamp::staticType(), &tl, output);
  EXPECT_EQ(r.streamName, "TL###4");
  EXPECT_EQ(r.objectName, "Lamp");
  EXPECT_EQ(r.rootName, "Stage");
  EXPECT_EQ(r.objectPath, "Room/Lamp");
  EXPECT_EQ(r.type, kLamp);
  EXPECT_EQ(r.sceneName, "Set");
  EXPECT_EQ(r.streamObject.get(), &track);
  EXPECT_EQ(r.streamObjectID, track.instanceId());
  EXPECT_EQ(r.playableAsset.get(), &tl);

  // Something that is not a timeline is not recorded as one.
  TimelineData& notATimeline = newData("Data");
  EXPECT_FALSE(TimelineTrackBinding(*lamp, Lamp::staticType(), &notATimeline, output).playableAsset);
}

// Builds scenes full of repeated names, so that a look-up has to choose or to try again. The order
// of creation matters, because the first match in scene, root and child order wins.
class PathLookupTest : public TimelineBindingsTest {
protected:
  PathLookupTest() {
    Scene& a = scene("A");
    GameObject* stage = root(a, "Stage");
    // Labels start with the scene. A number in brackets picks one of several things with the same
    // name, and "#Lamp" marks the component as opposed to its object.
    labels_["A:Stage"] = stage;
    GameObject* room = child(stage, "Room");
    GameObject* lamp = child(room, "Lamp");
    labels_["A:Stage/Room/Lamp#Lamp"] = lamp->addComponent<Lamp>();
    labels_["A:Stage/Room/Lamp"] = lamp;
    // A child that shares its root's name, for the rule that such a record resolves to the root.
    labels_["A:Stage/Props/Stage"] = child(child(stage, "Props"), "Stage");
    // A second root of the same name, holding another path.
    GameObject* stage2 = root(a, "Stage");
    labels_["A:Stage(2)/Room/Desk"] = child(child(stage2, "Room"), "Desk");
    // Two children of one name: only the second holds Top.
    GameObject* shelf = root(a, "Shelf");
    labels_["A:Shelf"] = shelf;
    labels_["A:Shelf/Box(1)"] = child(shelf, "Box");
    labels_["A:Shelf/Box(2)/Top"] = child(child(shelf, "Box"), "Top");
    // A component the tracks don't drive.
    child(stage, "Case")->addComponent<Fan>();

    // Two loaded scenes named B: only the second holds Hall/Door; both hold Gate.
    Scene& b1 = scene("B");
    // This Hall has no Door, so a search that stopped at the first scene named B would miss the
    // one in the second.
    root(b1, "Hall");
    labels_["B(1):Gate"] = root(b1, "Gate");
    Scene& b2 = scene("B");
    labels_["B(2):Hall/Door"] = child(root(b2, "Hall"), "Door");
    labels_["B(2):Gate"] = root(b2, "Gate");
  }

  // Plain pointers to objects of the world, valid while the fixture's world keeps them.
  std::map<std::string, Object*> labels_;
};

TEST_F(PathLookupTest, FindsTheRecordedThingAmongTheLoadedScenes) {
  struct Case {
    const char* what;
    TimelineTrackBinding record;
    std::string expected;
  };
  // A failed branch is given up and the next one of the same name is tried. For "Room/Desk" the
  // first Stage has a Room without a Desk, so the second Stage is searched; for "Box/Top" the
  // first Box is empty, so the second is used. When the object's name equals the root's name the
  // path is ignored, which is why "Nowhere" still finds the root.
  const Case cases[] = {
      {"a root record finds the root by name alone", record("A", "Shelf", "", "Shelf", kObject), "A:Shelf"},
      {"a component record gives the component", record("A", "Stage", "Room/Lamp", "Lamp", kLamp),
       "A:Stage/Room/Lamp#Lamp"},
      {"an object record gives the object", record("A", "Stage", "Room/Lamp", "Lamp", kObject), "A:Stage/Room/Lamp"},
      {"an object named like its root resolves to the root", record("A", "Stage", "Props/Stage", "Stage", kObject),
       "A:Stage"},
      {"...whatever the path says", record("A", "Stage", "Nowhere", "Stage", kObject), "A:Stage"},
      {"the first root of the name that holds the path wins", record("A", "Stage", "Room/Desk", "Desk", kObject),
       "A:Stage(2)/Room/Desk"},
      {"the first child of the name that holds the rest of the path wins",
       record("A", "Shelf", "Box/Top", "Top", kObject), "A:Shelf/Box(2)/Top"},
      {"the first child of the name when it is the last level", record("A", "Shelf", "Box", "Box", kObject),
       "A:Shelf/Box(1)"},
      {"a scene of the name without the object is passed over", record("B", "Hall", "Door", "Door", kObject),
       "B(2):Hall/Door"},
      {"the first scene of the name that holds the object wins", record("B", "Gate", "", "Gate", kObject), "B(1):Gate"},
      {"an object without the recorded component gives none", record("A", "Stage", "Case", "Case", kLamp), "none"},
      {"a type that is neither a component nor the object type gives none",
       record("A", "Stage", "Room/Lamp", "Lamp", "zoq::TimelineAsset"), "none"},
      {"a scene that is not loaded", record("C", "Stage", "Room/Lamp", "Lamp", kLamp),
       "error: Can't find object at path Stage/Room/Lamp in scene C"},
      {"a path that is not there", record("A", "Stage", "Room/Chair", "Chair", kLamp),
       "error: Can't find object at path Stage/Room/Chair in scene A"},
      {"a root that is not there", record("A", "Attic", "", "Attic", kObject),
       "error: Can't find object at path Attic/ in scene A"},
      {"scene names compare with case", record("a", "Stage", "Room/Lamp", "Lamp", kLamp),
       "error: Can't find object at path Stage/Room/Lamp in scene a"},
      {"root names compare with case", record("A", "stage", "Room/Lamp", "Lamp", kLamp),
       "error: Can't find object at path stage/Room/Lamp in scene A"},
      {"path names compare with case", record("A", "Stage", "room/Lamp", "Lamp", kLamp),
       "error: Can't find object at path Stage/room/Lamp in scene A"},
      {"a path is not searched past a missing level", record("A", "Stage", "Lamp", "Lamp", kLamp),
       "error: Can't find object at path Stage/Lamp in scene A"},
      {"a missing object is an error even for an unknown type",
       record("A", "Stage", "Room/Chair", "Chair", "zoq::game::Gone"),
       "error: Can't find object at path Stage/Room/Chair in scene A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcome(c.record, labels_), c.expected);
    // Labels of found objects start with "A:" or "B(", and the object search must then succeed as
    // well. "none" is left out on purpose: there the object exists and it is the type that fails.
    if (c.expected.starts_with("A:") || c.expected.starts_with("B(")) {
      EXPECT_NE(c.record.FindGameObjectFromPath(), nullptr);
    } else if (c.expected.starts_with("error")) {
      EXPECT_EQ(c.record.FindGameObjectFromPath(), nullptr);
    }
  }
}

// The kinds cover every way a single look-up can succeed at an object or miss it, so the grouped
// search has to make the same choices among equal names.
TEST_F(PathLookupTest, LookingUpManyRecordsTogetherFindsWhatEachFindsAlone) {
  const std::vector<TimelineTrackBinding> kinds = {
      record("A", "Shelf", "", "Shelf", kObject),         // a root
      record("A", "Stage", "Room/Lamp", "Lamp", kLamp),   // a path
      record("A", "Stage", "Nowhere", "Stage", kObject),  // named like its root
      record("A", "Stage", "Room/Desk", "Desk", kObject), // in the second root of the name
      record("A", "Shelf", "Box/Top", "Top", kObject),    // under the second child of the name
      record("A", "Shelf", "Box", "Box", kObject),        // the first child of the name
      record("B", "Hall", "Door", "Door", kObject),       // in the second scene of the name
      record("B", "Gate", "", "Gate", kObject),           // in the first scene of the name
      record("C", "Stage", "Room/Lamp", "Lamp", kLamp),   // a scene not loaded
      record("A", "Stage", "Room/Chair", "Chair", kLamp), // a path not there
      record("A", "Attic", "", "Attic", kObject),         // a root not there
      record("A", "Stage", "Lamp", "Lamp", kLamp),        // a missing level
  };
  // Several groups' worth, in an order that mixes the kinds.
  std::vector<TimelineTrackBinding> many;
  // 7 and 12 share no factor, so stepping by 7 visits all twelve kinds before repeating: 0, 7, 2,
  // 9, 4 and so on. The 60 records hold each kind five times.
  for (std::size_t i = 0; i < 5 * kinds.size(); ++i) many.push_back(kinds[(i * 7) % kinds.size()]);
  std::vector<const TimelineTrackBinding*> records;
  // The pointers are taken once `many` is complete, because growing the vector could move its
  // elements and leave them dangling.
  for (const TimelineTrackBinding& r : many) records.push_back(&r);

  std::vector<GameObject*> found(records.size(), nullptr);
  TimelineTrackBinding::FindGameObjectsFromPaths(records, found);
  int missing = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    // Results are matched by position, so slot i must belong to record i however the search groups
    // its work.
    EXPECT_EQ(found[i], records[i]->FindGameObjectFromPath());
    missing += found[i] == nullptr ? 1 : 0;
  }
  // Four kinds have no object: the unloaded scene, the missing chair, the missing attic and the
  // skipped level. Each occurs five times, giving 20.
  EXPECT_EQ(missing, 4 * 5);

  // One slot short, 59 for 60 records: the sizes are checked and the call throws.
  std::vector<GameObject*> tooFew(records.size() - 1);
  EXPECT_THROW(TimelineTrackBinding::FindGameObjectsFromPaths(records, tooFew), Error);
}

TEST_F(PathLookupTest, AStoredTypeThatNoLongerExistsFindsNothingWithAWarning) {
  // Drops earlier messages, since the check below demands exactly one warning.
  clearLog();
  // The object is there and just its type is unknown, so the result is null with a warning. A
  // missing object would throw instead.
  EXPECT_EQ(outcome(record("A", "Stage", "Room/Lamp", "Lamp", "zoq::game::RetiredLamp"), labels_), "none");
  EXPECT_THAT(messages(LogLevel::Warning), ::testing::ElementsAre(HasSubstr("unknown type 'zoq::game::RetiredLamp'")));
}

TEST_F(PathLookupTest, DataFindsByPositionAndRefusesOneOutsideTheList) {
  TimelineData& data = newData("Data");
  data.bindings.push_back(record("A", "Shelf", "", "Shelf", kObject));
  data.bindings.push_back(record("A", "Stage", "Room/Lamp", "Lamp", kLamp));
  EXPECT_EQ(data.FindObject(0), labels_["A:Shelf"]);
  EXPECT_EQ(data.FindObject(1), labels_["A:Stage/Room/Lamp#Lamp"]);
  // With two records, positions 0 and 1 are valid and 2 is the first one outside.
  EXPECT_THROW((void)data.FindObject(2), Error);

  data.counter = 7;
  data.sceneDependancies = {"Scenes/A.json"};
  // Clearing empties the list of records and leaves the counter and the scene list as they were.
  // Afterwards even position 0 is out of range.
  data.ClearBindings();
  EXPECT_TRUE(data.bindings.empty());
  EXPECT_EQ(data.counter, 7);
  EXPECT_EQ(data.sceneDependancies, std::vector<std::string>{"Scenes/A.json"});
  EXPECT_THROW((void)data.FindObject(0), Error);
}

TEST_F(TrackBindingTest, WithNoLoadedSceneEveryRecordIsMissing) {
  // Guards the premise of the test: if the fixture came with a scene, the case would no longer be
  // about an empty world.
  ASSERT_EQ(world().scenes().sceneCount(), 0);
  // A try block is used because the text of the error matters too. It joins root and path with a
  // slash and names the scene.
  try {
    (void)record("Set", "Stage", "Room", "Room", kObject).FindObject();
    FAIL() << "expected an error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Can't find object at path Stage/Room in scene Set");
  }
}

TEST_F(TrackBindingTest, RecordsNameScenesByNameNotByPath) {
  Scene& set = loadScene("Set", [this](Scene& s, World&) { chain(s, "Stage/Room"); });
  // The scene has both a path and a name. The record matches the name "Set"; neither the full path
  // nor the path without its extension is accepted.
  ASSERT_EQ(set.path(), "Scenes/Set.json");
  EXPECT_NE(record("Set", "Stage", "Room", "Room", kObject).FindObject(), nullptr);
  EXPECT_THROW((void)record("Scenes/Set.json", "Stage", "Room", "Room", kObject).FindObject(), Error);
  EXPECT_THROW((void)record("Scenes/Set", "Stage", "Room", "Room", kObject).FindObject(), Error);
}

// The look-up keeps tables of roots by name between calls; every change to the roots must show.
struct Freshness {
  const char* what;
  // Runs between two look-ups on the live world, and must leave the scene itself loaded.
  std::function<void(World&, Scene&)> change;
  TimelineTrackBinding record;
  std::string expected; // path of the object found and the name of its first child, or "none"
};

// GoogleTest finds this by argument type and prints the description in place of the raw bytes of
// the struct.
void PrintTo(const Freshness& c, std::ostream* out) { *out << c.what; }

class RootTableFreshnessTest : public TimelineBindingsTest, public ::testing::WithParamInterface<Freshness> {
public:
  // Public and static because the lambdas in the parameter list call it from outside the class. It
  // gives the first root in sibling order, or null; the lambdas use the result unchecked, so they
  // must name a root that exists.
  static GameObject* firstRoot(Scene& s, const std::string& name) {
    for (GameObject* r : s.roots())
      if (r->name() == name) return r;
    return nullptr;
  }
};

TEST_P(RootTableFreshnessTest, LookUpsSeeRootChangesMadeAfterAnEarlierLookUp) {
  const Freshness& c = GetParam();
  // The roots in order are Door, Stage with Room, Stage with Spare, Wings with Rope, and Exit. The
  // changes below rely on these positions, and each case starts from a new layout.
  Scene& set = scene("Set");
  root(set, "Door");
  chain(set, "Stage/Room");
  child(root(set, "Stage"), "Spare")->addComponent<Lamp>();
  chain(set, "Wings/Rope");
  root(set, "Exit");
  // Warm the tables.
  EXPECT_NE(record("Set", "Stage", "Room", "Room", kObject).FindGameObjectFromPath(), nullptr);
  // A miss is looked up as well as a hit, so that a remembered "not there" would also show up as
  // stale.
  EXPECT_EQ(record("Set", "Late", "", "Late", kObject).FindGameObjectFromPath(), nullptr);

  c.change(world(), set);
  const GameObject* found = c.record.FindGameObjectFromPath();
  // The path alone cannot tell the two Stage roots apart, so the first child's name is added:
  // "/Stage > Room" for the first and "/Stage > Spare" for the second.
  std::string seen = found != nullptr ? found->path() : "none";
  if (found != nullptr && found->transform().childCount() > 0)
    seen += " > " + found->transform().child(0)->gameObject().name();
  EXPECT_EQ(seen, c.expected);
}

// The changes include ones that leave the number of roots, or the first and last root, as they
// were, so comparing those alone would not be enough to notice that a table is out of date.
INSTANTIATE_TEST_SUITE_P(
    Changes, RootTableFreshnessTest,
    ::testing::Values(
        Freshness{"a root added", [](World& w, Scene& s) { w.createGameObject("Late", &s); },
                  record("Set", "Late", "", "Late", kObject), "/Late"},
        Freshness{"the root found before destroyed",
                  [](World& w, Scene& s) { w.destroyImmediate(RootTableFreshnessTest::firstRoot(s, "Stage")); },
                  record("Set", "Stage", "", "Stage", kObject), "/Stage > Spare"},
        Freshness{"the root found before destroyed, none left",
                  [](World& w, Scene& s) { w.destroyImmediate(RootTableFreshnessTest::firstRoot(s, "Wings")); },
                  record("Set", "Wings", "Rope", "Rope", kObject), "none"},
        Freshness{"two roots of a name swapped in the middle of the list",
                  [](World&, Scene& s) {
                    // Position 2 is the Stage with Spare. Moving it to 1 puts it before the other
                    // Stage, while the list keeps its length, its ends and even its sequence of
                    // names.
                    GameObject* second = s.roots()[2];
                    second->transform().setSiblingIndex(1);
                  },
                  record("Set", "Stage", "", "Stage", kObject), "/Stage > Spare"},
        Freshness{"a middle root renamed to the wanted name",
                  [](World&, Scene& s) { RootTableFreshnessTest::firstRoot(s, "Wings")->setName("Late"); },
                  record("Set", "Late", "Rope", "Rope", kObject), "/Late/Rope"},
        Freshness{"a root renamed to the wanted name in front of the root of that name",
                  [](World&, Scene& s) { RootTableFreshnessTest::firstRoot(s, "Door")->setName("Stage"); },
                  record("Set", "Stage", "", "Stage", kObject), "/Stage"},
        Freshness{"a middle root renamed away",
                  [](World&, Scene& s) { RootTableFreshnessTest::firstRoot(s, "Wings")->setName("Gone"); },
                  record("Set", "Wings", "Rope", "Rope", kObject), "none"},
        Freshness{"a root moved under another root",
                  [](World&, Scene& s) {
                    // The path of Rope now starts at Exit, so a record that names Wings as the
                    // root must find nothing.
                    RootTableFreshnessTest::firstRoot(s, "Wings")
                        ->transform()
                        .setParent(&RootTableFreshnessTest::firstRoot(s, "Exit")->transform());
                  },
                  record("Set", "Wings", "Rope", "Rope", kObject), "none"},
        Freshness{"a child made a root",
                  [](World&, Scene& s) {
                    // The first child of Wings is Rope. Without a parent it becomes a root,
                    // findable by its own name with an empty path.
                    RootTableFreshnessTest::firstRoot(s, "Wings")->transform().child(0)->setParent(nullptr);
                  },
                  record("Set", "Rope", "", "Rope", kObject), "/Rope"},
        Freshness{"a root moved to the kept-alive scene",
                  [](World& w, Scene& s) { w.dontDestroyOnLoad(RootTableFreshnessTest::firstRoot(s, "Wings")); },
                  record("Set", "Wings", "Rope", "Rope", kObject), "none"},
        Freshness{"a root copied in",
                  [](World& w, Scene& s) {
                    // Two changes in a row: the copy enters as a second Exit and then gets the
                    // wanted name, so both have to be reflected.
                    GameObject* copy = w.instantiate(*RootTableFreshnessTest::firstRoot(s, "Exit"));
                    copy->setName("Late");
                  },
                  record("Set", "Late", "", "Late", kObject), "/Late"}),
    [](const ::testing::TestParamInfo<Freshness>& param) { return caseName(param.param.what); });

TEST_F(TrackBindingTest, AReloadedSceneIsSearchedAfresh) {
  // Another scene stays loaded while Set is unloaded and loaded again.
  scene("Main");
  Scene& first = loadScene("Set", [this](Scene& s, World&) { chain(s, "Stage/Old"); });
  const TimelineTrackBinding old = record("Set", "Stage", "Old", "Old", kObject);
  const TimelineTrackBinding fresh = record("Set", "Stage", "New", "New", kObject);
  EXPECT_NE(old.FindGameObjectFromPath(), nullptr);
  // `first` must not be used after this, as its scene is gone.
  unloadScene(first);
  EXPECT_EQ(old.FindGameObjectFromPath(), nullptr);

  // The new scene has the same name and the same root name but another child, so an answer kept
  // from the old one would show.
  source_.builders["Set"] = [this](Scene& s, World&) { chain(s, "Stage/New"); };
  const auto operation = world().scenes().loadSceneAsync("Set", LoadSceneMode::Additive);
  for (int frame = 0; frame < 20 && !operation->isDone(); ++frame) run();
  // The record of the old child must still miss, even though its scene and root can be found
  // again.
  EXPECT_EQ(old.FindGameObjectFromPath(), nullptr);
  ASSERT_NE(fresh.FindGameObjectFromPath(), nullptr);
  EXPECT_EQ(fresh.FindGameObjectFromPath()->scene()->sceneName(), "Set");
}

TEST_F(TrackBindingTest, ScenesMadeOrClearedWithoutNoticeAreSeen) {
  const TimelineTrackBinding stage = record("Set", "Stage", "", "Stage", kObject);
  // Looked up before any scene exists, so the first scene has to be noticed after an earlier miss.
  EXPECT_EQ(stage.FindGameObjectFromPath(), nullptr);
  GameObject* first = root(scene("Set"), "Stage");
  EXPECT_EQ(stage.FindGameObjectFromPath(), first);

  // The scene manager drops its scenes without telling anyone; a new scene may take the old one's
  // place and address.
  world().scenes().clear();
  EXPECT_EQ(stage.FindGameObjectFromPath(), nullptr);
  GameObject* second = root(scene("Set"), "Stage");
  EXPECT_EQ(stage.FindGameObjectFromPath(), second);

  // The same with no look-up in between, the list keeping its length.
  world().scenes().clear();
  // One scene replaces one scene, so counting them shows no change. The new one is named Other,
  // and a table kept from Set would wrongly still give a Stage.
  GameObject* third = root(scene("Other"), "Stage");
  EXPECT_EQ(stage.FindGameObjectFromPath(), nullptr);
  EXPECT_EQ(record("Other", "Stage", "", "Stage", kObject).FindGameObjectFromPath(), third);
}

TEST_F(TrackBindingTest, ARecordWhoseTypeIsEditedFindsTheNewType) {
  Lamp* lamp = chain(scene("Set"), "Stage/Lamp")->addComponent<Lamp>();
  TimelineTrackBinding r = record("Set", "Stage", "Lamp", "Lamp", kLamp);
  EXPECT_EQ(r.FindObject(), lamp);
  // The type is changed on a record that has already been resolved, so a type remembered from the
  // first call must not be used again. For Fan the object is found but lacks the component, which
  // gives null and no error.
  r.type = kObject;
  EXPECT_EQ(r.FindObject(), &lamp->gameObject());
  r.type = "zoq::game::timeline_test::Fan";
  EXPECT_EQ(r.FindObject(), nullptr);
}

TEST_F(TrackBindingTest, RootTablesAreBuiltOncePerSceneWhileItsRootsStayPut) {
  Scene& set = scene("Set");
  for (int i = 0; i < 50; ++i) chain(set, "Root" + std::to_string(i) + "/Child");
  SceneRootIndex& index = SceneRootIndex::of(world());
  // Taken as a baseline, so the check does not depend on builds made earlier in this world.
  const std::size_t before = index.builds();
  for (int i = 0; i < 50; ++i)
    EXPECT_NE(record("Set", "Root" + std::to_string(i), "Child", "Child", kObject).FindGameObjectFromPath(), nullptr);
  // Fifty look-ups of fifty different roots share one build. A table made anew for each call would
  // add 50.
  EXPECT_EQ(index.builds(), before + 1);
}

} // namespace
} // namespace zoq::game::timeline_test
