/*
 * Builds the engine's type descriptions one after another in a fixed sequence, with subsystem
 * registration functions called between the groups. A TypeInfo takes the next number from a rising
 * counter when it is constructed, so a type first built here gets its index from its place in the
 * list. A type that was built before this function runs keeps the index it already has.
 */
#include "zoq/engine/engine.hpp"

#include "zoq/engine/animation/animator.hpp"

namespace zoq {

// Each staticType() result is dropped because only the effect of building the type is wanted. A
// line inserted in the middle raises the index of every type first built after it, while a line
// added at the end leaves the earlier ones alone.
void registerEngineTypes() {
  // Order matters: it fixes the type indexes, and so the order of per-frame type groups.
  (void)Object::staticType();
  (void)GameObject::staticType();
  (void)Component::staticType();
  (void)Behaviour::staticType();
  (void)Transform::staticType();
  (void)Scene::staticType();
  (void)Asset::staticType();
  (void)EventCall::staticType();
  (void)ClipCaps::staticType();
  (void)PlayableBehaviour::staticType();
  (void)ClipAsset::staticType();
  (void)TimelineClip::staticType();
  (void)TrackAsset::staticType();
  (void)TimelineMarker::staticType();
  (void)TimelineAsset::staticType();
  (void)TrackBinding::staticType();
  (void)TimelinePlayer::staticType();
  (void)TimelineEventReceiver::Reaction::staticType();
  (void)TimelineEventReceiver::staticType();
  (void)DelayedEvent::staticType();
  (void)SceneSwitcher::staticType();
  (void)LogMessage::staticType();
  (void)Spawner::staticType();
  (void)LookAt::staticType();
  (void)QuitApplication::staticType();
  (void)AudioClip::staticType();
  (void)AudioMixer::Parameter::staticType();
  (void)AudioMixer::staticType();
  (void)AudioSource::staticType();
  (void)AudioPlayableAsset::staticType();
  (void)AudioPlayableBehaviour::staticType();
  (void)AudioTrackMixer::staticType();
  (void)AudioTrack::staticType();
  (void)ActivationPlayableAsset::staticType();
  (void)ActivationMixer::staticType();
  (void)ActivationTrack::staticType();
  // A type first built inside one of these calls is numbered between the groups above and below,
  // so moving the call can renumber types too.
  registerAudio();
  registerTimelineSnapshot();
  // Cameras, UI, physics, particles, video, overlay.
  (void)Camera::staticType();
  (void)Sprite::staticType();
  (void)Locale::staticType();
  (void)RectTransform::staticType();
  (void)Canvas::staticType();
  (void)Graphic::staticType();
  (void)Image::staticType();
  (void)Text::staticType();
  (void)TextMesh::staticType();
  (void)Slider::staticType();
  (void)EventTrigger::Entry::staticType();
  (void)EventTrigger::staticType();
  (void)EventSystem::staticType();
  (void)Collider::staticType();
  (void)BoxCollider::staticType();
  (void)SphereCollider::staticType();
  (void)CapsuleCollider::staticType();
  (void)ParticleSystem::staticType();
  (void)VideoClip::staticType();
  (void)VideoPlayer::staticType();
  // This adds the "cameras" section to the snapshot. The name is not in the initial section table,
  // so it goes at the end, and the order of such calls decides the order of the added sections.
  registerCameras();
  registerOverlay();
  (void)Texture::staticType();
  (void)Material::staticType();
  (void)Light::staticType();
  (void)Flare::staticType();
  (void)LensFlare::staticType();
  (void)Renderer::staticType();
  (void)MeshRenderer::staticType();
  (void)SkinnedMeshRenderer::staticType();
  (void)SpriteRenderer::staticType();
  (void)LineRenderer::staticType();
  (void)Terrain::staticType();
  (void)LightmapData::staticType();
  (void)RenderSettings::staticType();
  (void)QualityLevel::staticType();
  (void)LightProbeGroup::staticType();
  (void)SceneRenderSettings::staticType();
  (void)TextAsset::staticType();
  // The types listed above already have their indexes here, so these functions can refer to them
  // without changing the numbering.
  registerMeshes();
  registerRendering();
  registerResources();
  (void)Keyframe::staticType();
  // Animation controllers.
  (void)AnimatorController::Parameter::staticType();
  (void)AnimatorController::staticType();
  (void)Animator::Value::staticType();
  (void)Animator::staticType();
  (void)StateMachineBehaviour::staticType();
  (void)LipSyncBlendShapeBlending::staticType();
  registerImageEffects();
  registerPostProcessingAndShaderVariants();
  registerRendering();
  registerResources();
  (void)Keyframe::staticType();
  (void)VolumetricLight::staticType();
}

} // namespace zoq
