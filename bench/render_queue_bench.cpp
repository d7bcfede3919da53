// Cost of RenderQueueOrderAuto's enabling (collect every renderer of the loaded scenes, filter the
// materials by identity, renumber, build and log the report) over scenes of 10,000 and 100,000
// renderers sharing 1,000 and 10,000 materials. The cost per renderer must stay flat as the
// renderers grow: the identity filter is a hash set, not a search through the list.
#include "zoq/engine/engine.hpp"
#include "zoq/game/effects/render_queue_order_auto.hpp"
#include "zoq/game/game.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zoq;
using zoq::game::RenderQueueOrderAuto;

struct BenchScene {
  std::unique_ptr<World> world;
  std::vector<Material*> materials;
  zoq::Scene* scene = nullptr;

  BenchScene(int renderers, int materialCount) {
    registerEngineTypes();
    game::registerGameTypes();
    world = std::make_unique<World>();
    scene = &world->scenes().createLoadedScene("Bench");
    for (int m = 0; m < materialCount; ++m) {
      auto material = std::make_unique<Material>("Mat" + std::to_string(m));
      material->setRenderQueue(m % 4 == 0 ? 3000 : (m % 4 == 1 ? 2450 : 2000));
      materials.push_back(static_cast<Material*>(world->assets().add("bench/Mat" + std::to_string(m), std::move(material))));
    }
    for (int r = 0; r < renderers; ++r) {
      GameObject* object = world->createGameObject("R", scene);
      auto* renderer = object->addComponent<MeshRenderer>();
      renderer->setSharedMaterials({materials[static_cast<std::size_t>(r % materialCount)],
                                    materials[static_cast<std::size_t>((r * 7 + 1) % materialCount)]});
    }
  }
};

void RenderQueueOrderAutoEnable(benchmark::State& state) {
  const auto renderers = static_cast<int>(state.range(0));
  const auto materialCount = static_cast<int>(state.range(1));
  BenchScene scene(renderers, materialCount);
  zoq::Scene* target = scene.scene;
  for (auto _ : state) {
    GameObject* object = scene.world->createGameObject("Order", target);
    auto* order = object->addComponent<RenderQueueOrderAuto>(); // enabling does the work
    benchmark::DoNotOptimize(order->report().size());
    state.PauseTiming();
    scene.world->destroyImmediate(object); // gives the queues back for the next iteration
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * renderers);
  state.counters["per_renderer"] =
      benchmark::Counter(static_cast<double>(renderers), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

BENCHMARK(RenderQueueOrderAutoEnable)
    ->ArgNames({"renderers", "materials"})
    ->Args({10'000, 1'000})
    ->Args({100'000, 1'000})
    ->Args({10'000, 10'000})
    ->Args({100'000, 10'000})
    ->Unit(benchmark::kMillisecond);

} // namespace
