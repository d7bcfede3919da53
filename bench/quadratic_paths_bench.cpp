// Paths whose cost once grew with the square of the content: unloading a scene of many roots
// (each root left the scene's root list by a search, each component left the per-frame lists
// by compacting them whole) and checking a track of many clips (every clip against every other).
// Releasing many unused resources had the same fault (each released asset searched every table).
// The cost per root, per clip and per asset ("per_item") should stay flat from 1,000 to 100,000.
#include "zoq/engine/engine.hpp"
#include "zoq/engine/assets/resources.hpp"
#include "zoq/engine/timeline/activation_track.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using zoq::Behaviour;
using zoq::GameObject;
using zoq::World;

class Spinner final : public Behaviour {
  ZOQ_OBJECT(Spinner, Behaviour)
public:
  void update() override { ++turns; }
  std::int64_t turns = 0;
};

class Waiter final : public Behaviour {
  ZOQ_OBJECT(Waiter, Behaviour)
public:
  void start() override { startRoutine(wait()); }

private:
  zoq::Routine wait() {
    for (;;) co_await zoq::NextFrame{};
  }
};

} // namespace

ZOQ_DEFINE_TYPE(Spinner, "zoq::bench::Spinner") {}
ZOQ_DEFINE_TYPE(Waiter, "zoq::bench::Waiter") {}

namespace {

void reportPerItem(benchmark::State& state, std::int64_t items) {
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.iterations() * items),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UnloadSceneRoots(benchmark::State& state) {
  zoq::registerEngineTypes();
  const auto roots = state.range(0);
  World world;
  world.scenes().createLoadedScene("Base");
  for (auto _ : state) {
    state.PauseTiming();
    zoq::Scene& scene = world.scenes().createLoadedScene("Big");
    for (std::int64_t i = 0; i < roots; ++i) world.createGameObject("Root", &scene)->addComponent<Spinner>();
    world.step(); // started: every spinner is on the update list
    auto unload = world.scenes().unloadSceneAsync(&scene);
    state.ResumeTiming();
    world.step(); // the frame's scene phase unloads it
    benchmark::DoNotOptimize(unload->isDone());
  }
  reportPerItem(state, roots);
}
BENCHMARK(BM_UnloadSceneRoots)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

// The same with a routine running on every root (each destroyed component's routines are stopped).
void BM_UnloadSceneRootsWithRoutines(benchmark::State& state) {
  zoq::registerEngineTypes();
  const auto roots = state.range(0);
  World world;
  world.scenes().createLoadedScene("Base");
  for (auto _ : state) {
    state.PauseTiming();
    zoq::Scene& scene = world.scenes().createLoadedScene("Big");
    for (std::int64_t i = 0; i < roots; ++i) world.createGameObject("Root", &scene)->addComponent<Waiter>();
    world.step(); // started: every waiter has a routine
    auto unload = world.scenes().unloadSceneAsync(&scene);
    state.ResumeTiming();
    world.step();
    benchmark::DoNotOptimize(unload->isDone());
  }
  reportPerItem(state, roots);
}
BENCHMARK(BM_UnloadSceneRootsWithRoutines)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BM_CheckTrackClips(benchmark::State& state) {
  zoq::registerEngineTypes();
  const auto count = state.range(0);
  zoq::ActivationTrack track;
  for (std::int64_t i = 0; i < count; ++i) {
    zoq::TimelineClip clip;
    // Each clip overlaps the next by a quarter: every pair of neighbours is checked for real.
    clip.start = static_cast<double>(i);
    clip.duration = 1.25;
    clip.asset = std::make_unique<zoq::ActivationPlayableAsset>();
    track.clips.push_back(std::move(clip));
  }
  for (auto _ : state) {
    zoq::ReadContext context("timelines/Long.json");
    track.validate(context);
  }
  reportPerItem(state, count);
}
BENCHMARK(BM_CheckTrackClips)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BM_ReleaseUnusedResources(benchmark::State& state) {
  zoq::registerEngineTypes();
  const auto count = state.range(0);
  World world;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::int64_t i = 0; i < count; ++i) {
      auto text = std::make_unique<zoq::TextAsset>();
      text->setResource(true);
      world.assets().add("Resources/Text" + std::to_string(i) + ".txt", std::move(text));
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(world.assets().releaseResources()); // nothing uses them: all go
  }
  reportPerItem(state, count);
}
BENCHMARK(BM_ReleaseUnusedResources)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

} // namespace
