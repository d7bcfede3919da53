// Cost of TimelineController::ResolveBindings: 1,000 saved records bound into 20 loaded scenes.
// Beside it, in the same run:
//   - BM_BindKnownObjectsBaseline: binding the same 1,000 tracks to objects already known, i.e. the
//     timeline player's own share of the pass;
//   - BM_FindRecordedObjects: the records' object look-ups alone, one after the other;
//   - BM_FindRecordedObjectsTogether: the same look-ups side by side, as the pass makes them;
//   - BM_ScanRecordedObjectsBaseline: the same look-ups by walking every root of the scenes.
// The pass should take at most 0.5 ms and not grow with the number of objects in the scenes:
// compare the 500 and 5,000 objects-per-scene runs, in both scene shapes (trees of ten objects
// under each root, and flat scenes where every object is a root).
//
// Before each pass the player's tracks are unbound in one of two ways (new_player): every track's
// bound object gone, the player keeping its entries (as after the scenes holding them were
// unloaded), or a new player with no binding at all (as one just loaded). With cold:1 the pass then
// starts with nothing it reads in cache (a buffer larger than the last-level cache is written
// first), as in the game after scene loads and some frames: there the cost is set by how many
// scattered objects the pass reads. The baselines are measured under the same conditions.
//
// Each Stage is tens of megabytes of small objects; a Stage made after others were freed lands on
// a fragmented heap, its objects scattered more widely, and reads slower. Compare figures from one
// benchmark per process (--benchmark_filter) when they must be exact.
#include "zoq/engine/engine.hpp"
#include "zoq/game/game.hpp"
#include "zoq/game/timeline_bindings/timeline_controller.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zoq;
using zoq::game::TimelineController;
using zoq::game::TimelineData;
using zoq::game::TimelineTrackBinding;

class BenchLamp final : public Behaviour {
  ZOQ_OBJECT(BenchLamp, Behaviour)
};
ZOQ_DEFINE_TYPE(BenchLamp, "zoq::bench::BenchLamp") {}

class BenchLampTrack final : public TrackAsset {
  ZOQ_OBJECT(BenchLampTrack, TrackAsset)
public:
  [[nodiscard]] const TypeInfo* bindingType() const override { return &BenchLamp::staticType(); }
};
ZOQ_DEFINE_TYPE(BenchLampTrack, "zoq::bench::BenchLampTrack") {}

constexpr int kScenes = 20;
constexpr int kRecords = 1000;

enum Shape : int { Trees = 0, Flat = 1 };

