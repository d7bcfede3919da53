/*
 * Moves audio mixer parameters along a curve while a timeline clip plays. createMixer first copies
 * each clip's times into its asset and template, the clip behaviour turns its local time into
 * progress, and the mixer behaviour evaluates the curve at that progress and writes the parameter.
 * The starting value is read once, when a clip reaches full weight, and is held until that clip's
 * weight drops to zero or the graph stops.
 */
#include "zoq/game/tracks/audio_mixer.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(AudioMixerBehaviour, "zoq::game::AudioMixerBehaviour") {
  t.field<&AudioMixerBehaviour::floatPropertyName>("floatPropertyName");
  t.field<&AudioMixerBehaviour::floatPropertyValue>("floatPropertyValue");
  t.field<&AudioMixerBehaviour::curve>("curve");
  t.field<&AudioMixerBehaviour::start>("start");
  t.field<&AudioMixerBehaviour::end>("end");
  t.field<&AudioMixerBehaviour::duration>("duration");
  t.field<&AudioMixerBehaviour::progress>("progress");
}

ZOQ_DEFINE_TYPE(AudioMixerClip, "zoq::game::AudioMixerClip") {
  t.field<&AudioMixerClip::template_>("template");
  t.field<&AudioMixerClip::start>("start");
  t.field<&AudioMixerClip::end>("end");
}

ZOQ_DEFINE_TYPE(AudioMixerMixerBehaviour, "zoq::game::AudioMixerMixerBehaviour") {
  t.field<&AudioMixerMixerBehaviour::m_DefaultPropertyName>("m_DefaultPropertyName");
  t.field<&AudioMixerMixerBehaviour::m_DefaultFloatPropertyValue>("m_DefaultFloatPropertyValue");
  t.field<&AudioMixerMixerBehaviour::m_deltaValue>("m_deltaValue");
  t.field<&AudioMixerMixerBehaviour::m_TrackBinding>("m_TrackBinding");
  t.field<&AudioMixerMixerBehaviour::m_FirstFrameHappened>("m_FirstFrameHappened");
  t.field<&AudioMixerMixerBehaviour::currentIndex>("currentIndex");
}

ZOQ_DEFINE_TYPE(AudioMixerTrack, "zoq::game::AudioMixerTrack") {}

void AudioMixerBehaviour::processFrame(const FrameData& /*frame*/, Object* /*binding*/) {
  // The fraction of the clip played: 1.5 seconds into a 6 second clip gives 0.25. A clip without
  // length stays at 0 instead of dividing by zero.
  progress = duration > 0.0 ? localTime() / duration : 0.0;
}

void AudioMixerMixerBehaviour::processFrame(const FrameData& /*frame*/, Object* binding) {
  AudioMixer* mixer = bindTo(binding);
  if (mixer == nullptr || inputCount() == 0) return;
  for (std::size_t i = 0; i < inputCount(); ++i) {
    const AudioMixerBehaviour* clip = clipAt(i);
    if (clip == nullptr) continue; // a foreign clip weighs nothing
    const float w = inputWeight(i);
    // Clips are not blended: a weight between 0 and 1 neither writes the parameter nor releases
    // the captured start.
    if (w >= 1.0f) {
      if (!m_FirstFrameHappened) {
        m_DefaultPropertyName = clip->floatPropertyName;
        // A parameter the mixer does not expose reads as 0.
        float value = 0.0f;
        if (!mixer->getFloat(m_DefaultPropertyName, value)) value = 0.0f;
        m_DefaultFloatPropertyValue = value;
        // From a start of -20 to a clip value of 0 the delta is 20, so a curve value of 0.5 writes
        // -20 + 20 * 0.5 = -10. Capturing again on each frame would take the value just written as
        // the new start.
        m_deltaValue = clip->floatPropertyValue - m_DefaultFloatPropertyValue;
        m_FirstFrameHappened = true;
        currentIndex = static_cast<std::int32_t>(i);
      }
      const float f = clip->curve.evaluate(static_cast<float>(clip->progress));
      mixer->setFloat(clip->floatPropertyName, m_DefaultFloatPropertyValue + m_deltaValue * f);
    } else if (w == 0.0f && m_FirstFrameHappened && static_cast<std::int32_t>(i) == currentIndex) {
      // Only the clip that made the capture may release it, since other clips also sit at weight
      // zero. When clip 0 ends as clip 1 reaches full weight, the release comes first in the loop
      // and clip 1 captures its own start in the same frame.
      m_FirstFrameHappened = false;
      currentIndex = -1;
    }
  }
}

// currentIndex can keep its old value because it is only looked at while the flag is set, and a
// capture sets both. The parameter itself is not put back.
void AudioMixerMixerBehaviour::onGraphStop(TimelineGraph& /*graph*/) { m_FirstFrameHappened = false; }

std::unique_ptr<PlayableBehaviour> AudioMixerTrack::createMixer(TimelineGraph& graph, GameObject& owner,
                                                                std::size_t inputCount) {
  // The times have to be in the templates before the base class builds the mixer. Clips with
  // another kind of asset are passed over.
  for (TimelineClip& clip : clips) {
    auto* asset = objectCast<AudioMixerClip>(clip.asset.get());
    if (asset == nullptr) continue;
    asset->start = clip.start;
    asset->template_->start = clip.start;
    asset->end = clip.end();
    asset->template_->end = clip.end();
    asset->template_->duration = clip.duration;
  }
  return TrackFamilyTrack::createMixer(graph, owner, inputCount);
}

} // namespace zoq::game
