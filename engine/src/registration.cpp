/*
 * Builds the core, timeline and audio type descriptions in a fixed sequence, so that their indexes
 * follow the list, and then runs the audio registration.
 */
#include "zoq/engine/engine.hpp"

namespace zoq {

// The returned types are dropped because only building them matters here. Base classes such as
// Object and Component stand ahead of the classes that build on them, and a new line in the middle
// shifts the indexes that follow.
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
  (void)QuitApplication::staticType();
  (void)AudioClip::staticType();
  (void)AudioMixer::Parameter::staticType();
  (void)AudioMixer::staticType();
  (void)AudioSource::staticType();
  (void)AudioPlayableAsset::staticType();
  (void)AudioPlayableBehaviour::staticType();
  (void)AudioTrackMixer::staticType();
  (void)AudioTrack::staticType();
  // Comes last, so the types listed above have their indexes before any audio code runs.
  registerAudio();
}

} // namespace zoq
