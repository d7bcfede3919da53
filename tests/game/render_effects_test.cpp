// Render order, baking and quality components and the camera image effects: render queue
// renumbering and its restore, skinned-mesh baking, the quality override, shader warm-up, the
// eye-texture scale, the hidden asset group, the bloom pyramid, the distance filter and the
// post-processing profile switch.

#include "test_world.hpp"

#include "zoq/engine/physics/physics.hpp"
#include "zoq/engine/render/image_effects.hpp"
#include "zoq/engine/render/mesh.hpp"
#include "zoq/engine/render/post_processing.hpp"
#include "zoq/engine/render/shader_variants.hpp"
#include "zoq/game/effects/active_assets.hpp"
#include "zoq/game/effects/bake_skin_mesh_renderer.hpp"
#include "zoq/game/effects/bloom_effect.hpp"
#include "zoq/game/effects/camera_filter.hpp"
#include "zoq/game/effects/camera_process_controller.hpp"
#include "zoq/game/effects/quality_shadow.hpp"
#include "zoq/game/effects/render_queue_order_auto.hpp"
#include "zoq/game/effects/vr_render_scale.hpp"
#include "zoq/game/effects/warm_up_shaders.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zoq::game {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Shared helpers for the tests below. Objects go into the test scene and assets into the world's
// store, so the references handed out are not owned by the test.
class Effects : public zoq::testing::TestWorld {
protected:
  Effects() { (void)testScene(); }

  GameObject& make(std::string name, GameObject* parent = nullptr) {
    GameObject& object = *world().createGameObject(std::move(name), &testScene());
    if (parent != nullptr) object.transform().setParent(&parent->transform(), false);
    return object;
  }

  // The name also forms the asset's path, so tests give each material a name of its own.
  Material& material(const std::string& name, int queue) {
    auto owned = std::make_unique<Material>(name);
    owned->setRenderQueue(queue);
    return *static_cast<Material*>(world().assets().add("materials/" + name + ".json", std::move(owned)));
  }

  template <class A>
  A& asset(const std::string& path, std::unique_ptr<A> owned) {
    return *static_cast<A*>(world().assets().add(path, std::move(owned)));
  }

  /// A renderer whose slots hold `slots` (null for an empty slot).
  MeshRenderer& renderer(const std::string& name, std::vector<Material*> slots) {
    // Builds a handle from each raw pointer. A null pointer becomes an empty handle, so the slot
    // keeps its position in the list.
    std::vector<Handle<Material>> handles(slots.begin(), slots.end());
    auto* r = make(name).addComponent<MeshRenderer>();
    r->setSharedMaterials(std::move(handles));
    return *r;
  }
};

// ---------------------------------------------------------------------------------------------
// RenderQueueOrderAuto.

