/*
 * Computes the magnitude spectrum of what a source has just played. getSpectrumData checks the
 * request, copies the frames before the play head into a buffer owned by the analyzer, and analyze
 * windows that buffer, transforms it and writes scaled magnitudes. Plans, one for each transform
 * size, hold the buffers and window tables and are reused between calls. The buffer is shared
 * state: a later request of the same size overwrites it.
 */
#include "zoq/engine/audio/spectrum.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"

#include <kiss_fftr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace zoq {

// Everything one transform size needs. It owns the kiss_fftr configuration, so copying is disabled
// to keep it from being freed twice.
struct SpectrumAnalyzer::Plan {
  std::size_t size = 0;
  kiss_fftr_cfg config = nullptr;
  std::vector<kiss_fft_cpx> frequencies;
  std::vector<float> samples;
  // Window coefficients and their scale (2 ÷ their sum), by window, made on first use.
  std::array<std::vector<float>, 6> windows;
  std::array<float, 6> scales{};

  // A real transform of n samples, with n even, yields n / 2 + 1 frequencies; the 0 passed to the
  // allocator selects the forward direction.
  explicit Plan(std::size_t n) : size(n), frequencies(n / 2 + 1), samples(n) {
    config = kiss_fftr_alloc(static_cast<int>(n), 0, nullptr, nullptr);
  }
  ~Plan() { kiss_fftr_free(config); }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;

  const std::vector<float>& window(FFTWindow kind, float& scale) {
    const auto w = static_cast<std::size_t>(kind);
    std::vector<float>& table = windows[w];
    if (table.empty()) {
      table.resize(size);
      double sum = 0.0;
      for (std::size_t i = 0; i < size; ++i) {
        table[i] = windowCoefficient(kind, i, size);
        sum += table[i];
      }
      // With the rectangular window and 128 samples the sum is 128 and the scale 1/64. A sine of
      // amplitude 1 centred on a bin has magnitude 64 there, so it reads 1.0.
      scales[w] = sum > 0.0 ? static_cast<float>(2.0 / sum) : 0.0f;
    }
    scale = scales[w];
    return table;
  }
};

// The windows are symmetric and reach their end value at size - 1. With size 5 the triangle gives
// 0, 0.5, 1, 0.5, 0. Sizes below 2 return early, as last would be 0 and is a divisor.
float windowCoefficient(FFTWindow window, std::size_t index, std::size_t size) {
  if (size < 2) return 1.0f;
  const double n = static_cast<double>(index);
  const double last = static_cast<double>(size - 1);
  const double phase = 2.0 * std::numbers::pi * n / last;
  switch (window) {
  case FFTWindow::Rectangular: return 1.0f;
  case FFTWindow::Triangle: return static_cast<float>(1.0 - std::abs((n - last / 2.0) / (last / 2.0)));
  case FFTWindow::Hamming: return static_cast<float>(0.54 - 0.46 * std::cos(phase));
  case FFTWindow::Hanning: return static_cast<float>(0.5 * (1.0 - std::cos(phase)));
  case FFTWindow::Blackman: return static_cast<float>(0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase));
  case FFTWindow::BlackmanHarris:
    return static_cast<float>(0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2.0 * phase) -
                              0.01168 * std::cos(3.0 * phase));
  }
  return 1.0f;
}

SpectrumAnalyzer::SpectrumAnalyzer(World& /*world*/) {}
// Defined here because destroying the plans needs the complete Plan type.
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

// Plans are held by pointer, so a returned reference or sample buffer stays valid when plans_
// grows. getSpectrumData can ask for only eight sizes, so a linear search will do.
SpectrumAnalyzer::Plan& SpectrumAnalyzer::plan(std::size_t size) {
  for (auto& p : plans_)
    if (p->size == size) return *p;
  plans_.push_back(std::make_unique<Plan>(size));
  return *plans_.back();
}

std::span<float> SpectrumAnalyzer::sampleBuffer(std::size_t size) { return plan(size).samples; }

