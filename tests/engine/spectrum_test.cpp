// Spectrum analysis of audio sources: a sine on a bin peaks there with every window, what is read
// at the play head (channels, volume, looping, stopped sources), bad bin counts.

#include "test_world.hpp"

#include "zoq/engine/audio/spectrum.hpp"
#include "zoq/engine/engine.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zoq {
namespace {

using ::testing::Each;
using ::testing::HasSubstr;

constexpr int kRate = 8192;    // 1,024-point transforms: bin k is 8 k hertz
// An analysis into n bins reads 2n frames, so 512 bins take 1,024 frames, an eighth of a second at
// this rate.
constexpr std::size_t kBins = 512;

/// `seconds` of a sine at bin `bin` of a 512-bin analysis, on channel `channel` of `channels`.
std::vector<float> sine(double seconds, int bin, float amplitude, int channels = 1, int channel = 0) {
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  std::vector<float> samples(frames * static_cast<std::size_t>(channels), 0.0f);
  // Bin 40 gives 40 × 8192 ÷ 1024 = 320 Hz, which is exactly 40 cycles in the 1,024 frames read. A
  // whole number of cycles keeps the energy on its bin even with the rectangular window.
  const double hertz = bin * static_cast<double>(kRate) / (2.0 * kBins);
  // Samples are interleaved: frame f of channel c is at f × channels + c. The other channels keep
  // the zeros they were filled with.
  for (std::size_t f = 0; f < frames; ++f)
    samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)] =
        amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hertz * static_cast<double>(f) / kRate));
  return samples;
}

class SpectrumTest : public zoq::testing::TestWorld {
protected:
  AudioSource& source(std::vector<float> samples, int channels = 1) {
    // The counter gives each clip a path of its own in the asset database, so a test can make
    // several sources.
    auto* clip = static_cast<AudioClip*>(world().assets().add("audio/tone" + std::to_string(clips_++) + ".wav",
                                                              AudioClip::fromSamples(std::move(samples), channels, kRate)));
    GameObject* object = world().createGameObject("Music", &testScene());
    auto* s = object->addComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = clip;
    s->play();
    // Half a second is frame 4096, which leaves a full 1,024 frames of sine behind the play head
    // for a 512-bin analysis.
    s->setTime(0.5);
    return *s;
  }
  // Index of the first largest bin; when all bins are equal, as in silence, that is 0.
  static std::size_t peak(const std::vector<float>& bins) {
    return static_cast<std::size_t>(std::max_element(bins.begin(), bins.end()) - bins.begin());
  }
  int clips_ = 0;
};

TEST_F(SpectrumTest, ASineOnABinPeaksThereWithItsAmplitudeForEveryWindow) {
  const AudioSource& s = source(sine(1.0, 40, 0.5f));
  const FFTWindow windows[] = {FFTWindow::Rectangular, FFTWindow::Triangle, FFTWindow::Hamming,
                               FFTWindow::Hanning,     FFTWindow::Blackman, FFTWindow::BlackmanHarris};
  for (FFTWindow w : windows) {
    std::vector<float> bins(kBins);
    ASSERT_TRUE(getSpectrumData(s, bins, 0, w));
    EXPECT_EQ(peak(bins), 40u) << static_cast<int>(w);
    // The bin holds the sine's own amplitude under each of the windows, so the result has to be
    // corrected for how much a window weakens the signal.
    EXPECT_NEAR(bins[40], 0.5f, 0.01f) << static_cast<int>(w);
    EXPECT_LT(bins[100], 0.01f) << "far bins stay quiet: " << static_cast<int>(w);
    std::vector<float> again(kBins);
    getSpectrumData(s, again, 0, w);
    EXPECT_EQ(bins, again) << "deterministic";
  }
}

TEST_F(SpectrumTest, OtherBinCountsScaleTheBinFrequencies) {
  const AudioSource& s = source(sine(2.0, 40, 0.25f));
  // The expected peaks are 5, 10, 80 and 640. At 8,192 bins the analysis reads 16,384 frames, of
  // which 4,096 lie between the clip's start and the play head; the rest count as silence, and the
  // peak stays on its bin.
  for (std::size_t count : {64u, 128u, 1024u, 8192u}) {
    std::vector<float> bins(count);
    ASSERT_TRUE(getSpectrumData(s, bins, 0, FFTWindow::Hanning));
    // 320 Hz is bin 320 × 2n ÷ 8192.
    EXPECT_EQ(peak(bins), 40u * count / kBins) << count;
  }
}

