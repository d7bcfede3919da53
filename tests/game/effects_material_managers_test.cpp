// Material property managers: emission capture then scale, rim properties and colours, the stencil
// window, property blocks, scrolling textures, the followers and the volumetric cone.

#include "effects_fixture.hpp"

#include "zoq/game/effects/followers.hpp"
#include "zoq/game/effects/material_managers.hpp"
#include "zoq/game/effects/offset_material.hpp"
#include "zoq/game/effects/property_block_modifier.hpp"
#include "zoq/game/effects/stencil_window.hpp"
#include "zoq/game/effects/volumetric_cone.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zoq::game::effects_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Frames last 0.25 s here unless a test sets another step, as the scrolling texture test does.
class MaterialManagers : public EffectsTest {
protected:
  MaterialManagers() { world().setFixedDeltaTime(0.25); }
};

// The first call only records the emission colours of the targets and ignores its argument; later
// calls write the recorded colour times a gamma-encoded factor. Callers therefore need one call
// before any change can be seen.
TEST_F(MaterialManagers, EmissionIntensityCapturesOnTheFirstCallThenScalesFromTheCapture) {
  Material& shared = material("Glow");
  shared.setColor("_EmissionColor", Color{0.5f, 0.25f, 1.0f, 1.0f});
  GameObject& mesh = object("Mesh");
  MeshRenderer& meshR = meshRenderer(mesh, &shared);
  GameObject& skinned = object("Skinned");
  auto* skinnedR = skinned.addComponent<SkinnedMeshRenderer>();
  Material& other = material("Other");
  other.setColor("_EmissionColor", Color{0.0f, 1.0f, 0.0f, 1.0f});
  skinnedR->setSharedMaterial(&other);
  GameObject& bare = object("Bare");
  GameObject& gone = object("Gone");

  auto* manager = object("Manager").addComponent<EmissionMaterialManager>();
  // The destroyed object and the one without a renderer stand between the two good targets. If
  // either stopped the loop, the skinned renderer behind them would never be reached.
  manager->targetsObjects = {&mesh, &gone, &bare, &skinned};
  // Destroying the object after it was listed leaves a dead entry, which the capture in the first
  // call has to skip.
  world().destroyImmediate(&gone);

  invokeMethod(*manager, "ChangeEmissionIntensity", EventArg{1.0});
  EXPECT_TRUE(manager->captured());
  EXPECT_EQ(meshR.material()->getColor("_EmissionColor"), (Color{0.5f, 0.25f, 1.0f, 1.0f})); // nothing changed

  manager->ChangeEmissionIntensity(1.0f); // writes the captured colours back unchanged
  EXPECT_EQ(meshR.material()->getColor("_EmissionColor"), (Color{0.5f, 0.25f, 1.0f, 1.0f}));
  EXPECT_EQ(skinnedR->material()->getColor("_EmissionColor"), (Color{0.0f, 1.0f, 0.0f, 1.0f}));

  // Each call scales the capture, never the last written colour.
  manager->ChangeEmissionIntensity(0.5f);
  // The repeated 0.5 tells the two ways of scaling apart. From the capture the factor stays
  // 0.735357, while scaling the last written colour would give about 0.541 after the second call.
  manager->ChangeEmissionIntensity(0.5f);
  expectColorNear(meshR.material()->getColor("_EmissionColor"), Color{0.5f, 0.25f, 1.0f, 1.0f} * 0.7353570f);
  expectColorNear(skinnedR->material()->getColor("_EmissionColor"), Color{0.0f, 1.0f, 0.0f, 1.0f} * 0.7353570f);
  // A factor of 0 clears all four channels, alpha included, so the expected colour is fully zero
  // and not opaque black.
  manager->ChangeEmissionIntensity(0.0f);
  EXPECT_EQ(meshR.material()->getColor("_EmissionColor"), (Color{0, 0, 0, 0}));
  EXPECT_EQ(shared.getColor("_EmissionColor"), (Color{0.5f, 0.25f, 1.0f, 1.0f})); // own instances only
  EXPECT_FALSE(bare.getComponent<Renderer>());
}

