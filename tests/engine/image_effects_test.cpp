// Camera image effects: the temporary render texture pool, effect chains on a camera, the frame
// record (textures taken, draws with their pass, releases, textures left unreleased, refused
// passes) and its snapshot section, and the camera image size.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zoq {

/// An effect that takes a texture and draws through it with a chosen pass, and may forget to give
/// the texture back.
class LeakyEffect final : public ImageEffect {
  ZOQ_OBJECT(LeakyEffect, ImageEffect)
public:
  // Off by default, so a test that leaves it alone gets a texture left unreleased in every frame
  // the effect runs.
  bool release = false;
  // Zero-based, and handed only to the first of the two draws.
  int pass = 0;
  Handle<Shader> shader;
  // Made on the first frame that has a shader and kept from then on, so assigning another shader
  // later does not change it.
  std::unique_ptr<Material> material;

  // Takes a half-size texture, draws the source into it with the chosen pass, then copies it on to
  // the destination. The plain second draw carries no material, so a bad pass number is recorded
  // once per frame rather than twice.
  void onRenderImage(ImageEffectPass& p, RenderTexture& source, RenderTexture& destination) override {
    // Without a shader the material stays null, and the draw below is made with a null material.
    if (!material && shader) material = makeMaterial(*shader);
    // Integer halves of the source: the 800x600 test screen gives 400x300, the size the snapshot
    // test looks for.
    RenderTexture* half = p.getTemporary(source.width / 2, source.height / 2, 16, RenderTextureFormat::ARGBHalf);
    p.blit(source, *half, material.get(), pass);
    p.blit(*half, destination);
    if (release) p.releaseTemporary(half);
  }
  [[nodiscard]] const Shader* effectShader() const override { return shader.get(); }
};

ZOQ_DEFINE_TYPE(LeakyEffect, "zoq::test::LeakyEffect") {}

namespace testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Follows one pool through taking, giving back and taking again. A texture is reused only when
// size, depth and format all match.
TEST(RenderTexturePool, GivenBackTexturesAreHandedOutAgainForTheSameDescription) {
  World world;
  RenderTexturePool& pool = RenderTexturePool::of(world);
  RenderTexture* a = pool.getTemporary(64, 32);
  RenderTexture* b = pool.getTemporary(64, 32);
  EXPECT_NE(a, b) << "a taken texture is nobody else's";
  EXPECT_TRUE(pool.releaseTemporary(a));
  EXPECT_FALSE(pool.releaseTemporary(a)) << "given back twice";
  // The only free texture of this description is the one just given back, so the same pointer must
  // return.
  EXPECT_EQ(pool.getTemporary(64, 32), a);
  // Same size as before, but another depth here and another format on the next line, so neither
  // request may be served by a or b.
  RenderTexture* deeper = pool.getTemporary(64, 32, 24);
  RenderTexture* other = pool.getTemporary(64, 32, 0, RenderTextureFormat::ARGBHalf);
  EXPECT_NE(deeper, a);
  EXPECT_NE(other, a);
  // The four are a, b, deeper and other. All count as taken, since a was handed out a second time.
  EXPECT_EQ(pool.size(), 4u);
  EXPECT_EQ(pool.takenCount(), 4u);

  // The pool never handed this one out, so it must refuse it just as it refuses null, by returning
  // false rather than failing.
  RenderTexture outsider;
  EXPECT_FALSE(pool.releaseTemporary(&outsider));
  EXPECT_FALSE(pool.releaseTemporary(nullptr));
  // Zero and negative sizes are raised to 1, so halving a very small image still yields a usable
  // texture.
  RenderTexture* tiny = pool.getTemporary(0, -5);
  EXPECT_EQ(tiny->width, 1);
  EXPECT_EQ(tiny->height, 1);
}

class ImageEffects : public TestWorld {
protected:
  // Fixes the screen at 800x600 before any frame runs, because the expected image sizes below
  // derive from it.
  ImageEffects() {
    Screen::of(world()).setSize(800, 600);
    camera_ = world().createGameObject("Camera", &testScene())->addComponent<Camera>();
  }

  // Adds a shader named "Fx" with the given number of passes to the world's assets, which take
  // ownership; the reference stays usable after this returns. The path is fixed, so each test
  // calls this at most once.
  Shader& shader(int passes) {
    auto owned = std::make_unique<Shader>();
    owned->setName("Fx");
    owned->passCount = passes;
    return *static_cast<Shader*>(world().assets().add("shaders/Fx.json", std::move(owned)));
  }

  // Runs one frame and returns a view of the system's own records, not a copy. Finish reading one
  // result before calling this again.
  std::span<const ImageEffectRecord> frame() {
    run(1);
    return ImageEffectSystem::of(world()).lastFrame();
  }

