// Cost of one frame over 10,000 light and material effect components (wiggling lights with their
// tweens, light direction feeders, emission followers, fog and sky-emission followers and
// scrolling textures), beside a hand-written loop doing the same arithmetic on plain structs. The
// frame should stay within 2x of the hand-written loop, and allocate nothing once settled.
#include "zoq/engine/engine.hpp"
#include "zoq/game/effects/control_sky_emission.hpp"
#include "zoq/game/effects/followers.hpp"
#include "zoq/game/effects/light_feeders.hpp"
#include "zoq/game/effects/offset_material.hpp"
#include "zoq/game/effects/wiggle_light.hpp"
#include "zoq/game/game.hpp"

#include "support/allocation_counter.hpp"
#include "support/in_turns.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace zoq;
using namespace zoq::game;

constexpr std::size_t kCount = 10'000;
// Of every ten components: two wiggling lights, two direction feeders, two emission followers,
// one fog follower, one sky-emission follower, two scrolling textures.
constexpr float kPeriod = 0.1f; // wiggle period: a new pair of tweens every 8 frames at 72 Hz

/// A settled world holding the mix.
struct Scene {
  Scene() {
    static const bool registered = [] {
      registerEngineTypes();
      zoq::game::registerGameTypes();
      return true;
    }();
    (void)registered;
    world = std::make_unique<World>();
    zoq::Scene& scene = world->scenes().createLoadedScene("Bench");
    auto sharedOwned = std::make_unique<Material>("Shared");
    shared = static_cast<Material*>(world->assets().add("materials/Shared.mat.json", std::move(sharedOwned)));
    GameObject* sunObject = world->createGameObject("Sun", &scene);
    sun = sunObject->addComponent<Light>();
    for (std::size_t i = 0; i < kCount; ++i) {
      GameObject* o = world->createGameObject("Effect", &scene);
      switch (i % 10) {
      case 0:
      case 1: {
        o->addComponent<Light>();
        auto* w = o->addComponent<WiggleLight>();
        w->activeWiggleIntensity = true;
        w->intensityFrequence = kPeriod;
        w->intensityAmplitude = 0.5f;
        w->activeWiggleRange = true;
        w->rangeFrequence = kPeriod;
        w->rangeAmplitude = 1.0f;
        break;
      }
      case 2:
      case 3: {
        auto* c = o->addComponent<LightDirectionControl>();
        c->m_Light = sun;
        c->IscontrolByLight = true;
        break;
      }
      case 4:
      case 5: {
        o->addComponent<MeshRenderer>()->setSharedMaterial(shared);
        o->addComponent<GetEmissionColor>()->lg = sun;
        break;
      }
      case 6: o->addComponent<FogColorChangeWithLight>()->m_Light = sun; break;
      case 7: {
        o->addComponent<MeshRenderer>()->setSharedMaterial(shared);
        o->addComponent<ControlSkyEmission>()->MatPropertyName = "_EmissionColor";
        break;
      }
      default: {
        o->addComponent<MeshRenderer>()->setSharedMaterial(shared);
        o->addComponent<offsetMaterial>()->timeUpdate = 0.0f; // every frame
        break;
      }
      }
    }
    // Settle: start() everywhere, own instances made, the tween list at its working size.
    for (int i = 0; i < 400; ++i) world->step();
  }
  std::unique_ptr<World> world;
  Material* shared = nullptr;
  Light* sun = nullptr;
};

Scene& scene() {
  static Scene kept;
  return kept;
}

// --- the hand-written equivalent --------------------------------------------------------------

struct PlainTween {
  float* target;
  float from, to, duration, elapsed;
};
struct PlainWiggle {
  float intensity = 1.0f, range = 10.0f, realIntensity = 1.0f, realRange = 10.0f;
  float timerIntensity = 0.0f, timerRange = 0.0f;
};
struct PlainRenderer {
  Color color0{};
  Vector2 offset{};
  bool enabled = true;
};
struct Plain {
  Plain() {
    wiggles.resize(kCount / 5);
    emission.resize(kCount / 5);
    sky.resize(kCount / 10);
    offsets.resize(kCount / 5);
    tweens.reserve(kCount);
  }
  std::vector<PlainWiggle> wiggles;
  std::vector<PlainTween> tweens;
  std::vector<PlainRenderer> emission;
  std::vector<Color> sky;
  std::vector<PlainRenderer> offsets;
  Color sunColor{1, 0.9f, 0.8f, 1};
  float sunIntensity = 1.0f;
  Color globalColor{}, globalBack{}, fog{};
  float globalIntensity = 0.0f, globalAttenuation = 0.0f;
  Vector4 globalPosition{}, globalDirection{};
  Random random{1};
  double time = 0.0;