// The rim numbers go both to the materials of the listed objects and to the directly listed
// materials, while the colour goes only to the latter. An object that needs the colour must have
// its material in the second list.
TEST_F(MaterialManagers, RimPropertiesReachObjectsAndMaterialsButTheColourOnlyMaterials) {
  Material& rimShared = material("Rim");
  GameObject& target = object("Target");
  MeshRenderer& renderer = meshRenderer(target, &material("Body"));
  auto* rim = object("Rim").addComponent<RimMaterialManager>();
  rim->targetObj = {&target};
  rim->targetsMaterial = {&rimShared};

  rim->ChangeRimDirectionX(0.1f);
  rim->ChangeRimDirectionY(0.2f);
  invokeMethod(*rim, "ChangeRimIntensity", EventArg{3.0});
  // The object's material is read through its instance and the listed one directly, since these
  // are the two places the setters write to.
  for (Material* m : {renderer.material(), &rimShared}) {
    EXPECT_EQ(m->getFloat("_X"), 0.1f);
    EXPECT_EQ(m->getFloat("_Y"), 0.2f);
    EXPECT_EQ(m->getFloat("_RIM_INTENSITY"), 3.0f);
  }

  struct Case {
    const char* text;
    Color expected;
    const char* logged;
  };
  // A missing "#" is put in front before the text is parsed, so "FF0000" and "#FF0000" agree.
  // Three digits are doubled: "0f0" is read as 00FF00, pure green. Text that cannot be parsed
  // gives a colour of all zeros, which is still written and logged.
  const Case cases[] = {
      {"#FF0000", {1, 0, 0, 1}, "change color : RGBA(1.000, 0.000, 0.000, 1.000)"},
      {"FF0000", {1, 0, 0, 1}, "change color : RGBA(1.000, 0.000, 0.000, 1.000)"},
      {"0f0", {0, 1, 0, 1}, "change color : RGBA(0.000, 1.000, 0.000, 1.000)"},
      {"red", {0, 0, 0, 0}, "change color : RGBA(0.000, 0.000, 0.000, 0.000)"}, // "#red" fails: applied anyway
      {"#zz", {0, 0, 0, 0}, "change color : RGBA(0.000, 0.000, 0.000, 0.000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The log is emptied for each case because the check below demands exactly one message, not
    // one among those of earlier cases.
    clearLog();
    invokeMethod(*rim, "ChangeRimColor", EventArg{std::string(c.text)});
    EXPECT_EQ(rimShared.getColor("_RIM_Color"), c.expected);
    EXPECT_THAT(messages(LogLevel::Info), ElementsAre(c.logged));
  }
  EXPECT_FALSE(renderer.material()->hasProperty("_RIM_Color"));
}

// Opening needs the camera tag but closing does not, so the window's state depends on the last
// event and not on who is still inside.
TEST_F(MaterialManagers, StencilWindowOpensForTheTaggedHeadAndClosesForAnyLeavingCollider) {
  GameObject& window = object("Window");
  auto* volume = window.addComponent<BoxCollider>();
  // A size of 2 makes the trigger reach from −1 to 1 on each axis. The spheres of radius 0.1 start
  // 10 units away on either side, well clear of it.
  volume->size = Vector3(2.0f);
  volume->setIsTrigger(true);
  GameObject& sibling = object("Sibling");
  GameObject& bone = object("Bone");
  bone.transform().setLocalPosition(Vector3(1.0f, 2.0f, 3.0f));
  auto* stencil = window.addComponent<StencilWindow>();
  stencil->siblingsToDisactivate = {&sibling};
  stencil->boneToPush = &bone;

  GameObject& head = object("Head");
  head.setTag("MainCamera");
  head.addComponent<SphereCollider>()->radius = 0.1f;
  head.transform().setPosition(Vector3(10, 0, 0));
  GameObject& hand = object("Hand");
  hand.addComponent<SphereCollider>()->radius = 0.1f;
  hand.transform().setPosition(Vector3(-10, 0, 0));
  // One frame with both spheres outside comes first, so that the later moves count as entering and
  // leaving.
  run();

  struct Step {
    GameObject* mover;
    Vector3 to;
    const char* logged; // "" for nothing
    bool siblingActive;
    float boneX;
  };
  // Opening moves the bone by 100 along x, from 1 to 101. In the third step the hand leaves while
  // the head is still inside, and the window closes all the same. The last step closes it a second
  // time and x stays at 1, so closing does not subtract another 100.
  const Step steps[] = {
      {&hand, Vector3(0, 0, 0), "", true, 1.0f},                 // an untagged collider entering does nothing
      {&head, Vector3(0.5f, 0, 0), "Active THAT", false, 101.0f}, // the head opens it
      {&hand, Vector3(-10, 0, 0), "DISACTIVE", true, 1.0f},       // any collider leaving closes it
      {&head, Vector3(10, 0, 0), "DISACTIVE", true, 1.0f},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.mover->name());
    clearLog();
    // Before each step y and z are set to values the component has never seen, while x is carried
    // over. Finding 5 and 6 afterwards shows that only x is written and no full stored position is
    // put back.
    bone.transform().setLocalPosition(Vector3(bone.transform().localPosition().x, 5.0f, 6.0f));
    s.mover->transform().setPosition(s.to);
    run();
    if (std::string(s.logged).empty()) {
      EXPECT_TRUE(messages(LogLevel::Info).empty());
    } else {
      EXPECT_THAT(messages(LogLevel::Info), ElementsAre(s.logged));
    }
    EXPECT_EQ(sibling.activeSelf(), s.siblingActive);
    EXPECT_EQ(bone.transform().localPosition(), Vector3(s.boneX, 5.0f, 6.0f)); // y and z kept
  }
}

