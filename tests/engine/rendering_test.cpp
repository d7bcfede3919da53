// Headless rendering data: materials and their instances, property blocks, lights and renderers
// read from scenes, the world's render state (lightmaps, probes, global properties, render and
// quality settings) and its snapshot sections, and image headers.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Tests that need to add files copy this folder to a temporary place first, so the fixture stays
// as it is for the others.
const fs::path kProject = fs::path(ZOQ_FIXTURES_DIR) / "resources" / "project";

class Rendering : public TestWorld {
protected:
  // The render state belongs to a world, so tests that make a World of their own must fetch that
  // world's state instead.
  RenderState& state() { return RenderState::of(world()); }

  /// A loaded scene with the fixture project's Main scene in it.
  void loadMain() {
    // The project is installed in the world before it is started, and one run step follows before
    // tests look for the scene's objects. It is kept in the fixture so that it lives on after this
    // call.
    project_ = Project::open(kProject);
    project_->install(world());
    project_->start(world());
    run(1);
  }

  // The path must name an object that has a T. The checks are EXPECT and not ASSERT because an
  // ASSERT returns without a value, which a function returning T& can't do; the path is added to
  // the message to show which lookup failed.
  template <class T>
  T& componentOn(std::string_view path) {
    GameObject* object = world().find(path);
    EXPECT_NE(object, nullptr) << path;
    T* component = object->getComponent<T>();
    EXPECT_NE(component, nullptr) << path;
    return *component;
  }

  // Puts the object in the test scene. The world makes it and hands out a pointer, so callers keep
  // a reference and don't delete it.
  GameObject& make(std::string name) { return *world().createGameObject(std::move(name), &testScene()); }

  /// The JSON text of one snapshot section, from "\n  \"name\": " to the next top-level member.
  std::string section(const std::string& snapshot, const std::string& name) {
    // Relies on the snapshot's indentation: top-level members start after two spaces, nested ones
    // after four or more, so the search for the end can't stop at a nested member. The comma after
    // the section is kept, as in "\"CombinedDirectional\",". For the last section `end` is npos,
    // the length becomes huge, and substr() cuts it at the end of the text.
    const std::string start = "\n  \"" + name + "\": ";
    const std::size_t at = snapshot.find(start);
    if (at == std::string::npos) return {};
    const std::size_t end = snapshot.find("\n  \"", at + start.size());
    return snapshot.substr(at + start.size(), end - at - start.size());
  }

  // Null until loadMain() runs. As a member of the derived fixture it is destroyed before the
  // TestWorld base.
  std::unique_ptr<Project> project_;
};

// --- Materials ------------------------------------------------------------------------------

TEST_F(Rendering, AnInstanceIsMadeOnceAndOnlyItsRendererSeesChangesMadeThroughIt) {
  // Follows one renderer through its life with a material: shared, then instanced by the first
  // material() call, then shared again. The second renderer stays on the shared material
  // throughout and shows what leaks between them.
  Material shared("Wall");
  shared.setColor("_Color", {1, 1, 1, 1});
  auto& first = *make("A").addComponent<MeshRenderer>();
  auto& second = *make("B").addComponent<MeshRenderer>();
  first.setSharedMaterial(&shared);
  second.setSharedMaterial(&shared);

  Material* own = first.material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, &shared);
  EXPECT_EQ(own->name(), "Wall (Instance)");
  EXPECT_EQ(first.material(), own) << "the instance is made on first access only";
  EXPECT_EQ(first.sharedMaterial(), own) << "the instance takes the slot";
  EXPECT_TRUE(own->isInstance());

  own->setColor("_Color", {1, 0, 0, 1});
  EXPECT_EQ(shared.getColor("_Color"), (Color{1, 1, 1, 1}));
  EXPECT_EQ(second.sharedMaterial()->getColor("_Color"), (Color{1, 1, 1, 1}));

  // Changing the shared material reaches every renderer still using it, not the instance.
  shared.setFloat("_Glossiness", 0.5f);
  EXPECT_EQ(second.sharedMaterial()->getFloat("_Glossiness"), 0.5f);
  // The instance was copied before _Glossiness was set, so it has no such value and reads as 0.
  EXPECT_EQ(own->getFloat("_Glossiness"), 0.0f);

  // Assigning a shared material again makes the next access copy that one.
  first.setSharedMaterial(&shared);
  Material* again = first.material();
  EXPECT_NE(again, own);
  EXPECT_EQ(again->getFloat("_Glossiness"), 0.5f);
  // The first instance is still listed although no slot holds it now: one from each time
  // material() had to copy.
  EXPECT_EQ(state().materialInstances().size(), 2u);
}

