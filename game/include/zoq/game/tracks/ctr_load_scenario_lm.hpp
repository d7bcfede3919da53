#pragma once
// The CTR_LoadScenario_LM track family: sets `IsActivated` and `ScenarioName` of a bound
// `LoadScenarioLightmap`, together, from the heaviest clip (discrete values of the blend-with-default
// rule, see track_family.hpp). The track never loads anything itself: the component loads the named
// scenario on its next update after `IsActivated` rises, once per rising edge.

#include "zoq/game/lighting_scenarios/load_scenario_lightmap.hpp"
#include "zoq/game/tracks/track_family.hpp"

#include <string>

namespace zoq::game {

class CTR_LoadScenario_LMBehaviour final : public PlayableBehaviour {
  ZOQ_OBJECT(CTR_LoadScenario_LMBehaviour, PlayableBehaviour)
public:
  /// The load request during this clip.
  bool IsActivated = false;
  /// The scenario folder to load (below Resources/).
  std::string ScenarioName;

  /// Asks for `ScenarioName` to be prepared ahead of the clip (see scenario_preparation.hpp).
  void onGraphStart(TimelineGraph& graph) override;
};

class CTR_LoadScenario_LMClip final : public TrackFamilyClip<CTR_LoadScenario_LMBehaviour> {
  ZOQ_OBJECT(CTR_LoadScenario_LMClip, ClipAsset)
};

class CTR_LoadScenario_LMMixerBehaviour final
    : public TrackFamilyMixer<LoadScenarioLightmap, CTR_LoadScenario_LMBehaviour> {
  ZOQ_OBJECT(CTR_LoadScenario_LMMixerBehaviour, PlayableBehaviour)
public:
  bool m_DefaultIsActivated = false;
  std::string m_DefaultScenarioName;
  bool m_AssignedIsActivated = false;
  std::string m_AssignedScenarioName;

  void processFrame(const FrameData& frame, Object* binding) override;
};

class CTR_LoadScenario_LMTrack final
    : public TrackFamilyTrack<LoadScenarioLightmap, CTR_LoadScenario_LMClip, CTR_LoadScenario_LMMixerBehaviour> {
  ZOQ_OBJECT(CTR_LoadScenario_LMTrack, TrackAsset)
};

} // namespace zoq::game
