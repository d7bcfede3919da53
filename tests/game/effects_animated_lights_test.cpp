// Animated lights: the shared timer rule, WiggleLight's waiting and flicker, the emissive
// flicker and blink, the stroboscope, the beacon, the random colour, the dimmer and the two feeders.

#include "effects_fixture.hpp"

#include "zoq/engine/render/volumetric_light.hpp"
#include "zoq/game/effects/blinking_lights.hpp"
#include "zoq/game/effects/effect_timer.hpp"
#include "zoq/game/effects/emissive_effects.hpp"
#include "zoq/game/effects/light_feeders.hpp"
#include "zoq/game/effects/light_setters.hpp"
#include "zoq/game/effects/wiggle_light.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zoq::game::effects_test {
namespace {

using ::testing::HasSubstr;

// Every test in this group runs on frames of 0.25 s, so its waits can be counted in frames.
// Multiples of 0.25 have exact binary values, which lets a timer land precisely on a period such
// as 0.5 and makes "equal to" and "over" separate, repeatable cases.
class AnimatedLights : public EffectsTest {
protected:
  AnimatedLights() { world().setFixedDeltaTime(0.25); }
};

// The timer is tested on its own because the frame counts in the tests below rest on it. With
// period 0.5 and steps of 0.25 it reads 0.25, 0.5, then 0.75, and only the third value is over the
// period. It then restarts from 0, which gives one action in every three frames.
TEST(EffectTimer, ActsWhenStrictlyOverThePeriodAndDropsTheOvershoot) {
  struct Case {
    const char* what;
    float period;
    float dt;
    std::string acts; // one character per frame: x acts, . waits
  };
  // The last row tells dropping from carrying over. With period 0.3 the second frame reaches 0.5
  // and acts. Restarting from 0 gives 0.25 on the third frame, which waits. Keeping the surplus
  // 0.2 would give 0.45 there and act two frames in a row.
  const Case cases[] = {
      {"period 0 acts on every frame with time", 0.0f, 0.25f, "xxxx"},
      {"period 0 with a frozen clock never acts", 0.0f, 0.0f, "...."},
      {"exactly the period is not enough", 0.5f, 0.25f, "..x..x"},
      {"the overshoot is dropped", 0.3f, 0.25f, ".x.x.x"},
  };
  for (const Case& c : cases) {
    float timer = 0.0f;
    std::string acts;
    // The expected string also sets how many frames are played. The timer is held by the caller
    // and updated through the reference, so it must live outside this loop to accumulate.
    for (std::size_t i = 0; i < c.acts.size(); ++i) acts += advanceTimer(timer, c.period, c.dt) ? 'x' : '.';
    EXPECT_EQ(acts, c.acts) << c.what;
  }
}

// The light's own 2.0 and 8.0 serve as the end points of the Init move, although the light is held
// at the initial 0 and 1 until then. The component therefore has to remember them before it
// overwrites the light.
TEST_F(AnimatedLights, WiggleLightWaitsAtItsInitialValuesUntilInit) {
  GameObject& lamp = object("Lamp");
  Light& l = light(lamp, LightType::Point, 2.0f, 8.0f);
  auto* wiggle = lamp.addComponent<WiggleLight>();
  wiggle->needToCallInit = true;
  wiggle->InitialIntensity = 0.0f;
  wiggle->InitialRange = 1.0f;
  wiggle->activeWiggleIntensity = true;
  wiggle->intensityFrequence = 0.25f;
  wiggle->intensityAmplitude = 0.5f;
  // Twenty frames are far more than the 0.25 s flicker period. The exact values below show that an
  // enabled flicker is also held back while Init is awaited.
  run(20);
  EXPECT_EQ(l.intensity, 0.0f);
  EXPECT_EQ(l.range, 1.0f);
  EXPECT_FALSE(wiggle->initialised());

  // Init takes its duration in seconds, here 1.0, which is four frames. After two of them the
  // linear move is half way: 0 to 2 gives 1.0 for the intensity, and 1 to 8 gives 4.5 for the
  // range.
  invokeMethod(*wiggle, "Init", EventArg{1.0});
  run(2); // half way
  EXPECT_FLOAT_EQ(l.intensity, 1.0f);
  EXPECT_FLOAT_EQ(l.range, 4.5f);
  // The initialised flag follows the end of the move, not the call to Init, so it is still false
  // half way.
  EXPECT_FALSE(wiggle->initialised());
  run(2);
  EXPECT_FLOAT_EQ(l.intensity, 2.0f);
  EXPECT_FLOAT_EQ(l.range, 8.0f);
  EXPECT_TRUE(wiggle->initialised());
  // Now it flickers around its own intensity, within the amplitude; the range stays.
  std::vector<float> seen;
  // The bounds are the light's own intensity 2.0 plus and minus the amplitude 0.5. The targets are
  // random, so each frame is checked against the band and not against fixed values.
  for (int i = 0; i < 40; ++i) {
    run();
    seen.push_back(l.intensity);
    EXPECT_GE(l.intensity, 1.5f);
    EXPECT_LE(l.intensity, 2.5f);
    EXPECT_EQ(l.range, 8.0f);
  }
  // A light that stood still at 2.0 would also pass the bounds above, so the spread between the
  // lowest and highest value proves that it really moves.
  EXPECT_GT(*std::max_element(seen.begin(), seen.end()) - *std::min_element(seen.begin(), seen.end()), 0.1f);
}

// A duration of zero is the edge case of the Init move: it must still end on the exact target
// values and set the flag. Neither wiggle switch is turned on here, so nothing may touch the light
// afterwards.
TEST_F(AnimatedLights, WiggleLightInitZeroCompletesWithinOneFrameAndWithoutWigglesOnlyInitMoves) {
  GameObject& lamp = object("Lamp");
  Light& l = light(lamp, LightType::Point, 3.0f, 5.0f);
  auto* wiggle = lamp.addComponent<WiggleLight>();
  wiggle->needToCallInit = true;
  wiggle->InitialIntensity = 0.5f;
  wiggle->InitialRange = 0.5f;
  run();
  wiggle->Init(0.0f);
  run();
  EXPECT_TRUE(wiggle->initialised());
  EXPECT_EQ(l.intensity, 3.0f);
  EXPECT_EQ(l.range, 5.0f);
  run(20);
  EXPECT_EQ(l.intensity, 3.0f);
  EXPECT_EQ(l.range, 5.0f);
  // No tween may be left running. This covers both the finished Init moves and a flicker that was
  // never switched on, which equal values alone would not reveal.
  EXPECT_EQ(TweenSystem::of(world()).runningCount(), 0u);
}

// Without needToCallInit the flicker needs no call to begin. A cycle is three frames long: the
// timer picks a new target when it reaches 0.75, the tween uses 0.5 s or two frames to get there,
// and one frame is left over.
TEST_F(AnimatedLights, WiggleLightFlickersAtOnceAndReachesEachTargetInOnePeriod) {
  GameObject& lamp = object("Lamp");
  Light& l = light(lamp, LightType::Point, 1.0f, 10.0f);
  auto* wiggle = lamp.addComponent<WiggleLight>();
  wiggle->activeWiggleRange = true;
  wiggle->rangeFrequence = 0.5f; // acts every third frame (0.75 > 0.5), tween lasts two frames
  wiggle->rangeAmplitude = 2.0f;
  std::vector<float> ranges;
  for (int i = 0; i < 30; ++i) {
    run();
    ranges.push_back(l.range);
    // The range 10 with amplitude 2 gives the band from 8 to 12. Targets are taken around the
    // original range; if they were taken around the current value, the light could drift out of
    // the band.
    EXPECT_GE(l.range, 8.0f);
    EXPECT_LE(l.range, 12.0f);
  }
  EXPECT_NE(ranges.back(), 10.0f);
  // Between targets the range holds still for one frame (the tween ended, the timer not yet over).
  int still = 0;
  // Two equal neighbours mean a frame without movement. Thirty frames hold about ten cycles with
  // one resting frame each, so the limit of 5 below leaves room for where the cycles start and
  // end.
  for (std::size_t i = 1; i < ranges.size(); ++i) still += ranges[i] == ranges[i - 1] ? 1 : 0;
  EXPECT_GE(still, 5);
}

// Equal seeds must replay the same flicker and different seeds must not. The second check is
// needed because a generator that ignored its seed would pass the first one.
TEST_F(AnimatedLights, WiggleLightDrawsFromTheRunsSeededGenerator) {
  // Each call builds its own World instead of using the fixture's, so the generator starts afresh
  // from the given seed and earlier draws cannot shift the sequence.
  const auto sequence = [](std::uint64_t seed) {
    zoq::testing::registerAllTypes();
    World w(WorldSettings{0.25, seed});
    Scene& scene = w.scenes().createLoadedScene("S");
    GameObject* lamp = w.createGameObject("Lamp", &scene);
    Light* l = lamp->addComponent<Light>();
    auto* wiggle = lamp->addComponent<WiggleLight>();
    wiggle->activeWiggleIntensity = true;
    // A period of 0 acts on each frame that has time in it, so ten frames give a sequence with
    // many draws to compare.
    wiggle->intensityFrequence = 0.0f;
    wiggle->intensityAmplitude = 1.0f;
    std::vector<float> out;
    for (int i = 0; i < 10; ++i) {
      w.step();
      out.push_back(l->intensity);
    }
    return out;
  };
  EXPECT_EQ(sequence(7), sequence(7));
  EXPECT_NE(sequence(7), sequence(8));
}

// The emissive flicker multiplies the colour it captured from the material by a gamma-encoded
// intensity. It writes to the renderer's own material instance, so the shared asset has to keep
// its colour.
TEST_F(AnimatedLights, WiggleEmissiveWithAmplitudeZeroSettlesOnTheGammaScaledColourOfItsOwnInstance) {
  struct Case {
    float intensity;
    float scale; // expected multiplier of the captured colour
  };
  // The middle factor is 0.5 on the sRGB curve: 1.055 × 0.5^(1/2.4) − 0.055 = 0.735357. The red
  // channel 0.8 thus becomes about 0.588. The ends 0 and 1 map to themselves.
  const Case cases[] = {{1.0f, 1.0f}, {0.5f, 0.7353570f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intensity);
    // The intensity goes into the name because the asset database is addressed by a path made from
    // it, and each case needs a material of its own.
    Material& shared = material("Glow" + std::to_string(c.intensity));
    const Color base{0.8f, 0.4f, 0.2f, 1.0f};
    shared.setColor("_EmissionColor", base);
    GameObject& sign = object("Sign");
    MeshRenderer& renderer = meshRenderer(sign, &shared);
    auto* wiggle = sign.addComponent<WiggleEmissive>();
    wiggle->initialIntensity = c.intensity;
    wiggle->intensityFrequence = 0.25f;
    // With amplitude 0 the random part vanishes, so the result can be predicted although the
    // component still goes through its timer and tween. The twelve frames that follow are 3 s,
    // enough for it to settle.
    wiggle->intensityAmplitude = 0.0f;
    run(12);
    const Color shown = renderer.material()->getColor("_EmissionColor");
    if (c.intensity == 1.0f) {
      EXPECT_EQ(shown, base); // exactly
    } else {
      expectColorNear(shown, base * c.scale);
    }
    EXPECT_EQ(shared.getColor("_EmissionColor"), base); // other renderers are not affected
    world().destroyImmediate(&sign);
  }
}

// The flip comes when the timer reaches 0.75 on the third frame and again on the sixth. Colour A
// is therefore seen for two frames at first, and B for the full three.
TEST_F(AnimatedLights, IntermittenceEmissiveShowsColourAFirstThenBAfterOnePeriod) {
  Material& shared = material("Blink");
  GameObject& sign = object("Sign");
  MeshRenderer& renderer = meshRenderer(sign, &shared);
  auto* blink = sign.addComponent<IntermittenceEmissive>();
  blink->timeSwitch = 0.5f;
  blink->colorA = Color{1, 0, 0, 1};
  blink->colorB = Color{0, 0, 1, 1};
  std::string shown;
  for (int i = 0; i < 7; ++i) {
    run();
    // Anything that is not exactly colorA is recorded as B, so the string shows when the colour
    // changes but does not check the value of colorB.
    shown += renderer.material()->getColor("_EmissionColor") == blink->colorA ? 'A' : 'B';
  }
  EXPECT_EQ(shown, "AABBBAA"); // timer 0 at the first frame's start; acts past 0.5 s (third update)
  EXPECT_FALSE(shared.hasProperty("_EmissionColor"));
}

// The inactive child comes first and also has a light, so the search has to pass over it to reach
// "Lamp". The direction control sits one level deeper, which shows that the search goes below
// direct children.
TEST_F(AnimatedLights, StroboscopeSwitchesTheFirstLightAndDirectionControlInItsActiveHierarchy) {
  GameObject& strobe = object("Strobe");
  GameObject& inactive = object("Off", &strobe);
  light(inactive);
  inactive.setActive(false);
  GameObject& child = object("Lamp", &strobe);
  Light& l = light(child);
  auto* control = object("Feed", &child).addComponent<LightDirectionControl>();
  auto* s = strobe.addComponent<StroboscopicLight>();
  // A change time of 0 flips on each frame, so one frame switches both components off and the next
  // switches both on again.
  s->changeTime = 0.0f;
  run();
  EXPECT_FALSE(l.enabled()); // the first flip switches off
  EXPECT_FALSE(control->enabled());
  run();
  EXPECT_TRUE(l.enabled());
  EXPECT_TRUE(control->enabled());

  // An object with neither a light nor a direction control is valid: the component must run
  // without logging an error and keep its own on/off state going.
  GameObject& empty = object("Empty");
  auto* alone = empty.addComponent<StroboscopicLight>();
  alone->changeTime = 0.0f;
  run(3);
  EXPECT_TRUE(errors().empty());
  EXPECT_FALSE(alone->lightEnabled()); // it still counts and flips (three flips from on)
}

// The beacon compares the light's present colour with the end colour. If they match it goes to the
// start colour, otherwise to the end colour, which is why a light that has neither colour goes to
// the end colour first.
TEST_F(AnimatedLights, BeaconGoesToTheEndColourFirstThenAlternates) {
  const Color start{1, 0, 0, 1};
  const Color end{0, 0, 1, 1};
  struct Case {
    const char* what;
    Color initial;
    std::vector<Color> swaps;
  };
  const Case cases[] = {
      {"neither colour: the end colour first", Color{0, 1, 0, 1}, {end, start, end}},
      {"at the start colour", start, {end, start}},
      {"at the end colour, within rounding", Color{0, 0, 1.0f - 1e-6f, 1}, {start, end}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& lamp = object("Beacon");
    Light& l = light(lamp);
    l.color = c.initial;
    auto* beacon = lamp.addComponent<LIGHT_Girophare>();
    beacon->c_StartColor = start;
    beacon->c_EndColor = end;
    beacon->f_TimeSwitchLight = 0.5f;
    run(1); // start() schedules the first swap at 0.75 s
    EXPECT_EQ(l.color, c.initial);
    for (const Color& expected : c.swaps) {
      // Swaps fall at 0.75, 1.25 and 1.75 s, two frames apart. Unlike the shared timer, this
      // schedule acts when the time is exactly reached; a strict comparison would need three
      // frames.
      run(2);
      EXPECT_EQ(l.color, expected);
    }
    world().destroyImmediate(&lamp);
  }
}

// One random colour is drawn and given to both components, so they must match exactly. Alpha is
// not random and stays at 1.
TEST_F(AnimatedLights, RandomColourGoesToTheLightAndItsVolumetricLight) {
  GameObject& lamp = object("Lamp");
  Light& l = light(lamp);
  auto* volumetric = lamp.addComponent<VolumetricLight>();
  lamp.addComponent<randomColorLight>();
  run();
  EXPECT_EQ(l.color, volumetric->color);
  EXPECT_EQ(l.color.a, 1.0f);
  EXPECT_NE(l.color, (Color{1, 1, 1, 1}));

  // Without a VolumetricLight the failure ends up in the log as a single error and does not escape
  // from run().
  GameObject& bare = object("Bare");
  light(bare);
  bare.addComponent<randomColorLight>();
  run();
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_THAT(errors()[0], HasSubstr("needs a VolumetricLight"));
}

// The list is built from the names of direct children, with a case-sensitive search for "LIGHT"
// anywhere in the name. A match without a Light still takes a place as a null entry, and the
// dimming pass stops there.
TEST_F(AnimatedLights, DecreaseLightListsDirectLightChildrenAndFailsMidwayAtOneWithoutALight) {
  GameObject& group = object("Group");
  struct Child {
    const char* name;
    bool hasLight;
  };
  const Child children[] = {{"LIGHT_1", true}, {"light_2", true}, {"MyLIGHTx", true}, {"Lamp", true},
                            {"LIGHT_empty", false}, {"LIGHT_4", true}};
  // This vector is indexed by child, not by the dimmer's list, and holds null for the child
  // without a light. Entry 1 of the dimmer's list, MyLIGHTx, is therefore lights[2] here.
  std::vector<Light*> lights;
  for (const Child& c : children) {
    GameObject& o = object(c.name, &group);
    lights.push_back(c.hasLight ? &light(o, LightType::Point, 5.0f) : nullptr);
  }
  GameObject& grandchild = object("LIGHT_grand", &group.transform().child(0)->gameObject());
  Light& deep = light(grandchild, LightType::Point, 5.0f);
  auto* dimmer = group.addComponent<DecreaseLight>();
  dimmer->f_Light_Value = 0.5f;
  run();
  ASSERT_EQ(dimmer->lights().size(), 4u); // LIGHT_1, MyLIGHTx, LIGHT_empty (none), LIGHT_4
  EXPECT_EQ(dimmer->lights()[2].get(), nullptr);

  // The pass writes in list order and undoes nothing when it throws. The two lights before the
  // null entry are already at 0.5, and LIGHT_4 behind it keeps 5.0.
  EXPECT_THROW(invokeMethod(*dimmer, "DecreaseLighting", {}), Error);
  EXPECT_EQ(lights[0]->intensity, 0.5f);
  EXPECT_EQ(lights[2]->intensity, 0.5f);
  EXPECT_EQ(lights[1]->intensity, 5.0f); // lower case "light"
  EXPECT_EQ(lights[3]->intensity, 5.0f); // no "LIGHT" in its name
  EXPECT_EQ(lights[5]->intensity, 5.0f); // after the failing entry
  EXPECT_EQ(deep.intensity, 5.0f);       // grandchildren are ignored
}

// The global names are built from two settings: the colour name with endings such as "Intensity",
// "Back" and "Attenuation", and the vector name used as it is. The steps below share one control,
// so each starts from the globals the previous one left.
TEST_F(AnimatedLights, LightDirectionControlFeedsItsGlobalProperties) {
  GameObject& source = object("Source");
  Light& l = light(source, LightType::Spot, 3.0f);
  l.color = Color{0.2f, 0.4f, 0.6f, 1.0f};
  GameObject& feeder = object("Feeder");
  feeder.transform().setPosition(Vector3(1, 2, 3));
  feeder.transform().setEulerAngles(Vector3(0, 90, 0)); // forward is +X
  auto* control = feeder.addComponent<LightDirectionControl>();
  control->LightColor = Color32{255, 0, 0, 255};
  control->LightColorBack = Color32{0, 51, 0, 255};
  control->LightIntensity = 0.75f;
  control->LightAttenuation = 4.0f;
  run();
  RenderState& r = render();
  EXPECT_EQ(r.getGlobalFloat("LightDirectionC0Intensity"), 0.75f);
  EXPECT_EQ(r.getGlobalColor("LightDirectionC0"), (Color{1, 0, 0, 1}));
  // The byte 51 becomes 51 / 255 = 0.2, which is compared with a tolerance, while 255 converts to
  // exactly 1.
  expectColorNear(r.getGlobalColor("LightDirectionC0Back"), Color{0, 0.2f, 0, 1});
  EXPECT_EQ(r.getGlobalVector("LightDirectionC0LightPosition"), Vector4(1, 2, 3, 0));
  EXPECT_EQ(r.getGlobalFloat("LightDirectionC0Attenuation"), 4.0f);
  const Vector4 d = r.getGlobalVector("LightDirectionV0");
  EXPECT_NEAR(d.x, 1.0f, 1e-5f);
  EXPECT_NEAR(d.z, 0.0f, 1e-5f);
  EXPECT_EQ(d.w, 0.0f);

  // Two switches change at once: inverse negates the direction, turning +X into −X, and the
  // control by light replaces the component's own intensity 0.75 and red colour with the light's
  // 3.0 and its colour.
  control->inverse = true;
  control->m_Light = &l;
  control->IscontrolByLight = true;
  run();
  EXPECT_NEAR(r.getGlobalVector("LightDirectionV0").x, -1.0f, 1e-5f);
  EXPECT_EQ(r.getGlobalFloat("LightDirectionC0Intensity"), 3.0f);
  EXPECT_EQ(r.getGlobalColor("LightDirectionC0"), l.color);

  // The light's object inactive: intensity 0, the colour it had stays.
  source.setActive(false);
  // The light turns white while its object is inactive. The old colour in the global afterwards
  // shows that the colour is not read from an inactive light.
  l.color = Color{1, 1, 1, 1};
  run();
  EXPECT_EQ(r.getGlobalFloat("LightDirectionC0Intensity"), 0.0f);
  EXPECT_EQ(r.getGlobalColor("LightDirectionC0"), (Color{0.2f, 0.4f, 0.6f, 1.0f}));

  // Disabled: both colours black, the rest stays.
  control->setEnabled(false);
  // No frame is run between disabling and these checks, so the colours must be blackened by the
  // disabling itself.
  EXPECT_EQ(r.getGlobalColor("LightDirectionC0"), color::kBlack);
  EXPECT_EQ(r.getGlobalColor("LightDirectionC0Back"), color::kBlack);
  EXPECT_EQ(r.getGlobalFloat("LightDirectionC0Attenuation"), 4.0f);

  // Other names, taken when it is enabled again.
  control->ShaderPropertyColorA = "Rim";
  // The names are changed while the control is disabled because they are taken on enabling. "Rim"
  // then yields "RimAttenuation", still with the value 4.0.
  control->ShaderPropertyVector = "RimDir";
  control->setEnabled(true);
  run();
  EXPECT_EQ(r.getGlobalFloat("RimAttenuation"), 4.0f);
  EXPECT_TRUE(r.globalShaderProperties().has("RimDir"));
}

// The intensity is limited to the range 0 to 1 and written to the shared material, so all users of
// that material see it. This differs from the emissive effects above, which write to an instance.
TEST_F(AnimatedLights, LightControlAssetClampsTheIntensityIntoTheSharedMaterial) {
  Material& shared = material("Lit");
  GameObject& lamp = object("Lamp");
  Light& l = light(lamp, LightType::Point, 2.5f);
  GameObject& panel = object("Panel");
  meshRenderer(panel, &shared);
  panel.addComponent<LightControlAsset>()->m_Light = &l;
  // The three pairs cover a value above the range, one inside it and one below: 2.5 becomes 1, 0.3
  // passes unchanged and −1 becomes 0.
  for (const auto& [intensity, expected] : std::vector<std::pair<float, float>>{{2.5f, 1.0f}, {0.3f, 0.3f}, {-1.0f, 0.0f}}) {
    l.intensity = intensity;
    run();
    EXPECT_EQ(shared.getFloat("_LightIntensity"), expected);
  }
}

} // namespace
} // namespace zoq::game::effects_test
