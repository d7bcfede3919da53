#pragma once
// Loads a lighting scenario when a timeline asks for it: the `CTR_LoadScenario_LM` track writes
// `IsActivated` and `ScenarioName` every evaluated frame, and each rising edge of `IsActivated`
// loads `ScenarioName` once through the `LSS_FrontEnd` on this object.

#include "zoq/engine/core/component.hpp"

#include <string>

namespace zoq::game {

class LSS_FrontEnd;

class LoadScenarioLightmap final : public Behaviour {
  ZOQ_OBJECT(LoadScenarioLightmap, Behaviour)
public:
  /// The scenario folder to load.
  std::string ScenarioName;
  /// The load request.
  bool IsActivated = false;

  /// Asks for `ScenarioName` to be prepared ahead of its load (see scenario_preparation.hpp).
  void awake() override;
  /// Takes the `LSS_FrontEnd` on this object.
  void onEnable() override;
  /// Loads on a rising edge of `IsActivated`; clearing it re-arms. A load that fails (bad file,
  /// refused name, no loader) is logged and tried again the next frame while `IsActivated` holds.
  void update() override;

  /// True once the current request has been served.
  [[nodiscard]] bool isLoaded() const { return IsLoad; }

private:
  Handle<LSS_FrontEnd> LFE;
  bool IsLoad = false;
};

} // namespace zoq::game