// Three cases that are easy to confuse: with no slots, material() gives null; a null slot gives
// null too; but an index past the end, such as 2 with two slots, throws.
TEST_F(Rendering, MaterialSlotsEmptyOrOutOfRange) {
  auto& renderer = *make("R").addComponent<MeshRenderer>();
  EXPECT_EQ(renderer.material(), nullptr) << "no slot at all";
  renderer.setSharedMaterials({nullptr, nullptr});
  EXPECT_EQ(renderer.material(), nullptr) << "an empty slot has no instance";
  EXPECT_THROW((void)renderer.material(2), Error);
  Material shared("M");
  renderer.setSharedMaterials({&shared, nullptr, &shared});
  // materials() instances each filled slot at once. Slots 0 and 2 share a source but get separate
  // copies, which with the empty slot 1 makes two instances.
  const std::vector<Material*> own = renderer.materials();
  ASSERT_EQ(own.size(), 3u);
  EXPECT_NE(own[0], nullptr);
  EXPECT_EQ(own[1], nullptr);
  EXPECT_NE(own[2], own[0]) << "each slot gets its own instance";
  EXPECT_EQ(state().materialInstances().size(), 2u);
}

TEST_F(Rendering, ACloneSharesTheOriginalsInstanceUntilItAsksForItsOwn) {
  Material shared("Wall");
  GameObject& original = make("Original");
  auto& renderer = *original.addComponent<MeshRenderer>();
  renderer.setSharedMaterial(&shared);
  Material* own = renderer.material();

  GameObject* clone = world().instantiate(original);
  auto& cloned = *clone->getComponent<MeshRenderer>();
  EXPECT_EQ(cloned.sharedMaterial(), own);
  // The clone's slot holds the original's instance, which isn't the clone's own, so material()
  // copies that copy. That is where the doubled suffix in the name comes from.
  Material* cloneOwn = cloned.material();
  EXPECT_NE(cloneOwn, own);
  EXPECT_EQ(cloneOwn->name(), "Wall (Instance) (Instance)");
  EXPECT_EQ(renderer.material(), own) << "the original keeps its instance";
}

