#pragma once
// The engine's audio track family: a timeline track bound to an audio source whose clips play
// audio clips on it, in step with the timeline. See docs/audio.md.
//
// While the play head is inside a clip (weight above 0) the bound source plays that clip's audio
// at the clip's local time: the track starts it when the clip begins and seeks it whenever it is out
// of step with the timeline (a jump, a loop of the player, a root speed other than 1).
// Where two clips cross-fade, the heavier one plays (a source plays one clip at a time). Outside
// every clip, and when the graph stops, the track stops the source if it started it. While the
// player is paused or disabled (the graph is not evaluated), or its root speed is 0, the source is
// paused where it is; a manual evaluation positions it and leaves it paused.

#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/timeline/timeline.hpp"

#include <cstddef>
#include <limits>
#include <memory>

namespace zoq {

/// A clip of an audio track: the audio to play and whether it loops within the timeline clip.
class AudioPlayableAsset final : public ClipAsset {
  ZOQ_OBJECT(AudioPlayableAsset, ClipAsset)
public:
  Handle<AudioClip> clip;
  bool loop = false;

  std::unique_ptr<PlayableBehaviour> createBehaviour(TimelineGraph& graph, GameObject& owner) override;
  [[nodiscard]] ClipCaps caps() const override;
};

/// The behaviour of one audio clip in a running graph: a copy of its asset's values, taken when
/// the graph is built (so a changed clip takes effect when the graph is rebuilt).
class AudioPlayableBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(AudioPlayableBehaviour, PlayableBehaviour)
public:
  Handle<AudioClip> clip;
  bool loop = false;
};

/// The audio track's mixer: drives the bound audio source.
class AudioTrackMixer final : public PlayableBehaviour {
  ZOQ_OBJECT(AudioTrackMixer, PlayableBehaviour)
public:
  AudioTrackMixer() = default;
  explicit AudioTrackMixer(TimelineGraph& graph) : graph_(&graph) {}

  void processFrame(const FrameData& frame, Object* binding) override;
  void onGraphStop(TimelineGraph& graph) override;
  void onGraphPause(TimelineGraph& graph) override;
  void onGraphResume(TimelineGraph& graph) override;

  /// The source this mixer started and still drives, or null.
  [[nodiscard]] AudioSource* drivenSource() const;

private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  /// Whether the source still plays (or holds, paused) the clip this mixer gave it.
  [[nodiscard]] bool ownsPlayback(const AudioSource& source) const;
  void release();

  TimelineGraph* graph_ = nullptr;
  Handle<AudioSource> source_;  // the source this mixer took over
  Handle<AudioClip> playing_;   // the clip it gave that source
  std::size_t current_ = kNone; // input whose clip plays
  bool savedLoop_ = false;      // the source's own loop flag, given back on release
  bool pausedByGraph_ = false;
};

/// A track that plays audio clips on a bound audio source.
class AudioTrack final : public TrackAsset {
  ZOQ_OBJECT(AudioTrack, TrackAsset)
public:
  [[nodiscard]] const TypeInfo* bindingType() const override;
  [[nodiscard]] const TypeInfo* clipType() const override;
  std::unique_ptr<PlayableBehaviour> createMixer(TimelineGraph& graph, GameObject& owner,
                                                 std::size_t inputCount) override;
};

} // namespace zoq
