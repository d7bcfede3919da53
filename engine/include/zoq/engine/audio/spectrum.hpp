#pragma once
// Spectrum analysis of a playing audio source: a real FFT (kissfft) of the samples just before its
// play head. See docs/audio.md, "Spectrum".
//
//   std::array<float, 512> bins;
//   getSpectrumData(*source, bins, 0, FFTWindow::Blackman);
//
// For `n` bins the transform reads the 2 × n frames that end at the play head, of one channel,
// scaled by the source's volume (nothing for a muted source), multiplies them by the window and
// takes the magnitudes of the first n frequencies: bin k is k × frequency ÷ (2 × n) hertz, and a
// sine of amplitude A centred on a bin reads about A there (magnitudes are scaled by 2 ÷ the sum of
// the window). Frames before the clip's start read as 0, or, for a looping source, wrap to its
// end. A stopped source, a source without a clip, or a channel the clip does not have gives zeros.
// The result depends only on the samples and the play head: the same frame gives the same bins.

#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/core/world.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zoq {

enum class FFTWindow : std::uint8_t { Rectangular = 0, Triangle = 1, Hamming = 2, Hanning = 3, Blackman = 4, BlackmanHarris = 5 };
ZOQ_ENUM_NAMES(FFTWindow, {FFTWindow::Rectangular, "Rectangular"}, {FFTWindow::Triangle, "Triangle"},
               {FFTWindow::Hamming, "Hamming"}, {FFTWindow::Hanning, "Hanning"}, {FFTWindow::Blackman, "Blackman"},
               {FFTWindow::BlackmanHarris, "BlackmanHarris"})

/// The smallest and largest bin counts (each a power of two in between is accepted too).
inline constexpr std::size_t kMinSpectrumBins = 64;
inline constexpr std::size_t kMaxSpectrumBins = 8192;

/// Fills `out` with the spectrum of `source` (see above). `out.size()` is the bin count: a power
/// of two from 64 to 8192. Another size, or a negative channel, fills nothing, logs an error and
/// returns false.
bool getSpectrumData(const AudioSource& source, std::span<float> out, int channel, FFTWindow window);

/// The coefficient of `window` at sample `index` of `size` (exposed for tests and benchmarks).
[[nodiscard]] float windowCoefficient(FFTWindow window, std::size_t index, std::size_t size);

/// A world's transform plans, windows and work buffers, made once per size (and window) and
/// reused, so an analysis allocates nothing after the first of its size.
class SpectrumAnalyzer final : public WorldExtension {
public:
  explicit SpectrumAnalyzer(World&);
  ~SpectrumAnalyzer() override;
  SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
  SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;
  static SpectrumAnalyzer& of(World& world) { return world.extension<SpectrumAnalyzer>(); }

  /// Magnitudes of the windowed `samples` (their size is the transform's size, twice `out`'s).
  /// `samples` is overwritten by the windowed values.
  void analyze(std::span<float> samples, std::span<float> out, FFTWindow window);
  /// A work buffer of `size` floats for the samples.
  std::span<float> sampleBuffer(std::size_t size);

private:
  struct Plan;
  Plan& plan(std::size_t size);
  std::vector<std::unique_ptr<Plan>> plans_;
};

} // namespace zoq
