// Loading by resource path: the look-up rule, caching, release of unused resources (and of what
// they pulled in), and confinement to the Resources folder.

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
using ::testing::HasSubstr;

// Each test works on its own copy of this tree. The fixture copies it, opens the copy as a project
// and installs that in the test's world. The tests then load through Resources by path and check
// which object comes back, what a release takes away, or which error is thrown. They add links and
// broken files to the copy, so this source tree is only read.
const fs::path kFixture = fs::path(ZOQ_FIXTURES_DIR) / "resources" / "project";

/// The fixture project copied to a fresh temporary folder (links are made in the copy), with a
/// folder beside it that is outside the project.
class ResourceProject : public TestWorld {
public:
  ResourceProject() {
    // The process id separates test programs running at the same time, the counter separates tests
    // within one program: the second fixture made in process 4711 gets zoq_resources_4711_2.
    static int counter = 0;
    base_ =
        fs::temp_directory_path() / ("zoq_resources_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    // An earlier run that ended early may have left a folder of the same name. A missing folder is
    // no error here.
    fs::remove_all(base_);
    // This also creates base_, which must exist before the copy below, as fs::copy makes the
    // target folder but not its parents.
    fs::create_directories(outside());
    fs::copy(kFixture, dir(), fs::copy_options::recursive);
    // The target for links that lead out of the project. The temporary stream closes at the end of
    // the statement, so the content is on disk before any test reads it.
    std::ofstream(outside() / "secret.txt") << "outside";
    project_ = Project::open(dir());
    project_->install(world());
  }
  ~ResourceProject() override {
    // world_ is a member of the base class, so without this it would outlive project_, which goes
    // with the derived part.
    world_.reset(); // before the project it refers to
    // With an error code a failed clean-up is ignored; the throwing overload could end the program
    // from inside a destructor.
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  ResourceProject(const ResourceProject&) = delete;
  ResourceProject& operator=(const ResourceProject&) = delete;

protected:
  // The project sits one level below base_, so there is a real sibling to escape to, and removing
  // base_ clears both.
  [[nodiscard]] fs::path dir() const { return base_ / "project"; }
  [[nodiscard]] fs::path outside() const { return base_ / "outside"; }

  // The bare pointer does not notice a release. Tests that check for one keep a Handle, which
  // becomes empty when the object is gone.
  template <class T>
  T* load(std::string_view path) {
    return Resources::load<T>(world(), path);
  }

  /// Releases unused resources now, as the next scene phase would.
  std::size_t releaseUnused() { return world().assets().releaseResources(); }

  fs::path base_;
  std::unique_ptr<Project> project_;
};

// --- Look-up --------------------------------------------------------------------------------

TEST_F(ResourceProject, APathWithoutEndingFindsTheFirstFileOfTheRequestedType) {
  struct Case {
    const char* path;
    const TypeInfo* type;
    const char* key; // asset database path, or nullptr for none
  };
  // The same path can give different results by type: Scenarios/Day/M finds M.mat.json as a
  // Material and as an Object, which a material also is, but nothing as a TextAsset.
  const std::vector<Case> cases{
      {"Scenarios/Day/mapconfig", &TextAsset::staticType(), "Resources/Scenarios/Day/mapconfig.txt"},
      {"Scenarios/Night/mapconfig", &TextAsset::staticType(), "Resources/Scenarios/Night/mapconfig.json"},
      {"Scenarios/Day/notes", &TextAsset::staticType(), "Resources/Scenarios/Day/notes.json"},
      {"Scenarios/Day/notes", &Material::staticType(), nullptr}, // plain JSON is no material
      {"Scenarios/Day/M", &Material::staticType(), "Resources/Scenarios/Day/M.mat.json"},
      {"Scenarios/Day/M", &TextAsset::staticType(), nullptr},
      {"Scenarios/Day/M", &Object::staticType(), "Resources/Scenarios/Day/M.mat.json"},
      {"Scenarios/Day/Lightmap-0_comp_light", &Texture::staticType(),
       "Resources/Scenarios/Day/Lightmap-0_comp_light.png"},
      {"Scenarios/Day/Sky", &Texture::staticType(), "Resources/Scenarios/Day/Sky.json"}, // a texture data asset
      {"Scenarios/Day/Sky", &Material::staticType(), nullptr},                           // a data asset of another type
      {"Scenarios/Day/mapconfig.txt", &TextAsset::staticType(), nullptr},                // the ending is not written
      {"Scenarios/day/mapconfig", &TextAsset::staticType(), nullptr},                    // names are case-sensitive
      {"Scenarios/Day/missing", &Object::staticType(), nullptr},
      {"Scenarios/Day/", &Object::staticType(), nullptr},
      {"", &Object::staticType(), nullptr},
      {"./Scenarios//Day/./mapconfig", &TextAsset::staticType(), "Resources/Scenarios/Day/mapconfig.txt"},
  };
  for (const Case& c : cases) {
    Object* found = Resources::load(world(), c.path, *c.type);
    if (c.key == nullptr) {
      // Finding nothing is an ordinary null result, not an exception; the refused paths further
      // down throw instead.
      EXPECT_EQ(found, nullptr) << c.path << " as " << c.type->name();
      continue;
    }
    ASSERT_NE(found, nullptr) << c.path << " as " << c.type->name();
    EXPECT_EQ(world().assets().pathOf(*found), c.key) << c.path;
    // A row may ask for a base type, such as Object for a material, so the check is isA and not
    // equality.
    EXPECT_TRUE(found->type().isA(*c.type)) << c.path;
  }
  EXPECT_TRUE(messages().empty()) << "a missing resource is the caller's to report";
}

TEST_F(ResourceProject, LoadedResourcesAreHeldOnceAndFlagged) {
  TextAsset* config = load<TextAsset>("Scenarios/Day/mapconfig");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->name(), "mapconfig");
  // The file's text arrives unparsed, down to the final newline, although it holds JSON.
  EXPECT_EQ(config->text, "{\"uid\": \"day\", \"lightmapsMode\": 1, \"lightmaps\": [\"Lightmap-0_comp_light\"]}\n");
  EXPECT_TRUE(config->isResource());
  // The second load returns the same object, so callers share one copy.
  EXPECT_EQ(load<TextAsset>("Scenarios/Day/mapconfig"), config);

  // The mark itself is not part of the text.
  EXPECT_EQ(load<TextAsset>("Scenarios/Day/bom")->text, "with a byte-order mark\n");

  Texture* lightmap = load<Texture>("Scenarios/Day/Lightmap-0_comp_light");
  ASSERT_NE(lightmap, nullptr);
  EXPECT_EQ(lightmap->name(), "Lightmap-0_comp_light");
  EXPECT_EQ(lightmap->width, 8);

  // A material and the texture it names are both resources.
  Material* m = load<Material>("Scenarios/Day/M");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name(), "M");
  EXPECT_EQ(m->renderQueue(), 2450);
  Texture* detail = m->getTexture("_DetailTex");
  ASSERT_NE(detail, nullptr);
  // The texture was never loaded by path, only named by the material, yet it carries the flag too
  // and so can be released.
  EXPECT_TRUE(detail->isResource());
}

