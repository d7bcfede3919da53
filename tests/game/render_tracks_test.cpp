// The light, greyscale, far clip and asset-reveal track families played by real timeline players:
// the restoring rule (defaults read once, written back on stop, re-armed for the next run) and the
// blend-with-default families on their edge cases.

#include "test_world.hpp"

#include "zoq/engine/render/camera.hpp"
#include "zoq/engine/render/image_effects.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/game/effects/active_assets.hpp"
#include "zoq/game/tracks/active_greyscale.hpp"
#include "zoq/game/tracks/control_camera_far_clip.hpp"
#include "zoq/game/tracks/control_color_emission.hpp"
#include "zoq/game/tracks/light_control_shadow_or_disable.hpp"
#include "zoq/game/tracks/pl_active_assets.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <string>

namespace zoq::game {
namespace {

// Plays hand-built timelines against real components and checks what the track mixers write. The
// clip helpers turn a Span and some values into a TimelineClip, addTrack puts the clips on the
// timeline the fixture shares with its player, and setBinding ties a track to its target. frameAt
// then evaluates a frame at a chosen time and the test reads the target back. mixerOf looks into
// the player's graph, so it is called after a frame has been played.
struct Span {
  double start;
  double duration;
  // Seconds over which the weight climbs from the clip's start: with {1.0, 3.0, 1.0} it is 0.25 at
  // 1.25. At 0 the clip can still cross-fade with one it overlaps.
  double easeIn = 0.0;
};

template <class Clip, class Setup>
TimelineClip makeClip(const Span& span, Setup setup) {
  TimelineClip clip;
  clip.start = span.start;
  clip.duration = span.duration;
  clip.easeIn = span.easeIn;
  auto asset = std::make_unique<Clip>();
  setup(asset->template_.get());
  clip.asset = std::move(asset);
  return clip;
}

TimelineClip lightClip(const Span& span, bool enabled, LightShadows shadows) {
  return makeClip<LightControlShadowORDisableClip>(span, [=](LightControlShadowORDisableBehaviour& b) {
    b.enabled = enabled;
    b.shadows = shadows;
  });
}

TimelineClip greyClip(const Span& span, bool enabled) {
  return makeClip<ActiveGreyscaleClip>(span, [=](ActiveGreyscaleBehaviour& b) { b.enabled = enabled; });
}

TimelineClip farClip(const Span& span, float distance) {
  return makeClip<ControlCameraFarClipClip>(span, [=](ControlCameraFarClipBehaviour& b) { b.farClipPlane = distance; });
}

TimelineClip colorClip(const Span& span, const Color& color) {
  return makeClip<ControlColorEmissionClip>(span, [=](ControlColorEmissionBehaviour& b) { b.color = color; });
}

TimelineClip revealClip(const Span& span, bool once, bool active) {
  return makeClip<PL_ActiveAssetsClip>(span, [=](PL_ActiveAssetsBehaviour& b) {
    b.m_Once = once;
    b.m_ActiveAssets = active;
  });
}

// The timeline and the player are made on first use. The two raw pointers own nothing: the asset
// store holds the timeline and the Director object holds the player.
class RenderTracks : public zoq::testing::TestWorld {
protected:
  RenderTracks() {
    world().setFixedDeltaTime(0.25);
    (void)testScene();
  }

  TimelineAsset& timeline() {
    if (timeline_ == nullptr) {
      auto asset = std::make_unique<TimelineAsset>();
      asset->fixedDuration = 10.0;
      timeline_ = static_cast<TimelineAsset*>(world().assets().add("timelines/render.json", std::move(asset)));
    }
    return *timeline_;
  }

  // The fold pushes the clips in argument order. The reference returned stays good when further
  // tracks are added, because the timeline holds pointers to its tracks and a growing list moves
  // just those.
  template <class Track, class... Clips>
  Track& addTrack(const std::string& name, Clips&&... clips) {
    auto track = std::make_unique<Track>();
    track->setName(name);
    (track->clips.push_back(std::forward<Clips>(clips)), ...);
    timeline().tracks.push_back(std::move(track));
    return static_cast<Track&>(*timeline().tracks.back());
  }

  TimelinePlayer& player() {
    if (player_ == nullptr) {
      player_ = make("Director").addComponent<TimelinePlayer>();
      player_->playableAsset = &timeline();
      player_->wrapMode = WrapMode::Hold;
    }
    return *player_;
  }

