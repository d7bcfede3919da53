// Reading, writing and copying reflected fields of every codec kind, and reference resolution.

#include "content_types.hpp"
#include "test_world.hpp"

#include <gmock/gmock.h>

#include <map>
#include <memory>
#include <string>

namespace zoq::testing {
namespace {

/// Resolves references from fixed tables, as the content loader does from a scene.
class TableResolver : public ReferenceResolver {
public:
  // Both maps use std::less<>, which lets find() take the string_view directly instead of building
  // a std::string key for the lookup.
  std::map<std::string, GameObject*, std::less<>> objects;
  std::map<std::string, Object*, std::less<>> assets;

  // A null result is how a missing path is reported; the field reader turns it into the
  // "unresolved reference" error that FieldErrors expects.
  GameObject* findObject(std::string_view path) override {
    auto it = objects.find(path);
    return it == objects.end() ? nullptr : it->second;
  }
  // Ignores the requested type and returns whatever is stored under the path, so refusing an asset
  // of the wrong type is left to the reader, as the AssetOfAnotherType case checks.
  Object* loadAsset(std::string_view path, const TypeInfo&) override {
    auto it = assets.find(path);
    return it == assets.end() ? nullptr : it->second;
  }
};

/// Writes scene paths for scene objects and registered paths for assets.
class PathWriter : public ReferenceWriter {
public:
  explicit PathWriter(World& world) : world_(world) {}
  // A component gives the path of its object, which doesn't say which component is meant; the
  // field writer adds the type when the path alone would read back as something else. Objects that
  // are neither GameObjects nor components are looked up in the world's asset table.
  std::string referenceText(const Object& object) override {
    if (object.type().isA(GameObject::staticType())) return static_cast<const GameObject&>(object).path();
    if (object.type().isComponent()) return static_cast<const Component&>(object).gameObject().path();
    return world_.assets().pathOf(object);
  }

private:
  World& world_;
};

class ReflectionIo : public TestWorld {
protected:
  // Root has a Lamp and a LampSwitch, Other has two Lamps and Bare has none, so a lookup by
  // component type can hit, can have to choose the first of two, or can miss. The types are
  // registered before components are added, and the resolver tables come last because they hold
  // the pointers made above.
  ReflectionIo() {
    registerContentTestTypes();
    Scene& scene = testScene();
    root = world().createGameObject("Root", &scene);
    rootLamp = root->addComponent<Lamp>();
    rootSwitch = root->addComponent<LampSwitch>();
    other = world().createGameObject("Other", &scene);
    otherLamp = other->addComponent<Lamp>();
    otherSecondLamp = other->addComponent<Lamp>();
    bare = world().createGameObject("Bare", &scene);
    profile = static_cast<LampProfile*>(world().assets().add("assets/warm.json", std::make_unique<LampProfile>()));
    resolver.objects = {{"/Root", root}, {"/Other", other}, {"/Bare", bare}};
    resolver.assets = {{"assets/warm.json", profile}};
  }

  // Parses the text, then fills `lamp` through its reflected fields, with `resolver` for the
  // references. "lamp.json" is just a label here, the one ContentError::file() gives back.
  void read(const std::string& text, Lamp& lamp) {
    const JsonDocument document = JsonDocument::parse(text, "lamp.json");
    ReadContext context("lamp.json", &resolver);
    readFields(context, document.root(), Lamp::staticType(), static_cast<Object*>(&lamp));
  }

  // writeFields() emits the members without the braces around them, so the object is opened and
  // closed here. `paths` is declared before the context that points to it and lives until the text
  // is taken.
  std::string write(const Lamp& lamp, bool pretty = false) {
    PathWriter paths(world());
    WriteContext context{&paths};
    JsonWriter writer(pretty);
    writer.beginObject();
    writeFields(context, writer, Lamp::staticType(), static_cast<const Object*>(&lamp));
    writer.endObject();
    return writer.take();
  }

