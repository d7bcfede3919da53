#pragma once
// The engine's activation track family: a timeline track bound to a scene object, which it makes
// active while the play head is inside one of its clips and inactive elsewhere. See
// docs/timeline.md ("The activation track").

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/timeline/timeline.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zoq {

/// What the track leaves its object as when the graph stops (the player stops or reaches its end
/// with wrap mode none, the graph is rebuilt, the player is destroyed).
enum class PostPlaybackState : std::uint8_t { Active, Inactive, Revert, LeaveAsIs };
ZOQ_ENUM_NAMES(PostPlaybackState, {PostPlaybackState::Active, "Active"}, {PostPlaybackState::Inactive, "Inactive"},
               {PostPlaybackState::Revert, "Revert"}, {PostPlaybackState::LeaveAsIs, "LeaveAsIs"})

/// A clip of an activation track: it has no settings; where it lies is what counts.
class ActivationPlayableAsset final : public ClipAsset {
  ZOQ_OBJECT(ActivationPlayableAsset, ClipAsset)
public:
  std::unique_ptr<PlayableBehaviour> createBehaviour(TimelineGraph& graph, GameObject& owner) override;
  /// Activation does not blend: an object is on or off.
  [[nodiscard]] ClipCaps caps() const override;
};

/// The activation track's mixer: the bound object is active while the play head is inside a clip,
/// from its start up to (not including) its end; a clip that ends where the timeline ends keeps the
/// object active at that end, where a held player stays.
class ActivationMixer final : public PlayableBehaviour {
  ZOQ_OBJECT(ActivationMixer, PlayableBehaviour)
public:
  struct Span {
    double start = 0.0;
    double end = 0.0;
  };
  ActivationMixer() = default;
  ActivationMixer(PostPlaybackState post, std::vector<Span> clips, double timelineEnd)
      : post_(post), clips_(std::move(clips)), timelineEnd_(timelineEnd) {}

  void processFrame(const FrameData& frame, Object* binding) override;
  void onGraphStop(TimelineGraph& graph) override;

private:
  /// Leaves the object it drove as `post_` says and lets it go.
  void release();
  [[nodiscard]] bool insideClip(double time) const;

  PostPlaybackState post_ = PostPlaybackState::LeaveAsIs;
  std::vector<Span> clips_; // the track's clips when the graph was built
  double timelineEnd_ = 0.0;
  Handle<GameObject> object_; // the object this mixer drives
  bool savedActive_ = false;  // its own active flag when the mixer took it over
};

/// A track that switches a bound scene object on and off.
class ActivationTrack final : public TrackAsset {
  ZOQ_OBJECT(ActivationTrack, TrackAsset)
public:
  PostPlaybackState postPlaybackState = PostPlaybackState::LeaveAsIs;

  [[nodiscard]] const TypeInfo* bindingType() const override;
  [[nodiscard]] const TypeInfo* clipType() const override;
  std::unique_ptr<PlayableBehaviour> createMixer(TimelineGraph& graph, GameObject& owner,
                                                 std::size_t inputCount) override;
};

} // namespace zoq