TEST_F(Effects, RenderQueuesAreRenumberedWithinTheirBandsInCollectionOrder) {
  struct Case {
    const char* what;
    std::vector<int> queues;               // one material each
    std::vector<std::vector<int>> slots;   // per renderer: material indexes, -1 for an empty slot
    std::vector<int> expected;             // each material's queue afterwards
  };
  // The bands start at 0, 2000, 2450 and 3000, and each counts up from its own start. Within a
  // band the order of collection decides, not the old queue: 4000 is met before 3000, so it gets
  // 3000 and the other 3001. In the empty-slot case, material 0 sits only in the second slot of a
  // renderer whose first is empty, so it keeps 2300.
  const Case cases[] = {
      {"three opaque at 2000, a fourth at 2450", {2000, 2000, 2000, 2450}, {{0}, {1}, {2}, {3}}, {2000, 2001, 2002, 2450}},
      {"a renderer whose first slot is empty contributes nothing", {2300, 2100}, {{-1, 0}, {1}}, {2300, 2000}},
      {"a material shared by several renderers is renumbered once", {2000, 2000}, {{0}, {0, 1}, {1, 0}}, {2000, 2001}},
      {"4000 and 3000 become 3000 and 3001", {4000, 3000}, {{0}, {1}}, {3000, 3001}},
      {"background and opaque bands count apart", {1500, 2200, 100}, {{0, 1, 2}}, {0, 2000, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case's objects are destroyed after it: the component collects every renderer loaded.
    std::vector<GameObject*> made;
    std::vector<Material*> materials;
    for (std::size_t i = 0; i < c.queues.size(); ++i) {
      // The first eight characters of the description differ between the cases, which keeps names
      // such as "three op0" and "4000 and0" apart in the shared asset store.
      materials.push_back(&material(std::string(c.what).substr(0, 8) + std::to_string(i), c.queues[i]));
    }
    for (std::size_t r = 0; r < c.slots.size(); ++r) {
      std::vector<Material*> slots;
      for (int index : c.slots[r]) slots.push_back(index < 0 ? nullptr : materials[static_cast<std::size_t>(index)]);
      made.push_back(&renderer("R" + std::to_string(r), slots).gameObject());
    }
    // The ordering component comes last because it collects and renumbers as soon as it is
    // enabled, within addComponent. Renderers made later would be missed, and no frame has to run
    // before the queues are read.
    made.push_back(&make("Order"));
    made.back()->addComponent<RenderQueueOrderAuto>();
    // The queues are copied before the clean-up below, since destroying the component gives the
    // materials their old queues back.
    std::vector<int> queues;
    for (const Material* m : materials) queues.push_back(m->renderQueue());
    EXPECT_EQ(queues, c.expected);
    for (GameObject* object : made) world().destroyImmediate(object);
  }
}

TEST_F(Effects, MoreThanTwoThousandBackgroundMaterialsRepeatTheLastQueue) {
  std::vector<Material*> materials;
  for (int i = 0; i < 2002; ++i) materials.push_back(&material("B" + std::to_string(i), 1000));
  renderer("Many", materials);
  make("Order").addComponent<RenderQueueOrderAuto>();
  // The background band holds 0 to 1999, so material i gets queue i up to 1999. The two materials
  // beyond that share the last value instead of running into the opaque band at 2000.
  EXPECT_EQ(materials[1998]->renderQueue(), 1998);
  EXPECT_EQ(materials[1999]->renderQueue(), 1999) << "the 2000th";
  EXPECT_EQ(materials[2000]->renderQueue(), 1999);
  EXPECT_EQ(materials[2001]->renderQueue(), 1999);
}

TEST_F(Effects, TheOpaqueCapFollowsTheAlphaTestedCounter) {
  // 451 opaque materials fill 2000..2449; with no alpha-tested material yet the cap is 2449.
  std::vector<Material*> opaque;
  for (int i = 0; i < 452; ++i) opaque.push_back(&material("O" + std::to_string(i), 2000));
  Material& alpha = material("A", 2500);
  // The slot order decides the result. With the alpha-tested material in front, its counter has
  // already moved from 2450 to 2451 when the opaque ones are numbered, and the opaque cap is one
  // below that counter.
  std::vector<Material*> slots{&alpha};
  slots.insert(slots.end(), opaque.begin(), opaque.end());
  renderer("Many", slots); // the alpha-tested material is collected first, so A is 2451 from then on
  make("Order").addComponent<RenderQueueOrderAuto>();
  EXPECT_EQ(alpha.renderQueue(), 2450);
  // Opaque material i gets 2000 + i while that fits: 449 gets 2449 and 450 gets 2450. Material 451
  // would get 2451 and is held at 2450, so the last two share a queue with the alpha-tested one.
  EXPECT_EQ(opaque[449]->renderQueue(), 2449);
  EXPECT_EQ(opaque[450]->renderQueue(), 2450) << "beyond the band's nominal end, one below A";
  EXPECT_EQ(opaque[451]->renderQueue(), 2450);
}

TEST_F(Effects, TheReportIsLoggedAndQueuesComeBackOnDestroy) {
  Material& a = material("Glass", 4000);
  Material& b = material("Water", 3000);
  renderer("Pond", {&a, &b});
  GameObject& hidden = make("Hidden");
  Material& c = material("Unseen", 2200);
  hidden.addComponent<MeshRenderer>()->setSharedMaterial(&c);
  // Deactivated before the component exists, so the first collection passes over it and its
  // material keeps 2200 until the second enabling.
  hidden.setActive(false); // renderers on inactive objects are not collected
  auto* order = make("Order").addComponent<RenderQueueOrderAuto>();
  const std::string firstReport = " Glass : OLD RQ4000 NEW RQ 3000\n Water : OLD RQ3000 NEW RQ 3001\n";
  EXPECT_EQ(order->report(), firstReport);
  EXPECT_THAT(messages(LogLevel::Info), Contains(firstReport));
  EXPECT_EQ(c.renderQueue(), 2200);

  // A second enabling collects only the new material, renumbers the whole list from the band bases
  // again (from the current queues) and appends to the report.
  order->setEnabled(false);
  hidden.setActive(true);
  order->setEnabled(true);
  // The old values in the second part are 3000 and 3001, which the first run assigned: disabling
  // does not restore the queues, only destruction does.
  EXPECT_EQ(order->report(), firstReport + " Glass : OLD RQ3000 NEW RQ 3000\n Water : OLD RQ3001 NEW RQ 3001\n"
                                           " Unseen : OLD RQ2200 NEW RQ 2000\n");
  // Each material's queue is saved once, when it is first collected. Saving again at the second
  // enabling would replace 4000 with 3000, and the original could not come back on destroy.
  EXPECT_THAT(order->savedQueues(), ElementsAre(4000, 3000, 2200));

  world().destroyImmediate(&order->gameObject());
  EXPECT_EQ(a.renderQueue(), 4000);
  EXPECT_EQ(b.renderQueue(), 3000);
  EXPECT_EQ(c.renderQueue(), 2200);
}

// ---------------------------------------------------------------------------------------------
// BakeSkinMeshRenderer.

TEST_F(Effects, SkinnedMeshesAreBakedIntoOneCombinedMeshPerMaterial) {
  auto body = std::make_unique<Mesh>("Body");
  const std::array<Vector3, 3> corners{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
  body->setVertices(corners);
  const std::array<std::int32_t, 3> triangle{0, 1, 2};
  body->setTriangles(triangle);
  Mesh& mesh = asset("meshes/Body.json", std::move(body));
  Material& skin = material("Skin", 2000);
  Material& cloth = material("Cloth", 2000);

  GameObject& rig = make("Rig");
  // The rig is moved off the origin so that a bake in world space would show: X's second corner
  // would then be at x = 7 instead of 2.
  rig.transform().setPosition(Vector3(5, 0, 0));
  struct Part {
    const char* name;
    Material* material;
    Vector3 position;
  };
  // The two skin parts are separated by the cloth one, so the bake has to group by material rather
  // than by runs of neighbours. Groups follow the first appearance of their material, and part
  // names are joined in child order: "X_Y" first, then "Z".
  const Part parts[] = {{"X", &skin, {1, 0, 0}}, {"Z", &cloth, {0, 2, 0}}, {"Y", &skin, {0, 0, 3}}};
  for (const Part& p : parts) {
    GameObject& object = make(p.name, &rig);
    object.transform().setLocalPosition(p.position);
    auto* skinned = object.addComponent<SkinnedMeshRenderer>();
    skinned->sharedMesh = &mesh;
    skinned->setSharedMaterial(p.material);
  }
  auto* bake = rig.addComponent<BakeSkinMeshRenderer>();
  EXPECT_EQ(rig.transform().childCount(), 3u) << "enabled without ActiveBake: nothing baked";
  bake->ActiveBake = true;
  // ActiveBake is read at the moment of enabling, so setting it on a component that is already
  // enabled has no effect until it is switched off and on.
  bake->setEnabled(false);
  bake->setEnabled(true);

  // Three parts plus one new child per material, skin and cloth, make five. The new children come
  // after the parts, at indexes 3 and 4.
  ASSERT_EQ(rig.transform().childCount(), 5u);
  GameObject& skinGroup = rig.transform().child(3)->gameObject();
  GameObject& clothGroup = rig.transform().child(4)->gameObject();
  EXPECT_EQ(skinGroup.name(), "X_Y_BakeMR");
  EXPECT_EQ(clothGroup.name(), "Z_BakeMR");
  const Mesh* combined = skinGroup.getComponent<MeshFilter>()->sharedMesh.get();
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(combined->name(), "X_Y_BakeMR");
  EXPECT_EQ(combined->vertexCount(), 6u);
  EXPECT_EQ(combined->subMeshCount(), 1u);
  // X fills vertices 0 to 2 and Y fills 3 to 5. X's corner (1, 0, 0) plus its local offset (1, 0,
  // 0) gives (2, 0, 0), without the rig's own 5.
  EXPECT_EQ(combined->vertices()[1], Vector3(2, 0, 0)) << "X's corner, in the rig's space";
  EXPECT_EQ(combined->vertices()[3], Vector3(0, 0, 3)) << "Y's first corner";
  // Y's indexes 0, 1, 2 are shifted by the three vertices in front of them. Unshifted, they would
  // draw X's triangle twice.
  EXPECT_THAT(combined->triangles(0), ElementsAre(0, 1, 2, 3, 4, 5));
  EXPECT_EQ(skinGroup.getComponent<MeshRenderer>()->sharedMaterial(), &skin);
  EXPECT_EQ(clothGroup.getComponent<MeshRenderer>()->sharedMaterial(), &cloth);
  EXPECT_EQ(skinGroup.transform().localPosition(), Vector3(0.0f));
  EXPECT_EQ(skinGroup.transform().localScale(), Vector3(1.0f));
  EXPECT_THAT(messages(LogLevel::Info), Contains("X_Y_BakeMR (Mesh)"));
  // Baking leaves the source renderers switched on.
  EXPECT_TRUE(rig.transform().child(0)->gameObject().getComponent<SkinnedMeshRenderer>()->enabled());

  // Each enabling with ActiveBake set adds a further set.
  bake->setEnabled(false);
  bake->setEnabled(true);
  // Five children plus two new groups make seven. The unchanged name of the new skin group shows
  // that the groups baked earlier were not taken in as parts.
  EXPECT_EQ(rig.transform().childCount(), 7u);
  EXPECT_EQ(rig.transform().child(5)->gameObject().name(), "X_Y_BakeMR");
}

// ---------------------------------------------------------------------------------------------
// QualityShadow, WarmUpShaders, VRRenderScale.

TEST_F(Effects, QualityShadowOverridesWhileEnabledAndRestoresExactly) {
  // A reference to the live settings, so the checks below see what the component writes. The
  // starting values differ from the override's 5, 40 and CloseFit, which makes both the change and
  // the return visible.
  QualitySettings& quality = RenderState::of(world()).quality();
  quality.pixelLightCount = 2;
  quality.shadowDistance = 123.5f;
  quality.shadowProjection = ShadowProjection::StableFit;
  GameObject& object = make("Quality");
  auto* shadow = object.addComponent<QualityShadow>();
  EXPECT_EQ(quality.pixelLightCount, 5);
  EXPECT_FLOAT_EQ(quality.shadowDistance, 40.0f);
  EXPECT_EQ(quality.shadowProjection, ShadowProjection::CloseFit);
  shadow->setEnabled(false);
  EXPECT_EQ(quality.pixelLightCount, 2);
  // Compared exactly, not approximately: the saved number is put back as it was, with no
  // calculation on the way.
  EXPECT_EQ(quality.shadowDistance, 123.5f);
  EXPECT_EQ(quality.shadowProjection, ShadowProjection::StableFit);

  // Destroyed without ever being enabled, it has nothing to give back and leaves the settings.
  GameObject& idle = make("Idle");
  // Deactivated before the component is added, so it is never enabled and never saves any
  // settings. The 7 set afterwards would be lost if its destruction wrote something back.
  idle.setActive(false);
  idle.addComponent<QualityShadow>();
  quality.pixelLightCount = 7;
  world().destroyImmediate(&idle);
  EXPECT_EQ(quality.pixelLightCount, 7);
}

TEST_F(Effects, WarmUpShadersStartsTheNextComponentOnceTheCollectionIsWarm) {
  auto& collection = asset("shaders/Warm.json", std::make_unique<ShaderVariantCollection>());
  collection.variants.resize(2);
  auto* next = make("Next").addComponent<Light>();
  next->setEnabled(false);
  auto* warm = make("Warm").addComponent<WarmUpShaders>();
  // The fields can be filled in after addComponent because the component first uses them in
  // start(), which runs with the next frame.
  warm->shaderVariantCollection = &collection;
  warm->Next = next;
  EXPECT_FALSE(collection.isWarmedUp());
  run(1); // start() warms up, update() sees it warm
  EXPECT_TRUE(collection.isWarmedUp());
  EXPECT_EQ(collection.warmedUpVariantCount(), 2u);
  EXPECT_TRUE(next->enabled());

  // Without a collection it fails in its hooks, logged, and starts nothing.
  auto* other = make("Other").addComponent<Light>();
  other->setEnabled(false);
  auto* broken = make("Broken").addComponent<WarmUpShaders>();
  broken->Next = other;
  run(2);
  EXPECT_FALSE(other->enabled());
  EXPECT_THAT(messages(LogLevel::Error), Contains(HasSubstr("no shader variant collection")));
}

TEST_F(Effects, VRRenderScaleSetsTheEyeTextureScaleEveryFrame) {
  auto* scale = make("Scale").addComponent<VRRenderScale>();
  scale->renderScale = 0.7f;
  run(1);
  EXPECT_FLOAT_EQ(world().headset().eyeTextureResolutionScale(), 0.7f);
  // Overwritten from outside between two frames: a component that set the scale only once would
  // leave it at 1.
  world().headset().setEyeTextureResolutionScale(1.0f);
  run(1);
  EXPECT_FLOAT_EQ(world().headset().eyeTextureResolutionScale(), 0.7f);
}

// ---------------------------------------------------------------------------------------------
// ActiveAssets.

TEST_F(Effects, ActiveAssetsHidesItsGroupAndRevealsItOnceBothFlagsAreSet) {
  // One renderer of each kind and a particle system, because they are hidden differently:
  // renderers are disabled as components, while the particle system's whole object is deactivated.
  // That is why the count of collected renderers below is 3 and not 4.
  GameObject& group = make("Group");
  auto* mesh = make("Rock", &group).addComponent<MeshRenderer>();
  auto* skinned = make("Deer", &group).addComponent<SkinnedMeshRenderer>();
  auto* sprite = make("Sign", &group).addComponent<SpriteRenderer>();
  GameObject& sparks = make("Sparks", &group);
  sparks.addComponent<ParticleSystem>();
  auto* assets = group.addComponent<ActiveAssets>();
  EXPECT_TRUE(assets->m_Once);
  run(1);
  EXPECT_FALSE(mesh->enabled());
  EXPECT_FALSE(skinned->enabled());
  EXPECT_FALSE(sprite->enabled());
  EXPECT_FALSE(sparks.activeSelf());
  EXPECT_EQ(assets->collectedRendererCount(), 3u);

  assets->m_Once = false;
  assets->m_ActiveAssets = true;
  run(1);
  EXPECT_FALSE(mesh->enabled()) << "m_Once clear: no reveal";

  assets->m_Once = true;
  run(1);
  EXPECT_TRUE(mesh->enabled());
  EXPECT_TRUE(skinned->enabled());
  EXPECT_TRUE(sprite->enabled());
  EXPECT_TRUE(sparks.activeSelf());
  // The reveal clears m_Once itself, so it does not repeat in later frames while m_ActiveAssets
  // stays set.
  EXPECT_FALSE(assets->m_Once);

  // A collected part destroyed since: the reveal fails with an error, logged, and nothing crashes.
  world().destroyImmediate(&mesh->gameObject());
  // m_ActiveAssets is still set from above, so setting m_Once again is enough to start a second
  // reveal, which then meets the destroyed entry in the list collected at the start.
  assets->m_Once = true;
  run(1);
  EXPECT_THAT(messages(LogLevel::Error), Contains(HasSubstr("a collected renderer was destroyed")));
}

// ---------------------------------------------------------------------------------------------
// BloomEffect.

class Bloom : public Effects {
protected:
  Bloom() {
    shader_ = &asset("shaders/Bloom.json", std::make_unique<Shader>());
    shader_->setName("Bloom");
    // The effect draws with pass indexes 0 to 4: prefilter, down, up, apply and debug.
    shader_->passCount = 5;
    camera_ = make("Camera").addComponent<Camera>();
    bloom_ = camera_->gameObject().addComponent<BloomEffect>();
    bloom_->bloomShader = shader_;
  }

  struct Pass {
    std::vector<std::string> sizes; // "WxH" of each texture taken
    std::vector<int> passes;        // each draw's pass
    std::size_t releases = 0;
  };
  // Runs one frame and sorts the single camera's recorded events into textures taken, passes drawn
  // and releases. It also checks that the frame had no faults and left no temporary texture taken,
  // so each test that calls it covers the clean-up as well.
  Pass render() {
    run(1);
    Pass out;
    const auto records = ImageEffectSystem::of(world()).lastFrame();
    EXPECT_EQ(records.size(), 1u);
    // The expectation above does not stop the function, so an empty list has to be caught before
    // records[0] is read.
    if (records.empty()) return out;
    for (const ImageEffectEvent& e : records[0].events) {
      if (e.kind == ImageEffectEvent::Kind::Take) out.sizes.push_back(std::to_string(e.width) + "x" + std::to_string(e.height));
      if (e.kind == ImageEffectEvent::Kind::Draw) out.passes.push_back(e.pass);
      if (e.kind == ImageEffectEvent::Kind::Release) ++out.releases;
    }
    EXPECT_THAT(records[0].unreleased, ::testing::IsEmpty());
    EXPECT_THAT(records[0].faults, ::testing::IsEmpty());
    EXPECT_EQ(RenderTexturePool::of(world()).takenCount(), 0u) << "every temporary texture released";
    return out;
  }

  Shader* shader_ = nullptr;
  Camera* camera_ = nullptr;
  BloomEffect* bloom_ = nullptr;
};

TEST_F(Bloom, ThePyramidForAnEyeTextureWithTheInitialValues) {
  world().headset().setPresent(true);
  const Pass pass = render();
  // The eye texture is 1440 wide. Level 0 is half the source and each further level is divided by
  // the factor 2. Four levels take four draws down, three up and one to apply the result, eight in
  // all.
  EXPECT_THAT(pass.sizes, ElementsAre("720x800", "360x400", "180x200", "90x100"));
  EXPECT_THAT(pass.passes, ElementsAre(BloomEffect::BoxDownPrefilterPass, BloomEffect::BoxDownPass, BloomEffect::BoxDownPass,
                                       BloomEffect::BoxDownPass, BloomEffect::BoxUpPass, BloomEffect::BoxUpPass,
                                       BloomEffect::BoxUpPass, BloomEffect::ApplyBloomPass));
  EXPECT_EQ(pass.releases, 4u);
  const Material* material = bloom_->material();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->shader, "Bloom");
  const Vector4 filter = material->getVector("_Filter");
  // The filter is built from a threshold of 1 and a soft threshold of 0.5, whose product is the
  // knee, 0.5. It holds the threshold, threshold minus knee (0.5), twice the knee (1) and 0.25 /
  // (knee + 0.00001). The small addend keeps the last division valid for a knee of zero.
  EXPECT_FLOAT_EQ(filter.x, 1.0f);
  EXPECT_FLOAT_EQ(filter.y, 0.5f);
  EXPECT_FLOAT_EQ(filter.z, 1.0f);
  EXPECT_FLOAT_EQ(filter.w, 0.25f / 0.50001f);
  EXPECT_FLOAT_EQ(material->getFloat("_Intensity"), 1.0f);
  ASSERT_NE(material->getTexture("_SourceTex"), nullptr);
  EXPECT_EQ(material->getTexture("_SourceTex")->width, 1440);
}

TEST_F(Bloom, LevelsFollowIterationsFactorAndSourceSize) {
  struct Case {
    const char* what;
    int width;
    int height;
    int iterations;
    int factor;
    bool debug;
    std::vector<std::string> sizes;
    std::vector<int> passes;
  };
  // Level 0 is half the source whatever the factor is; the factor applies from level 1 on. With
  // factor 4, 1024 gives 512, then 128, then 32. A source of 6 gives 3, and halving again would
  // leave only 1, so the chain ends there. With a single level there is nothing to blend upwards,
  // so the prefilter is followed directly by the final pass.
  const Case cases[] = {
      {"iterations 1: only level 0, drawn from directly", 1440, 1600, 1, 2, false, {"720x800"}, {0, 3}},
      {"a source too small for a second level", 6, 6, 4, 2, false, {"3x3"}, {0, 3}},
      {"the debug pass instead of the apply pass", 40, 40, 2, 2, true, {"20x20", "10x10"}, {0, 1, 2, 4}},
      {"factor 4", 1024, 1024, 3, 4, false, {"512x512", "128x128", "32x32"}, {0, 1, 1, 2, 2, 3}},
      {"a factor below 2 cannot shrink: level 0 only", 100, 100, 4, 1, false, {"50x50"}, {0, 3}},
      {"a factor of 0 does not divide: level 0 only", 100, 100, 4, 0, false, {"50x50"}, {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen::of(world()).setSize(c.width, c.height);
    // All three settings are written for each case, because the cases share one effect and would
    // otherwise inherit values from the case before.
    bloom_->iterations = c.iterations;
    bloom_->reduceSizeFactor = c.factor;
    bloom_->debug = c.debug;
    const Pass pass = render();
    EXPECT_EQ(pass.sizes, c.sizes);
    EXPECT_EQ(pass.passes, c.passes);
  }
}

TEST_F(Bloom, MoreThanSixteenIterationsStopAtSixteenLevels) {
  // A side of 2^18 gives a level 0 of 2^17, and halving down to 2^2 = 4 makes exactly sixteen
  // levels. The source is this large so that the level limit ends the chain and not the size.
  Screen::of(world()).setSize(1 << 18, 1 << 18);
  bloom_->iterations = 40;
  const Pass pass = render();
  EXPECT_EQ(pass.sizes.size(), 16u);
  EXPECT_EQ(pass.sizes.back(), "4x4");
}

TEST_F(Bloom, ASoftThresholdOfZeroHasAZeroKnee) {
  bloom_->softThreshold = 0.0f;
  bloom_->threshold = 0.8f;
  bloom_->intensity = 0.5f;
  // The settings reach the material while the effect draws, so a frame has to run before the
  // values are read.
  render();
  const Vector4 filter = bloom_->material()->getVector("_Filter");
  EXPECT_FLOAT_EQ(filter.x, 0.8f);
  EXPECT_FLOAT_EQ(filter.y, 0.8f);
  EXPECT_FLOAT_EQ(filter.z, 0.0f);
  // With a knee of 0 only the small addend is left in the divisor, so the value is large, about
  // 25000, but finite.
  EXPECT_FLOAT_EQ(filter.w, 0.25f / 0.00001f);
  EXPECT_NEAR(bloom_->material()->getFloat("_Intensity"), 0.214041f, 1e-5f) << "0.5 from gamma to linear";
}

TEST_F(Bloom, WithoutAShaderThePassFailsAndTheCameraStillRenders) {
  bloom_->bloomShader = nullptr;
  // Runs the frame directly because render() expects a frame without faults, and this one is meant
  // to fail. The shader is removed before the first frame, so no material has been created yet.
  run(1);
  EXPECT_EQ(bloom_->material(), nullptr);
  EXPECT_THAT(messages(LogLevel::Error), Contains(HasSubstr("no bloom shader")));
  EXPECT_EQ(RenderTexturePool::of(world()).takenCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// CameraFilter and CameraProcessController.

TEST_F(Effects, TheCameraFilterFadesInWithDistance) {
  Material& filter = material("Filter", 3000);
  // The green channel is checked along with alpha below, to show that the fade changes alpha alone
  // and keeps the colour.
  filter.setColor(Color{0.2f, 0.4f, 0.6f, 0.3f});
  GameObject& anchor = make("Anchor");
  auto* collider = anchor.addComponent<SphereCollider>();
  GameObject& head = make("Head");
  auto* camFilter = head.addComponent<CameraFilter>();
  camFilter->MaterialFilter = &filter;
  camFilter->otherCollider = collider;
  struct Case {
    float distance;
    const char* what;
    float alpha;
    bool logs;
  };
  // Alpha is (distance - 1) / (2 - 1), limited to 1: 1.5 gives 0.5 and 7 gives 1. At or below the
  // minimum distance the material is not written at all, so these cases depend on their order: at
  // 0.5 the alpha is still the 1 from the case before.
  const Case cases[] = {
      {1.0f, "exactly distMin: nothing, the last alpha stays", 0.3f, false},
      {1.5f, "halfway", 0.5f, true},
      {2.0f, "exactly distMax", 1.0f, true},
      {0.5f, "closer again: nothing", 1.0f, false},
      {7.0f, "beyond distMax", 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearLog();
    head.transform().setPosition(Vector3(0, c.distance, 0));
    run(1);
    EXPECT_FLOAT_EQ(filter.color().a, c.alpha);
    EXPECT_FLOAT_EQ(filter.color().g, 0.4f);
    if (c.logs) {
      EXPECT_THAT(messages(LogLevel::Info), ElementsAre("on est trop loin là", "alpha : " + std::string(c.alpha == 0.5f ? "0.5" : "1")));
    } else {
      EXPECT_THAT(messages(LogLevel::Info), ::testing::IsEmpty());
    }
  }
  camFilter->otherCollider = nullptr;
  run(1);
  EXPECT_THAT(messages(LogLevel::Error), Contains(HasSubstr("no otherCollider")));
}

TEST_F(Effects, TheProfileReachesTheRigsPostProcessingComponents) {
  auto& day = asset("profiles/Day.json", std::make_unique<PostProcessingProfile>());
  auto& night = asset("profiles/Night.json", std::make_unique<PostProcessingProfile>());
  // The rig from the first round stays in the world during the second. Exactly one log message is
  // expected per round, so this also shows that the older controller does not apply its profile
  // again.
  for (const bool siblings : {false, true}) {
    SCOPED_TRACE(siblings ? "with siblings" : "own object only");
    GameObject& rig = make("Rig");
    GameObject& eye = make("Eye", &rig);
    auto* own = eye.addComponent<PostProcessingBehaviour>();
    auto* below = make("Lens", &eye).addComponent<PostProcessingBehaviour>();
    GameObject& sibling = make("Other", &rig);
    auto* beside = sibling.addComponent<PostProcessingBehaviour>();
    auto* besideChild = make("Deep", &sibling).addComponent<PostProcessingBehaviour>();
    auto* controller = eye.addComponent<CameraProcessController>();
    // Set after addComponent, which is early enough because the default profile is applied when
    // the first frame runs.
    controller->defaultProfile = &day;
    controller->SeekPostProcessOnSiblings = siblings;
    clearLog();
    run(1); // the default profile before the first frame
    EXPECT_EQ(own->profile.get(), &day);
    EXPECT_EQ(below->profile.get(), &day);
    // Without the sibling search the controller reaches its own object and the objects below it.
    // With it, the other children of the rig and their descendants are included too.
    EXPECT_EQ(beside->profile.get(), siblings ? &day : nullptr);
    EXPECT_EQ(besideChild->profile.get(), siblings ? &day : nullptr);
    EXPECT_THAT(messages(LogLevel::Info), ElementsAre("change post process ! "));

    sibling.setActive(false); // inactive descendants are left alone
    controller->ChangePostProcessingProfile(&night);
    EXPECT_EQ(own->profile.get(), &night);
    // The inactive sibling keeps what it had before the switch: the day profile if the first pass
    // reached it, otherwise none.
    EXPECT_EQ(beside->profile.get(), siblings ? &day : nullptr);
  }
}

} // namespace
} // namespace zoq::game
