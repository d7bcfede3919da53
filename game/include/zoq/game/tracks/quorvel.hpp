#pragma once
// The Quorvel track family and the start-offset animator.
//
// A Quorvel clip notices the first evaluated frame after its local time leaves 0 and says so in the
// log (the warning "Fire Event Begin !"); evaluated at local time 0 again, it re-arms. The family
// has no bound object and no mixer class of its own: its mixer is a QuorvelBehaviour too, whose
// local time is the timeline's time. A clip instance acts only while the play head is within its
// clip (from its start to its end, both included), as a clip that is not playing is not evaluated.
// See docs/tracks.md.

#include "zoq/engine/animation/animator.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/core/routine.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/engine/timeline/clip_template.hpp"
#include "zoq/engine/timeline/timeline.hpp"

#include <limits>
#include <string>

namespace zoq::game {

class QuorvelBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(QuorvelBehaviour, PlayableBehaviour)
public:
  /// Authored event lists that nothing fires (the warning is the only beginning mark).
  EventList EventAtBeginning;
  EventList EventAtEnd;
  /// Set on the first evaluated frame with a local time other than 0; cleared at local time 0.
  bool isEventFired = false;

  void processFrame(const FrameData& frame, Object* binding) override;

private:
  friend class QuorvelClip;
  friend class QuorvelTrack;
  bool isMixer_ = false;
  double clipLength_ = std::numeric_limits<double>::infinity();
};

class QuorvelClip final : public ClipAsset {
  ZOQ_OBJECT(QuorvelClip, ClipAsset)
public:
  /// The values edited for this clip (persisted as "behaviour").
  ClipTemplate<QuorvelBehaviour> behaviour;

  std::unique_ptr<PlayableBehaviour> createBehaviour(TimelineGraph& graph, GameObject& owner) override;
  [[nodiscard]] ClipCaps caps() const override { return ClipCaps{}; }

private:
  friend class QuorvelTrack;
  double length_ = std::numeric_limits<double>::infinity(); // the clip's duration, told by its track
};

class QuorvelTrack final : public TrackAsset {
  ZOQ_OBJECT(QuorvelTrack, TrackAsset)
public:
  [[nodiscard]] const TypeInfo* clipType() const override { return &QuorvelClip::staticType(); }
  /// Walks the clips (passing over clips of other kinds) and returns a default QuorvelBehaviour.
  std::unique_ptr<PlayableBehaviour> createMixer(TimelineGraph& graph, GameObject& owner,
                                                 std::size_t inputCount) override;
};

/// Holds the animator's boolean `varBoolName` set for a random time after each enabling, so that
/// every animated object gets its own start offset.
class QuorvelAnimatorController final : public Behaviour {
  ZOQ_OBJECT(QuorvelAnimatorController, Behaviour)
public:
  Handle<Animator> animator;
  std::string varBoolName = "WAITING";
  /// (minimum, maximum) of the wait in seconds, both included.
  Vector2 offsetTimeRange{0.0f, 1.0f};
  /// The wait drawn for this enabling.
  float offsetTime = 0.0f;

  void onEnable() override;
  Routine Wait();
};

} // namespace zoq::game
