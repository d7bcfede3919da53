// World snapshots: document shape, object trees, reference texts and registered sections.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <span>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

/// Member look-ups in a parsed snapshot.
class Json {
public:
  // Parses at construction, so a snapshot that isn't valid JSON fails here and not at a look-up.
  // The look-ups below share this one parsed document and go through at().
  explicit Json(const std::string& text) : document_(JsonDocument::parse(text, "snapshot")) {}

  /// Member names of the object at `path` (keys, or list indexes written as numbers).
  std::vector<std::string> keys(std::initializer_list<const char*> path) const {
    std::vector<std::string> names;
    at(path, [&](const JsonElement& e) {
      ReadContext c("snapshot");
      json::readObject(c, e, [&](std::string_view key, const JsonElement&) { names.emplace_back(key); });
    });
    return names;
  }
  std::string text(std::initializer_list<const char*> path) const {
    std::string result;
    at(path, [&](const JsonElement& e) {
      ReadContext c("snapshot");
      result = json::readString(c, e);
    });
    return result;
  }
  bool flag(std::initializer_list<const char*> path) const {
    bool result = false;
    at(path, [&](const JsonElement& e) {
      ReadContext c("snapshot");
      result = json::readBool(c, e);
    });
    return result;
  }
  std::size_t count(std::initializer_list<const char*> path) const {
    std::size_t result = 0;
    // When walk() finds nothing at the path it reports a test failure and doesn't run the
    // callback, so the initial value is what comes back: 0 here, false in flag(), an empty text or
    // list in the others. An EXPECT_FALSE on a wrong path therefore still fails the test.
    at(path, [&](const JsonElement& e) {
      ReadContext c("snapshot");
      // readArray hands over the list's length first and then its items; here the length is wanted
      // and the items are skipped, the reverse of the call in walk().
      json::readArray(
          c, e, [&](std::size_t n) { result = n; }, [](std::size_t, const JsonElement&) {});
    });
    return result;
  }

private:
  void at(std::initializer_list<const char*> path, FunctionRef<void(const JsonElement&)> use) const {
    walk(document_.root(), std::span<const char* const>(path.begin(), path.size()), use);
  }
  // Goes down one step per call: the front of `path` is a list index or a member name, and the
  // rest is passed on with the value found there. An empty path means the value has been reached,
  // so keys({}) lists the members of the document itself.
  static void walk(const JsonElement& value, std::span<const char* const> path,
                   FunctionRef<void(const JsonElement&)> use) {
    if (path.empty()) {
      use(value);
      return;
    }
    ReadContext c("snapshot");
    bool found = false;
    const std::string step = path.front();
    if (json::kindOf(value) == json::Kind::Array) {
      // A step into a list has to be a number; std::stoul throws on a text such as "name", which
      // ends the test with that exception.
      const std::size_t index = std::stoul(step);
      json::readArray(
          c, value, [](std::size_t) {},
          [&](std::size_t i, const JsonElement& item) {
            // readArray visits the whole list whatever happens here, so other items are passed
            // over. An index beyond the end matches no item and leaves `found` false.
            if (i != index) return;
            found = true;
            walk(item, path.subspan(1), use);
          });
    } else {
      json::readObject(c, value, [&](std::string_view key, const JsonElement& item) {
        if (key != step) return;
        found = true;
        walk(item, path.subspan(1), use);
      });
    }
    // Reported by the call whose own step is absent. The calls above it have already set their
    // `found`, so one wrong path gives one failure, naming the step where it broke off.
    if (!found) ADD_FAILURE() << "the snapshot has nothing at " << step;
  }
  JsonDocument document_;
};

