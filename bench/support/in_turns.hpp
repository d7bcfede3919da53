// Two ways of doing the same work timed in turns within one run, so that load on the machine hits
// both alike: the ratio of their times holds across machines where their absolute figures do not.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace zoq::bench {

/// Runs `baseline` then `measured` once per iteration of `state` and sets three counters: the
/// mean nanoseconds of each, under `baselineName` and `measuredName`, and "ratio", the measured
/// time over the baseline's.
template <class Baseline, class Measured>
void timeInTurns(benchmark::State& state, const std::string& baselineName, Baseline&& baseline,
                 const std::string& measuredName, Measured&& measured) {
  using Clock = std::chrono::steady_clock;
  Clock::duration baselineTime{};
  Clock::duration measuredTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    baseline();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    measured();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    baselineTime += t1 - t0;
    measuredTime += t2 - t1;
  }
  const auto iterations = static_cast<double>(state.iterations());
  const auto ns = [](Clock::duration d) { return static_cast<double>(std::chrono::nanoseconds(d).count()); };
  state.counters[baselineName] = benchmark::Counter(ns(baselineTime) / iterations);
  state.counters[measuredName] = benchmark::Counter(ns(measuredTime) / iterations);
  state.counters["ratio"] = benchmark::Counter(ns(measuredTime) / ns(baselineTime));
}

} // namespace zoq::bench