  // These pointers own nothing: the objects and components are made through the world, and the
  // profile's unique_ptr is handed to the world's assets.
  GameObject* root = nullptr;
  Lamp* rootLamp = nullptr;
  LampSwitch* rootSwitch = nullptr;
  GameObject* other = nullptr;
  Lamp* otherLamp = nullptr;
  Lamp* otherSecondLamp = nullptr;
  GameObject* bare = nullptr;
  LampProfile* profile = nullptr;
  TableResolver resolver;
};

// The values make a mix-up visible: offset and uv have distinct numbers, the colour has no alpha,
// "mode" is an enum given by name and "level" one given by number, and the records leave members
// out so that their defaults show. References appear in both forms, as a bare path and as an
// object with a component name.
constexpr const char* kEveryKind = R"({
  "enabled": false, "flicker": true, "count": -3, "small": 250, "intensity": 2.5, "exposure": 0.1,
  "label": "hall", "mode": "Blink", "level": 200, "offset": [1, 2, 3], "uv": [0.5, 0.25],
  "spin": [0, 0, 0.6, 0.8], "color": [1, 0.5, 0.25], "pattern": [1, 2, 3], "words": ["a", "b"],
  "settings": {"warmth": 0.75, "curve": [0, 1]}, "presets": [{"steps": 1}, {"steps": 2}],
  "target": "/Other", "partner": "/Other", "anything": "assets/warm.json",
  "anyComponent": {"object": "/Root", "component": "LampSwitch"}, "profile": "assets/warm.json", "spawn": null,
  "onLit": [{"target": "/Other", "component": "Lamp", "method": "Toggle"},
            {"target": "/Root", "component": "GameObject", "method": "SetActive", "arg": false}]
})";