// Whoever loads a file first decides its lifetime. Loaded as project content, the texture lacks
// the resource flag, so a later load by resource path returns the same object, but unloadAsset
// answers false and a release passes it over.
TEST_F(ResourceProject, AFileAlreadyLoadedAsProjectContentIsSharedButNeverReleased) {
  Object* asContent = project_->loadAsset(world(), "Resources/Scenarios/Day/detail.png", Texture::staticType());
  Texture* asResource = load<Texture>("Scenarios/Day/detail");
  EXPECT_EQ(asResource, asContent);
  EXPECT_FALSE(asResource->isResource());
  EXPECT_FALSE(Resources::unloadAsset(world(), asResource));
  releaseUnused();
  EXPECT_EQ(load<Texture>("Scenarios/Day/detail"), asContent);
}

// --- Release --------------------------------------------------------------------------------

TEST_F(ResourceProject, UnloadAssetReleasesOneResourceAtOnce) {
  Material* first = load<Material>("Scenarios/Day/M");
  // Taken before the unload, since first must not be used afterwards.
  const Handle<Material> handle(first);
  EXPECT_TRUE(Resources::unloadAsset(world(), first));
  EXPECT_EQ(handle.get(), nullptr);
  // Null is accepted and reported as nothing unloaded.
  EXPECT_FALSE(Resources::unloadAsset(world(), nullptr));
  // The new pointer is not compared with first, because the allocator may hand out the same
  // address again.
  Material* again = load<Material>("Scenarios/Day/M");
  ASSERT_NE(again, nullptr) << "loading again reads the file again";
  EXPECT_EQ(again->getColor("_EmissionColor"), (Color{1, 0.5f, 0, 1}));
}

