#pragma once
// The AudioMixer track family: bound to an audio mixer; each clip moves one exposed parameter from
// the value it has when the clip first reaches full weight to the clip's target, along the clip's
// curve over the clip's duration. Nothing is restored: the parameter keeps its last value. See
// docs/tracks.md.

#include "zoq/engine/animation/curve.hpp"
#include "zoq/engine/audio/audio.hpp"
#include "zoq/game/tracks/track_family.hpp"

#include <cstdint>
#include <string>

namespace zoq::game {

class AudioMixerBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(AudioMixerBehaviour, PlayableBehaviour)
public:
  /// The mixer parameter this clip drives.
  std::string floatPropertyName;
  /// The value the parameter reaches where the curve reaches 1.
  float floatPropertyValue = 1.0f;
  /// Maps the clip's progress (0 at its start, 1 at its end) to the fraction of the way from the
  /// start value to the target. An empty curve gives 0: the parameter stays at its start value.
  AnimationCurve curve;
  /// Copies of the clip's times (seconds), made when the track builds its mixer.
  double start = 0.0;
  double end = 1.0;
  double duration = 0.0;
  /// Local time / duration, updated each evaluated frame (0 for a clip of no duration).
  double progress = 0.0;

  void processFrame(const FrameData& frame, Object* binding) override;
};

class AudioMixerClip final : public TrackFamilyClip<AudioMixerBehaviour> {
  ZOQ_OBJECT(AudioMixerClip, ClipAsset)
public:
  /// The clip's start and end on the timeline, copied when the track builds its mixer.
  double start = 0.0;
  double end = 1.0;
};

class AudioMixerMixerBehaviour final : public TrackFamilyMixer<AudioMixer, AudioMixerBehaviour> {
  ZOQ_OBJECT(AudioMixerMixerBehaviour, PlayableBehaviour)
public:
  /// Parameter captured by the active clip.
  std::string m_DefaultPropertyName;
  /// The parameter's value when the active clip reached full weight.
  float m_DefaultFloatPropertyValue = 0.0f;
  /// Target − start value of the active clip.
  float m_deltaValue = 0.0f;
  /// A clip is active and its start value has been captured.
  bool m_FirstFrameHappened = false;
  /// Input index of the active clip; −1 when none.
  std::int32_t currentIndex = -1;

  void processFrame(const FrameData& frame, Object* binding) override;
  /// Forgets the active clip's start value (`currentIndex` stays).
  void onGraphStop(TimelineGraph& graph) override;
};

class AudioMixerTrack final : public TrackFamilyTrack<AudioMixer, AudioMixerClip, AudioMixerMixerBehaviour> {
  ZOQ_OBJECT(AudioMixerTrack, TrackAsset)
public:
  /// Copies every clip's start, end and duration into its asset and template first, so each clip
  /// behaviour made after it carries its clip's times.
  std::unique_ptr<PlayableBehaviour> createMixer(TimelineGraph& graph, GameObject& owner,
                                                 std::size_t inputCount) override;
};

} // namespace zoq::game