// Values and keywords are treated differently: property values are merged, with the source winning
// for names in both ("_Shared" goes from 1 to 2), while the keyword list is replaced, so "_OLD" is
// gone. The target's shader and name are not touched.
TEST_F(Rendering, CopyPropertiesMergesValuesAndTakesKeywordsQueueAndFlags) {
  Texture detail;
  Material source("Source");
  source.shader = "Other";
  source.setColor("_EmissionColor", {1, 0.5f, 0, 1});
  source.setTexture("_DetailTex", &detail);
  source.setFloat("_Shared", 2.0f);
  source.enableKeyword("_EMISSION");
  source.setRenderQueue(2450);
  source.globalIlluminationFlags = GlobalIlluminationFlags::RealtimeEmissive;

  Material target("Target");
  target.setFloat("_Shared", 1.0f);
  target.setFloat("_OnlyHere", 7.0f);
  target.enableKeyword("_OLD");

  target.copyPropertiesFromMaterial(source);
  EXPECT_EQ(target.getColor("_EmissionColor"), (Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(target.getTexture("_DetailTex"), &detail);
  EXPECT_EQ(target.getFloat("_Shared"), 2.0f);
  EXPECT_EQ(target.getFloat("_OnlyHere"), 7.0f) << "names the source lacks keep their values";
  EXPECT_THAT(target.keywords(), ElementsAre("_EMISSION"));
  EXPECT_EQ(target.renderQueue(), 2450);
  EXPECT_EQ(target.globalIlluminationFlags, GlobalIlluminationFlags::RealtimeEmissive);
  EXPECT_EQ(target.shader, "Standard") << "the shader stays";
  EXPECT_EQ(target.name(), "Target");

  target.copyPropertiesFromMaterial(target); // copying from itself changes nothing
  EXPECT_EQ(target.getFloat("_OnlyHere"), 7.0f);
}

// Entries are sorted by name, not by the order of the calls: _B, _A, _C comes out as _A, _B, _C. A
// name has one value of one kind, whichever setter was used last.
TEST_F(Rendering, ShaderPropertiesKeepOneValuePerNameInNameOrder) {
  ShaderProperties p;
  p.setFloat("_B", 1.5f);
  p.setColor("_A", {0.1f, 0.2f, 0.3f, 0.4f});
  p.setInt("_C", 3);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p.entries()[0].name, "_A");
  EXPECT_EQ(p.entries()[2].name, "_C");

  // Cross-reads between related kinds; defaults for absent or unrelated ones.
  EXPECT_EQ(p.getFloat("_C"), 3.0f);
  // The fraction is dropped: 1.5 reads as 1.
  EXPECT_EQ(p.getInt("_B"), 1);
  EXPECT_EQ(p.getVector("_A"), Vector4(0.1f, 0.2f, 0.3f, 0.4f));
  // A colour and a float are unrelated kinds, so the read gives the default 0 and not a component
  // of the colour.
  EXPECT_EQ(p.getFloat("_A"), 0.0f);
  EXPECT_EQ(p.getColor("_missing"), (Color{0, 0, 0, 0}));
  // A missing scale defaults to 1, not 0, so that a texture without placement is drawn at its
  // normal size.
  EXPECT_EQ(p.getTextureScale("_missing"), Vector2(1, 1));

  // Setting an existing name replaces its value, and its kind, in place.
  const ShaderProperties::Entry* before = p.entries().data();
  p.setFloat("_B", 2.5f);
  p.setVector("_C", {1, 2, 3, 4});
  EXPECT_EQ(p.entries().data(), before);
  EXPECT_TRUE(p.has("_C", ShaderPropertyType::Vector));
  // _C held the int 3 before it became a vector; reading 0 shows that nothing of the old value is
  // left.
  EXPECT_EQ(p.getInt("_C"), 0);

  // A texture keeps its placement when the texture changes, and the reverse.
  Texture a, b;
  // The offset is set before there is a texture, so the entry has to exist with placement alone
  // and then survive two texture changes.
  p.setTextureOffset("_MainTex", {0.25f, 0.5f});
  p.setTexture("_MainTex", &a);
  p.setTexture("_MainTex", &b);
  EXPECT_EQ(p.getTexture("_MainTex"), &b);
  EXPECT_EQ(p.getTextureOffset("_MainTex"), Vector2(0.25f, 0.5f));

  // Out-of-range floats read as ints saturate rather than overflow.
  p.setFloat("_Huge", 1e20f);
  // 1e20 is far above 2147483647, and converting such a float to an int with a plain cast is
  // undefined behaviour in C++.
  EXPECT_EQ(p.getInt("_Huge"), std::numeric_limits<std::int32_t>::max());
}

// A renderer has one block for itself and one for each material slot. They are stored and read
// separately, and setting them never writes to the material.
TEST_F(Rendering, PropertyBlocksOverrideARendererOrOneSlotAndLeaveTheMaterialAlone) {
  Material shared("M");
  auto& renderer = *make("R").addComponent<MeshRenderer>();
  renderer.setSharedMaterials({&shared, &shared});
  EXPECT_FALSE(renderer.hasPropertyBlock());

  MaterialPropertyBlock block;
  block.setColor("_Color0", {1, 0, 0, 1});
  renderer.setPropertyBlock(block);
  MaterialPropertyBlock slot;
  slot.setFloat("_LightIntensity", 3.0f);
  renderer.setPropertyBlock(slot, 1);
  EXPECT_TRUE(renderer.hasPropertyBlock());
  EXPECT_FALSE(shared.hasProperty("_Color0"));

  MaterialPropertyBlock out;
  renderer.getPropertyBlock(out);
  EXPECT_EQ(out.getColor("_Color0"), (Color{1, 0, 0, 1}));
  // `out` still holds _Color0 from the read before. getPropertyBlock() replaces its content
  // instead of adding to it, and slot 0, which has no block, leaves it empty.
  renderer.getPropertyBlock(out, 1);
  EXPECT_EQ(out.getFloat("_LightIntensity"), 3.0f);
  EXPECT_FALSE(out.hasProperty("_Color0")) << "a slot's block is separate from the renderer's";
  renderer.getPropertyBlock(out, 0);
  EXPECT_TRUE(out.isEmpty());

  // The renderer has two material slots, so 2 is the first index out of range, for reading as well
  // as for setting.
  EXPECT_THROW(renderer.setPropertyBlock(slot, 2), Error);
  EXPECT_THROW(renderer.getPropertyBlock(out, 2), Error);

  // Setting empty blocks clears them.
  renderer.setPropertyBlock(MaterialPropertyBlock{});
  renderer.setPropertyBlock(MaterialPropertyBlock{}, 1);
  EXPECT_FALSE(renderer.hasPropertyBlock());
}

// --- Content --------------------------------------------------------------------------------

TEST_F(Rendering, ScenesGiveLightsRenderersMaterialsAndTheirTextures) {
  // The expected numbers come from the fixture project's Main scene and its wall material, so a
  // change to those files has to be made here as well.
  loadMain();
  const Light& light = componentOn<Light>("/Lamp");
  EXPECT_EQ(light.lightType, LightType::Spot);
  EXPECT_EQ(light.intensity, 2.0f);
  EXPECT_EQ(light.range, 12.0f);
  EXPECT_EQ(light.shadows, LightShadows::Soft);
  EXPECT_EQ(light.color, (Color{1, 0.5f, 0.25f, 1}));

  const MeshRenderer& renderer = componentOn<MeshRenderer>("/Wall");
  EXPECT_EQ(renderer.lightmapIndex, 0);
  EXPECT_EQ(renderer.lightmapScaleOffset, Vector4(0.5f, 0.5f, 0, 0.5f));
  const Material* wall = renderer.sharedMaterial();
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->name(), "Wall");
  EXPECT_EQ(wall->path(), "materials/Wall.mat.json");
  EXPECT_EQ(wall->shader, "Custom/Lightmapped");
  EXPECT_THAT(wall->keywords(), ElementsAre("LIGHTMAP_ON", "_EMISSION")) << "sorted, each once";
  EXPECT_EQ(wall->getFloat("_Glossiness"), 0.25f);
  const Texture* texture = wall->getTexture("_MainTex");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->name(), "wall");
  EXPECT_EQ(texture->width, 4);
  EXPECT_EQ(texture->height, 2);
  EXPECT_EQ(wall->getTextureScale("_MainTex"), Vector2(2, 2));
  EXPECT_EQ(wall->getTextureOffset("_MainTex"), Vector2(0, 0.5f));
}