// Two loaded scenes for the snapshots: "Test" holds Root with its inactive Child, "Other" holds
// Far. The Spawner on Root refers to one object in its own scene and one in the other, which gives
// both forms of reference text.
class Snapshots : public TestWorld {
protected:
  Snapshots() {
    Scene& scene = testScene();
    root = world().createGameObject("Root", &scene);
    root->setLayer(5);
    root->setTag("Player");
    root->transform().setLocalPosition({1.0f, 2.0f, 3.0f});
    root->transform().setLocalEulerAngles({0.0f, 90.0f, 0.0f});
    child = world().createGameObject("Child", &scene);
    child->transform().setParent(&root->transform(), false);
    // Inactive, so that the snapshot has a false "active" and "activeInHierarchy" to show beside
    // Root's values.
    child->setActive(false);
    spawner = root->addComponent<Spawner>();
    spawner->parent = &child->transform();
    // Comes second in the snapshot's scene list, so the tests reach it as scenes/1 and the test
    // scene as scenes/0.
    other = &world().scenes().createLoadedScene("Other");
    far = world().createGameObject("Far", other);
    spawner->templateObject = far;
  }
  GameObject* root = nullptr;
  GameObject* child = nullptr;
  GameObject* far = nullptr;
  Spawner* spawner = nullptr;
  Scene* other = nullptr;
};

TEST_F(Snapshots, TheDocumentStartsWithTheClockAndScenesThenTheSections) {
  run(3);
  const Json snapshot(writeSnapshot(world()));
  const std::vector<std::string> keys = snapshot.keys({});
  const std::vector<std::string> fixed{
      "frame",          "time",        "unscaledTime",   "timeScale",       "activeScene",
      "scenes",         "keptAlive",   "localization",   "headset",         "globalShaderProperties",
      "lightmaps",      "lightProbes", "renderSettings", "qualitySettings", "audioMixers",
      "timelinePlayers"};
  // Has to stop the test when there are too few names: the next line takes an iterator 16 places
  // past the beginning, which would run off a shorter list.
  ASSERT_GE(keys.size(), fixed.size());
  // Compares the first 16 names and their order. Registered sections may follow them, and one
  // registered by another test of this process stays registered, so the whole list can't be
  // compared.
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(fixed.size())), fixed);
  EXPECT_EQ(snapshot.text({"activeScene"}), "Test");
  EXPECT_EQ(snapshot.count({"scenes"}), 2u);
  EXPECT_EQ(snapshot.text({"scenes", "1", "name"}), "Other");
  EXPECT_EQ(snapshot.count({"lightmaps"}), 0u);
  EXPECT_THAT(snapshot.keys({"globalShaderProperties"}), ::testing::IsEmpty());
}

TEST_F(Snapshots, ObjectsAreWrittenWithTheirStateTransformComponentsAndChildren) {
  const Json snapshot(writeSnapshot(world()));
  EXPECT_THAT(
      snapshot.keys({"scenes", "0", "objects", "0"}),
      ElementsAre("name", "active", "activeInHierarchy", "layer", "tag", "transform", "components", "children"));
  // The position is checked in the text because Json has no look-up for numbers. The expected
  // piece also fixes the format: whole numbers without a decimal point, and a space after the
  // comma.
  const std::string rootText = writeSnapshot(world());
  EXPECT_THAT(rootText, HasSubstr("\"position\": [1, 2, 3]"));
  EXPECT_THAT(rootText, HasSubstr("\"tag\": \"Player\""));
  EXPECT_EQ(snapshot.text({"scenes", "0", "objects", "0", "components", "0", "type"}), "zoq::Spawner");
  EXPECT_TRUE(snapshot.flag({"scenes", "0", "objects", "0", "components", "0", "enabled"}));
  // References: a component in the same scene, an object in another.
  EXPECT_EQ(snapshot.text({"scenes", "0", "objects", "0", "components", "0", "parent"}), "/Root/Child (Transform)");
  EXPECT_EQ(snapshot.text({"scenes", "0", "objects", "0", "components", "0", "template"}), "Other:/Far");
  EXPECT_EQ(snapshot.text({"scenes", "0", "objects", "0", "children", "0", "name"}), "Child");
  EXPECT_FALSE(snapshot.flag({"scenes", "0", "objects", "0", "children", "0", "active"}));
  EXPECT_FALSE(snapshot.flag({"scenes", "0", "objects", "0", "children", "0", "activeInHierarchy"}));
}

