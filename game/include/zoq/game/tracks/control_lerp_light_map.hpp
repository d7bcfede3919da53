#pragma once
// The ControlLerpLightMap track family: blends `m_lerpControl` of a bound `ChangeLightmap` like
// ControlLightmap, and switches the component on and off (its enabled flag, from the heaviest clip's
// `enabled`). Both follow the blend-with-default rule (see track_family.hpp): the factor is a
// continuous value, the enabled flag a discrete one.

#include "zoq/game/lighting_scenarios/change_lightmap.hpp"
#include "zoq/game/tracks/track_family.hpp"

namespace zoq::game {

class ControlLerpLightMapBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(ControlLerpLightMapBehaviour, PlayableBehaviour)
public:
  /// Whether the component is on during this clip.
  bool enabled = false;
  /// The blend factor this clip asks for.
  float m_lerpControl = 0.0f;
};

class ControlLerpLightMapClip final : public TrackFamilyClip<ControlLerpLightMapBehaviour> {
  ZOQ_OBJECT(ControlLerpLightMapClip, ClipAsset)
};

class ControlLerpLightMapMixerBehaviour final : public TrackFamilyMixer<ChangeLightmap, ControlLerpLightMapBehaviour> {
  ZOQ_OBJECT(ControlLerpLightMapMixerBehaviour, PlayableBehaviour)
public:
  bool m_DefaultEnabled = false;
  float m_DefaultM_lerpControl = 0.0f;
  bool m_AssignedEnabled = false;
  float m_AssignedM_lerpControl = 0.0f;

  void processFrame(const FrameData& frame, Object* binding) override;
};

class ControlLerpLightMapTrack final
    : public TrackFamilyTrack<ChangeLightmap, ControlLerpLightMapClip, ControlLerpLightMapMixerBehaviour> {
  ZOQ_OBJECT(ControlLerpLightMapTrack, TrackAsset)
};

} // namespace zoq::game
