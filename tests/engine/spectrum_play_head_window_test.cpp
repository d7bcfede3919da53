// What the spectrum reads around the play head, frame for frame: the frames before a clip's start
// (zeros, or the clip's end for a looping one) and the clip's own frames, on either channel of a
// stereo clip, give exactly the spectrum of those samples analysed by hand.

#include "test_world.hpp"

#include "zoq/engine/audio/spectrum.hpp"
#include "zoq/engine/engine.hpp"

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

namespace zoq {
namespace {

constexpr int kRate = 8000;
constexpr std::size_t kBins = 256; // 512 frames read
constexpr std::size_t kFrames = 3000;

class SpectrumPlayHeadWindow : public zoq::testing::TestWorld {};

TEST_F(SpectrumPlayHeadWindow, TheFramesReadAreThoseEndingAtThePlayHead) {
  // A stereo clip whose every sample differs: a misplaced frame or channel changes the spectrum.
  std::vector<float> samples(kFrames * 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>((i * 7919u) % 1000u) / 1000.0f - 0.5f;
  auto* clip = static_cast<AudioClip*>(
      world().assets().add("audio/noise.wav", AudioClip::fromSamples(std::vector<float>(samples), 2, kRate)));
  GameObject* object = world().createGameObject("Music", &testScene());
  auto* source = object->addComponent<AudioSource>();
  source->playOnAwake = false;
  source->clip = clip;
  source->volume = 0.75f;
  source->play();

  struct Case {
    std::int64_t head; // frames into the clip
    bool loop;
    int channel;
  };
  const Case cases[] = {{0, false, 0},  {0, true, 1},    {100, false, 0}, {100, true, 0},   {100, true, 1},
                        {511, true, 0}, {512, false, 1}, {513, true, 0},  {2999, false, 1}, {3000, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "head " << c.head << (c.loop ? ", looping" : "") << ", channel " << c.channel);
    source->loop = c.loop;
    source->setTime(static_cast<double>(c.head) / kRate);

    std::vector<float> read(2 * kBins);
    for (std::size_t i = 0; i < read.size(); ++i) {
      std::int64_t frame = c.head - static_cast<std::int64_t>(read.size()) + static_cast<std::int64_t>(i);
      if (frame < 0) {
        if (!c.loop) continue;
        frame += static_cast<std::int64_t>(kFrames);
      }
      read[i] = samples[static_cast<std::size_t>(frame) * 2 + static_cast<std::size_t>(c.channel)] * 0.75f;
    }
    std::vector<float> expected(kBins);
    SpectrumAnalyzer::of(world()).analyze(read, expected, FFTWindow::Hamming);

    std::vector<float> bins(kBins);
    ASSERT_TRUE(getSpectrumData(*source, bins, c.channel, FFTWindow::Hamming));
    EXPECT_EQ(bins, expected);
  }
}

} // namespace
} // namespace zoq
