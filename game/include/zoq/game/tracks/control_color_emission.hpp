#pragma once
// The ControlColorEmission track family: blends the colour of a bound ControlSkyEmission over its
// resting colour (the blend-with-default rule on a colour, track_family.hpp). The component stores 8
// bits per channel while the mixer remembers the full-precision blend, so a blend between 8-bit
// steps reads back as a change on the next frame and the stored colour becomes the default.

#include "zoq/engine/render/color.hpp"
#include "zoq/game/effects/control_sky_emission.hpp"
#include "zoq/game/tracks/track_family.hpp"

namespace zoq::game {

/// The colour written as 8 bits per channel: clamped to 0..1, times 255, truncated toward zero (so
/// 0.5 gives 127).
[[nodiscard]] Color32 truncateToColor32(const Color& c);

class ControlColorEmissionBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(ControlColorEmissionBehaviour, PlayableBehaviour)
public:
  Color color{0.0f, 0.0f, 0.0f, 0.0f};
};

class ControlColorEmissionClip final : public TrackFamilyClip<ControlColorEmissionBehaviour> {
  ZOQ_OBJECT(ControlColorEmissionClip, ClipAsset)
};

class ControlColorEmissionMixerBehaviour final
    : public TrackFamilyMixer<ControlSkyEmission, ControlColorEmissionBehaviour> {
  ZOQ_OBJECT(ControlColorEmissionMixerBehaviour, PlayableBehaviour)
public:
  Color m_DefaultColor{0.0f, 0.0f, 0.0f, 0.0f};
  Color m_AssignedColor{0.0f, 0.0f, 0.0f, 0.0f};

  void processFrame(const FrameData& frame, Object* binding) override;
};

class ControlColorEmissionTrack final
    : public TrackFamilyTrack<ControlSkyEmission, ControlColorEmissionClip, ControlColorEmissionMixerBehaviour> {
  ZOQ_OBJECT(ControlColorEmissionTrack, TrackAsset)
};

} // namespace zoq::game