// One faulty material file and its error. `place` must match exactly, while `message` is a part of
// the text that has to appear; `name` just labels the case in failure output.
struct BadMaterial {
  const char* name;
  const char* json;
  const char* place;
  const char* message;
};

TEST_F(Rendering, BadMaterialFilesNameThePlaceOfTheFault) {
  // The queue case is one above the allowed maximum of 5000. In the case with two groups, "_X" is
  // fine under "floats" and the later one under "ints" is blamed, since a name can have just one
  // value across the groups.
  const std::array<BadMaterial, 6> cases{{
      {"queue out of range", R"({"type": "zoq::Material", "renderQueue": 5001})", "/renderQueue", "between 0 and 5000"},
      {"unknown group", R"({"type": "zoq::Material", "properties": {"float": {}}})", "/properties/float",
       "unknown member 'float'"},
      {"name in two groups", R"({"type": "zoq::Material", "properties": {"floats": {"_X": 1}, "ints": {"_X": 1}}})",
       "/properties/ints/_X", "given twice"},
      {"colour of two numbers", R"({"type": "zoq::Material", "properties": {"colors": {"_C": [1, 2]}}})",
       "/properties/colors/_C", "expected 3 to 4 numbers"},
      {"texture member", R"({"type": "zoq::Material", "properties": {"textures": {"_T": {"tex": null}}}})",
       "/properties/textures/_T/tex", "unknown member 'tex'"},
      {"empty keyword", R"({"type": "zoq::Material", "keywords": ["A", ""]})", "/keywords/1", "can't be empty"},
  }};
  // The process id keeps test processes running at the same time out of each other's folder. A
  // folder left behind under the same id is removed before copying.
  const fs::path base = fs::temp_directory_path() / ("zoq_bad_material_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::copy(kProject, base, fs::copy_options::recursive);
  const auto project = Project::open(base);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string file = "materials/bad" + std::to_string(i) + ".json";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before loadAsset() opens the file.
    std::ofstream(base / file) << cases[i].json;
    try {
      project->loadAsset(world(), file, Material::staticType());
      ADD_FAILURE() << cases[i].name << ": no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), file) << cases[i].name;
      EXPECT_EQ(e.place(), cases[i].place) << cases[i].name;
      EXPECT_THAT(e.message(), HasSubstr(cases[i].message)) << cases[i].name;
    }
  }
  fs::remove_all(base);
}