  void frame(float dt) {
    time += dt;
    // Tweens first (as the engine's tween pass does, in phase 6 they follow update; the order
    // does not change the amount of work).
    for (PlainTween& t : tweens) {
      t.elapsed += dt;
      const float k = t.elapsed >= t.duration ? 1.0f : t.elapsed / t.duration;
      *t.target = t.from + (t.to - t.from) * k;
    }
    std::erase_if(tweens, [](const PlainTween& t) { return t.elapsed >= t.duration; });
    for (PlainWiggle& w : wiggles) {
      w.timerRange += dt;
      if (w.timerRange > kPeriod) {
        w.timerRange = 0.0f;
        tweens.push_back({&w.range, w.range, w.realRange + random.range(-1.0f, 1.0f), kPeriod, 0.0f});
      }
      w.timerIntensity += dt;
      if (w.timerIntensity > kPeriod) {
        w.timerIntensity = 0.0f;
        tweens.push_back({&w.intensity, w.intensity, w.realIntensity + random.range(-0.5f, 0.5f), kPeriod, 0.0f});
      }
    }
    for (std::size_t i = 0; i < kCount / 5; ++i) {
      globalIntensity = sunIntensity;
      globalColor = sunColor;
      globalBack = Color{};
      globalPosition = Vector4(static_cast<float>(i), 0, 0, 0);
      globalAttenuation = 0.0f;
      globalDirection = Vector4(0, 0, 1, 0);
      benchmark::DoNotOptimize(globalDirection);
    }
    for (PlainRenderer& r : emission) {
      r.enabled = sunIntensity >= 0.02f;
      r.color0 = sunColor * (sunIntensity + 0.0f);
    }
    for (std::size_t i = 0; i < kCount / 10; ++i) {
      fog = sunColor * 1.0f + Color{0, 0, 0, 1.0f / 255.0f};
      benchmark::DoNotOptimize(fog);
    }
    for (Color& c : sky) c = Color{0, 0, 0, 0};
    const auto t = static_cast<float>(time);
    for (PlainRenderer& r : offsets) r.offset = Vector2(t * 0.5f, t * 0.5f);
    benchmark::ClobberMemory();
  }
};

void BM_EffectsFrame(benchmark::State& state) {
  Scene& s = scene();
  const std::size_t before = zoq::bench::allocationCount();
  for (auto _ : state) s.world->step();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kCount));
  state.counters["allocs/frame"] = zoq::bench::allocationsPerIteration(state, before);
  state.counters["tweens"] = benchmark::Counter(static_cast<double>(TweenSystem::of(*s.world).runningCount()));
}

void BM_HandWrittenLoop(benchmark::State& state) {
  Plain plain;
  for (int i = 0; i < 40; ++i) plain.frame(1.0f / 72.0f);
  const std::size_t before = zoq::bench::allocationCount();
  for (auto _ : state) plain.frame(1.0f / 72.0f);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kCount));
  state.counters["allocs/frame"] = zoq::bench::allocationsPerIteration(state, before);
}

/// Both in turns within one run: the ratio counter is the figure to watch.
void BM_EffectsOverHandWritten(benchmark::State& state) {
  Scene& s = scene();
  Plain plain;
  for (int i = 0; i < 40; ++i) plain.frame(1.0f / 72.0f);
  zoq::bench::timeInTurns(
      state, "hand_ns", [&] { plain.frame(1.0f / 72.0f); }, "frame_ns", [&] { s.world->step(); });
}

} // namespace

BENCHMARK(BM_HandWrittenLoop);
BENCHMARK(BM_EffectsFrame);
BENCHMARK(BM_EffectsOverHandWritten);
