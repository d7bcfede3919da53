#pragma once
// The PL_ActiveAssets track family: writes `m_Once` and `m_ActiveAssets` of a bound ActiveAssets
// together from the heaviest clip (the blend-with-default rule's discrete values, track_family.hpp),
// which reveals its hidden group. ActiveAssets clears `m_Once` after a reveal; the mixer sees that as
// a change, takes false as its default, and writes true again while the clip still wins, so the
// reveal repeats on every frame of the clip.

#include "zoq/game/effects/active_assets.hpp"
#include "zoq/game/tracks/track_family.hpp"

namespace zoq::game {

class PL_ActiveAssetsBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(PL_ActiveAssetsBehaviour, PlayableBehaviour)
public:
  bool m_Once = false;
  bool m_ActiveAssets = false;
};

class PL_ActiveAssetsClip final : public TrackFamilyClip<PL_ActiveAssetsBehaviour> {
  ZOQ_OBJECT(PL_ActiveAssetsClip, ClipAsset)
};

class PL_ActiveAssetsMixerBehaviour final : public TrackFamilyMixer<ActiveAssets, PL_ActiveAssetsBehaviour> {
  ZOQ_OBJECT(PL_ActiveAssetsMixerBehaviour, PlayableBehaviour)
public:
  bool m_DefaultM_Once = false;
  bool m_DefaultM_ActiveAssets = false;
  bool m_AssignedM_Once = false;
  bool m_AssignedM_ActiveAssets = false;

  void processFrame(const FrameData& frame, Object* binding) override;
};

class PL_ActiveAssetsTrack final
    : public TrackFamilyTrack<ActiveAssets, PL_ActiveAssetsClip, PL_ActiveAssetsMixerBehaviour> {
  ZOQ_OBJECT(PL_ActiveAssetsTrack, TrackAsset)
};

} // namespace zoq::game
