#include "zoq/game/creatures/audio_reactive.hpp"

#include "zoq/engine/audio/spectrum.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zoq::game {
namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr int kSpectrumBins = 1024;

/// The audio source of the object at `path`, or null.
AudioSource* sourceAt(World& world, const std::string& path) {
  GameObject* object = world.find(path);
  return object != nullptr ? object->getComponent<AudioSource>() : nullptr;
}

} // namespace

ZOQ_DEFINE_TYPE(CircularSoundWave, "zoq::game::CircularSoundWave") {
  t.field<&CircularSoundWave::AudioSourcePath>("AudioSourcePath");
  t.field<&CircularSoundWave::source>("source");
  t.field<&CircularSoundWave::baseRadius>("baseRadius");
  t.field<&CircularSoundWave::amplitudeMultiplier>("amplitudeMultiplier");
  t.field<&CircularSoundWave::amplifierCurve>("amplifierCurve");
  t.field<&CircularSoundWave::repeat>("repeat");
  t.field<&CircularSoundWave::line>("line");
}

void CircularSoundWave::awake() {
  if (!source) source = sourceAt(gameObject().world(), AudioSourcePath);
  if (!line) line = getComponent<LineRenderer>();
}

void CircularSoundWave::lateUpdate() {
  values.resize(SAMPLE_SIZE);
  const AudioSource* analysed = source.get();
  if (analysed != nullptr)
    getSpectrumData(*analysed, values, 0, FFTWindow::Blackman);
  else
    std::fill(values.begin(), values.end(), 0.0f);

  // A repeat below 1 draws nothing (there is no circle to go around).
  const int n = repeat > 0 ? repeat * 128 : 0;
  const int half = repeat > 0 ? n / (2 * repeat) : 0;
  const float loudest = *std::max_element(values.begin(), values.end());
  const Transform& t = transform();
  const Vector3 centre = t.position();
  const Quaternion turn = t.rotation();
  const Vector3 scale = t.localScale();

  // The turned unit circle only changes with the point count or the rotation, which is rare: it
  // is kept between frames instead of taking a sine and a cosine per point every frame.
  if (n != circleCount_ || std::memcmp(&turn, &circleTurn_, sizeof turn) != 0) {
    circleCount_ = n;
    circleTurn_ = turn;
    circle_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const float theta = static_cast<float>(i) / static_cast<float>(n) * 360.0f * kDegToRad;
      circle_[static_cast<std::size_t>(i)] = turn * Vector3{std::cos(theta), std::sin(theta), 0.0f};
    }
  }
  // The points read only bins 0 to `half`, each several times: the curve is evaluated once per bin.
  const std::size_t bins = static_cast<std::size_t>(std::min(half, SAMPLE_SIZE - 1) + 1);
  gains_.resize(bins);
  for (std::size_t k = 0; k < bins; ++k) {
    const float loudness = loudest > 0.0f ? std::clamp(values[k] / loudest, 0.0f, 1.0f) : 0.0f;
    gains_[k] = amplifierCurve.evaluate(1.0f - loudness) * amplitudeMultiplier;
  }

  points.resize(static_cast<std::size_t>(n));
  const Vector3* circle = circle_.data();
  Vector3* out = points.data();
  if (analysed != nullptr) {
    const float* bin = values.data();
    const float* gain = gains_.data();
    // k goes 0, 1, ..., half, half − 1, ..., 1, 0, 1, ...: a ping-pong over the bins, stepped
    // instead of divided.
    int k = 0;
    int step = 1;
    for (int i = 0; i < n; ++i) {
      const Vector3 d = circle[i];
      const Vector3 offset = d * bin[k] * gain[k];
      out[i] = centre + (d * baseRadius + offset) * scale;
      if (half > 0) {
        if (k + step > half || k + step < 0) step = -step;
        k += step;
      }
    }
  } else {
    for (int i = 0; i < n; ++i) out[i] = centre + (circle[i] * baseRadius + Vector3{0.0f}) * scale;
  }
  if (LineRenderer* l = line.get()) l->setPositions(points);
}

ZOQ_DEFINE_TYPE(SpectrumData, "zoq::game::SpectrumData") {
  t.field<&SpectrumData::AudioSourcePath>("AudioSourcePath");
  t.field<&SpectrumData::audiosource>("audiosource");
  t.field<&SpectrumData::lineRenderer>("lineRenderer");
  t.field<&SpectrumData::amplitudeMultiplier>("amplitudeMultiplier");
  t.field<&SpectrumData::limiteMin>("limiteMin");
  t.field<&SpectrumData::limiteMax>("limiteMax");
}

void SpectrumData::awake() {
  if (!audiosource) audiosource = sourceAt(gameObject().world(), AudioSourcePath);
  if (!lineRenderer) lineRenderer = getComponent<LineRenderer>();
}

void SpectrumData::update() {
  const AudioSource* analysed = audiosource.get();
  if (analysed == nullptr) return;
  // A first bin below 0 would read before the spectrum: it counts as 0.
  const int first = std::clamp(limiteMin, 0, kSpectrumBins);
  limiteMax = std::clamp(limiteMax, first, kSpectrumBins);
  bins_.resize(kSpectrumBins);
  getSpectrumData(*analysed, bins_, 0, FFTWindow::Rectangular);
  points_.resize(static_cast<std::size_t>(limiteMax - first));
  for (int i = first; i < limiteMax; ++i) {
    const float x = std::clamp(std::log(static_cast<float>(i)), 0.0f, 100000.0f); // ln 0 clamps to 0
    points_[static_cast<std::size_t>(i - first)] =
        Vector3{x, bins_[static_cast<std::size_t>(i)] * 10.0f * amplitudeMultiplier, 0.0f};
  }
  if (LineRenderer* l = lineRenderer.get()) l->setPositions(points_);
}

} // namespace zoq::game