TEST_F(ReflectionIo, ReadsEveryCodecKind) {
  Lamp lamp;
  lamp.spawn = root; // null in the file clears it
  read(kEveryKind, lamp);

  EXPECT_FALSE(lamp.enabled());
  EXPECT_TRUE(lamp.flicker);
  EXPECT_EQ(lamp.count, -3);
  EXPECT_EQ(lamp.small, 250);
  EXPECT_EQ(lamp.intensity, 2.5f);
  // Compared with the double 0.1, so a value that had passed through a float on the way would not
  // be equal.
  EXPECT_EQ(lamp.exposure, 0.1);
  EXPECT_EQ(lamp.label, "hall");
  EXPECT_EQ(lamp.mode, LampMode::Blink);
  // This enum is read from a number and refuses names (see UnnamedEnumFromString), so 200 has to
  // be the value of High.
  EXPECT_EQ(lamp.level, LampLevel::High);
  EXPECT_EQ(lamp.offset, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(lamp.uv, Vector2(0.5f, 0.25f));
  // The file lists x, y, z, w while the constructor takes w first: [0, 0, 0.6, 0.8] becomes
  // Quaternion(0.8, 0, 0, 0.6).
  EXPECT_EQ(lamp.spin, Quaternion(0.8f, 0.0f, 0.0f, 0.6f));
  // Three numbers are enough for a colour; the alpha left out becomes 1.
  EXPECT_EQ(lamp.color, (Color{1.0f, 0.5f, 0.25f, 1.0f}));
  EXPECT_THAT(lamp.pattern, ::testing::ElementsAre(1, 2, 3));
  EXPECT_THAT(lamp.words, ::testing::ElementsAre("a", "b"));
  EXPECT_EQ(lamp.settings.warmth, 0.75f);
  EXPECT_EQ(lamp.settings.steps, 3); // absent: keeps its default
  EXPECT_THAT(lamp.settings.curve, ::testing::ElementsAre(0.0f, 1.0f));
  ASSERT_EQ(lamp.presets.size(), 2u);
  EXPECT_EQ(lamp.presets[1].steps, 2);
  // The second preset gives just its steps, so its warmth stays at the default of 0.5.
  EXPECT_EQ(lamp.presets[1].warmth, 0.5f);
  EXPECT_EQ(lamp.target.get(), other);
  EXPECT_EQ(lamp.partner.get(), otherLamp); // the first Lamp on the object
  EXPECT_EQ(lamp.anything.get(), profile);
  // The file says "LampSwitch" without its namespace, and that is enough to find the type.
  EXPECT_EQ(lamp.anyComponent.get(), rootSwitch);
  EXPECT_EQ(lamp.profile.get(), profile);
  EXPECT_EQ(lamp.spawn.get(), nullptr);
  ASSERT_EQ(lamp.onLit.calls.size(), 2u);
  EXPECT_EQ(lamp.onLit.calls[0].target.get(), other);
  EXPECT_EQ(lamp.onLit.calls[0].method, "Toggle");
  EXPECT_EQ(lamp.onLit.calls[1].arg, EventArg(false));

  // Calls through the resolved targets: Toggle reaches the first Lamp on Other, and
  // SetActive(false) goes to the Root object itself, which the file names with the component
  // "GameObject".
  lamp.onLit.invoke();
  EXPECT_EQ(otherLamp->toggles, 1);
  EXPECT_FALSE(root->activeSelf());
}

// The text is compared in full, which pins field order, number format and defaults. It also holds
// what reading filled in: alpha 1 in the colour, steps 3 in the settings, the members missing from
// the presets, and a null "arg". The component of a reference comes out with its full type name,
// while event calls keep the short name they were read with.
TEST_F(ReflectionIo, WritesEveryFieldInDeclarationOrderAndReadsItBackTheSame) {
  Lamp lamp;
  read(kEveryKind, lamp);
  const std::string written = write(lamp);
  EXPECT_EQ(written,
            R"({"enabled":false,"flicker":true,"count":-3,"small":250,"intensity":2.5,"exposure":0.1,"label":"hall",)"
            R"("mode":"Blink","level":200,"offset":[1,2,3],"uv":[0.5,0.25],"spin":[0,0,0.6,0.8],"color":[1,0.5,0.25,1],)"
            R"("pattern":[1,2,3],"words":["a","b"],"settings":{"warmth":0.75,"steps":3,"curve":[0,1]},)"
            R"("presets":[{"warmth":0.5,"steps":1,"curve":[]},{"warmth":0.5,"steps":2,"curve":[]}],)"
            R"("target":"/Other","partner":"/Other","anything":"assets/warm.json",)"
            R"("anyComponent":{"object":"/Root","component":"zoq::test::LampSwitch"},"profile":"assets/warm.json",)"
            R"("spawn":null,"onLit":[{"target":"/Other","component":"Lamp","method":"Toggle","arg":null},)"
            R"({"target":"/Root","component":"GameObject","method":"SetActive","arg":false}]})");
  // Comparing a second write with the first covers all the written fields in one check, and shows
  // that the reader accepts the writer's own output.
  Lamp again;
  read(written, again);
  EXPECT_EQ(write(again), written);
}

// Whether a bare path is enough depends on what the field's own type finds there. For `partner`, a
// Lamp field, "/Other" gives the first Lamp. For `anyComponent` it gives the transform, so a Lamp
// there needs the object form with its component name.
TEST_F(ReflectionIo, AComponentReferenceThatItsPathAloneWouldNotGiveBackIsWrittenWithItsType) {
  Lamp lamp;
  lamp.partner = otherLamp;             // the first Lamp there: the path says it all
  lamp.anyComponent = otherSecondLamp;  // a generic field: the type must be written
  const std::string written = write(lamp);
  EXPECT_THAT(written, ::testing::HasSubstr(R"("partner":"/Other")"));
  EXPECT_THAT(written, ::testing::HasSubstr(R"("anyComponent":{"object":"/Other","component":"zoq::test::Lamp"})"));
  lamp.anyComponent = &other->transform(); // the first component a generic component field would read
  EXPECT_THAT(write(lamp), ::testing::HasSubstr(R"("anyComponent":"/Other")"));

  Lamp again;
  // The reverse of the check above: a bare path in a generic component field gives the transform,
  // which comes before the Lamps added to the object.
  read(R"({"anyComponent": "/Other"})", again);
  EXPECT_EQ(again.anyComponent.get(), &other->transform());
}

// One faulty text and the error it must give. `name` becomes part of the test's name, so keep it
// unique and made of letters and digits. `place` is the slash-separated way to the value, empty
// for the root, with list items counted from 0. `message` is compared in full.
struct FieldErrorCase {
  const char* name;
  const char* json;
  const char* place;
  const char* message;
};

// ReflectionIo is already a test fixture, so just the parameter interface is added; deriving from
// TestWithParam as well would bring in a second ::testing::Test base.
class FieldErrors : public ReflectionIo, public ::testing::WithParamInterface<FieldErrorCase> {};

TEST_P(FieldErrors, AreContentErrorsAtThePlaceOfTheValue) {
  const FieldErrorCase& c = GetParam();
  Lamp lamp;
  try {
    read(c.json, lamp);
    // FAIL() records the failure and returns, so it doesn't end up in the catch below. An
    // exception of an unrelated type isn't caught here and fails the test through GoogleTest.
    FAIL() << "read without error";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), "lamp.json");
    EXPECT_EQ(e.place(), c.place);
    EXPECT_EQ(e.message(), c.message);
  }
}

