// What a run report costs: the bundled demo played to its end without a report, with one, and
// with one that also plots reflected fields, in the same process. The runs log to stdout, which is
// sent to /dev/null: read the figures with --benchmark_out=FILE --benchmark_out_format=console.

#include "command_line.hpp"
#include "runner.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace {

zoq::app::RunOptions demoRun() {
  zoq::app::RunOptions options;
  options.project = zoq::app::defaultProjectFolder();
  return options;
}

void runDemo(benchmark::State& state, const zoq::app::RunOptions& options) {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) state.SkipWithError("cannot silence stdout");
  for (auto _ : state) {
    const int code = zoq::app::runStory(options);
    if (code != 0) state.SkipWithError("the demo did not run");
  }
}

void BM_DemoWithoutReport(benchmark::State& state) { runDemo(state, demoRun()); }

void BM_DemoWithReport(benchmark::State& state) {
  zoq::app::RunOptions options = demoRun();
  options.report = std::filesystem::temp_directory_path() / "zoq-report-bench.html";
  runDemo(state, options);
}

void BM_DemoWithReportAndSeries(benchmark::State& state) {
  zoq::app::RunOptions options = demoRun();
  options.report = std::filesystem::temp_directory_path() / "zoq-report-bench.html";
  options.reportSeries = {"/Garden/Lantern:GameObject.active", "/Garden/Fountain:AudioSource.volume"};
  runDemo(state, options);
}

} // namespace

BENCHMARK(BM_DemoWithoutReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoWithReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoWithReportAndSeries)->Unit(benchmark::kMillisecond);
