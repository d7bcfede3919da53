/*
 * Keeps a bound game object active while the play head is inside one of the track's clips and
 * inactive elsewhere. The clips' own behaviours are plain ones; createMixer copies the clip spans
 * and the timeline's end into the mixer, so clip times edited later need a new graph. processFrame
 * takes hold of the object, and release, reached on a changed binding or a graph stop, lets it go
 * in the state postPlaybackState asks for.
 */
#include "zoq/engine/timeline/activation_track.hpp"

namespace zoq {

ZOQ_DEFINE_TYPE(ActivationPlayableAsset, "zoq::ActivationPlayableAsset") {}

ZOQ_DEFINE_TYPE(ActivationMixer, "zoq::ActivationMixer") {}

ZOQ_DEFINE_TYPE(ActivationTrack, "zoq::ActivationTrack") {
  t.field<&ActivationTrack::postPlaybackState>("postPlaybackState");
}

std::unique_ptr<PlayableBehaviour> ActivationPlayableAsset::createBehaviour(TimelineGraph&, GameObject&) {
  return std::make_unique<PlayableBehaviour>();
}

ClipCaps ActivationPlayableAsset::caps() const {
  ClipCaps caps;
  caps.blending = false;
  return caps;
}

const TypeInfo* ActivationTrack::bindingType() const { return &GameObject::staticType(); }

const TypeInfo* ActivationTrack::clipType() const { return &ActivationPlayableAsset::staticType(); }

std::unique_ptr<PlayableBehaviour> ActivationTrack::createMixer(TimelineGraph& graph, GameObject&, std::size_t) {
  std::vector<ActivationMixer::Span> spans;
  spans.reserve(clips.size());
  for (const TimelineClip& clip : clips) spans.push_back({clip.start, clip.end()});
  const double end = graph.asset() != nullptr ? graph.asset()->duration() : 0.0;
  return std::make_unique<ActivationMixer>(postPlaybackState, std::move(spans), end);
}

bool ActivationMixer::insideClip(double time) const {
  for (const Span& clip : clips_) {
    // A clip's end is exclusive unless the timeline has reached its own end. A clip from 2 to 5 is
    // off at 5 when the timeline lasts 8, but stays on at 5 when it lasts 5.
    if (clip.start <= time && (time < clip.end || (time == clip.end && time >= timelineEnd_))) return true;
  }
  return false;
}

void ActivationMixer::processFrame(const FrameData& frame, Object* binding) {
  GameObject* object = objectCast<GameObject>(binding);
  if (object_.get() != object) {
    release(); // a new binding, or the object is gone
    if (object == nullptr) return;
    object_ = object;
    savedActive_ = object->activeSelf();
  }
  if (object == nullptr) return;
  const bool active = insideClip(frame.time);
  // Only a change is written: activation runs the object's hooks.
  if (object->activeSelf() != active) object->setActive(active);
}

void ActivationMixer::onGraphStop(TimelineGraph&) { release(); }

void ActivationMixer::release() {
  GameObject* object = object_.get();
  // Cleared before setActive below, whose hooks may stop the graph and re-enter here; the nested
  // call then finds null and returns.
  object_ = nullptr;
  if (object == nullptr) return;
  bool active = object->activeSelf();
  switch (post_) {
  case PostPlaybackState::Active: active = true; break;
  case PostPlaybackState::Inactive: active = false; break;
  case PostPlaybackState::Revert: active = savedActive_; break;
  case PostPlaybackState::LeaveAsIs: break;
  }
  if (object->activeSelf() != active) object->setActive(active);
}

} // namespace zoq
