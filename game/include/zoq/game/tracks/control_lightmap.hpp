#pragma once
// The ControlLightmap track family: blends the lightmap blend factor `m_lerpControl` of a bound
// `ChangeLightmap` with the blend-with-default rule (see track_family.hpp). Outside its clips the
// track writes the resting value, which it takes from the component whenever other code changes it.

#include "zoq/game/lighting_scenarios/change_lightmap.hpp"
#include "zoq/game/tracks/track_family.hpp"

namespace zoq::game {

class ControlLightmapBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(ControlLightmapBehaviour, PlayableBehaviour)
public:
  /// The blend factor this clip asks for.
  float m_lerpControl = 0.0f;
};

class ControlLightmapClip final : public TrackFamilyClip<ControlLightmapBehaviour> {
  ZOQ_OBJECT(ControlLightmapClip, ClipAsset)
};

class ControlLightmapMixerBehaviour final : public TrackFamilyMixer<ChangeLightmap, ControlLightmapBehaviour> {
  ZOQ_OBJECT(ControlLightmapMixerBehaviour, PlayableBehaviour)
public:
  float m_DefaultM_lerpControl = 0.0f;
  float m_AssignedM_lerpControl = 0.0f;

  void processFrame(const FrameData& frame, Object* binding) override;
};

class ControlLightmapTrack final
    : public TrackFamilyTrack<ChangeLightmap, ControlLightmapClip, ControlLightmapMixerBehaviour> {
  ZOQ_OBJECT(ControlLightmapTrack, TrackAsset)
};

} // namespace zoq::game
