// The audio-reactive drawings: the circle with and without a source, its mirrored repeats, and the
// spectrum line's clamping.

#include "test_world.hpp"

#include "zoq/engine/audio/spectrum.hpp"
#include "zoq/engine/engine.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/game/creatures/audio_reactive.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace zoq::game {
namespace {

// Checks the points that the two audio-reactive components write into their line renderers against
// values worked out here from the same spectrum. music builds a looping source at the object path
// the components look up, and wave builds a circle; the source has to exist first, since it is
// looked up when a component's object is activated. With time scale 0 the play head stands still,
// so a frame run by the world and a spectrum read by the test see the same samples.
constexpr float kTolerance = 1e-4f;
// Half of this, 4,096 Hz, divides evenly into 512 and 1,024 bins, so both sines fall exactly on
// bins: 80 Hz on 10 or 20, 200 Hz on 25 or 50.
constexpr int kRate = 8192;

class AudioReactiveTest : public zoq::testing::TestWorld {
protected:
  /// "/Root/SOUNDS/MUSIC/MUSIC_02" playing a mix of sines on low bins, half a second in.
  AudioSource& music() {
    GameObject* root = world().createGameObject("Root", &testScene());
    GameObject* sounds = world().createGameObject("SOUNDS", &testScene());
    // Names and nesting must spell the path exactly, or the components find no source.
    sounds->transform().setParent(&root->transform(), false);
    GameObject* folder = world().createGameObject("MUSIC", &testScene());
    folder->transform().setParent(&sounds->transform(), false);
    GameObject* object = world().createGameObject("MUSIC_02", &testScene());
    object->transform().setParent(&folder->transform(), false);
    std::vector<float> samples(kRate * 2);
    for (std::size_t f = 0; f < samples.size(); ++f) {
      const double t = static_cast<double>(f) / kRate;
      // 512 bins of 8 Hz each for the circle; 1,024 bins of 4 Hz for the line.
      samples[f] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 80.0 * t) +
                                      0.2 * std::sin(2 * std::numbers::pi * 200.0 * t));
    }
    auto* clip = static_cast<AudioClip*>(
        world().assets().add("audio/music.wav", AudioClip::fromSamples(std::move(samples), 1, kRate)));
    auto* source = object->addComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = clip;
    source->loop = true;
    source->play();
    source->setTime(0.5);
    world().setTimeScale(0.0f); // the play head stays put
    return *source;
  }
  CircularSoundWave& wave(Vector3 at, Vector3 scale) {
    GameObject* object = world().createGameObject("Wave", &testScene());
    object->transform().setPosition(at);
    object->transform().setLocalScale(scale);
    // Inactive while it is put together, so the wave comes to life only when its LineRenderer is
    // there.
    object->setActive(false);
    object->addComponent<LineRenderer>();
    auto* w = object->addComponent<CircularSoundWave>();
    object->setActive(true);
    return *w;
  }
};

TEST_F(AudioReactiveTest, WithoutASourceTheWaveIsAPlainScaledCircle) {
  for (int repeat : {1, 3}) {
    CircularSoundWave& w = wave({1.0f, 2.0f, 3.0f}, {2.0f, 0.5f, 1.0f});
    w.repeat = repeat;
    EXPECT_FALSE(w.source) << "nothing at the default path";
    run(1);
    const auto points = w.line->positions();
    ASSERT_EQ(points.size(), static_cast<std::size_t>(128 * repeat));
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The last factor turns degrees into radians. With one repeat, point 32 of 128 is at 90
      // degrees and lies at (1, 2 + 2 * 0.5, 3) = (1, 3, 3); with three repeats that is point 96
      // of 384.
      const float theta = static_cast<float>(i) / static_cast<float>(points.size()) * 360.0f * 0.017453292f;
      EXPECT_NEAR(points[i].x, 1.0f + 2.0f * std::cos(theta) * 2.0f, kTolerance) << i;
      EXPECT_NEAR(points[i].y, 2.0f + 2.0f * std::sin(theta) * 0.5f, kTolerance) << i;
      EXPECT_NEAR(points[i].z, 3.0f, kTolerance) << i;
    }
    world().destroyImmediate(&w.gameObject());
  }
}