TEST_F(ResourceProject, UnusedResourcesAreReleasedAndWhatPullsThemInIsNot) {
  // Handles only observe: config is released below while its handle is still in scope.
  const Handle<TextAsset> config = load<TextAsset>("Scenarios/Day/mapconfig");
  const Handle<Material> material = load<Material>("Scenarios/Day/M");
  const Handle<Texture> detail = material->getTexture("_DetailTex");
  ASSERT_TRUE(detail);

  // A renderer's slot holds the material, which holds its texture.
  Scene& scene = testScene();
  auto& renderer = *world().createGameObject("R", &scene)->addComponent<MeshRenderer>();
  renderer.setSharedMaterial(material.get());
  // Three resources are loaded: the text goes now, the material and its texture stay until the
  // slot is cleared, which makes the count of 2 below.
  EXPECT_EQ(releaseUnused(), 1u);
  EXPECT_FALSE(config) << "nothing refers to the text";
  EXPECT_TRUE(material);
  EXPECT_TRUE(detail) << "kept by the material that is kept";

  renderer.setSharedMaterial(nullptr);
  EXPECT_EQ(releaseUnused(), 2u);
  EXPECT_FALSE(material);
  EXPECT_FALSE(detail);
}

TEST_F(ResourceProject, ResourcesHeldByTheRenderStateSurviveUnloadUnusedAssets) {
  // A scenario's lightmaps and the textures its materials bring into scene materials are loaded
  // by resource path; releasing unused assets after a level unload must not take them away.
  RenderState& render = RenderState::of(world());
  const Handle<Texture> colour = load<Texture>("Scenarios/Day/Lightmap-0_comp_light");
  const Handle<Texture> direction = load<Texture>("Scenarios/Day/Lightmap-0_comp_dir");
  const Handle<Texture> blend = load<Texture>("Scenarios/Night/Lightmap-0_comp_light");
  // The two textures are now held only through the render state, as handles keep nothing alive.
  render.setLightmaps({{colour.get(), direction.get(), nullptr}});
  render.setGlobalTexture("_CustomLightmap1", blend.get());

  // The scenario's material is copied into a project material and released; its texture stays
  // in use through the copy.
  auto* scenery =
      static_cast<Material*>(project_->loadAsset(world(), "materials/Wall.mat.json", Material::staticType()));
  Material* scenario = load<Material>("Scenarios/Day/M");
  const Handle<Texture> detail = scenario->getTexture("_DetailTex");
  // The copy must come before the unload, so that scenery names the texture by the time the
  // scenario material is gone.
  scenery->copyPropertiesFromMaterial(*scenario);
  EXPECT_TRUE(Resources::unloadAsset(world(), scenario));

  const auto op = Resources::unloadUnusedAssets(world());
  // Unlike unloadAsset, this request is carried out by the world as it runs; one frame is enough
  // to finish it.
  run(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(colour);
  EXPECT_TRUE(direction);
  EXPECT_TRUE(blend);
  EXPECT_TRUE(detail);
  EXPECT_EQ(scenery->getTexture("_DetailTex"), detail.get());

  render.setLightmaps({});
  render.setGlobalTexture("_CustomLightmap1", nullptr);
  // Colour, direction and blend make three. The detail texture is not counted, because scenery
  // still names it.
  EXPECT_EQ(releaseUnused(), 3u);
  EXPECT_FALSE(colour);
  EXPECT_TRUE(detail);
}

TEST_F(ResourceProject, MaterialInstancesNoRendererUsesAreReleasedWithUnusedAssets) {
  Scene& scene = testScene();
  Material* shared = load<Material>("Scenarios/Day/M");
  // Needed because the shared material is released below, after which the bare pointer is invalid.
  const Handle<Material> sharedHandle(shared);
  auto& kept = *world().createGameObject("Kept", &scene)->addComponent<MeshRenderer>();
  auto& gone = *world().createGameObject("Gone", &scene)->addComponent<MeshRenderer>();
  kept.setSharedMaterial(shared);
  gone.setSharedMaterial(shared);
  // Asking for material() gives the renderer its own copy in place of the shared one, so after
  // both calls no renderer holds the shared material.
  const Handle<Material> keptInstance = kept.material();
  const Handle<Material> goneInstance = gone.material();
  const Handle<Texture> detail = shared->getTexture("_DetailTex");
  // Destroyed at once, so that the renderer no longer counts as a user when the release runs.
  world().destroyImmediate(&gone.gameObject());

  releaseUnused();
  EXPECT_TRUE(keptInstance);
  EXPECT_FALSE(goneInstance) << "its renderer is gone";
  EXPECT_FALSE(sharedHandle) << "the instances were copied from it, they don't use it";
  EXPECT_TRUE(detail) << "the kept instance still names the texture";
  // The released instance has also left the render state's list, leaving only the kept one.
  EXPECT_EQ(RenderState::of(world()).materialInstances().size(), 1u);
}

// --- Confinement ----------------------------------------------------------------------------

TEST_F(ResourceProject, PathsLeavingTheResourcesFolderAreRefused) {
  // Two links lead out, one by folder and one by file; Alias leads to a folder inside Resources
  // and must keep working.
  fs::create_directory_symlink(outside(), dir() / "Resources" / "Out");
  fs::create_symlink(outside() / "secret.txt", dir() / "Resources" / "Scenarios" / "leak.txt");
  fs::create_directory_symlink(dir() / "Resources" / "Scenarios" / "Day", dir() / "Resources" / "Alias");

  struct Case {
    const char* path;
    const char* reason;
  };
  // Scenarios/../../materials/Wall steps into Scenarios, back to Resources and then above it, so
  // it is refused although it stays within the project. Out/not-there is refused even though no
  // such file exists, rather than answered with null.
  const std::vector<Case> cases{
      {"../project.json", "leaves the Resources folder"},
      {"Scenarios/../../materials/Wall", "leaves the Resources folder"},
      {"/etc/passwd", "is absolute"},
      {"Out/secret", "leads outside the Resources folder (through a link)"},
      {"Out/not-there", "leads outside the Resources folder (through a link)"},
      {"Scenarios/leak", "leads outside the Resources folder (through a link)"},
  };
  for (const Case& c : cases) {
    try {
      (void)load<TextAsset>(c.path);
      // This records a failure without leaving the loop, so the remaining paths are still tried.
      ADD_FAILURE() << c.path << ": not refused";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::string("resource path '") + c.path + "' is refused")) << c.path;
      EXPECT_THAT(e.what(), HasSubstr(c.reason)) << c.path;
    }
  }
  // The explicit length keeps the zero byte in the path; built from the literal alone, the view
  // would end after the a.
  EXPECT_THROW((void)load<TextAsset>(std::string_view("a\0b", 3)), Error);

  // A link that stays inside Resources is an ordinary folder.
  TextAsset* viaAlias = load<TextAsset>("Alias/mapconfig");
  ASSERT_NE(viaAlias, nullptr);
  EXPECT_THAT(viaAlias->text, HasSubstr("\"day\""));
}