  Camera* camera_ = nullptr;
};

TEST_F(ImageEffects, EffectsRunInComponentOrderThroughAnIntermediateTexture) {
  auto* first = camera_->gameObject().addComponent<LeakyEffect>();
  // Needed for the taken count of zero at the end, which would otherwise include this effect's own
  // texture.
  first->release = true;
  auto* grey = camera_->gameObject().addComponent<GreyscaleEffect>();
  grey->shader = &shader(1);
  const auto records = frame();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].effect.get(), first);
  EXPECT_EQ(records[1].effect.get(), grey);
  EXPECT_EQ(records[0].sourceWidth, 800);
  // The first effect draws into a texture the system took, which is the second's source.
  const auto& greyDraw = records[1].events.back();
  EXPECT_EQ(greyDraw.kind, ImageEffectEvent::Kind::Draw);
  EXPECT_EQ(greyDraw.pass, 0);
  // Textures are numbered in the record and 0 stands for the camera's target, so a non-zero source
  // means the second effect reads an intermediate texture.
  EXPECT_NE(greyDraw.source, 0);
  EXPECT_EQ(greyDraw.texture, 0) << "the last effect draws to the camera's target";
  // Covers both the effect's half-size texture and the intermediate one the system took between
  // the two effects.
  EXPECT_EQ(RenderTexturePool::of(world()).takenCount(), 0u);

  grey->setEnabled(false);
  EXPECT_EQ(frame().size(), 1u) << "disabled effects do not run";
  camera_->setEnabled(false);
  EXPECT_THAT(frame(), IsEmpty()) << "nor do the effects of a disabled camera";
}

TEST_F(ImageEffects, ATextureNotGivenBackIsReportedAndReclaimed) {
  auto* leaky = camera_->gameObject().addComponent<LeakyEffect>();
  // Several frames are needed: a single one could not tell a reclaimed texture from a pool that
  // grows with each frame.
  for (int i = 0; i < 3; ++i) {
    const auto records = frame();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].unreleased.size(), 1u);
  }
  EXPECT_EQ(RenderTexturePool::of(world()).size(), 1u) << "reclaimed, so the same texture serves each frame";
  // One warning for each of the three frames, so the report is repeated and not given only the
  // first time.
  EXPECT_THAT(messages(LogLevel::Warning),
              ElementsAre(HasSubstr("LeakyEffect on 'Camera' did not release 1 temporary render texture"), HasSubstr("did not release"),
                          HasSubstr("did not release")));
  leaky->release = true;
  EXPECT_THAT(frame()[0].unreleased, IsEmpty());
}

TEST_F(ImageEffects, APassTheShaderDoesNotHaveIsRefusedAndRecorded) {
  auto* leaky = camera_->gameObject().addComponent<LeakyEffect>();
  leaky->release = true;
  leaky->shader = &shader(2);
  // Passes run from 0 to passCount - 1, so with two passes 2 is the first number out of range and
  // 1, tried below, the last one allowed.
  leaky->pass = 2;
  const auto records = frame();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_THAT(records[0].faults, ElementsAre("pass 2 of shader 'Fx', which has 2"));
  leaky->pass = 1;
  EXPECT_THAT(frame()[0].faults, IsEmpty());
}

TEST_F(ImageEffects, TheSnapshotListsTheFramesPasses) {
  // release stays false here, as the section must also list an unreleased texture.
  auto* leaky = camera_->gameObject().addComponent<LeakyEffect>();
  leaky->shader = &shader(2);
  leaky->pass = 1;
  run(1);
  const std::string snapshot = writeSnapshot(world());
  const std::size_t at = snapshot.find("\"imageEffects\"");
  ASSERT_NE(at, std::string::npos);
  // Cuts from the key to the next line indented by exactly two spaces, which is the next top-level
  // member. If there is none, npos - at is still larger than what remains, and substr stops at the
  // end of the text.
  const std::string section = snapshot.substr(at, snapshot.find("\n  \"", at + 1) - at);
  EXPECT_THAT(section, HasSubstr("\"camera\": \"Test:/Camera (Camera)\""));
  EXPECT_THAT(section, HasSubstr("\"effect\": \"Test:/Camera (LeakyEffect)\""));
  EXPECT_THAT(section, HasSubstr("\"take\": 1"));
  EXPECT_THAT(section, HasSubstr("\"size\": [400, 300]"));
  EXPECT_THAT(section, HasSubstr("\"format\": \"ARGBHalf\""));
  EXPECT_THAT(section, HasSubstr("\"draw\": 1"));
  EXPECT_THAT(section, HasSubstr("\"material\": \"Fx\""));
  // The same number as in the "take" entry above, which ties the unreleased texture to the event
  // that took it.
  EXPECT_THAT(section, HasSubstr("\"unreleased\": [1]"));
}

