#pragma once
// The LightControlShadowORDisable track family: switches a light on or off and sets its shadow mode
// from the heaviest clip, and gives the light back the enabled flag and shadow mode it had at the
// first evaluated frame when the timeline stops (the restoring rule, restoring_mixer.hpp).

#include "zoq/engine/render/lights.hpp"
#include "zoq/game/tracks/restoring_mixer.hpp"

namespace zoq::game {

class LightControlShadowORDisableBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(LightControlShadowORDisableBehaviour, PlayableBehaviour)
public:
  /// Whether the light is on during this clip.
  bool enabled = false;
  LightShadows shadows = LightShadows::None;
};

class LightControlShadowORDisableClip final : public TrackFamilyClip<LightControlShadowORDisableBehaviour> {
  ZOQ_OBJECT(LightControlShadowORDisableClip, ClipAsset)
};

class LightControlShadowORDisableMixerBehaviour final
    : public RestoringTrackMixer<Light, LightControlShadowORDisableBehaviour> {
  ZOQ_OBJECT(LightControlShadowORDisableMixerBehaviour, PlayableBehaviour)
public:
  bool m_DefaultEnabled = false;
  LightShadows m_DefaultShadows = LightShadows::None;

protected:
  void captureDefaults(const Light& light) override;
  void writeClip(Light& light, const LightControlShadowORDisableBehaviour& clip) override;
  void writeDefaults(Light& light) override;
};

class LightControlShadowORDisableTrack final
    : public TrackFamilyTrack<Light, LightControlShadowORDisableClip, LightControlShadowORDisableMixerBehaviour> {
  ZOQ_OBJECT(LightControlShadowORDisableTrack, TrackAsset)
};

} // namespace zoq::game
