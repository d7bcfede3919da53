#include "zoq/game/game.hpp"

#include "zoq/game/core/initializable.hpp"
#include "zoq/game/effects/blinking_lights.hpp"
#include "zoq/game/effects/control_sky_emission.hpp"
#include "zoq/game/effects/emissive_effects.hpp"
#include "zoq/game/effects/followers.hpp"
#include "zoq/game/effects/light_feeders.hpp"
#include "zoq/game/effects/light_setters.hpp"
#include "zoq/game/effects/material_managers.hpp"
#include "zoq/game/effects/offset_material.hpp"
#include "zoq/game/effects/property_block_modifier.hpp"
#include "zoq/game/effects/stencil_window.hpp"
#include "zoq/game/effects/volumetric_cone.hpp"
#include "zoq/game/effects/wiggle_light.hpp"
#include "zoq/game/lighting_scenarios/change_lighting_on_enable.hpp"
#include "zoq/game/lighting_scenarios/change_lightmap.hpp"
#include "zoq/game/lighting_scenarios/load_scenario_lightmap.hpp"
#include "zoq/game/lighting_scenarios/lss_components.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end.hpp"
#include "zoq/game/lighting_scenarios/lss_models.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"
#include "zoq/game/story/chapter.hpp"
#include "zoq/game/story/chapter_launcher.hpp"
#include "zoq/game/story/chapter_manager.hpp"
#include "zoq/game/story/chapter_step_config.hpp"
#include "zoq/game/story/disable_on_focus_lost.hpp"
#include "zoq/game/story/fast_launch.hpp"
#include "zoq/game/story/level.hpp"
#include "zoq/game/story/level_manager.hpp"
#include "zoq/game/story/load_main.hpp"
#include "zoq/game/story/loading_splash.hpp"
#include "zoq/game/story/next_timeline_launcher.hpp"
#include "zoq/game/story/pause.hpp"
#include "zoq/game/story/quit.hpp"
#include "zoq/game/story/restart.hpp"
#include "zoq/game/story/scene_housekeeping.hpp"
#include "zoq/game/timeline_bindings/timeline_binding.hpp"
#include "zoq/game/timeline_bindings/timeline_controller.hpp"
#include "zoq/game/timeline_bindings/timeline_data.hpp"
#include "zoq/game/timeline_bindings/timeline_id.hpp"
#include "zoq/game/timeline_bindings/timeline_multi_scene_support.hpp"
#include "zoq/game/timeline_bindings/timeline_track_binding.hpp"
#include "zoq/game/timeline_bindings/unique_id.hpp"
#include "zoq/game/tracks/audio_mixer.hpp"
#include "zoq/game/tracks/audio_mixer_manager.hpp"
#include "zoq/game/tracks/control_lerp_light_map.hpp"
#include "zoq/game/tracks/control_lightmap.hpp"
#include "zoq/game/tracks/ctr_load_scenario_lm.hpp"
#include "zoq/game/tracks/music_launcher.hpp"
#include "zoq/game/vr/event_on_active.hpp"
#include "zoq/game/vr/event_on_trigger.hpp"
#include "zoq/game/vr/ui_vr_button.hpp"
#include "zoq/game/vr/ui_vr_cam.hpp"
#include "zoq/game/vr/vr_laser_pointer.hpp"