// A folder is resolved once for all its files: a file that is a link is still followed each time,
// even to a file that does not exist, and wherever the folder was reached from.
TEST_F(ResourceProject, LinkedFilesInAFolderAlreadyResolvedAreStillFollowed) {
  const fs::path day = dir() / "Resources" / "Scenarios" / "Day";
  // This load must come before the links are made, otherwise the test would not cover a folder
  // that is already resolved.
  ASSERT_NE(load<TextAsset>("Scenarios/Day/mapconfig"), nullptr); // the folder is known from now on
  fs::create_symlink(outside() / "missing.txt", day / "gone.txt");
  fs::create_symlink(outside() / "secret.txt", day / "leak.txt");
  fs::create_symlink(day / "missing.txt", day / "dangling.txt");
  fs::create_symlink(day / "mapconfig.txt", day / "alias.txt");

  // The last path reaches the same folder by another spelling and must be refused just the same.
  for (const char* path : {"Scenarios/Day/gone", "Scenarios/Day/leak", "Scenarios/Day/./gone"}) {
    try {
      (void)load<TextAsset>(path);
      ADD_FAILURE() << path << ": not refused";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr("leads outside the Resources folder (through a link)")) << path;
    }
  }
  EXPECT_EQ(load<TextAsset>("Scenarios/Day/dangling"), nullptr) << "a link inside to a missing file names no file";
  TextAsset* alias = load<TextAsset>("Scenarios/Day/alias");
  ASSERT_NE(alias, nullptr);
  EXPECT_THAT(alias->text, HasSubstr("\"day\""));
  // A file made after the folder was resolved is found; one removed is gone.
  std::ofstream(day / "late.txt") << "late";
  // What was learnt about the folder must not include a fixed list of its files, or this one would
  // be missed.
  EXPECT_NE(load<TextAsset>("Scenarios/Day/late"), nullptr);
  EXPECT_EQ(load<TextAsset>("Scenarios/Day/never"), nullptr);
}

