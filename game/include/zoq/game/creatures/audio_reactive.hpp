#pragma once
// Line drawings fed by the spectrum of the music: a circle whose radius swells with the low
// spectrum, and a spectrum plot on a logarithmic axis. See docs/creatures.md.

#include "zoq/engine/animation/curve.hpp"
#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/render/renderers.hpp"

#include <string>
#include <vector>

namespace zoq::game {

/// A circle of 128 × `repeat` points whose radius follows the low spectrum (bins 0 to 64, mirrored,
/// `repeat` times around), drawn after all per-frame updates.
class CircularSoundWave final : public Behaviour {
  ZOQ_OBJECT(CircularSoundWave, Behaviour)
public:
  static constexpr int SAMPLE_SIZE = 512;

  /// Object whose audio source is analysed when `source` is not set.
  std::string AudioSourcePath = "/Root/SOUNDS/MUSIC/MUSIC_02";
  Handle<AudioSource> source;
  /// Radius at silence.
  float baseRadius = 2.0f;
  float amplitudeMultiplier = 5.0f;
  /// Shapes the displacement by relative loudness (evaluated at 1 − loudness).
  AnimationCurve amplifierCurve = AnimationCurve::linear(0.0f, 1.0f, 1.0f, 0.0f);
  /// How many times the mirrored spectrum goes around the circle.
  int repeat = 1;
  /// Draws the circle; the line renderer on the same object when not set.
  Handle<LineRenderer> line;
  /// This frame's spectrum and points.
  std::vector<float> values;
  std::vector<Vector3> points;

  void awake() override;
  void lateUpdate() override;

private:
  // The unit circle of the last frame's point count, turned by its rotation, and this frame's
  // displacement gain of each bin read.
  int circleCount_ = -1;
  Quaternion circleTurn_{1.0f, 0.0f, 0.0f, 0.0f};
  std::vector<Vector3> circle_;
  std::vector<float> gains_;
};

/// The spectrum of the music as a line: bin i at (ln i, bin × 10 × `amplitudeMultiplier`, 0), for
/// the bins from `limiteMin` to `limiteMax` − 1.
class SpectrumData final : public Behaviour {
  ZOQ_OBJECT(SpectrumData, Behaviour)
public:
  /// Bins read (shared by every instance).
  static inline int ARRAY_SIZE = 1024;

  std::string AudioSourcePath = "/Root/SOUNDS/MUSIC/MUSIC_02";
  Handle<AudioSource> audiosource;
  /// Draws the spectrum; the line renderer on the same object when not set.
  Handle<LineRenderer> lineRenderer;
  float amplitudeMultiplier = 5.0f;
  int limiteMin = 0;
  int limiteMax = 1024;

  void awake() override;
  void update() override;

private:
  std::vector<float> bins_;
  std::vector<Vector3> points_;
};

} // namespace zoq::game