TEST_F(AudioReactiveTest, TheLowSpectrumGoesAroundMirroredRepeatTimes) {
  AudioSource& source = music();
  CircularSoundWave& w = wave({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  ASSERT_EQ(w.source.get(), &source) << "found at the default path";
  w.repeat = 2;
  run(1);
  const auto points = w.line->positions();
  ASSERT_EQ(points.size(), 256u);
  const float loudest = *std::max_element(w.values.begin(), w.values.end());
  std::vector<float> displacement(points.size());
  // Works because the wave sits at the origin with scale 1, so the length of a point is its
  // radius.
  for (std::size_t i = 0; i < points.size(); ++i) displacement[i] = glm::length(points[i]) - w.baseRadius;
  for (int i = 0; i < 256; ++i) {
    // Folds the index onto bins 0 to 64: 10 gives 64 - 54 = 10, 118 also gives 64 - 54 = 10, and
    // 127 gives 64 - 63 = 1.
    const int k = 64 - std::abs(i % 128 - 64); // up, down, up, down
    const float v = w.values[static_cast<std::size_t>(k)];
    // Weighting by the share of the loudest bin makes the swell quadratic: a bin half as loud
    // moves a quarter as far.
    const float t = std::clamp(v / loudest, 0.0f, 1.0f);
    EXPECT_NEAR(displacement[static_cast<std::size_t>(i)], v * t * 5.0f, 1e-3f) << i;
  }
  // Bin 10 (80 Hz) is the loudest: it swells at i = 10, 118, 138 and 246.
  for (int i : {10, 118, 138, 246}) EXPECT_NEAR(displacement[static_cast<std::size_t>(i)], loudest * 5.0f, 1e-3f) << i;
  // The 80 Hz sine has amplitude 0.4; with silence the checks above would prove nothing.
  EXPECT_GT(loudest, 0.3f);
}

TEST_F(AudioReactiveTest, TheSpectrumLineClampsItsRangeAndPlotsBinsOnALogAxis) {
  AudioSource& source = music();
  GameObject* object = world().createGameObject("Plot", &testScene());
  object->setActive(false);
  auto* line = object->addComponent<LineRenderer>();
  auto* plot = object->addComponent<SpectrumData>();
  object->setActive(true);
  EXPECT_EQ(plot->audiosource.get(), &source);
  // Past the 1,024 bins, so the component has to lower it before it plots.
  plot->limiteMax = 5000;
  run(1);
  EXPECT_EQ(plot->limiteMax, 1024);
  const auto points = line->positions();
  ASSERT_EQ(points.size(), 1024u);
  EXPECT_FLOAT_EQ(points[0].x, 0.0f) << "ln 0 clamps to 0";
  EXPECT_FLOAT_EQ(points[1].x, 0.0f);
  EXPECT_FLOAT_EQ(points[2].x, std::log(2.0f));
  std::vector<float> bins(1024);
  getSpectrumData(source, bins, 0, FFTWindow::Rectangular);
  EXPECT_FLOAT_EQ(points[20].y, bins[20] * 50.0f) << "80 Hz is bin 20 of 1,024";
  EXPECT_GT(points[20].y, 10.0f);

  plot->limiteMin = 300;
  plot->limiteMax = 300;
  run(1);
  EXPECT_EQ(line->positionCount(), 0u) << "an empty range draws nothing";
  // Now the first bin, 500, lies above the last, 300.
  plot->limiteMin = 500;
  run(1);
  EXPECT_EQ(plot->limiteMax, 500) << "raised to the first bin";

  // This range would draw points if there were a source; the count of 0 checked below is left from
  // the empty range before.
  plot->limiteMin = 10;
  plot->limiteMax = 12;
  plot->audiosource = nullptr;
  run(1);
  EXPECT_EQ(line->positionCount(), 0u) << "without a source nothing changes";
  EXPECT_EQ(plot->limiteMax, 12);
}

} // namespace
} // namespace zoq::game