TEST_F(ResourceProject, AResourcesFolderThatIsALinkOutOfTheProjectIsRefused) {
  fs::remove_all(dir() / "Resources");
  fs::create_directories(outside() / "Scenarios");
  // The file exists behind the link, so a null result could not be put down to a missing file; the
  // folder itself has to be refused.
  std::ofstream(outside() / "Scenarios" / "x.txt") << "x";
  fs::create_directory_symlink(outside(), dir() / "Resources");
  try {
    (void)load<TextAsset>("Scenarios/x");
    ADD_FAILURE() << "not refused";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("the Resources folder leads outside the project folder"));
  }
}

TEST_F(ResourceProject, BadResourceContentIsAContentErrorNamingTheFile) {
  // The three files fail at different stages: JSON that does not parse, valid JSON with an unknown
  // type name, and an image cut off after four bytes.
  std::ofstream(dir() / "Resources" / "Broken.mat.json") << "{\"type\": \"zoq::Material\", \"renderQueue\": }";
  std::ofstream(dir() / "Resources" / "Typo.json") << "{\"type\": \"zoq::Materail\"}";
  std::ofstream(dir() / "Resources" / "Cut.png") << "\x89PNG";
  try {
    (void)load<Material>("Broken");
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    // The error names the file with its ending, relative to the project, although the caller gave
    // neither folder nor ending.
    EXPECT_EQ(e.file(), "Resources/Broken.mat.json");
    EXPECT_THAT(e.place(), HasSubstr("line 1"));
  }
  try {
    (void)load<Material>("Typo");
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), "Resources/Typo.json");
    // A type name nobody knows is an error, whereas a known type that merely does not match the
    // request gives null, as the look-up cases show.
    EXPECT_THAT(e.message(), HasSubstr("unknown asset type 'zoq::Materail'"));
  }
  try {
    (void)load<Texture>("Cut");
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), "Resources/Cut.png");
    // Binary content has no lines, so the place is a byte offset.
    EXPECT_EQ(e.place(), "byte 0");
  }
}

TEST_F(ResourceProject, LoadingNeedsAProjectAndAnAssetType) {
  // The path is one that loads elsewhere, so only the type, a Light, can be the cause.
  EXPECT_THROW((void)Resources::load(world(), "Scenarios/Day/mapconfig", Light::staticType()), Error);
  // No project is installed in this world. The type and path are good ones, so only that can make
  // the load throw.
  World bare;
  EXPECT_THROW((void)Resources::load<TextAsset>(bare, "Scenarios/Day/mapconfig"), Error);
}

} // namespace
} // namespace zoq::testing