/// Writes over a buffer well beyond the last-level cache, so that what runs next finds none of its
/// data in cache.
void evictCaches() {
  static std::vector<std::uint8_t> buffer(std::size_t{64} << 20);
  for (std::size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<std::uint8_t>(buffer[i] + 1);
  benchmark::ClobberMemory();
}

/// 20 scenes of `objects` objects each, a timeline of 1,000 tracks and one record per track, each
/// pointing at a lamp picked at random among all the scenes' leaves.
struct Stage {
  std::unique_ptr<World> world;
  TimelineController* controller = nullptr;
  TimelinePlayer* player = nullptr;
  std::vector<TrackOutput> outputs;
  std::vector<Object*> targets; // what each output ends up bound to

  Stage(int objects, Shape shape) {
    static const bool registered = [] {
      registerEngineTypes();
      game::registerGameTypes();
      (void)BenchLamp::staticType();
      (void)BenchLampTrack::staticType();
      return true;
    }();
    (void)registered;
    world = std::make_unique<World>(WorldSettings{1.0 / 72.0, 7});

    // Leaves as (scene, root, path, object).
    struct Leaf {
      std::string scene, root, path, name;
      BenchLamp* lamp;
    };
    std::vector<Leaf> leaves;
    for (int s = 0; s < kScenes; ++s) {
      const std::string sceneName = "Scene" + std::to_string(s);
      Scene& scene = world->scenes().createLoadedScene(sceneName);
      if (shape == Flat) {
        for (int i = 0; i < objects; ++i) {
          GameObject* root = world->createGameObject("Prop" + std::to_string(i), &scene);
          leaves.push_back({sceneName, root->name(), "", root->name(), root->addComponent<BenchLamp>()});
        }
        continue;
      }
      // Ten objects per root: the root, three children, two grandchildren under each.
      for (int r = 0; r < objects / 10; ++r) {
        GameObject* root = world->createGameObject("Set" + std::to_string(r), &scene);
        for (int c = 0; c < 3; ++c) {
          GameObject* mid = world->createGameObject("Rig" + std::to_string(c), &scene);
          mid->transform().setParent(&root->transform(), false);
          for (int l = 0; l < 2; ++l) {
            GameObject* leaf = world->createGameObject("Lamp" + std::to_string(l), &scene);
            leaf->transform().setParent(&mid->transform(), false);
            leaves.push_back({sceneName, root->name(), mid->name() + "/" + leaf->name(), leaf->name(),
                              leaf->addComponent<BenchLamp>()});
          }
        }
      }
    }

    auto timeline = std::make_unique<TimelineAsset>();
    timeline->setName("TL");
    for (int i = 0; i < kRecords; ++i) {
      auto track = std::make_unique<BenchLampTrack>();
      track->setName("TL###" + std::to_string(i));
      timeline->tracks.push_back(std::move(track));
    }
    auto* asset = static_cast<TimelineAsset*>(world->assets().add("Timelines/TL.json", std::move(timeline)));
    auto* data = static_cast<TimelineData*>(world->assets().add("Data/TL.json", std::make_unique<TimelineData>()));

    GameObject* director = world->createGameObject("Director", world->scenes().sceneAt(0));
    player = director->addComponent<TimelinePlayer>();
    player->playOnAwake = false;
    player->playableAsset = asset;
    controller = director->addComponent<TimelineController>();
    controller->pd = player;
    controller->data = data;

    outputs = asset->outputs();
    Random random(11);
    for (const TrackOutput& output : outputs) {
      const Leaf& leaf = leaves[static_cast<std::size_t>(random.range(0, static_cast<int>(leaves.size())))];
      TimelineTrackBinding record;
      record.streamName = output.streamName;
      record.playableAsset = asset;
      record.sceneName = leaf.scene;
      record.rootName = leaf.root;
      record.objectPath = leaf.path;
      record.objectName = leaf.name;
      record.type = BenchLamp::staticType().name();
      data->bindings.push_back(record);
      targets.push_back(leaf.lamp);
    }
  }

  /// Every track's bound object gone, as when the scenes holding them were unloaded: the player
  /// keeps an entry per track, each now reading as unbound. (Clearing the entries one at a time costs
  /// some twenty milliseconds, enough for the caches to lose what the pass reads, so the pass would
  /// be measured cold, and by how long the reset took.)
  void loseBindings() {
    for (const TrackOutput& output : outputs) player->setBinding(*output.track, nullptr);
  }
  /// A new player of the timeline in place of the old one, with no binding at all, as one just
  /// loaded from a scene whose tracks are all bound through records.
  void newPlayer() {
    GameObject& director = player->gameObject();
    TimelineAsset* asset = player->playableAsset.get();
    world->destroyImmediate(player);
    player = director.addComponent<TimelinePlayer>();
    player->playOnAwake = false;
    player->playableAsset = asset;
    controller->pd = player;
  }
  /// Before a timed pass: the bindings reset as `state` asks, then the caches emptied if it asks so.
  void reset(const benchmark::State& state) {
    if (state.range(2) != 0) {
      newPlayer();
    } else {
      loseBindings();
    }
    if (state.range(3) != 0) evictCaches();
  }

  void check(benchmark::State& state) const {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      if (player->getBinding(*outputs[i].track) != targets[i]) {
        state.SkipWithError("a track was bound to the wrong object");
        return;
      }
    }
  }
};