TEST_F(SpectrumTest, ChannelsVolumeAndMute) {
  AudioSource& s = source(sine(1.0, 24, 0.5f, 2, 1), 2);
  std::vector<float> left(kBins);
  std::vector<float> right(kBins);
  getSpectrumData(s, left, 0, FFTWindow::Rectangular);
  getSpectrumData(s, right, 1, FFTWindow::Rectangular);
  EXPECT_THAT(left, Each(0.0f));
  EXPECT_EQ(peak(right), 24u);
  // Filled with ones, so the zeros checked below must have been written by the call. A channel
  // beyond the clip's own counts as silence and not as an error.
  std::vector<float> missing(kBins, 1.0f);
  EXPECT_TRUE(getSpectrumData(s, missing, 2, FFTWindow::Rectangular));
  EXPECT_THAT(missing, Each(0.0f)) << "a channel the clip does not have";

  s.volume = 0.5f;
  std::vector<float> quieter(kBins);
  getSpectrumData(s, quieter, 1, FFTWindow::Rectangular);
  EXPECT_NEAR(quieter[24], right[24] * 0.5f, 1e-5f);
  // The bins still hold the spectrum of the quieter reading, so zeros here show that a muted
  // source overwrites them.
  s.mute = true;
  getSpectrumData(s, quieter, 1, FFTWindow::Rectangular);
  EXPECT_THAT(quieter, Each(0.0f));
}

TEST_F(SpectrumTest, ThePlayHeadDecidesWhatIsReadAndAStoppedSourceIsSilent) {
  AudioSource& s = source(sine(1.0, 16, 0.5f));
  std::vector<float> bins(kBins);
  s.setTime(0.0);
  getSpectrumData(s, bins, 0, FFTWindow::Hanning);
  EXPECT_THAT(bins, Each(0.0f)) << "nothing before the start of a clip that does not loop";
  // With the play head at 0 the frames wanted are -1024 to -1, which wrap to 7168 to 8191 of the
  // 8,192-frame clip.
  s.loop = true;
  getSpectrumData(s, bins, 0, FFTWindow::Hanning);
  EXPECT_EQ(peak(bins), 16u) << "a looping clip wraps to its end";

  s.setTime(0.5);
  s.pause();
  getSpectrumData(s, bins, 0, FFTWindow::Hanning);
  EXPECT_EQ(peak(bins), 16u) << "a paused source keeps its play head";
  s.stop();
  getSpectrumData(s, bins, 0, FFTWindow::Hanning);
  EXPECT_THAT(bins, Each(0.0f));
}

TEST_F(SpectrumTest, BinCountsOutsidePowersOfTwoFrom64To8192AreRefused) {
  const AudioSource& s = source(sine(0.5, 4, 0.5f));
  // None at all, a power of two below the range, a count in the range that isn't a power of two,
  // and a power of two above it.
  for (std::size_t count : {0u, 32u, 100u, 16384u}) {
    std::vector<float> bins(count, 7.0f);
    EXPECT_FALSE(getSpectrumData(s, bins, 0, FFTWindow::Rectangular)) << count;
    EXPECT_THAT(bins, Each(7.0f)) << "left as it was";
  }
  std::vector<float> bins(kBins);
  // A negative channel is refused, unlike one past the clip's last channel, which gives silence
  // and true.
  EXPECT_FALSE(getSpectrumData(s, bins, -1, FFTWindow::Rectangular));
  // Four refused bin counts and the refused channel log one error each; the first in the list
  // comes from the count of 0.
  EXPECT_EQ(messages(LogLevel::Error).size(), 5u);
  EXPECT_THAT(messages(LogLevel::Error).front(), HasSubstr("power of two from 64 to 8192"));
}

TEST(SpectrumWindows, CoefficientsAtTheEndsAndTheMiddle) {
  struct Case {
    FFTWindow window;
    float end;
    float middle;
  };
  const Case cases[] = {
      {FFTWindow::Rectangular, 1.0f, 1.0f}, {FFTWindow::Triangle, 0.0f, 1.0f},        {FFTWindow::Hamming, 0.08f, 1.0f},
      {FFTWindow::Hanning, 0.0f, 1.0f},     {FFTWindow::Blackman, 0.0f, 1.0f},        {FFTWindow::BlackmanHarris, 0.00006f, 1.0f},
  };
  for (const Case& c : cases) {
    // Nine points have a true middle: index 4 lies at 4 ÷ 8, and indexes 0 and 8 are the two ends.
    // For Hamming the ends are 0.54 - 0.46 = 0.08 and the middle 0.54 + 0.46 = 1.
    EXPECT_NEAR(windowCoefficient(c.window, 0, 9), c.end, 1e-5f) << static_cast<int>(c.window);
    EXPECT_NEAR(windowCoefficient(c.window, 8, 9), c.end, 1e-5f) << static_cast<int>(c.window);
    EXPECT_NEAR(windowCoefficient(c.window, 4, 9), c.middle, 1e-5f) << static_cast<int>(c.window);
  }
}

} // namespace
} // namespace zoq
