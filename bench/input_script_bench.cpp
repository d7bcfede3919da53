// Memory of reading a long input script: the peak of live heap bytes while a script of N key
// events is read, per event, beside the script's own size per event. The peak should stay a small
// multiple of the text (it was over ten times: the whole script was held as one parsed document
// while the events were made, and the events themselves were four times the text).
#include "input_script.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* counted(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t live = g_live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return p;
}
void release(void* p) {
  if (p == nullptr) return;
  g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}
} // namespace

// GCC pairs the replaced operators below with the library's own and warns about a mismatch that
// is not there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  void* p = std::aligned_alloc(static_cast<std::size_t>(align),
                               (std::max<std::size_t>(size, 1) + static_cast<std::size_t>(align) - 1) &
                                   ~(static_cast<std::size_t>(align) - 1));
  if (p == nullptr) throw std::bad_alloc();
  g_live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
  return p;
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
#pragma GCC diagnostic pop

namespace {

std::string keyScript(std::size_t count) {
  std::string text = "[\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += "{\"time\": " + std::to_string(static_cast<double>(i) * 0.001) + ", \"key\": {\"" +
            (i % 2 == 0 ? "down" : "up") + "\": \"p\"}}";
    text += i + 1 < count ? ",\n" : "\n";
  }
  return text + "]\n";
}

void BM_ReadKeyScript(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string text = keyScript(count);
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = g_live.load();
    g_peak.store(before);
    const std::vector<zoq::app::InputEvent> events = zoq::app::parseInputScript(text, "input.json");
    benchmark::DoNotOptimize(events.data());
    peak = std::max(peak, g_peak.load() - before);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  state.counters["text_bytes/event"] = static_cast<double>(text.size()) / static_cast<double>(count);
  state.counters["peak_bytes/event"] = static_cast<double>(peak) / static_cast<double>(count);
}
BENCHMARK(BM_ReadKeyScript)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
