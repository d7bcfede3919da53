// Cost of `zoq check` of the bundled demo beside what `zoq run --frames 1` does before and in its
// first frame, both in one process with the types registered once, as each command does it:
//
//   BM_LoadForOneFrame   baseline: open the project, make the world, install, validate every scene,
//                        select the start-up locale, start, run one frame (the start scene loads)
//   BM_CheckDemo         open the project, make the world, install, then the whole check: every
//                        scene built, every component, template and asset walked, scenario folders
//                        read and validated, unique ids, binding records
//   BM_CheckOverLoad     the two in turns within one run (a busy machine slows both alike); `ratio`
//                        is the check's time over the load's
//
// Target: a check of the demo takes less time than loading it for a run. With the environment variable
// ZOQ_BENCH_NO_GAME_CHECKS set, the game's own checks are left out (for the breakdown in
// docs/benchmarks.md).
#include "zoq/engine/engine.hpp"
#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/reflect/content_check.hpp"
#include "zoq/game/content_checks.hpp"
#include "zoq/game/game.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

const std::filesystem::path& demo() {
  static const std::filesystem::path folder = std::filesystem::path(ZOQ_SOURCE_DIR) / "content" / "demo";
  return folder;
}

void registerOnce() {
  static const bool done = [] {
    zoq::registerEngineTypes();
    zoq::game::registerGameTypes();
    if (std::getenv("ZOQ_BENCH_NO_GAME_CHECKS") == nullptr) zoq::game::registerContentChecks();
    return true;
  }();
  (void)done;
}

void loadForOneFrame() {
  const std::unique_ptr<zoq::Project> project = zoq::Project::open(demo());
  zoq::WorldSettings settings;
  settings.fixedDeltaTime = 1.0 / 72.0;
  zoq::World world(settings);
  // As `zoq run` does without --locale: the project's start-up locale is chosen from its list.
  project->install(world);
  project->installLocales(world);
  project->validate(world);
  project->start(world);
  world.step();
  benchmark::DoNotOptimize(world.time().frameCount);
}

std::size_t checkDemo() {
  const std::unique_ptr<zoq::Project> project = zoq::Project::open(demo());
  zoq::World world(zoq::WorldSettings{});
  project->install(world);
  project->installLocales(world); // as `zoq check` does: the demo's locale files are checked content
  zoq::ContentChecker checker(*project, world);
  checker.run();
  return checker.findings().size();
}

void BM_CheckOverLoad(benchmark::State& state) {
  registerOnce();
  using Clock = std::chrono::steady_clock;
  Clock::duration load{}, check{};
  for (auto _ : state) {
    const auto a = Clock::now();
    loadForOneFrame();
    const auto b = Clock::now();
    benchmark::DoNotOptimize(checkDemo());
    const auto c = Clock::now();
    load += b - a;
    check += c - b;
  }
  state.counters["ratio"] = std::chrono::duration<double>(check).count() / std::chrono::duration<double>(load).count();
}
BENCHMARK(BM_CheckOverLoad)->Unit(benchmark::kMillisecond);

void BM_LoadForOneFrame(benchmark::State& state) {
  registerOnce();
  for (auto _ : state) loadForOneFrame();
}
BENCHMARK(BM_LoadForOneFrame)->Unit(benchmark::kMillisecond);

void BM_CheckDemo(benchmark::State& state) {
  registerOnce();
  std::size_t findings = 0;
  for (auto _ : state) benchmark::DoNotOptimize(findings = checkDemo());
  if (findings != 0) state.SkipWithError("the demo has findings");
}
BENCHMARK(BM_CheckDemo)->Unit(benchmark::kMillisecond);

} // namespace