void BM_ResolveBindings(benchmark::State& state) {
  Stage stage(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    stage.reset(state);
    state.ResumeTiming();
    stage.controller->ResolveBindings();
  }
  stage.check(state);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_BindKnownObjectsBaseline(benchmark::State& state) {
  Stage stage(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    stage.reset(state);
    state.ResumeTiming();
    for (std::size_t i = 0; i < stage.outputs.size(); ++i) {
      const TrackAsset& track = *stage.outputs[i].track;
      if (stage.player->getBinding(track) == nullptr) stage.player->setBinding(track, stage.targets[i]);
    }
  }
  stage.check(state);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

/// The look-up alone: every record finds its object, nothing is bound.
void BM_FindRecordedObjects(benchmark::State& state) {
  Stage stage(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  const TimelineData& data = *stage.controller->data;
  for (auto _ : state) {
    for (const TimelineTrackBinding& record : data.bindings) benchmark::DoNotOptimize(record.FindObject());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

/// The same look-ups made together, as ResolveBindings makes them (after emptying the caches, when
/// the third argument asks so).
void BM_FindRecordedObjectsTogether(benchmark::State& state) {
  Stage stage(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  std::vector<const TimelineTrackBinding*> records;
  for (const TimelineTrackBinding& record : stage.controller->data->bindings) records.push_back(&record);
  std::vector<GameObject*> found(records.size());
  for (auto _ : state) {
    if (state.range(2) != 0) {
      state.PauseTiming();
      evictCaches();
      state.ResumeTiming();
    }
    TimelineTrackBinding::FindGameObjectsFromPaths(records, found);
    benchmark::DoNotOptimize(found.data());
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i] != &static_cast<Component*>(stage.targets[i])->gameObject()) {
      state.SkipWithError("a record found the wrong object");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

/// What the look-up would cost by walking every loaded scene's roots in order, for comparison.
GameObject* scanFor(World& world, const TimelineTrackBinding& record) {
  for (Scene* scene : world.scenes().loadedScenes()) {
    if (scene->sceneName() != record.sceneName) continue;
    for (GameObject* root : scene->roots()) {
      if (root->name() != record.rootName) continue;
      if (record.rootName == record.objectName) return root;
      if (Transform* found = root->transform().find(record.objectPath)) return &found->gameObject();
    }
  }
  return nullptr;
}

void BM_ScanRecordedObjectsBaseline(benchmark::State& state) {
  Stage stage(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  const TimelineData& data = *stage.controller->data;
  for (auto _ : state) {
    for (const TimelineTrackBinding& record : data.bindings) benchmark::DoNotOptimize(scanFor(*stage.world, record));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void shapes(benchmark::internal::Benchmark* b) {
  for (const int shape : {Trees, Flat})
    for (const int objects : {500, 5000}) b->Args({objects, shape});
  b->ArgNames({"objects_per_scene", "flat"});
  b->Unit(benchmark::kMicrosecond);
}

/// The shapes, each with the player's bindings lost or a new player, with warm or emptied caches.
void passes(benchmark::internal::Benchmark* b) {
  for (const int cold : {0, 1})
    for (const int newPlayer : {0, 1})
      for (const int shape : {Trees, Flat})
        for (const int objects : {500, 5000}) b->Args({objects, shape, newPlayer, cold});
  b->ArgNames({"objects_per_scene", "flat", "new_player", "cold"});
  b->Unit(benchmark::kMicrosecond);
}

void shapesWarmAndCold(benchmark::internal::Benchmark* b) {
  for (const int cold : {0, 1})
    for (const int shape : {Trees, Flat})
      for (const int objects : {500, 5000}) b->Args({objects, shape, cold});
  b->ArgNames({"objects_per_scene", "flat", "cold"});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_BindKnownObjectsBaseline)->Apply(passes);
BENCHMARK(BM_ScanRecordedObjectsBaseline)->Apply(shapes);
BENCHMARK(BM_FindRecordedObjects)->Apply(shapes);
BENCHMARK(BM_FindRecordedObjectsTogether)->Apply(shapesWarmAndCold);
BENCHMARK(BM_ResolveBindings)->Apply(passes);

} // namespace