TEST_F(ImageEffects, TheCameraImageIsTheEyeTextureWhileTheHeadsetIsPresent) {
  struct Case {
    const char* what;
    bool present;
    float scale;
    StereoTargetEye eyes;
    int width;
    int height;
  };
  // The unscaled eye texture is 1440x1600. 0.7f is slightly less than 0.7, so the exact product
  // 1440 * 0.7f is about 1007.99998 and would truncate to 1007; rounded to float first it is 1008.
  // Changing the precision of that calculation can therefore break the third case.
  const Case cases[] = {
      {"no headset: the screen", false, 1.0f, StereoTargetEye::Both, 800, 600},
      {"headset: one eye's texture", true, 1.0f, StereoTargetEye::Both, 1440, 1600},
      {"scaled eye texture, rounded down", true, 0.7f, StereoTargetEye::Both, 1008, 1120},
      {"a camera that targets no eye renders to the screen", true, 0.7f, StereoTargetEye::None, 800, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case sets all three inputs, so none depends on what the case before it left behind.
    world().headset().setPresent(c.present);
    world().headset().setEyeTextureResolutionScale(c.scale);
    camera_->stereoTargetEye = c.eyes;
    const auto [width, height] = ImageEffectSystem::imageSize(world(), *camera_);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

} // namespace
} // namespace testing
} // namespace zoq

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class EffectAssetFiles : public TestWorld {
protected:
  // The process id keeps test processes running side by side out of each other's directory.
  // Clearing it first removes files left by an earlier run that had the same id.
  EffectAssetFiles() : base_(std::filesystem::temp_directory_path() / ("zoq_effect_assets_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_ / "scenes");
    std::filesystem::create_directories(base_ / "shaders");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before anything opens the project.
    std::ofstream(base_ / "project.json") << R"({"name": "effects", "scenes": ["scenes/Main.json"]})";
    std::ofstream(base_ / "scenes" / "Main.json") << R"({"objects": []})";
    std::ofstream(base_ / "shaders" / "Bloom.json") << R"({"type": "zoq::Shader", "passCount": 5})";
  }
  ~EffectAssetFiles() override { std::filesystem::remove_all(base_); }

  // Writes the file, then loads it through the project as the given type. The write must come
  // first, since the load reads it from disk.
  Object* load(const std::string& file, const std::string& json, const TypeInfo& type) {
    std::ofstream(base_ / file) << json;
    // Opened on the first call and reused, so later files are added to a project that is already
    // open.
    if (!project_) project_ = Project::open(base_);
    return project_->loadAsset(world(), file, type);
  }

  std::filesystem::path base_;
  std::unique_ptr<Project> project_;
};

TEST_F(EffectAssetFiles, ShadersProfilesAndVariantCollectionsAreReadFromFiles) {
  auto* collection = objectCast<ShaderVariantCollection>(
      load("shaders/Warm.json", R"({"type": "zoq::ShaderVariantCollection",
          "variants": [{"shader": "shaders/Bloom.json", "keywords": ["_EMISSION"]}, {"shader": null}]})",
           ShaderVariantCollection::staticType()));
  ASSERT_NE(collection, nullptr);
  // The entry with a null shader still counts; it is not dropped while reading.
  ASSERT_EQ(collection->variantCount(), 2u);
  const Shader* bloom = collection->variants[0].shader.get();
  ASSERT_NE(bloom, nullptr) << "the shader file is loaded through the reference";
  // Bloom.json gives no name, so the name comes from the file name without its extension.
  EXPECT_EQ(bloom->name(), "Bloom");
  EXPECT_THAT(collection->variants[0].keywords, ElementsAre("_EMISSION"));
  EXPECT_FALSE(collection->isWarmedUp());
  collection->warmUp();
  EXPECT_TRUE(collection->isWarmedUp());

  auto* profile = objectCast<PostProcessingProfile>(load(
      "profiles.json", R"({"type": "zoq::PostProcessingProfile", "bloom": true, "saturation": 0.2})",
      PostProcessingProfile::staticType()));
  ASSERT_NE(profile, nullptr);
  EXPECT_TRUE(profile->bloom);
  EXPECT_FLOAT_EQ(profile->saturation, 0.2f);

  // A pass count of zero is refused while reading, and the error points at the member itself, not
  // just at the file.
  try {
    load("shaders/None.json", R"({"type": "zoq::Shader", "passCount": 0})", Shader::staticType());
    ADD_FAILURE() << "a shader without passes was read";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.place(), "/passCount");
    EXPECT_THAT(e.message(), HasSubstr("at least one pass"));
  }
}

} // namespace
} // namespace zoq::testing