// Writes the loaded wall material to JSON, puts that into a copy of the project as a new file,
// loads it from there and compares the two.
TEST_F(Rendering, MaterialFieldsReadBackAsTheyWereWritten) {
  loadMain();
  const Material& wall = *componentOn<MeshRenderer>("/Wall").sharedMaterial();
  JsonWriter writer(false);
  // The asset path is enough for this writer because the references in a material are to textures,
  // which are assets and not scene objects.
  struct Paths final : ReferenceWriter {
    explicit Paths(World& w) : world(w) {}
    std::string referenceText(const Object& o) override { return world.assets().pathOf(o); }
    World& world;
  } paths(world());
  WriteContext out{&paths};
  writer.beginObject();
  // writeFields() doesn't write the type, so it is added by hand as the first member, as in the
  // material texts above.
  writer.key("type");
  writer.value("zoq::Material");
  writeFields(out, writer, Material::staticType(), static_cast<const Object*>(&wall));
  writer.endObject();

  const fs::path base = fs::temp_directory_path() / ("zoq_material_round_trip_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::copy(kProject, base, fs::copy_options::recursive);
  std::ofstream(base / "materials" / "Copy.json") << writer.str();
  {
    // A second world has its own asset table, so the material and its texture must be loaded again
    // and can't be the ones already in memory. The block ends the project and the world before the
    // folder is deleted.
    World other;
    const auto project = Project::open(base);
    project->install(other);
    auto* copy = static_cast<Material*>(project->loadAsset(other, "materials/Copy.json", Material::staticType()));
    // The name comes from the file name and not from the written fields, or it would be "Wall".
    EXPECT_EQ(copy->name(), "Copy");
    EXPECT_EQ(copy->shader, wall.shader);
    EXPECT_EQ(copy->keywords(), wall.keywords());
    EXPECT_EQ(copy->renderQueue(), wall.renderQueue());
    EXPECT_EQ(copy->properties().size(), wall.properties().size());
    EXPECT_EQ(copy->getTextureScale("_MainTex"), Vector2(2, 2));
    EXPECT_EQ(copy->getTexture("_MainTex")->path(), "textures/wall.png");
  }
  fs::remove_all(base);
}

// --- Render state ---------------------------------------------------------------------------

TEST_F(Rendering, TheLightmapTableIsReplacedAsAWhole) {
  Texture a, b;
  // Each entry is colour, direction and shadow mask, in that order, and any of them may be null.
  // Setting an empty table removes both entries rather than leaving the old ones beyond the new
  // size.
  state().setLightmaps({{&a, nullptr, nullptr}, {&b, &a, &b}});
  ASSERT_EQ(state().lightmaps().size(), 2u);
  EXPECT_EQ(state().lightmaps()[1].lightmapDir.get(), &a);
  state().setLightmaps({});
  EXPECT_TRUE(state().lightmaps().empty());
  EXPECT_EQ(state().lightmapsMode(), LightmapsMode::NonDirectional);
}

// The number of probes comes from the loaded groups; setBakedProbes() can just replace their
// values. Its list must have one item per probe, and without probes even an empty list is refused.
TEST_F(Rendering, LightProbesComeWithTheirSceneAndTakeValuesAsAWhole) {
  EXPECT_THROW(state().setBakedProbes({}), Error) << "no probes loaded yet";
  loadMain();
  ASSERT_EQ(state().lightProbeCount(), 2u);
  EXPECT_EQ(state().lightProbePositions()[1], Vector3(2, 1, 0));
  EXPECT_EQ(state().bakedProbes()[0], SphericalHarmonicsL2{}) << "no baked values given";

  std::vector<SphericalHarmonicsL2> values(2);
  // Gives each coefficient its own index as value, so at(channel, coefficient) shows directly
  // which element it read: at(1, 0) is 1 * 9 + 0 = 9.
  for (std::size_t i = 0; i < SphericalHarmonicsL2::kCount; ++i) values[1].values[i] = static_cast<float>(i);
  state().setBakedProbes(values);
  EXPECT_EQ(state().bakedProbes()[1].at(2, 8), 26.0f) << "blue, coefficient 8 = index 2 * 9 + 8";
  EXPECT_EQ(state().bakedProbes()[1].at(1, 0), 9.0f);

  // There are two probes, so three values are refused.
  const std::vector<SphericalHarmonicsL2> three(3);
  EXPECT_THROW(state().setBakedProbes(three), Error);
  EXPECT_EQ(state().bakedProbes()[1].at(2, 8), 26.0f) << "a refused assignment changes nothing";

  // Destroying the group (as unloading its scene does) takes its probes away.
  world().destroyImmediate(world().find("Lighting"));
  EXPECT_FALSE(state().hasLightProbes());
}

TEST_F(Rendering, ProbeGroupsAddTheirProbesInLoadOrderWithMissingValuesAtZero) {
  // Objects made inactive load (and so add their probes) when first activated.
  GameObject& first = make("First");
  first.setActive(false);
  auto& a = *first.addComponent<LightProbeGroup>();
  a.probePositions = {{0, 0, 0}};
  SphericalHarmonicsL2 one;
  one.values.fill(1.0f);
  a.bakedProbes = {one, one}; // one more value than probes: ignored
  GameObject& second = make("Second");
  second.setActive(false);
  auto& b = *second.addComponent<LightProbeGroup>();
  b.probePositions = {{1, 0, 0}, {2, 0, 0}};
  b.bakedProbes = {one}; // one fewer: the last probe is zero
  EXPECT_FALSE(state().hasLightProbes());
  // Second is activated before First, so its two probes come first although it was created later.
  // The table is then (1, 0, 0), (2, 0, 0), (0, 0, 0).
  second.setActive(true);
  first.setActive(true);
  ASSERT_EQ(state().lightProbeCount(), 3u);
  EXPECT_EQ(state().lightProbePositions()[0], Vector3(1, 0, 0));
  // Index 1 is Second's last probe, which had no baked value. Index 2 is First's single probe,
  // with the first of its two values.
  EXPECT_EQ(state().bakedProbes()[1], SphericalHarmonicsL2{});
  EXPECT_EQ(state().bakedProbes()[2], one);
  second.setActive(false);
  EXPECT_EQ(state().lightProbeCount(), 3u) << "probes belong to the scene, not to the object's activity";
  // Destroying takes Second's probes out, unlike deactivating, and First's probe moves from index
  // 2 to 0.
  world().destroyImmediate(&second);
  ASSERT_EQ(state().lightProbeCount(), 1u);
  EXPECT_EQ(state().lightProbePositions()[0], Vector3(0, 0, 0));
}

TEST_F(Rendering, TheActiveScenesRenderSettingsAreInEffect) {
  RenderSettings& before = state().renderSettings();
  before.fogDensity = 0.5f; // the world's own settings, before any scene is active
  loadMain();
  const RenderSettings& main = state().renderSettings();
  EXPECT_TRUE(main.fog) << "from the scene's SceneRenderSettings";
  EXPECT_EQ(main.fogColor, (Color{0.2f, 0.3f, 0.4f, 1}));
  EXPECT_EQ(main.ambientMode, AmbientMode::Flat);
  // The 0.5 set on the world's own settings doesn't carry over into the scene's.
  EXPECT_EQ(main.fogDensity, 0.01f);

  // Creating a loaded scene doesn't make it active, so its settings can be changed while Main's
  // stay in effect; setActiveScene() is what switches them.
  Scene& other = world().scenes().createLoadedScene("Other");
  state().renderSettings(other).fogColor = {1, 0, 0, 1};
  EXPECT_TRUE(state().renderSettings().fog) << "Main is still active";
  world().scenes().setActiveScene(&other);
  EXPECT_FALSE(state().renderSettings().fog);
  EXPECT_EQ(state().renderSettings().fogColor, (Color{1, 0, 0, 1}));

  // A scene unloaded and made again starts over at the defaults.
  world().scenes().unloadSceneAsync(&other);
  // Unloading is asynchronous, so the world is stepped before the scene is made again. With the
  // same name as before, settings remembered by name would still show the red fog.
  run(2);
  Scene& again = world().scenes().createLoadedScene("Other");
  EXPECT_EQ(state().renderSettings(again).fogColor, RenderSettings{}.fogColor);
}

TEST_F(Rendering, AQualityLevelPutsItsValuesInEffectAndKeepsItsOwn) {
  // The public fields are the values in effect, copied from a level by setLevel(). Editing them
  // leaves the stored level alone, and choosing the same level again brings its values back.
  QualitySettings& q = state().quality();
  EXPECT_THAT(q.names(), ElementsAre("Very Low", "Low", "Medium", "High", "Very High", "Ultra"));
  EXPECT_EQ(q.level(), 5);
  ASSERT_TRUE(q.setLevel(2));
  EXPECT_EQ(q.pixelLightCount, 1);
  EXPECT_EQ(q.shadows, ShadowQuality::HardOnly);

  q.pixelLightCount = 5;
  q.shadowDistance = 40.0f;
  q.shadowProjection = ShadowProjection::CloseFit;
  EXPECT_EQ(q.levels()[2].pixelLightCount, 1) << "the level's stored value stays";
  ASSERT_TRUE(q.setLevel(2));
  EXPECT_EQ(q.pixelLightCount, 1);

  // An index outside the six levels is refused with false and changes nothing, whereas a bad call
  // to setLevels() throws: there must be at least one level, and the chosen index must lie within
  // the list.
  EXPECT_FALSE(q.setLevel(6));
  EXPECT_FALSE(q.setLevel(-1));
  EXPECT_EQ(q.level(), 2);
  EXPECT_THROW(q.setLevels({}, 0), Error);
  EXPECT_THROW(q.setLevels({QualityLevel{}}, 1), Error);
}

// --- Snapshots ------------------------------------------------------------------------------

TEST_F(Rendering, SnapshotSectionsListTheRenderStateInAFixedOrder) {
  loadMain();
  Texture* wallTexture = componentOn<MeshRenderer>("/Wall").sharedMaterial()->getTexture("_MainTex");
  state().setGlobalFloat("_lerpControl", 0.25f);
  // Set in the reverse of name order, yet expected sorted. A texture set to null is still listed,
  // as null, and isn't left out.
  state().setGlobalTexture("_CustomLightmap1", wallTexture);
  state().setGlobalTexture("_CustomLightmap0", nullptr);
  state().setGlobalColor("LightDirectionC0", {1, 1, 1, 1});
  state().setLightmaps({{wallTexture, nullptr, nullptr}});
  state().setLightmapsMode(LightmapsMode::CombinedDirectional);
  // material() puts an instance into the wall's slot. The snapshot is expected to list the shared
  // asset by its path and the instance, which has none, by its name and type.
  componentOn<MeshRenderer>("/Wall").material()->setColor("_EmissionColor", {0, 1, 0, 1});

  const std::string snapshot = writeSnapshot(world());
  EXPECT_EQ(
      section(snapshot, "globalShaderProperties"),
      "{\n    \"floats\": {\n      \"_lerpControl\": 0.25\n    },\n"
      "    \"colors\": {\n      \"LightDirectionC0\": [1, 1, 1, 1]\n    },\n"
      "    \"textures\": {\n      \"_CustomLightmap0\": null,\n      \"_CustomLightmap1\": \"textures/wall.png\"\n"
      "    }\n  },");
  EXPECT_EQ(section(snapshot, "lightmaps"),
            "[\n    {\n      \"lightmapColor\": \"textures/wall.png\",\n      \"lightmapDir\": null,\n"
            "      \"shadowMask\": null\n    }\n  ],");
  EXPECT_EQ(section(snapshot, "lightmapsMode"), "\"CombinedDirectional\",");
  EXPECT_THAT(section(snapshot, "lightProbes"), HasSubstr("\"position\": [2, 1, 0]"));
  EXPECT_THAT(section(snapshot, "renderSettings"), HasSubstr("\"scene\": \"Main\",\n    \"fog\": true"));
  EXPECT_THAT(section(snapshot, "qualitySettings"), HasSubstr("\"level\": 5"));
  const std::string materials = section(snapshot, "materials");
  EXPECT_THAT(materials, HasSubstr("\"material\": \"materials/Wall.mat.json\""));
  EXPECT_THAT(materials, HasSubstr("\"material\": \"Wall (Instance) (zoq::Material)\""));
  EXPECT_THAT(materials, HasSubstr("\"_EmissionColor\": [0, 1, 0, 1]"));

  // The wall's renderer points at its instance now.
  EXPECT_THAT(snapshot, HasSubstr("\"materials\": [\"Wall (Instance) (zoq::Material)\"]"));
  // Writing has no effect on the world, so a second snapshot is the same to the last character.
  EXPECT_EQ(writeSnapshot(world()), snapshot);
}

TEST_F(Rendering, GlobalPropertiesAreWrittenByNameWhateverTheOrderTheyWereSet) {
  // Each call uses a new World, so the two runs share no state. The value is derived from the name
  // and not from the position, so the order of the calls is the one difference between them.
  const auto sectionOf = [this](bool reversed) {
    World w;
    RenderState& s = RenderState::of(w);
    const std::array<std::string, 3> names{"_b", "_a", "_C"};
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[reversed ? names.size() - 1 - i : i];
      s.setGlobalFloat(name, static_cast<float>(name.size()));
    }
    return section(writeSnapshot(w), "globalShaderProperties");
  };
  const std::string forward = sectionOf(false);
  EXPECT_EQ(forward, sectionOf(true));
  EXPECT_LT(forward.find("_C"), forward.find("_a")) << "byte order: capitals first";
}