// Places go down to the value at fault: "/offset/1" for an item, "/presets/1/steps" for a member
// of a record in a list. In the object form of a reference, a missing component is blamed on its
// "object" member, but a component of the wrong type on the whole field. For the range of a float,
// 1e39 is above the maximum of about 3.4e38, though a double still holds it.
INSTANTIATE_TEST_SUITE_P(
    Reflection, FieldErrors,
    ::testing::Values(
        FieldErrorCase{"NotAnObject", "[1]", "", "expected an object, found an array"},
        FieldErrorCase{"UnknownField", R"({"brightness": 1})", "/brightness", "unknown field 'brightness' of zoq::test::Lamp"},
        FieldErrorCase{"BoolFromNumber", R"({"enabled": 1})", "/enabled", "expected a bool, found an integer"},
        FieldErrorCase{"FloatFromString", R"({"intensity": "bright"})", "/intensity", "expected a number, found a string"},
        FieldErrorCase{"FloatOutOfRange", R"({"intensity": 1e39})", "/intensity", "number 1e+39 is out of range for a float"},
        FieldErrorCase{"IntFromFraction", R"({"count": 1.5})", "/count", "expected an integer, found 1.5"},
        FieldErrorCase{"IntOutOfItsTypesRange", R"({"small": 300})", "/small", "integer 300 is out of range"},
        FieldErrorCase{"UnknownEnumName", R"({"mode": "Strobe"})", "/mode", "unknown value 'Strobe'"},
        FieldErrorCase{"EnumFromBool", R"({"mode": true})", "/mode", "expected an integer, found a bool"},
        FieldErrorCase{"UnnamedEnumFromString", R"({"level": "High"})", "/level", "expected an integer, found a string"},
        FieldErrorCase{"VectorTooShort", R"({"offset": [1, 2]})", "/offset", "expected 3 numbers, found 2"},
        FieldErrorCase{"ColorTooLong", R"({"color": [1, 2, 3, 4, 5]})", "/color", "expected 3 to 4 numbers, found 5"},
        FieldErrorCase{"VectorItem", R"({"offset": [1, "x", 3]})", "/offset/1", "expected a number, found a string"},
        FieldErrorCase{"ListFromObject", R"({"pattern": {}})", "/pattern", "expected an array, found an object"},
        FieldErrorCase{"RecordField", R"({"settings": {"warmth": 1, "hue": 2}})", "/settings/hue",
                       "unknown field 'hue' of zoq::test::LampSettings"},
        FieldErrorCase{"RecordInList", R"({"presets": [{}, {"steps": "x"}]})", "/presets/1/steps",
                       "expected an integer, found a string"},
        FieldErrorCase{"UnresolvedPath", R"({"target": "/Nowhere"})", "/target", "unresolved reference: no object at '/Nowhere'"},
        FieldErrorCase{"ObjectWithoutTheComponent", R"({"partner": "/Bare"})", "/partner",
                       "the object at '/Bare' has no zoq::test::Lamp component"},
        FieldErrorCase{"ReferenceFromNumber", R"({"target": 5})", "/target",
                       "expected a reference (a path, {\"object\": path} or null), found an integer"},
        FieldErrorCase{"EmptyReference", R"({"spawn": ""})", "/spawn", "empty reference (write null for none)"},
        FieldErrorCase{"ScenePathForAnAsset", R"({"profile": "/Root"})", "/profile",
                       "expected the path of a zoq::test::LampProfile asset relative to the project, found the scene path "
                       "'/Root'"},
        FieldErrorCase{"AssetOfAnotherType", R"({"partner": "assets/warm.json"})", "/partner",
                       "'assets/warm.json' is a zoq::test::LampProfile, not a zoq::test::Lamp"},
        FieldErrorCase{"UnknownReferenceComponent", R"({"anyComponent": {"object": "/Root", "component": "Nope"}})",
                       "/anyComponent/component", "unknown component type 'Nope'"},
        FieldErrorCase{"ReferenceComponentNotAComponent",
                       R"({"anyComponent": {"object": "/Root", "component": "zoq::test::LampSettings"}})",
                       "/anyComponent/component", "'zoq::test::LampSettings' is not a component type"},
        FieldErrorCase{"ReferenceComponentMissing", R"({"anyComponent": {"object": "/Bare", "component": "Lamp"}})",
                       "/anyComponent/object", "the object at '/Bare' has no zoq::test::Lamp component"},
        FieldErrorCase{"ReferenceUnknownMember", R"({"anyComponent": {"object": "/Root", "kind": 1}})",
                       "/anyComponent/kind", "unknown member 'kind' of a reference (it has \"object\" and \"component\")"},
        FieldErrorCase{"ReferenceWithoutObject", R"({"anyComponent": {"component": "Lamp"}})", "/anyComponent",
                       "a reference object needs an \"object\" member"},
        FieldErrorCase{"ReferenceComponentOfAnotherType", R"({"partner": {"object": "/Root", "component": "LampSwitch"}})",
                       "/partner", "'/Root' gives a zoq::test::LampSwitch, not a zoq::test::Lamp"},
        FieldErrorCase{"EventCallMember", R"({"onLit": [{"target": "/Root", "method": "Toggle", "extra": 1}]})",
                       "/onLit/0/extra", "unknown field 'extra' of zoq::EventCall"},
        FieldErrorCase{"EventCallTarget", R"({"onLit": [{"target": "/Gone", "method": "Toggle"}]})", "/onLit/0/target",
                       "unresolved reference: no object at '/Gone'"}),
    [](const ::testing::TestParamInfo<FieldErrorCase>& p) { return std::string(p.param.name); });

