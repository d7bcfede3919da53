/*
 * Registers the game's reflected types with the engine by calling staticType() on one after
 * another. The results are discarded; the calls are made for the registration they bring about.
 * Their sequence matters, because it also sets the order in which the types are updated within a
 * frame.
 */
#include "zoq/game/game.hpp"

#include "zoq/game/core/initializable.hpp"
#include "zoq/game/devtools/debug_gestures.hpp"
#include "zoq/game/devtools/debug_keyboard.hpp"
#include "zoq/game/devtools/debug_left_oculus_controller.hpp"
#include "zoq/game/devtools/debug_readouts.hpp"
#include "zoq/game/devtools/debug_tools.hpp"
#include "zoq/game/creatures/audio_reactive.hpp"
#include "zoq/game/creatures/insects.hpp"
#include "zoq/game/creatures/item_particles.hpp"
#include "zoq/game/creatures/small_scripts.hpp"
#include "zoq/game/creatures/splines.hpp"
#include "zoq/game/effects/control_sky_emission.hpp"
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
#include "zoq/game/locales/credits.hpp"
#include "zoq/game/locales/global_locales.hpp"
#include "zoq/game/locales/localized_panel.hpp"
#include "zoq/game/locales/localized_voice.hpp"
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
#include "zoq/game/tracks/quorvel.hpp"
#include "zoq/game/vr/camera_rig.hpp"
#include "zoq/game/vr/camera_vr.hpp"
#include "zoq/game/vr/disable_tracking.hpp"
#include "zoq/game/tracks/music_launcher.hpp"
#include "zoq/game/vr/event_on_active.hpp"
#include "zoq/game/vr/event_on_trigger.hpp"
#include "zoq/game/vr/ui_vr_button.hpp"
#include "zoq/game/vr/ui_vr_cam.hpp"
#include "zoq/game/vr/oculus_controller.hpp"
#include "zoq/game/vr/rig_transforms.hpp"
#include "zoq/game/vr/vr_laser_pointer.hpp"
#include "zoq/game/effects/active_assets.hpp"
#include "zoq/game/effects/bake_skin_mesh_renderer.hpp"
#include "zoq/game/effects/bloom_effect.hpp"
#include "zoq/game/effects/camera_filter.hpp"
#include "zoq/game/effects/camera_process_controller.hpp"
#include "zoq/game/effects/quality_shadow.hpp"
#include "zoq/game/effects/render_queue_order_auto.hpp"
#include "zoq/game/effects/vr_render_scale.hpp"
#include "zoq/game/effects/warm_up_shaders.hpp"
#include "zoq/game/tracks/active_greyscale.hpp"
#include "zoq/game/tracks/control_camera_far_clip.hpp"
#include "zoq/game/tracks/control_color_emission.hpp"
#include "zoq/game/tracks/light_control_shadow_or_disable.hpp"
#include "zoq/game/tracks/pl_active_assets.hpp"

namespace zoq::game {

// A type's place follows from its line, not from the heading above it: the vr and effects headings
// each appear more than once, with other groups in between. Moving a line therefore changes when
// that type updates relative to the rest; GlobalLocales, for instance, stands ahead of
// LocalizedPanel, LocalizedVoice and Credits. In the locales group, records also come before the
// types that hold them: LocaleSprite before LocalizedPanel, LocalizedAudioClip before
// LocalizedVoice, and Translations, CreditsEntry and CreditsSection before Credits. A new type
// needs its header included above and its call placed with these orders in mind.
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
  (void)QuorvelBehaviour::staticType();
  (void)QuorvelClip::staticType();
  (void)QuorvelTrack::staticType();
  (void)QuorvelAnimatorController::staticType();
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