TEST_F(Snapshots, KeptAliveObjectsHaveTheirOwnScene) {
  GameObject* kept = world().createGameObject("Manager", &testScene());
  // Takes the object out of the test scene's list: it is expected as the first object under
  // keptAlive, although it was created in the test scene.
  world().dontDestroyOnLoad(kept);
  const Json snapshot(writeSnapshot(world()));
  EXPECT_EQ(snapshot.text({"keptAlive", "objects", "0", "name"}), "Manager");
}

TEST_F(Snapshots, ReferenceTexts) {
  GameObject* templateRoot = world().createDetached("Chair", nullptr, true);
  GameObject* seat = world().createDetached("Seat", nullptr, true);
  seat->transform().setParent(&templateRoot->transform(), false);
  // Gives the template its path, with which the reference texts of both the root and the seat
  // inside it begin. The root is named by the path alone, the seat by the path and its place below
  // the root.
  world().assets().addReference("templates/Chair.json", templateRoot);
  struct Case {
    const char* what;
    const Object* object;
    // The scene whose section is being written. An object of that scene is named by its path
    // alone; with another scene, or null, the scene's name goes in front, as in
    // "Test:/Root/Child".
    const Scene* scene;
    const char* text;
  };
  const Case cases[] = {
      {"object in the scene written", child, &testScene(), "/Root/Child"},
      {"object in another scene", far, &testScene(), "Other:/Far"},
      {"object outside any scene section", child, nullptr, "Test:/Root/Child"},
      {"component", spawner, &testScene(), "/Root (Spawner)"},
      {"scene", other, &testScene(), "Other"},
      {"template root", templateRoot, &testScene(), "templates/Chair.json"},
      {"object inside a template", seat, &testScene(), "templates/Chair.json:/Chair/Seat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(snapshotReferenceText(world(), *c.object, c.scene), c.text);
  }
}

TEST_F(Snapshots, ARotationWithANegativeZeroIsWrittenAsZero) {
  root->transform().setLocalRotation(Quaternion(1.0f, -0.0f, -0.0f, -0.0f));
  // Negative zero compares equal to zero, so a check on the values couldn't tell them apart; the
  // sign shows when the number is written as text.
  child->transform().setLocalPosition({-0.0f, 0.0f, -0.0f});
  // The comma is part of the search so that a number such as -0.5 doesn't match.
  EXPECT_THAT(writeSnapshot(world()), Not(HasSubstr("-0,")));
}

TEST_F(Snapshots, ARegisteredSectionReplacesItsPlaceholderOrComesLast) {
  // This name already has a place among the fixed members, so the new writer takes over that
  // place. The callback writes the section's whole value, here an object with one flag.
  registerSnapshotSection("renderSettings", [](World&, JsonWriter& w, WriteContext&) {
    w.beginObject();
    w.key("fog");
    w.value(true);
    w.endObject();
  });
  // A name without a placeholder is added after the others. Its value may be a bare number as well
  // as an object.
  registerSnapshotSection("zoqTestSection", [](World& world, JsonWriter& w, WriteContext&) {
    w.value(static_cast<std::int64_t>(world.time().frameCount));
  });
  // Taken while both test sections are registered. The checks at the end read this parsed copy, so
  // putting the placeholder back first doesn't disturb them.
  const Json snapshot(writeSnapshot(world()));
  // Back to the placeholder for the other tests of this process.
  registerSnapshotSection("renderSettings", [](World&, JsonWriter& w, WriteContext&) {
    w.beginObject();
    w.endObject();
  });
  const std::vector<std::string> keys = snapshot.keys({});
  EXPECT_EQ(keys.back(), "zoqTestSection");
  // Index 12 is the placeholder's own position in the fixed order, counted from 0 at "frame";
  // replacing the writer must not move the member.
  EXPECT_EQ(std::find(keys.begin(), keys.end(), "renderSettings") - keys.begin(), 12);
  EXPECT_TRUE(snapshot.flag({"renderSettings", "fog"}));
}

} // namespace
} // namespace zoq::testing