namespace zoq::game {

void registerGameTypes() {
  // Registration order is the order of the per-frame update groups; keep it by subsystem.

  // core
  (void)AInitializable::staticType();

  // story
  (void)ChapterStepConfig::staticType();
  (void)LevelManager::staticType();
  (void)Level::staticType();
  (void)Chapter::staticType();
  (void)ChapterLauncher::staticType();
  (void)TupleChapter::staticType();
  (void)ChapterManager::staticType();
  (void)FastLaunch::staticType();
  (void)LoadingSplash::staticType();
  (void)LoadMain::staticType();
  (void)SceneUnloadAtStart::staticType();
  (void)ActiveScene::staticType();
  (void)DisabledAtStart::staticType();
  (void)DisabledOnBuild::staticType();
  (void)DisabledAtStartIfNotActiveScene::staticType();
  (void)DestroyOnPlay::staticType();
  (void)DisactiveInFrontOfMask::staticType();
  (void)DontOverrideLighting::staticType();
  (void)NextTimeLineLauncher::staticType();
  (void)Pause::staticType();
  (void)Restart::staticType();
  (void)Quit::staticType();
  (void)DisableOnFocusLost::staticType();

  // timeline_bindings
  (void)TimelineTrackBinding::staticType();
  (void)TimelineData::staticType();
  (void)TimelineBinding::staticType();
  (void)UniqueId::staticType();
  (void)TimelineId::staticType();
  (void)DynamicBinding::staticType();
  (void)TimelineMultiSceneSupport::staticType();
  (void)TimelineController::staticType();

  // lighting_scenarios
  (void)Vector4Model::staticType();
  (void)SphericalHarmonicsModel::staticType();
  (void)GameObjectModel::staticType();
  (void)RendererModel::staticType();
  (void)TerrainModel::staticType();
  (void)FlareModel::staticType();
  (void)LightModel::staticType();
  (void)LightingScenarioModel::staticType();
  (void)LSS_ModelsBase::staticType();
  (void)LSS_Models::staticType();
  (void)LSS_UID::staticType();
  (void)LSS_Components::LSS_ComponentBase::staticType();
  (void)LSS_Components::LSS_GameObject::staticType();
  (void)LSS_Components::LSS_Light::staticType();
  (void)LSS_Components::LSS_LensFlare::staticType();
  (void)LSS_Components::LSS_Material::staticType();
  (void)LSS_FrontEndBase::staticType();
  (void)LSS_FrontEnd::staticType();
  (void)LoadScenarioLightmap::staticType();
  (void)ChangeLightingOnEnable::staticType();
  (void)ChangeLightmap::staticType();

  // tracks
  (void)ControlLightmapBehaviour::staticType();
  (void)ControlLightmapClip::staticType();
  (void)ControlLightmapMixerBehaviour::staticType();
  (void)ControlLightmapTrack::staticType();
  (void)ControlLerpLightMapBehaviour::staticType();
  (void)ControlLerpLightMapClip::staticType();
  (void)ControlLerpLightMapMixerBehaviour::staticType();
  (void)ControlLerpLightMapTrack::staticType();
  (void)CTR_LoadScenario_LMBehaviour::staticType();
  (void)CTR_LoadScenario_LMClip::staticType();
  (void)CTR_LoadScenario_LMMixerBehaviour::staticType();
  (void)CTR_LoadScenario_LMTrack::staticType();
  (void)AudioMixerBehaviour::staticType();
  (void)AudioMixerClip::staticType();
  (void)AudioMixerMixerBehaviour::staticType();
  (void)AudioMixerTrack::staticType();
  (void)AudioMixerManager::staticType();
  (void)MusicLauncher::staticType();

  // vr (the gaze ray before the buttons: a button sees this frame's pointing)
  (void)UIVRCam::staticType();
  (void)UIVRButton::staticType();
  (void)VRLaserPointer::staticType();
  (void)EventOnActive::staticType();
  (void)EventOnTrigger::staticType();

  // effects
  (void)ControlSkyEmission::staticType();
  (void)WiggleLight::staticType();
  (void)WiggleEmissive::staticType();
  (void)IntermittenceEmissive::staticType();
  (void)LightDirectionControl::staticType();
  (void)LightControlAsset::staticType();
  (void)StroboscopicLight::staticType();
  (void)LIGHT_Girophare::staticType();
  (void)randomColorLight::staticType();
  (void)DecreaseLight::staticType();
  (void)EmissionMaterialManager::staticType();
  (void)RimMaterialManager::staticType();
  (void)StencilWindow::staticType();
  (void)StencilMaterialManager::staticType();
  (void)PropertyBlock::staticType();
  (void)MaterialPropertyBlockModifier::staticType();
  (void)offsetMaterial::staticType();
  (void)CopyMaterials::staticType();
  (void)GetEmissionColor::staticType();
  (void)GetFadeColor::staticType();
  (void)GetLightParameter::staticType();
  (void)GetTargetToShader::staticType();
  (void)SendLightVectorPositionToShader::staticType();
  (void)FogColorChangeWithLight::staticType();
  (void)ControlAmbientWithLight::staticType();
  (void)VolumetricCone::staticType();
}

} // namespace zoq::game
