#pragma once
// The restoring mixer rule, shared by the families that give their bound object back as they found
// it when the timeline stops (LightControlShadowORDisable, ActiveGreyscale). See docs/tracks.md.
//
// Each evaluated frame:
//  1. A bound object that is missing or of another type: `m_TrackBinding` becomes none, nothing else.
//  2. At the first evaluated frame of a graph run (`m_FirstFrameHappened` false) the bound object's
//     values are read as the defaults and the flag is set. No change detection afterwards: a value
//     changed by other code while the timeline plays is overwritten by the defaults outside clips.
//  3. and 4. The discrete walk and restore of the blend-with-default rule (`mixDiscrete`).
// When the graph stops: the flag is cleared (the next run reads fresh defaults) and, if the bound
// object seen last still exists, the defaults are written back to it, even in the middle of a clip.

#include "zoq/game/tracks/track_family.hpp"

namespace zoq::game {

/// Base of a restoring family's mixer. A family supplies `captureDefaults` (read the bound object's
/// values into its m_Default fields), `writeClip` and `writeDefaults`.
template <class Bound, class Behaviour>
class RestoringTrackMixer : public TrackFamilyMixer<Bound, Behaviour> {
public:
  /// Set once the defaults were read in this graph run.
  bool m_FirstFrameHappened = false;

  void processFrame(const FrameData& /*frame*/, Object* binding) final {
    Bound* target = this->bindTo(binding);
    if (target == nullptr) return;
    if (!m_FirstFrameHappened) {
      captureDefaults(*target);
      m_FirstFrameHappened = true;
    }
    this->mixInputs([&](const Behaviour& clip) { writeClip(*target, clip); }, [&] { writeDefaults(*target); });
  }

  void onGraphStop(TimelineGraph& /*graph*/) final {
    m_FirstFrameHappened = false;
    if (Bound* target = this->m_TrackBinding.get()) writeDefaults(*target);
  }

protected:
  virtual void captureDefaults(const Bound& target) = 0;
  virtual void writeClip(Bound& target, const Behaviour& clip) = 0;
  virtual void writeDefaults(Bound& target) = 0;
};

} // namespace zoq::game
