#pragma once
// The ControlCameraFarClip track family: blends a camera's far clip distance over its resting value
// (the blend-with-default rule, track_family.hpp).

#include "zoq/engine/render/camera.hpp"
#include "zoq/game/tracks/track_family.hpp"

namespace zoq::game {

class ControlCameraFarClipBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(ControlCameraFarClipBehaviour, PlayableBehaviour)
public:
  /// The far clip distance this clip asks for, in metres.
  float farClipPlane = 0.0f;
};

class ControlCameraFarClipClip final : public TrackFamilyClip<ControlCameraFarClipBehaviour> {
  ZOQ_OBJECT(ControlCameraFarClipClip, ClipAsset)
};

class ControlCameraFarClipMixerBehaviour final : public TrackFamilyMixer<Camera, ControlCameraFarClipBehaviour> {
  ZOQ_OBJECT(ControlCameraFarClipMixerBehaviour, PlayableBehaviour)
public:
  float m_DefaultFarClipPlane = 0.0f;
  float m_AssignedFarClipPlane = 0.0f;

  void processFrame(const FrameData& frame, Object* binding) override;
};

class ControlCameraFarClipTrack final
    : public TrackFamilyTrack<Camera, ControlCameraFarClipClip, ControlCameraFarClipMixerBehaviour> {
  ZOQ_OBJECT(ControlCameraFarClipTrack, TrackAsset)
};

} // namespace zoq::game