// --- Other renderers ------------------------------------------------------------------------

TEST_F(Rendering, LineRenderersKeepTheirPointsAndRefuseIndexesOutOfRange) {
  auto& line = *make("Line").addComponent<LineRenderer>();
  const std::array<Vector3, 3> points{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0)};
  line.setPositions(points);
  ASSERT_EQ(line.positionCount(), 3u);
  const Vector3* storage = line.positions().data();
  line.setPosition(2, {2, 2, 0});
  // Two points replace three. The address stays the same, but the count is now 2, so index 2,
  // valid a moment ago, is refused.
  line.setPositions(std::span(points).first(2));
  EXPECT_EQ(line.positions().data(), storage) << "fewer points reuse the storage";
  EXPECT_EQ(line.getPosition(1), Vector3(1, 0, 0));
  EXPECT_THROW(line.setPosition(2, {}), Error);
  EXPECT_THROW((void)line.getPosition(5), Error);
  // Growing to 4 makes index 3 valid, and the new last point is at the origin.
  line.setPositionCount(4);
  EXPECT_EQ(line.getPosition(3), Vector3(0, 0, 0));

  auto& skinned = *make("Skin").addComponent<SkinnedMeshRenderer>();
  // Two weights allow the indexes 0 and 1; setting index 2 throws instead of growing the list.
  skinned.setBlendShapeCount(2);
  skinned.setBlendShapeWeight(1, 100.0f);
  EXPECT_EQ(skinned.getBlendShapeWeight(1), 100.0f);
  EXPECT_THROW(skinned.setBlendShapeWeight(2, 1.0f), Error);
}

