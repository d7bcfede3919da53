// Cost of the per-frame hook dispatch: a whole World::step() over N components of 8 types, each
// overriding update() with a counter increment, beside a plain virtual-call loop over the same
// components sorted by type. The frame should stay within 1.25x of the plain loop, and allocate
// nothing once the world has settled.
#include "zoq/engine/engine.hpp"

#include "support/allocation_counter.hpp"
#include "support/in_turns.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using zoq::Behaviour;
using zoq::Component;
using zoq::GameObject;
using zoq::World;

// --- eight component types ----------------------------------------------------------------------

constexpr std::array<const char*, 8> kTickerNames{"zoq::bench::Ticker0", "zoq::bench::Ticker1", "zoq::bench::Ticker2",
                                                  "zoq::bench::Ticker3", "zoq::bench::Ticker4", "zoq::bench::Ticker5",
                                                  "zoq::bench::Ticker6", "zoq::bench::Ticker7"};

template <int K>
class Ticker final : public Behaviour {
  ZOQ_OBJECT(Ticker, Behaviour)
public:
  void update() override { counter += K + 1; }
  std::int64_t counter = 0;
};

template <int K>
const zoq::TypeInfo& Ticker<K>::staticType() {
  static const zoq::TypeInfo& type = zoq::TypeBuilder<Ticker<K>>::build(
      kTickerNames[K], &Behaviour::staticType(), zoq::TypeKind::Component, [](zoq::TypeBuilder<Ticker<K>>&) {});
  return type;
}

using AddTicker = Component* (*)(GameObject&);
template <int K>
Component* addTicker(GameObject& object) {
  return object.addComponent<Ticker<K>>();
}
constexpr std::array<AddTicker, 8> kAdders{&addTicker<0>, &addTicker<1>, &addTicker<2>, &addTicker<3>,
                                           &addTicker<4>, &addTicker<5>, &addTicker<6>, &addTicker<7>};

/// A settled world with `count` objects, each holding one ticker; the types are interleaved in
/// creation order, so only the engine's grouping by type keeps the calls in type order.
struct Population {
  explicit Population(std::size_t count) {
    static const bool registered = [] {
      zoq::registerEngineTypes();
      return true;
    }();
    (void)registered;
    world = std::make_unique<World>();
    zoq::Scene& scene = world->scenes().createLoadedScene("Bench");
    components.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      GameObject* object = world->createGameObject("Object", &scene);
      components.push_back(kAdders[i % kAdders.size()](*object));
    }
    // First frame: start() of every component, buffers grown to their working size.
    world->step();
    world->step();
    std::stable_sort(components.begin(), components.end(),
                     [](const Component* a, const Component* b) { return a->type().index() < b->type().index(); });
  }
  std::unique_ptr<World> world;
  std::vector<Component*> components;
};

void reportPerComponent(benchmark::State& state, std::size_t count, std::size_t allocations) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

/// The population both loops of one size run over, so they see the same objects at the same
/// addresses. One is kept at a time (a world is current until the next one is made).
Population& populationOf(std::size_t count) {
  static std::unique_ptr<Population> kept;
  if (!kept || kept->components.size() != count) {
    kept.reset();
    kept = std::make_unique<Population>(count);
  }
  return *kept;
}

void BM_WorldStep(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  Population& population = populationOf(count);
  const std::size_t before = zoq::bench::allocationCount();
  for (auto _ : state) population.world->step();
  reportPerComponent(state, count, zoq::bench::allocationCount() - before);
}

void BM_RawVirtualLoop(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  Population& population = populationOf(count);
  const std::size_t before = zoq::bench::allocationCount();
  for (auto _ : state) {
    for (Component* c : population.components) c->update();
    benchmark::ClobberMemory();
  }
  reportPerComponent(state, count, zoq::bench::allocationCount() - before);
}

/// Both loops in turns within one run, so that load on the machine hits them alike: the ratio
/// counter is the figure to watch.
void BM_FrameOverRawLoop(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  Population& population = populationOf(count);
  zoq::bench::timeInTurns(
      state, "raw_ns",
      [&] {
        for (Component* c : population.components) c->update();
      },
      "frame_ns", [&] { population.world->step(); });
}

void BM_EmptyWorldStep(benchmark::State& state) {
  Population& population = populationOf(0);
  const std::size_t before = zoq::bench::allocationCount();
  for (auto _ : state) population.world->step();
  reportPerComponent(state, 1, zoq::bench::allocationCount() - before);
}

} // namespace

// Each size's pair runs back to back on one population.
BENCHMARK(BM_RawVirtualLoop)->Arg(10'000);
BENCHMARK(BM_WorldStep)->Arg(10'000);
BENCHMARK(BM_FrameOverRawLoop)->Arg(10'000);
BENCHMARK(BM_RawVirtualLoop)->Arg(100'000);
BENCHMARK(BM_WorldStep)->Arg(100'000);
BENCHMARK(BM_FrameOverRawLoop)->Arg(100'000);
BENCHMARK(BM_EmptyWorldStep);
