// Cost of the spectrum analysis: 8 playing sources read at 1,024 bins each (one frame's worth for
// eight audio-reactive drawings), beside kissfft called directly on the same samples with the same
// window and magnitudes. Target: within 1.3 times the direct calls, no allocation per frame.
#include "zoq/engine/audio/spectrum.hpp"
#include "zoq/engine/engine.hpp"

#include "support/allocation_counter.hpp"
#include "support/in_turns.hpp"

#include <benchmark/benchmark.h>
#include <kiss_fftr.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kSources = 8;
constexpr std::size_t kBins = 1024;
constexpr std::size_t kSize = 2 * kBins;
constexpr int kRate = 48000;
constexpr zoq::FFTWindow kWindow = zoq::FFTWindow::Hanning;

/// Eight sources playing two seconds of stereo noise each, at different play heads.
struct Sources {
  Sources() {
    static const bool registered = [] {
      zoq::registerEngineTypes();
      return true;
    }();
    (void)registered;
    world = std::make_unique<zoq::World>();
    zoq::Scene& scene = world->scenes().createLoadedScene("Bench");
    std::uint32_t state = 12345;
    for (std::size_t s = 0; s < kSources; ++s) {
      std::vector<float> samples(static_cast<std::size_t>(kRate) * 2 * 2);
      for (float& x : samples) {
        state = state * 1664525u + 1013904223u;
        x = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
      }
      auto* clip = static_cast<zoq::AudioClip*>(world->assets().add(
          "audio/noise" + std::to_string(s) + ".wav", zoq::AudioClip::fromSamples(std::move(samples), 2, kRate)));
      auto* source = world->createGameObject("Source", &scene)->addComponent<zoq::AudioSource>();
      source->playOnAwake = false;
      source->clip = clip;
      source->play();
      source->setTime(0.25 + 0.1 * static_cast<double>(s));
      sources.push_back(source);
    }
    bins.assign(kSources, std::vector<float>(kBins));
    // The baseline's own plan, window and buffers.
    config = kiss_fftr_alloc(static_cast<int>(kSize), 0, nullptr, nullptr);
    window.resize(kSize);
    double sum = 0.0;
    for (std::size_t i = 0; i < kSize; ++i) sum += window[i] = zoq::windowCoefficient(kWindow, i, kSize);
    scale = static_cast<float>(2.0 / sum);
    input.resize(kSize);
    output.resize(kSize / 2 + 1);
    engineFrame(); // first use: the analyser's plan and buffers are made here
  }
  ~Sources() { kiss_fftr_free(config); }

  void engineFrame() {
    for (std::size_t s = 0; s < kSources; ++s) zoq::getSpectrumData(*sources[s], bins[s], 0, kWindow);
  }
  void directFrame() {
    for (std::size_t s = 0; s < kSources; ++s) {
      const zoq::AudioSource& source = *sources[s];
      const zoq::AudioClip& clip = *source.clip;
      const auto head = static_cast<std::size_t>(std::floor(source.time() * clip.frequency));
      const float* data = clip.samples.data() + (head - kSize) * 2;
      for (std::size_t i = 0; i < kSize; ++i) input[i] = data[i * 2] * source.volume * window[i];
      kiss_fftr(config, input.data(), output.data());
      float* out = bins[s].data();
      for (std::size_t k = 0; k < kBins; ++k) out[k] = std::sqrt(output[k].r * output[k].r + output[k].i * output[k].i) * scale;
    }
  }

  std::unique_ptr<zoq::World> world;
  std::vector<zoq::AudioSource*> sources;
  std::vector<std::vector<float>> bins;
  kiss_fftr_cfg config = nullptr;
  std::vector<float> window;
  float scale = 1.0f;
  std::vector<float> input;
  std::vector<kiss_fft_cpx> output;
};

Sources& sources() {
  static Sources kept;
  return kept;
}

void BM_KissfftDirect(benchmark::State& state) {
  Sources& s = sources();
  for (auto _ : state) {
    s.directFrame();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSources));
}

void BM_SpectrumOfSources(benchmark::State& state) {
  Sources& s = sources();
  const std::size_t before = zoq::bench::allocationCount();
  for (auto _ : state) {
    s.engineFrame();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSources));
  state.counters["allocs/frame"] = zoq::bench::allocationsPerIteration(state, before);
}

/// Both in turns within one run: `ratio` is the engine's time over the direct calls'.
void BM_SpectrumOverDirect(benchmark::State& state) {
  Sources& s = sources();
  zoq::bench::timeInTurns(
      state, "direct_ns", [&] { s.directFrame(); }, "engine_ns", [&] { s.engineFrame(); });
}

} // namespace

BENCHMARK(BM_KissfftDirect);
BENCHMARK(BM_SpectrumOfSources);
BENCHMARK(BM_SpectrumOverDirect);