// Builds its own context because read() passes the resolver. The message differs from the one for
// a path that was looked up and not found, even though "/Root" does exist in this world.
TEST_F(ReflectionIo, ReferencesNeedAResolver) {
  const JsonDocument document = JsonDocument::parse(R"({"target": "/Root", "profile": null})", "lamp.json");
  ReadContext context("lamp.json");
  Lamp lamp;
  try {
    readFields(context, document.root(), Lamp::staticType(), static_cast<Object*>(&lamp));
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_EQ(e.place(), "/target");
    EXPECT_EQ(e.message(), "the scene reference '/Root' can't be resolved here");
  }
}

TEST_F(ReflectionIo, IgnoredMembersAreSkipped) {
  const JsonDocument document = JsonDocument::parse(R"({"type": "Lamp", "count": 4})", "lamp.json");
  ReadContext context("lamp.json", &resolver);
  Lamp lamp;
  // Without this list "type" would fail as an unknown field, the way "brightness" does in
  // FieldErrors.
  static constexpr std::string_view kIgnored[] = {"type"};
  readFields(context, document.root(), Lamp::staticType(), static_cast<Object*>(&lamp), kIgnored);
  EXPECT_EQ(lamp.count, 4);
}

TEST_F(ReflectionIo, CopyFieldsRemapsReferencesAndKeepsTheRest) {
  Lamp source;
  read(kEveryKind, source);
  // read() set partner to the first Lamp on Other, which the table below doesn't map. The second
  // one is mapped, so this reference has to change when copied.
  source.partner = otherSecondLamp;
  // Stand-ins for a clone: Other maps to Root, its second lamp to Root's lamp.
  std::map<Object*, Object*> clones{{other, root}, {otherSecondLamp, rootLamp}};
  // An object that isn't in the table comes back unchanged, and so does null, so references
  // leading out of the clone keep their target.
  auto remap = [&](Object* object) -> Object* {
    auto it = clones.find(object);
    return it == clones.end() ? object : it->second;
  };
  Lamp copy;
  copyFields(CopyContext{remap}, Lamp::staticType(), static_cast<Object*>(&copy), static_cast<const Object*>(&source));

  EXPECT_EQ(copy.target.get(), root);
  EXPECT_EQ(copy.partner.get(), rootLamp);
  EXPECT_EQ(copy.profile.get(), profile); // outside the clone: the same object
  EXPECT_EQ(copy.anyComponent.get(), rootSwitch);
  ASSERT_EQ(copy.onLit.calls.size(), 2u);
  // Targets inside event calls are remapped too: this one went from Other to Root. The next was
  // Root from the start, which the table doesn't list, so it stays.
  EXPECT_EQ(copy.onLit.calls[0].target.get(), root);
  EXPECT_EQ(copy.onLit.calls[1].target.get(), root);
  EXPECT_FALSE(copy.enabled());
  EXPECT_EQ(copy.label, "hall");
  EXPECT_EQ(copy.spin, source.spin);
  EXPECT_EQ(copy.color, source.color);
  ASSERT_EQ(copy.presets.size(), 2u);
  EXPECT_EQ(copy.presets[1].steps, 2);
  EXPECT_EQ(copy.settings.curve, source.settings.curve);
  EXPECT_EQ(copy.onLit.calls[1].arg, EventArg(false));
}

TEST_F(ReflectionIo, OperationArgumentsOfTheWrongKindNameTheOperationAndBothKinds) {
  struct Case {
    EventArg arg;
    const char* message;
  };
  // A bool is not taken as 0 or 1, and an empty argument doesn't turn into a default; both are
  // refused like the string.
  const Case cases[] = {
      {EventArg(std::string("high")), "zoq::test::Lamp.SetIntensity: expected a float argument, found a string argument"},
      {EventArg(true), "zoq::test::Lamp.SetIntensity: expected a float argument, found a bool argument"},
      {EventArg(), "zoq::test::Lamp.SetIntensity: expected a float argument, found no argument"},
  };
  for (const Case& c : cases) {
    try {
      invokeMethod(*rootLamp, "SetIntensity", c.arg);
      // ADD_FAILURE() doesn't leave the test, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // An integer is the kind that does convert: 2 arrives as 2.0f.
  invokeMethod(*rootLamp, "SetIntensity", EventArg(std::int64_t{2}));
  EXPECT_EQ(rootLamp->intensity, 2.0f);
  EXPECT_STREQ(argKindName(ArgKind::Object), "object");
}

} // namespace
} // namespace zoq::testing