// --- Image headers --------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// Takes the low 16 bits of `v`, high byte first. put32be() builds on it with the upper half first,
// so 13 becomes 0, 0, 0, 13.
void put16be(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void put32be(Bytes& b, std::uint32_t v) {
  put16be(b, v >> 16);
  put16be(b, v & 0xFFFF);
}
// The conversion to unsigned keeps the two's complement bits, so the negative window corner -2 is
// written as FE FF FF FF.
void put32le(Bytes& b, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The names and types in an EXR header end with a zero byte.
void putText(Bytes& b, std::string_view text) {
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
}

// The 8 signature bytes are followed by the chunk length at byte 8, "IHDR" at 12, the width at 16
// and the height at 20. The last four zeros stand where the checksum goes; the good cases load
// with it, so the reader doesn't verify it.
Bytes png(std::uint32_t w, std::uint32_t h) {
  Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put32be(b, 13);
  b.insert(b.end(), {'I', 'H', 'D', 'R'});
  put32be(b, w);
  put32be(b, h);
  b.insert(b.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

// The start marker and APP0 take 2 + 2 + 16 = 20 bytes, so with `frameFirst` false the scan marker
// sits at byte 20, the place the bad case expects. The frame's length of 11 counts itself: 2 + 1 +
// 2 + 2 + 1 + 3.
Bytes jpeg(bool frameFirst) {
  Bytes b{0xFF, 0xD8, 0xFF, 0xE0};
  put16be(b, 16); // APP0 of 14 bytes of content
  b.insert(b.end(), {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  if (!frameFirst) b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x02});
  b.insert(b.end(), {0xFF, 0xFF, 0xC2}); // a fill byte, then progressive SOF2
  put16be(b, 11);
  b.push_back(8);
  put16be(b, 480); // height
  put16be(b, 640); // width
  b.insert(b.end(), {1, 1, 0x11, 0});
  return b;
}

// The compression attribute ends at byte 37: 8 bytes of magic and version, 12 + 12 of text, 4 of
// size and 1 of value. Without a window, byte 37 is the end of the header. With one, its 16 bytes
// of value start at 37 + 11 + 6 + 4 = 58.
Bytes exr(bool withWindow) {
  Bytes b{0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
  putText(b, "compression");
  putText(b, "compression");
  put32le(b, 1);
  b.push_back(0);
  if (withWindow) {
    putText(b, "dataWindow");
    putText(b, "box2i");
    put32le(b, 16);
    // Both corners belong to the window, so the size is 125 - (-2) + 1 = 128 by 63 - 0 + 1 = 64.
    for (std::int32_t v : {-2, 0, 125, 63}) put32le(b, v);
  }
  b.push_back(0); // end of header
  return b;
}

// A TGA header is 18 bytes with the size in little-endian order, so 0x00, 0x01 is 256. The image
// type in byte 2 decides acceptance: 10 is read, 4 is refused.
Bytes tga(std::uint8_t type) {
  Bytes b(18, 0);
  b[2] = type;
  b[12] = 0x00;
  b[13] = 0x01; // width 256
  b[14] = 100;  // height 100
  b[16] = 32;
  return b;
}

// The ending selects the format, whatever its case, and .jpg and .jpeg are the same.
TEST_F(Rendering, ImageHeadersGiveTheSize) {
  struct Good {
    const char* ending;
    Bytes bytes;
    int width;
    int height;
  };
  const std::vector<Good> cases{{".png", png(4, 2), 4, 2},      {".PNG", png(1, 1), 1, 1},
                                {".jpg", jpeg(true), 640, 480}, {".jpeg", jpeg(true), 640, 480},
                                {".tga", tga(10), 256, 100},    {".exr", exr(true), 128, 64}};
  for (const Good& c : cases) {
    const auto texture = Texture::fromImageHeader(c.bytes, c.ending, "t");
    EXPECT_EQ(texture->width, c.width) << c.ending;
    EXPECT_EQ(texture->height, c.height) << c.ending;
  }
}

// The place is where the faulty item begins, not where the bytes run out or differ: the altered
// signature is reported at byte 0 although byte 1 is the changed one.
TEST_F(Rendering, BadImageHeadersNameTheByteOfTheFault) {
  struct Bad {
    const char* name;
    const char* ending;
    Bytes bytes;
    const char* place;
    const char* message;
  };
  Bytes badSignature = png(4, 4);
  badSignature[1] = 'Q';
  Bytes cutPng = png(4, 4);
  // Keeps the width and drops the height, so the IHDR chunk that starts at byte 8 is incomplete.
  cutPng.resize(20);
  Bytes cutExr = exr(true);
  // Leaves 65 of 75 bytes, which cuts the window's value after 7 of its 16 bytes; the error names
  // byte 58, where that value starts.
  cutExr.resize(cutExr.size() - 10);
  const std::vector<Bad> cases{
      {"wrong signature", ".png", badSignature, "byte 0", "not a PNG file"},
      {"cut in IHDR", ".png", cutPng, "byte 8", "ends before the IHDR chunk"},
      {"zero width", ".png", png(0, 4), "byte 16", "size 0 x 4 is not valid"},
      {"width beyond 2^31", ".png", png(0x80000000u, 4), "byte 16", "is not valid"},
      {"empty file", ".jpg", {}, "byte 0", "ends before the JPEG start marker"},
      {"scan before frame", ".jpg", jpeg(false), "byte 20", "no frame header before the image data"},
      {"not a tga", ".tga", tga(4), "byte 2", "image type 4"},
      {"no data window", ".exr", exr(false), "byte 37", "no dataWindow"},
      {"cut attribute", ".exr", cutExr, "byte 58", "ends before the end of an attribute"},
  };
  // A case that gives no error is recorded and the loop goes on, so one run shows all the failing
  // cases.
  for (const Bad& c : cases) {
    try {
      (void)Texture::fromImageHeader(c.bytes, c.ending, "images/x");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "images/x") << c.name;
      EXPECT_EQ(e.place(), c.place) << c.name;
      EXPECT_THAT(e.message(), HasSubstr(c.message)) << c.name;
    }
  }
}

} // namespace
} // namespace zoq::testing