  /// One frame whose evaluation is at `time` exactly.
  void frameAt(double time) {
    player().setTime(time);
    // During a run this goes on with the same run, so defaults read on an earlier frame stay in
    // force; after stop it begins a new one, which reads them afresh.
    player().play();
    run(1);
  }

  template <class Mixer>
  Mixer& mixerOf(const TrackAsset& track) {
    // The cast gives null for a mixer of another family, and the throw then fails the test with
    // the track's name instead of a null dereference.
    auto* mixer = objectCast<Mixer>(player().graph()->mixerOf(track));
    if (mixer == nullptr) throw Error("no mixer of that family for " + track.name());
    return *mixer;
  }

  GameObject& make(std::string name) { return *world().createGameObject(std::move(name), &testScene()); }

  Light& light(bool enabled, LightShadows shadows) {
    Light* light = make("Lamp").addComponent<Light>();
    light->setEnabled(enabled);
    light->shadows = shadows;
    return *light;
  }

  TimelineAsset* timeline_ = nullptr;
  TimelinePlayer* player_ = nullptr;
};

struct LightAt {
  double time;
  const char* what;
  bool enabled;
  LightShadows shadows;
};

// ---------------------------------------------------------------------------------------------
// The restoring rule.

TEST_F(RenderTracks, ALightSwitchedOffComesBackAsItWasWhenTheTimelineStopsInTheMiddleOfTheClip) {
  Light& lamp = light(true, LightShadows::Soft);
  auto& track = addTrack<LightControlShadowORDisableTrack>("Lamp", lightClip({1.0, 3.0}, false, LightShadows::Hard));
  player().setBinding(track, &lamp);
  const LightAt frames[] = {
      {0.5, "before the clip: the defaults", true, LightShadows::Soft},
      {2.0, "in the clip", false, LightShadows::Hard},
  };
  for (const LightAt& f : frames) {
    SCOPED_TRACE(f.what);
    frameAt(f.time);
    EXPECT_EQ(lamp.enabled(), f.enabled);
    EXPECT_EQ(lamp.shadows, f.shadows);
  }
  auto& mixer = mixerOf<LightControlShadowORDisableMixerBehaviour>(track);
  // The light itself is off and hard at this point; the mixer still holds on and soft, read at 0.5
  // before the clip began.
  EXPECT_TRUE(mixer.m_FirstFrameHappened);
  EXPECT_TRUE(mixer.m_DefaultEnabled);
  EXPECT_EQ(mixer.m_DefaultShadows, LightShadows::Soft);

  // The clip covers [1, 4) and the last frame was at 2.0, so no later evaluation writes the
  // defaults back: stop has to do it.
  player().stop();
  EXPECT_TRUE(lamp.enabled());
  EXPECT_EQ(lamp.shadows, LightShadows::Soft);
}

TEST_F(RenderTracks, DefaultsAreReadOnceAndReadAfreshOnTheNextRun) {
  Light& lamp = light(true, LightShadows::Soft);
  auto& track = addTrack<LightControlShadowORDisableTrack>("Lamp", lightClip({1.0, 3.0}, false, LightShadows::Hard));
  player().setBinding(track, &lamp);
  frameAt(0.25);
  // Other code switches the light while the timeline plays outside clips: no change detection, the
  // first frame's values come back.
  lamp.setEnabled(false);
  lamp.shadows = LightShadows::None;
  // Without a weighted clip the mixer writes its kept defaults on this frame too, which overrides
  // the change made just before.
  frameAt(0.5);
  EXPECT_TRUE(lamp.enabled());
  EXPECT_EQ(lamp.shadows, LightShadows::Soft);

  player().stop();
  // These changes come after stop, since stop writes the old defaults back and would override
  // them.
  lamp.setEnabled(false);
  lamp.shadows = LightShadows::Hard;
  frameAt(0.25); // a new run: these are its defaults
  EXPECT_FALSE(lamp.enabled());
  EXPECT_EQ(lamp.shadows, LightShadows::Hard);
  frameAt(2.0);
  player().stop();
  EXPECT_FALSE(lamp.enabled());
  EXPECT_EQ(lamp.shadows, LightShadows::Hard);
}

TEST_F(RenderTracks, TheRestoringWalkFollowsTheDiscreteRule) {
  Light& lamp = light(true, LightShadows::Soft);
  // Two clips cross-fading over [3, 4).
  auto& track = addTrack<LightControlShadowORDisableTrack>("Lamp", lightClip({1.0, 3.0}, false, LightShadows::Hard),
                                                           lightClip({3.0, 2.0}, true, LightShadows::None));
  player().setBinding(track, &lamp);
  // In the overlap the second clip's weight is the time minus 3 and the first has the rest. The
  // heavier clip's values are taken whole, since a flag and a shadow type have no halfway value,
  // and a tie goes to the earlier clip.
  const LightAt frames[] = {
      {2.0, "the first alone", false, LightShadows::Hard},
      {3.25, "cross-fade 0.75 / 0.25: the first", false, LightShadows::Hard},
      {3.5, "cross-fade 0.5 / 0.5: the earlier", false, LightShadows::Hard},
      {3.75, "cross-fade 0.25 / 0.75: the heavier second", true, LightShadows::None},
      {4.5, "the second alone", true, LightShadows::None},
      {6.0, "after both: the defaults", true, LightShadows::Soft},
  };
  for (const LightAt& f : frames) {
    SCOPED_TRACE(f.what);
    frameAt(f.time);
    EXPECT_EQ(lamp.enabled(), f.enabled);
    EXPECT_EQ(lamp.shadows, f.shadows);
  }
}

TEST_F(RenderTracks, TheGreyscaleEffectIsSwitchedAndGivenBack) {
  auto* effect = make("Camera").addComponent<GreyscaleEffect>();
  effect->setEnabled(false);
  auto& track = addTrack<ActiveGreyscaleTrack>("Grey", greyClip({1.0, 2.0}, true));
  player().setBinding(track, effect);
  frameAt(0.5);
  EXPECT_FALSE(effect->enabled());
  frameAt(1.5);
  EXPECT_TRUE(effect->enabled());
  player().stop();
  EXPECT_FALSE(effect->enabled());
}

TEST_F(RenderTracks, StoppingAfterTheBoundObjectIsGoneWritesNothing) {
  Light& lamp = light(true, LightShadows::Soft);
  auto& track = addTrack<LightControlShadowORDisableTrack>("Lamp", lightClip({1.0, 3.0}, false, LightShadows::Hard));
  player().setBinding(track, &lamp);
  frameAt(2.0);
  auto& mixer = mixerOf<LightControlShadowORDisableMixerBehaviour>(track);
  world().destroy(&lamp.gameObject());
  // Lets the destruction take effect with the player still running. From here the lamp reference
  // dangles, so the test looks at the mixer's binding and not at the light.
  run(1);
  EXPECT_EQ(mixer.m_TrackBinding.get(), nullptr);
  player().stop(); // must not touch the destroyed light
}

// ---------------------------------------------------------------------------------------------
// Blend-with-default families.

TEST_F(RenderTracks, TheFarClipBlendsOverItsDefault) {
  auto* camera = make("Camera").addComponent<Camera>();
  camera->farClipPlane = 200.0f;
  auto& track = addTrack<ControlCameraFarClipTrack>("Far", farClip({1.0, 3.0, 1.0}, 1000.0f));
  player().setBinding(track, camera);
  struct At {
    double time;
    const char* what;
    float far;
  };
  const At frames[] = {
      {0.5, "before the clip", 200.0f},
      {1.25, "weight 0.25: 0.25 x 1000 + 0.75 x 200", 400.0f},
      {2.5, "full weight", 1000.0f},
      {5.0, "after the clip", 200.0f},
  };
  for (const At& f : frames) {
    SCOPED_TRACE(f.what);
    frameAt(f.time);
    EXPECT_NEAR(camera->farClipPlane, f.far, 1e-3f);
  }
  // A value set by other code outside clips becomes the resting value; stopping leaves it.
  camera->farClipPlane = 300.0f;
  // No clip has weight here, so the mixer finds 300 where it had left 200 and adopts it as its
  // default.
  frameAt(5.25);
  EXPECT_FLOAT_EQ(mixerOf<ControlCameraFarClipMixerBehaviour>(track).m_DefaultFarClipPlane, 300.0f);
  frameAt(1.25);
  EXPECT_NEAR(camera->farClipPlane, 0.25f * 1000.0f + 0.75f * 300.0f, 1e-3f);
  player().stop();
  // The value from the ease-in, 250 + 225 = 475, is still there after stop.
  EXPECT_NEAR(camera->farClipPlane, 475.0f, 1e-3f);
}

TEST(ColorEmissionWrite, ChannelsAreClampedThenTruncated) {
  struct Case {
    const char* what;
    Color in;
    Color32 out;
  };
  // Truncation shows where rounding would differ: 0.999 x 255 = 254.745 gives 254, and 128.9 gives
  // 128, not 129. A whole step such as 1/255 must survive the trip and not drop to 0. NaN needs a
  // rule of its own, as converting it to an integer is undefined in C++.
  const Case cases[] = {
      {"0.5 x 255 = 127.5 truncates to 127", {1.0f, 0.5f, 0.0f, 1.0f}, {255, 127, 0, 255}},
      {"above 1 and below 0 clamp", {1.5f, -0.2f, 0.999f, 2.0f}, {255, 0, 254, 255}},
      {"just under a step", {128.9f / 255.0f, 1.0f / 255.0f, 0.99f / 255.0f, 0.0f}, {128, 1, 0, 0}},
      {"NaN reads as 0", {std::nanf(""), 0.0f, 0.0f, 1.0f}, {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Color32 written = truncateToColor32(c.in);
    EXPECT_EQ(written.r, c.out.r);
    EXPECT_EQ(written.g, c.out.g);
    EXPECT_EQ(written.b, c.out.b);
    EXPECT_EQ(written.a, c.out.a);
  }
}

TEST_F(RenderTracks, TheSkyColourBlendsAndTheStoredEightBitColourBecomesTheDefault) {
  GameObject& skyObject = make("Sky");
  auto* renderer = skyObject.addComponent<MeshRenderer>();
  auto* material = static_cast<Material*>(world().assets().add("materials/Sky.json", std::make_unique<Material>("Sky")));
  renderer->setSharedMaterial(material);
  auto* sky = skyObject.addComponent<ControlSkyEmission>();
  sky->MatPropertyName = "_EmissionColor";
  sky->color = Color32{0, 0, 0, 255};
  auto& track = addTrack<ControlColorEmissionTrack>(
      "Sky", colorClip({1.0, 3.0, 1.0}, {1.0f, 0.5f, 0.0f, 1.0f}), colorClip({5.0, 1.0}, {2.0f, -1.0f, 1.0f, 1.0f}));
  player().setBinding(track, sky);
  struct At {
    double time;
    const char* what;
    Color32 color;
  };
  // The mixer keeps the full-precision blend while the component stores 8 bits, so a colour that
  // falls between 8-bit steps (or was clamped) reads back as a change: the stored colour becomes the
  // default of the next frame.
  const At frames[] = {
      {0.5, "before the clips: the default", {0, 0, 0, 255}},
      {1.5, "half way up the ease-in: (0.5, 0.25, 0, 1)", {127, 63, 0, 255}},
      {3.0, "full weight: (1, 0.5, 0, 1)", {255, 127, 0, 255}},
      {4.5, "between the clips: the clip's stored colour became the default", {255, 127, 0, 255}},
      {5.5, "channels out of range clamp", {255, 0, 255, 255}},
      {7.0, "after the clips: the clamped colour became the default", {255, 0, 255, 255}},
  };
  // The rows depend on each other. At 3.0 the blend's green is 0.5 but 127 is stored, and 127/255
  // is not 0.5, so the next frame takes the stored colour as its default; at 4.5, with no clip,
  // that colour is what remains instead of black.
  for (const At& f : frames) {
    SCOPED_TRACE(f.what);
    frameAt(f.time);
    EXPECT_EQ(sky->color, f.color);
    const Color onMaterial = material->getColor("_EmissionColor");
    // The expected value is the stored 8-bit green over 255, so the material gets the truncated
    // colour and not the mixer's 0.5, in the same frame as the mix.
    EXPECT_FLOAT_EQ(onMaterial.g, f.color.g / 255.0f) << "the component wrote this frame's mix";
  }
  auto& mixer = mixerOf<ControlColorEmissionMixerBehaviour>(track);
  EXPECT_FLOAT_EQ(mixer.m_DefaultColor.b, 1.0f);
  EXPECT_FLOAT_EQ(mixer.m_AssignedColor.r, 1.0f);
}

// The result of a frame in the ease-in depends on how many frames came before it, even with the
// time standing still.
TEST_F(RenderTracks, AColourBetweenEightBitStepsDriftsFrameByFrame) {
  GameObject& skyObject = make("Sky");
  skyObject.addComponent<MeshRenderer>()->setSharedMaterial(
      static_cast<Material*>(world().assets().add("materials/Sky.json", std::make_unique<Material>("Sky"))));
  auto* sky = skyObject.addComponent<ControlSkyEmission>();
  sky->MatPropertyName = "_EmissionColor";
  sky->color = Color32{0, 0, 0, 255};
  auto& track = addTrack<ControlColorEmissionTrack>("Sky", colorClip({1.0, 3.0, 1.0}, {1.0f, 1.0f, 1.0f, 1.0f}));
  player().setBinding(track, sky);
  frameAt(1.5); // 0.5 over black: 127.5 truncates to 127
  EXPECT_EQ(sky->color.r, 127);
  frameAt(1.5); // the same weight over the new default 127/255: about 191
  EXPECT_FLOAT_EQ(mixerOf<ControlColorEmissionMixerBehaviour>(track).m_DefaultColor.r, 127.0f / 255.0f);
  // 0.5 x 255 + 0.5 x 127 is exactly 191, so a float error just below it truncates to 190; the
  // tolerance allows for that.
  EXPECT_NEAR(sky->color.r, 191, 1);
}

TEST_F(RenderTracks, ARevealingClipRepeatsTheRevealOnEveryFrameItWins) {
  GameObject& group = make("Group");
  GameObject& rock = make("Rock");
  rock.transform().setParent(&group.transform());
  auto* renderer = rock.addComponent<MeshRenderer>();
  auto* assets = group.addComponent<ActiveAssets>();
  assets->m_Once = false;
  auto& track = addTrack<PL_ActiveAssetsTrack>("Reveal", revealClip({1.0, 2.0}, true, true));
  player().setBinding(track, assets);
  frameAt(0.5); // start() hid the rock
  EXPECT_FALSE(renderer->enabled());

  // Within a frame the component acts before the mixer writes, so flags written here lead to a
  // reveal on the next frame.
  frameAt(1.25); // the mixer writes both flags
  EXPECT_TRUE(assets->m_Once);
  frameAt(1.5); // the component reveals and clears m_Once; the mixer takes false and writes true again
  EXPECT_TRUE(renderer->enabled());
  auto& mixer = mixerOf<PL_ActiveAssetsMixerBehaviour>(track);
  // The mixer had assigned true; finding false, it takes the component's change for a new default,
  // then writes the clip's true over it.
  EXPECT_FALSE(mixer.m_DefaultM_Once);
  EXPECT_TRUE(assets->m_Once);

  renderer->setEnabled(false); // hidden by other code: the next frame of the clip reveals it again
  frameAt(1.75);
  EXPECT_TRUE(renderer->enabled());

  frameAt(4.0); // after the clip: the defaults taken from the component
  // The component used up the flag from 1.75 earlier in this frame, so the mixer reads false and,
  // with no clip left, writes false.
  EXPECT_FALSE(assets->m_Once);
  EXPECT_FALSE(assets->m_ActiveAssets) << "its default from before the clip";
  renderer->setEnabled(false);
  frameAt(4.25);
  EXPECT_FALSE(renderer->enabled()) << "m_Once is clear: no reveal";
}

TEST_F(RenderTracks, ATrackWithoutItsKindOfObjectDoesNothing) {
  Light& lamp = light(true, LightShadows::Soft);
  auto* camera = make("Camera").addComponent<Camera>();
  camera->farClipPlane = 200.0f;
  auto& lightTrack = addTrack<LightControlShadowORDisableTrack>("Lamp", lightClip({0.0, 5.0}, false, LightShadows::Hard));
  auto& farTrack = addTrack<ControlCameraFarClipTrack>("Far", farClip({0.0, 5.0}, 1000.0f));
  auto& greyTrack = addTrack<ActiveGreyscaleTrack>("Grey", greyClip({0.0, 5.0}, true));
  player().setBinding(lightTrack, camera);
  player().setBinding(farTrack, &lamp);
  player().setBinding(greyTrack, &lamp.gameObject());
  // All three clips have full weight at 1.0, so a write to a wrong target would show in the checks
  // below.
  frameAt(1.0);
  player().stop();
  EXPECT_TRUE(lamp.enabled());
  EXPECT_EQ(lamp.shadows, LightShadows::Soft);
  EXPECT_FLOAT_EQ(camera->farClipPlane, 200.0f);
  EXPECT_TRUE(camera->enabled());
  // A binding of the wrong kind is passed over in silence, without a log line.
  EXPECT_THAT(messages(LogLevel::Warning), ::testing::IsEmpty());
  EXPECT_THAT(messages(LogLevel::Error), ::testing::IsEmpty());
}

} // namespace
} // namespace zoq::game