  // devtools
  (void)QuillfenController::staticType();
  (void)DebugModeKeyboard::staticType();
  (void)ActiveDebugMode::staticType();
  (void)ActiveChildrenOnKey::staticType();
  (void)DebugLeftOculusController::staticType();
  (void)DebugEpChapter::staticType();
  (void)DebugChapterAssistant::staticType();
  (void)DebugUI::staticType();
  (void)DebugSound::staticType();
  (void)SceneIndicatorOnScreen::staticType();
  (void)ScenesLauncher::staticType();
  (void)Benchmark::staticType();
  (void)ExamplesController::Example::staticType();
  (void)ExamplesController::staticType();
  (void)GetName::staticType();
  (void)ThisIsComment::staticType();
  (void)FPSLogger::staticType();
  (void)FPSLoggerEnabler::staticType();
  // locales
  (void)GlobalLocales::staticType();
  (void)LocaleSprite::staticType();
  (void)LocalizedPanel::staticType();
  (void)LocalizedAudioClip::staticType();
  (void)LocalizedVoice::staticType();
  (void)Translations::staticType();
  (void)CreditsEntry::staticType();
  (void)CreditsSection::staticType();
  (void)Credits::staticType();
  // vr: the camera rig and tracking
  (void)CameraVR::staticType();
  (void)DisableTracking::staticType();
  (void)OculusController::staticType();
  (void)CopyTransformRotation::staticType();
  (void)ResetTransform::staticType();
  (void)CameraLookAt::staticType();
  (void)EMUI::staticType();
  (void)CameraMouseRotation::staticType();
  (void)CameraRig::staticType();

  // creatures
  (void)Cockroach::staticType();
  (void)Fly::staticType();
  (void)ItemParticlesEmitter::staticType();
  (void)ItemParticle::staticType();
  (void)CircularSoundWave::staticType();
  (void)SpectrumData::staticType();
  (void)AutoSpriteSwap::staticType();
  (void)BlendShapeLinker::staticType();
  (void)LaunchAnimationRandom::staticType();
  (void)RotateIfFalling::staticType();
  (void)AutoRotate::staticType();
  (void)CustomAnimator::staticType();
  (void)ShowMesh::staticType();
  (void)EMUI_Animations::staticType();
  (void)Demo::staticType();
  (void)CleanHelper::staticType();
  (void)LAunchSoundAtEndAnimation::staticType();
  (void)WayPoint::staticType();
  (void)CustomSpline::staticType();
  (void)CustomSplineGenerator::staticType();
  (void)CustomSplineDriver::staticType();
  // effects
  (void)ControlSkyEmission::staticType();

  // render order, baking, quality and camera image effects
  (void)ActiveAssets::staticType();
  (void)RenderQueueOrderAuto::staticType();
  (void)BakeSkinMeshRenderer::staticType();
  (void)QualityShadow::staticType();
  (void)WarmUpShaders::staticType();
  (void)VRRenderScale::staticType();
  (void)BloomEffect::staticType();
  (void)CameraFilter::staticType();
  (void)CameraProcessController::staticType();
  // material, light, camera and asset tracks
  (void)LightControlShadowORDisableBehaviour::staticType();
  (void)LightControlShadowORDisableClip::staticType();
  (void)LightControlShadowORDisableMixerBehaviour::staticType();
  (void)LightControlShadowORDisableTrack::staticType();
  (void)ActiveGreyscaleBehaviour::staticType();
  (void)ActiveGreyscaleClip::staticType();
  (void)ActiveGreyscaleMixerBehaviour::staticType();
  (void)ActiveGreyscaleTrack::staticType();
  (void)ControlCameraFarClipBehaviour::staticType();
  (void)ControlCameraFarClipClip::staticType();
  (void)ControlCameraFarClipMixerBehaviour::staticType();
  (void)ControlCameraFarClipTrack::staticType();
  (void)PL_ActiveAssetsBehaviour::staticType();
  (void)PL_ActiveAssetsClip::staticType();
  (void)PL_ActiveAssetsMixerBehaviour::staticType();
  (void)PL_ActiveAssetsTrack::staticType();
  (void)ControlColorEmissionBehaviour::staticType();
  (void)ControlColorEmissionClip::staticType();
  (void)ControlColorEmissionMixerBehaviour::staticType();
  (void)ControlColorEmissionTrack::staticType();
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