// The component turns a list of records into a property block for one material slot. A slot that
// cannot be used empties the list and clears the renderer's block, so the records are lost and
// must be set again before another attempt.
TEST_F(MaterialManagers, PropertyBlocksApplyToTheirSlotAndABadSlotClearsEverything) {
  Texture* texture = static_cast<Texture*>(world().assets().add("textures/t.json", std::make_unique<Texture>()));
  GameObject& o = object("Panel");
  MeshRenderer& renderer = meshRenderer(o, &material("A"));
  std::vector<Handle<Material>> slots{&material("A2"), &material("B")};
  renderer.setSharedMaterials(slots);
  auto* modifier = o.addComponent<MaterialPropertyBlockModifier>();
  // The component is disabled while its fields are filled in, because enabling applies the list
  // and would otherwise use a half-finished one.
  modifier->setEnabled(false);
  modifier->materialIndex = 1;
  PropertyBlock tint;
  tint.propertyName = "_Tint";
  tint.propertyType = PropertyBlockType::Color;
  tint.valueColor = Color{1, 0, 0, 1};
  PropertyBlock glow;
  glow.propertyName = "_Glow";
  glow.propertyType = PropertyBlockType::Float;
  glow.valueFloat = 2.0f;
  PropertyBlock again = glow;
  again.valueFloat = 5.0f; // a later record of the same name wins
  // A texture record without a texture is left out, so "_Mask" must not appear in the block at
  // all. The copy made from it below does get a texture and is applied.
  PropertyBlock noTexture;
  noTexture.propertyName = "_Mask";
  noTexture.propertyType = PropertyBlockType::Texture;
  PropertyBlock tex = noTexture;
  tex.propertyName = "_Detail";
  tex.valueTexture = texture;
  PropertyBlock dir;
  dir.propertyName = "_Dir";
  dir.propertyType = PropertyBlockType::Vector;
  dir.valueVector = Vector4(1, 2, 3, 4);
  modifier->propertyBlocks = {tint, glow, again, noTexture, tex, dir};
  modifier->setEnabled(true); // enabling applies

  MaterialPropertyBlock slot;
  renderer.getPropertyBlock(slot, 1);
  EXPECT_EQ(slot.getColor("_Tint"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(slot.getFloat("_Glow"), 5.0f);
  EXPECT_FALSE(slot.hasProperty("_Mask"));
  EXPECT_EQ(slot.getTexture("_Detail"), texture);
  EXPECT_EQ(slot.getVector("_Dir"), Vector4(1, 2, 3, 4));
  MaterialPropertyBlock whole;
  // The block without a slot number is separate from that of slot 1. It has to stay empty, or the
  // values would also reach the other slot.
  renderer.getPropertyBlock(whole);
  EXPECT_TRUE(whole.isEmpty());
  EXPECT_FALSE(renderer.sharedMaterials()[1]->hasProperty("_Tint"));

  struct Case {
    const char* what;
    int index;
  };
  // The renderer has two slots, so only 0 and 1 are valid, and the cases lie just outside at
  // either end.
  for (const Case& c : {Case{"past the last slot", 2}, Case{"negative", -1}}) {
    SCOPED_TRACE(c.what);
    // The block for the whole renderer is filled first, since otherwise it would be empty anyway
    // and the clearing could not be seen.
    renderer.setPropertyBlock(slot); // something to clear
    modifier->propertyBlocks = {tint};
    modifier->materialIndex = c.index;
    EXPECT_FALSE(modifier->CheckForRenderer());
    EXPECT_TRUE(modifier->propertyBlocks.empty());
    renderer.getPropertyBlock(whole);
    EXPECT_TRUE(whole.isEmpty());
  }
  // An empty slot: the same.
  renderer.setSharedMaterials({&material("C"), nullptr});
  // Index 1 is within range this time but its slot holds no material, which counts as a bad slot
  // just like an index outside the range.
  modifier->propertyBlocks = {tint};
  modifier->materialIndex = 1;
  modifier->ApplyPropertyBlocks();
  EXPECT_TRUE(modifier->propertyBlocks.empty());

  // No renderer at all: the list is emptied, then it fails.
  auto* lonely = object("Lonely").addComponent<MaterialPropertyBlockModifier>();
  lonely->propertyBlocks = {tint};
  // The list is checked after the exception because emptying it comes before the failing access to
  // the renderer. A caller that catches the error still finds the records gone.
  EXPECT_THROW(lonely->ApplyPropertyBlocks(), Error);
  EXPECT_TRUE(lonely->propertyBlocks.empty());
}

// The offset is computed as game time × speed at each step, not added up. A step at 0.6 s thus
// sets 0.6 × 0.5 = 0.3, whatever the offset was before.
TEST_F(MaterialManagers, OffsetMaterialStepsWithAbsoluteGameTime) {
  // This replaces the 0.25 s frame of the fixture. With 0.1 s the counter reads 0.1, 0.2, 0.3 and
  // is over the 0.25 s period on the third frame.
  world().setFixedDeltaTime(0.1);
  Material& shared = material("Water");
  GameObject& o = object("Water");
  MeshRenderer& renderer = meshRenderer(o, &shared);
  o.addComponent<offsetMaterial>(); // 0.5, 0.5 every 0.25 s, slot 0
  std::vector<double> changedAt;
  Vector2 last(0.0f);
  for (int i = 0; i < 12; ++i) {
    run();
    const Vector2 now = renderer.material()->getTextureOffset("_MainTex");
    // Only frames on which the offset differs are recorded, so the list holds the moments of the
    // steps. The offset starts at zero, hence the start value of last.
    if (now != last) {
      changedAt.push_back(world().time().time);
      const auto t = static_cast<float>(world().time().time);
      EXPECT_EQ(now, Vector2(t * 0.5f, t * 0.5f));
      last = now;
    }
  }
  // The counter passes 0.25 on the third frame after each reset (0.3 s): a little less than four
  // times a second.
  ASSERT_EQ(changedAt.size(), 4u);
  // The times are compared with a small tolerance because 0.1 has no exact binary form and the sum
  // of several frames is slightly off.
  EXPECT_NEAR(changedAt[0], 0.3, 1e-9);
  EXPECT_NEAR(changedAt[1], 0.6, 1e-9);
  EXPECT_NEAR(changedAt[3], 1.2, 1e-9);
  EXPECT_FALSE(shared.hasProperty("_MainTex"));
}

// The renderer is shown from an intensity of 0.02 upwards, with the limit itself included. The
// added intensity does not count towards that limit: 0.0199 hides the bulb although 0.5 is added
// for the colour.
TEST_F(MaterialManagers, GetEmissionColorHidesBelowTwoHundredthsAndKeepsTheRestOfTheBlock) {
  GameObject& lamp = object("Lamp");
  Light& l = light(lamp, LightType::Point, 0.5f);
  l.color = Color{1.0f, 0.5f, 0.0f, 1.0f};
  GameObject& bulb = object("Bulb");
  MeshRenderer& renderer = meshRenderer(bulb, &material("Bulb"));
  MaterialPropertyBlock existing;
  // This unrelated value stands for what others may have put in the block. It survives only if the
  // follower reads the block first, changes its own colour and writes the whole back.
  existing.setFloat("_Other", 7.0f);
  renderer.setPropertyBlock(existing);
  auto* follower = bulb.addComponent<GetEmissionColor>();
  follower->lg = &l;
  follower->intensityAdd = 0.5f;
  struct Case {
    float intensity;
    bool shown;
  };
  // Shown and hidden cases alternate, so the renderer must also be switched on again after being
  // hidden. At 0.02 the colour factor is 0.02 + 0.5 = 0.52, which applies to alpha as well.
  for (const Case& c : {Case{0.5f, true}, Case{0.0199f, false}, Case{0.02f, true}, Case{0.0f, false}}) {
    SCOPED_TRACE(c.intensity);
    l.intensity = c.intensity;
    run();
    EXPECT_EQ(renderer.enabled(), c.shown);
    if (c.shown) {
      MaterialPropertyBlock block;
      renderer.getPropertyBlock(block);
      expectColorNear(block.getColor("_Color0"), l.color * (c.intensity + 0.5f));
      EXPECT_EQ(block.getFloat("_Other"), 7.0f);
    }
  }
}

// The image's colour is copied to the shared material, so other renderers with that material
// change too. Only the visibility belongs to this renderer alone.
TEST_F(MaterialManagers, GetFadeColorFollowsTheImageAndHidesAtAlphaZero) {
  Material& shared = material("Fade");
  GameObject& quad = object("Quad");
  MeshRenderer& renderer = meshRenderer(quad, &shared);
  auto* image = object("Image").addComponent<Image>();
  quad.addComponent<GetFadeColor>()->image = image;
  // The zero stands in the middle so that the last value checks the way back from hidden to
  // visible.
  for (const float alpha : {0.5f, 0.0f, 0.25f}) {
    SCOPED_TRACE(alpha);
    image->color = Color{0.1f, 0.2f, 0.3f, alpha};
    run();
    EXPECT_EQ(renderer.enabled(), alpha > 0.0f);
    if (alpha > 0.0f) {
      EXPECT_EQ(shared.getColor("_Color"), image->color);
    }
  }
  EXPECT_EQ(shared.getColor("_Color").a, 0.25f);
}

// Several followers run in the same frame and read the same light, so one set-up checks them all,
// and at the end shows that a failing one does not stop the world from stepping.
TEST_F(MaterialManagers, LightAndGlobalFollowers) {
  GameObject& sun = object("Sun");
  Light& l = light(sun, LightType::Directional, 2.0f);
  l.color = Color{0.5f, 0.25f, 1.0f, 1.0f};

  GameObject& copy = object("Copy");
  Light& own = light(copy);
  auto* parameter = copy.addComponent<GetLightParameter>();
  parameter->m_light = &l;
  parameter->intensityMul = 0.5f;

  GameObject& target = object("Target");
  target.transform().setPosition(Vector3(4, 5, 6));
  target.addComponent<GetTargetToShader>();

  auto* fog = object("Fog").addComponent<FogColorChangeWithLight>();
  fog->m_Light = &l;
  fog->m_FogIntensity = 2.0f;
  fog->m_AddColor = Color32{0, 0, 51, 255};
  auto* ambient = object("Ambient").addComponent<ControlAmbientWithLight>();
  ambient->m_Light = &l;
  ambient->m_multiplyColor = 0.5f;
  run();

  EXPECT_EQ(own.color, l.color);
  // The copy takes the source's intensity times its multiplier: 2.0 × 0.5 = 1.0. The colour is
  // taken over without it.
  EXPECT_EQ(own.intensity, 1.0f);
  EXPECT_EQ(render().getGlobalVector("PointTarget"), Vector4(4, 5, 6, 0));
  // Colour arithmetic on all four channels: the fog's alpha is 1 × 2 + 1.
  expectColorNear(render().renderSettings().fogColor, Color{1.0f, 0.5f, 2.2f, 3.0f});
  // The multiplier 0.5 applies to alpha too, which therefore ends at 0.5 and not at 1.
  EXPECT_EQ(render().renderSettings().ambientSkyColor, (Color{0.25f, 0.125f, 0.5f, 0.5f}));

  // The fake light is sent when enabled only.
  GameObject& fake = object("Fake");
  // The object stays inactive until the fields are set, because the values are sent at the moment
  // of enabling and later changes to the fields would not be sent by themselves.
  fake.setActive(false);
  auto* send = fake.addComponent<SendLightVectorPositionToShader>();
  send->LightColor = Color{1, 1, 0, 1};
  send->LightIntensity = 0.3f;
  fake.setActive(true);
  // The object is at the origin, so a position would read as zero. The value sent is its forward
  // axis, +Z without any rotation, in spite of the property's name.
  EXPECT_EQ(render().getGlobalVector("_LightPositionFake"), Vector4(0, 0, 1, 0));
  EXPECT_EQ(render().getGlobalColor("_LightColorFake"), (Color{1, 1, 0, 1}));
  EXPECT_EQ(render().getGlobalFloat("_LightIntensity"), 0.3f);
  // The 9.0 acts as a marker: if the component wrote on each frame, the 0.3 would be back after
  // the next one.
  render().setGlobalFloat("_LightIntensity", 9.0f);
  run();
  EXPECT_EQ(render().getGlobalFloat("_LightIntensity"), 9.0f);

  // A follower without its light fails with an error each frame; the others go on.
  clearLog();
  parameter->m_light = nullptr;
  run();
  // Exactly one error is expected from one frame, which also shows that the followers that still
  // have their light log none.
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_THAT(errors()[0], HasSubstr("GetLightParameter"));
}

// The cone's scale is worked out from the light: the width is 2 × range × tan(half the spot angle)
// and the length is the range. For 90 degrees and range 10 that is 2 × 10 × 1 = 20 wide and 10
// long.
TEST_F(MaterialManagers, VolumetricConeFitsASpotBeamAndFeedsItsBlock) {
  struct Case {
    const char* what;
    LightType type;
    Vector3 parentScale;
    Vector3 expected;
  };
  // The parent's scale is divided out axis by axis so that the size in the world stays right.
  // Under (2, 4, 5) the wanted (20, 20, 10) becomes (10, 5, 2). A point light has no beam to fit,
  // so the scale of 3 set below remains.
  const Case cases[] = {
      {"a spot of 90 degrees and range 10", LightType::Spot, Vector3(1), Vector3(20, 20, 10)},
      {"under a scaled parent the world size stays", LightType::Spot, Vector3(2, 4, 5), Vector3(10, 5, 2)},
      {"a point light never changes the shape", LightType::Point, Vector3(1), Vector3(3, 3, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& parent = object("Parent");
    parent.transform().setLocalScale(c.parentScale);
    GameObject& cone = object("Cone", &parent);
    cone.transform().setLocalScale(Vector3(3));
    Light& l = light(object("Light"), c.type, 2.0f, 10.0f);
    l.spotAngle = 90.0f;
    l.color = Color{1, 0.5f, 0, 1};
    MeshRenderer& beam = meshRenderer(cone, &material(std::string("Beam ") + c.what));
    cone.setActive(false); // fields are set before it loads, as content does
    auto* volumetric = cone.addComponent<VolumetricCone>();
    volumetric->light = &l;
    volumetric->geometry = &beam;
    volumetric->updateShapeInGame = true;
    volumetric->updateColorInGame = true;
    volumetric->fresnelPower = 2.0f;
    volumetric->fresnelScale = 0.5f;
    volumetric->intensityFactor = 3.0f;
    cone.setActive(true);
    run();
    const Vector3 s = cone.transform().localScale();
    EXPECT_NEAR(s.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(s.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(s.z, c.expected.z, 1e-3f);
    MaterialPropertyBlock block;
    beam.getPropertyBlock(block);
    EXPECT_EQ(block.getColor("_Color0"), l.color);
    // The block receives the light's intensity times the factor, 2.0 × 3.0 = 6.0. It is filled for
    // the point light too, since only the shape depends on the type.
    EXPECT_EQ(block.getFloat("_LightIntensity"), 6.0f);
    EXPECT_EQ(block.getFloat("_FresnelScale"), 0.5f);
    EXPECT_EQ(block.getFloat("_FresnelPower"), 2.0f);
    // Destroying the parent takes the cone with it, so the next case starts without an active cone
    // from this one.
    world().destroyImmediate(&parent);
  }
  // The play-time switches are off by default: nothing is written.
  GameObject& cone = object("Quiet");
  MeshRenderer& beam = meshRenderer(cone, &material("Quiet"));
  auto* volumetric = cone.addComponent<VolumetricCone>();
  volumetric->light = &light(object("L"), LightType::Spot);
  volumetric->geometry = &beam;
  run();
  // The light is a spot, so a shape update would have changed this scale. Together with the absent
  // property block this shows that both switches default to off.
  EXPECT_EQ(cone.transform().localScale(), Vector3(1));
  EXPECT_FALSE(beam.hasPropertyBlock());
}

} // namespace
} // namespace zoq::game::effects_test
