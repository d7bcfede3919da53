#pragma once
// The ActiveGreyscale track family: switches a camera's greyscale image effect on or off from the
// heaviest clip, and gives it back the enabled flag it had at the first evaluated frame when the
// timeline stops (the restoring rule, restoring_mixer.hpp).

#include "zoq/engine/render/image_effects.hpp"
#include "zoq/game/tracks/restoring_mixer.hpp"

namespace zoq::game {

class ActiveGreyscaleBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(ActiveGreyscaleBehaviour, PlayableBehaviour)
public:
  /// Whether the effect is on during this clip.
  bool enabled = false;
};

class ActiveGreyscaleClip final : public TrackFamilyClip<ActiveGreyscaleBehaviour> {
  ZOQ_OBJECT(ActiveGreyscaleClip, ClipAsset)
};

class ActiveGreyscaleMixerBehaviour final : public RestoringTrackMixer<GreyscaleEffect, ActiveGreyscaleBehaviour> {
  ZOQ_OBJECT(ActiveGreyscaleMixerBehaviour, PlayableBehaviour)
public:
  bool m_DefaultEnabled = false;

protected:
  void captureDefaults(const GreyscaleEffect& effect) override { m_DefaultEnabled = effect.enabled(); }
  void writeClip(GreyscaleEffect& effect, const ActiveGreyscaleBehaviour& clip) override {
    effect.setEnabled(clip.enabled);
  }
  void writeDefaults(GreyscaleEffect& effect) override { effect.setEnabled(m_DefaultEnabled); }
};

class ActiveGreyscaleTrack final
    : public TrackFamilyTrack<GreyscaleEffect, ActiveGreyscaleClip, ActiveGreyscaleMixerBehaviour> {
  ZOQ_OBJECT(ActiveGreyscaleTrack, TrackAsset)
};

} // namespace zoq::game
