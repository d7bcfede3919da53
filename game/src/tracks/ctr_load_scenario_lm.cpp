/*
 * Lets a timeline choose the lighting scenario of a LoadScenarioLightmap component. Each clip
 * behaviour requests its scenario by name from ScenarioPreparation when the graph starts, and
 * during playback the mixer copies a clip's activation flag and scenario name onto the component,
 * or puts the defaults back.
 */
#include "zoq/game/tracks/ctr_load_scenario_lm.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/lighting_scenarios/scenario_preparation.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(CTR_LoadScenario_LMBehaviour, "zoq::game::CTR_LoadScenario_LMBehaviour") {
  t.field<&CTR_LoadScenario_LMBehaviour::IsActivated>("IsActivated");
  t.field<&CTR_LoadScenario_LMBehaviour::ScenarioName>("ScenarioName");
}

void CTR_LoadScenario_LMBehaviour::onGraphStart(TimelineGraph& graph) {
  // The request goes out at graph start, before the mixer writes the name during playback, and it
  // does not depend on IsActivated.
  ScenarioPreparation::of(graph.player().gameObject().world()).request(ScenarioName);
}

ZOQ_DEFINE_TYPE(CTR_LoadScenario_LMClip, "zoq::game::CTR_LoadScenario_LMClip") {
  t.field<&CTR_LoadScenario_LMClip::template_>("template");
}

ZOQ_DEFINE_TYPE(CTR_LoadScenario_LMMixerBehaviour, "zoq::game::CTR_LoadScenario_LMMixerBehaviour") {
  t.field<&CTR_LoadScenario_LMMixerBehaviour::m_DefaultIsActivated>("m_DefaultIsActivated");
  t.field<&CTR_LoadScenario_LMMixerBehaviour::m_DefaultScenarioName>("m_DefaultScenarioName");
  t.field<&CTR_LoadScenario_LMMixerBehaviour::m_AssignedIsActivated>("m_AssignedIsActivated");
  t.field<&CTR_LoadScenario_LMMixerBehaviour::m_AssignedScenarioName>("m_AssignedScenarioName");
  t.field<&CTR_LoadScenario_LMMixerBehaviour::m_TrackBinding>("m_TrackBinding");
}

ZOQ_DEFINE_TYPE(CTR_LoadScenario_LMTrack, "zoq::game::CTR_LoadScenario_LMTrack") {}

void CTR_LoadScenario_LMMixerBehaviour::processFrame(const FrameData& /*frame*/, Object* binding) {
  LoadScenarioLightmap* target = bindTo(binding);
  if (target == nullptr) return;
  // Both defaults are taken before either field is written, so a flag or name set elsewhere since
  // the last frame can still be noticed.
  takeChangedDefault(target->IsActivated, m_AssignedIsActivated, m_DefaultIsActivated);
  takeChangedDefault(target->ScenarioName, m_AssignedScenarioName, m_DefaultScenarioName);

  // Assignments into strings that already hold a name of that length reuse their storage.
  mixInputs(
      [&](const CTR_LoadScenario_LMBehaviour& clip) {
        // A flag and a name cannot be mixed by weight, so they are taken whole from one clip. The
        // assigned copies must match what the component receives, because the next frame compares
        // against them.
        m_AssignedIsActivated = clip.IsActivated;
        m_AssignedScenarioName = clip.ScenarioName;
        target->IsActivated = clip.IsActivated;
        target->ScenarioName = clip.ScenarioName;
      },
      [&] {
        // The defaults are recorded as assigned too; otherwise the next frame would see the
        // restored values as a change from elsewhere.
        m_AssignedIsActivated = m_DefaultIsActivated;
        m_AssignedScenarioName = m_DefaultScenarioName;
        target->IsActivated = m_DefaultIsActivated;
        target->ScenarioName = m_DefaultScenarioName;
      });
}

} // namespace zoq::game