// Overwrites samples with their windowed values. out may have at most samples.size() / 2 + 1
// entries; getSpectrumData passes half the size, which leaves out the topmost frequency.
void SpectrumAnalyzer::analyze(std::span<float> samples, std::span<float> out, FFTWindow window) {
  Plan& p = plan(samples.size());
  float scale = 0.0f;
  const std::vector<float>& w = p.window(window, scale);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] *= w[i];
  kiss_fftr(p.config, samples.data(), p.frequencies.data());
  const std::size_t bins = out.size();
  // Distinct buffers: the loop may take several bins at a time.
  const kiss_fft_cpx* __restrict frequencies = p.frequencies.data();
  float* __restrict magnitudes = out.data();
  for (std::size_t k = 0; k < bins; ++k) {
    const kiss_fft_cpx c = frequencies[k];
    magnitudes[k] = std::sqrt(c.r * c.r + c.i * c.i) * scale;
  }
}

// Returns false only for bad arguments and then leaves out untouched. A silent source is no error:
// out is filled with zeros and the result is true.
bool getSpectrumData(const AudioSource& source, std::span<float> out, int channel, FFTWindow window) {
  const std::size_t bins = out.size();
  if (bins < kMinSpectrumBins || bins > kMaxSpectrumBins || !std::has_single_bit(bins) || channel < 0) {
    log::error("AudioSource.GetSpectrumData: the bin count must be a power of two from 64 to 8192 (got " +
               std::to_string(bins) + ") and the channel not negative (got " + std::to_string(channel) + ")");
    return false;
  }
  const AudioClip* clip = source.clip.get();
  // A paused source still counts, and shows the sound just before its halted play head. A channel
  // the clip doesn't have is treated as silence.
  const bool sounding = clip != nullptr && (source.isPlaying() || source.isPaused()) && !source.mute &&
                        channel < clip->channels && clip->frameCount() > 0;
  if (!sounding || source.attachedTo() == nullptr) {
    std::fill(out.begin(), out.end(), 0.0f);
    return true;
  }
  SpectrumAnalyzer& analyzer = SpectrumAnalyzer::of(source.gameObject().world());
  const std::size_t size = bins * 2;
  std::span<float> samples = analyzer.sampleBuffer(size);

  const auto frames = static_cast<std::int64_t>(clip->frameCount());
  const auto channels = static_cast<std::size_t>(clip->channels);
  auto head = static_cast<std::int64_t>(std::floor(source.time() * clip->frequency));
  if (head > frames) head = frames;
  const float gain = source.volume;
  // At 0.125 s and 8000 Hz head is 1000. With 1024 bins size is 2048, so first is -1048: 1048
  // samples lie before the start and the other 1000 are frames 0 to 999.
  const std::int64_t first = head - static_cast<std::int64_t>(size);
  const float* data = clip->samples.data();
  // The frames before the clip's start (none once the play head is a transform's length in), then
  // a straight run of the clip's own frames up to the play head.
  const std::size_t before =
      first < 0 ? static_cast<std::size_t>(std::min<std::int64_t>(-first, static_cast<std::int64_t>(size))) : 0;
  for (std::size_t i = 0; i < before; ++i) {
    if (!source.loop) {
      samples[i] = 0.0f;
      continue;
    }
    std::int64_t frame = first + static_cast<std::int64_t>(i);
    // % keeps the sign of a negative frame, hence the second step: with 100 frames, -250 gives
    // -50, then 50. A short looping clip is repeated as often as needed.
    frame = ((frame % frames) + frames) % frames;
    samples[i] = data[static_cast<std::size_t>(frame) * channels + static_cast<std::size_t>(channel)] * gain;
  }
  // first + before is never negative, since before makes up for a negative first. The last frame
  // read is head - 1, which the clamp on head keeps inside the clip.
  const float* from = data + static_cast<std::size_t>(first + static_cast<std::int64_t>(before)) * channels +
                      static_cast<std::size_t>(channel);
  float* to = samples.data();
  // Mono samples lie side by side, so this loop does without the stride; the result is the same as
  // in the general one.
  if (channels == 1) {
    for (std::size_t i = before; i < size; ++i) to[i] = from[i - before] * gain;
  } else {
    for (std::size_t i = before; i < size; ++i) to[i] = from[(i - before) * channels] * gain;
  }
  analyzer.analyze(samples, out, window);
  return true;
}

} // namespace zoq
