// Allocation counting for the benchmark programs. A program that includes this header is linked
// with allocation_counter.cpp, which replaces the global operator new and delete so that every
// heap allocation made in the process is counted.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

namespace zoq::bench {

/// Heap allocations made through operator new since the program started.
std::size_t allocationCount() noexcept;

/// The allocations made since `before` (an earlier allocationCount()), per iteration of `state`:
/// the value of the "allocs/frame" counters.
inline benchmark::Counter allocationsPerIteration(const benchmark::State& state, std::size_t before) {
  return benchmark::Counter(static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations()));
}

} // namespace zoq::bench
