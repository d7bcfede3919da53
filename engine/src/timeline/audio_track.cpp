#include "zoq/engine/timeline/audio_track.hpp"

#include <algorithm>
#include <cmath>

namespace zoq {
namespace {
// The source and the timeline both move by the frame's game time, so in step they differ only by
// rounding; anything more (a jump, a loop, a root speed other than 1, a frame in which one of them
// stood still) is corrected at once: a headless source has no click to fear from a seek.
constexpr double kInStep = 1e-6;
} // namespace

ZOQ_DEFINE_TYPE(AudioPlayableAsset, "zoq::AudioPlayableAsset") {
  t.field<&AudioPlayableAsset::clip>("clip");
  t.field<&AudioPlayableAsset::loop>("loop");
}

ZOQ_DEFINE_TYPE(AudioPlayableBehaviour, "zoq::AudioPlayableBehaviour") {
  t.field<&AudioPlayableBehaviour::clip>("clip");
  t.field<&AudioPlayableBehaviour::loop>("loop");
}

ZOQ_DEFINE_TYPE(AudioTrackMixer, "zoq::AudioTrackMixer") {}

ZOQ_DEFINE_TYPE(AudioTrack, "zoq::AudioTrack") {}

std::unique_ptr<PlayableBehaviour> AudioPlayableAsset::createBehaviour(TimelineGraph&, GameObject&) {
  auto behaviour = std::make_unique<AudioPlayableBehaviour>();
  behaviour->clip = clip;
  behaviour->loop = loop;
  return behaviour;
}

ClipCaps AudioPlayableAsset::caps() const {
  ClipCaps caps;
  caps.looping = true;
  return caps;
}

const TypeInfo* AudioTrack::bindingType() const { return &AudioSource::staticType(); }

const TypeInfo* AudioTrack::clipType() const { return &AudioPlayableAsset::staticType(); }

std::unique_ptr<PlayableBehaviour> AudioTrack::createMixer(TimelineGraph& graph, GameObject&, std::size_t) {
  return std::make_unique<AudioTrackMixer>(graph);
}

// --- Mixer --------------------------------------------------------------------------------

bool AudioTrackMixer::ownsPlayback(const AudioSource& source) const {
  const AudioClip* given = playing_.get();
  return source_.get() == &source && given != nullptr && source.clip.get() == given &&
         (source.isPlaying() || source.isPaused());
}

AudioSource* AudioTrackMixer::drivenSource() const {
  AudioSource* source = source_.get();
  return source != nullptr && ownsPlayback(*source) ? source : nullptr;
}

void AudioTrackMixer::release() {
  if (AudioSource* source = source_.get()) {
    // Other code may have given the source another clip meanwhile; that playback is not ours.
    if (ownsPlayback(*source)) source->stop();
    if (playing_.wasAssigned()) source->loop = savedLoop_;
  }
  source_ = nullptr;
  playing_ = nullptr;
  current_ = kNone;
  pausedByGraph_ = false;
}

void AudioTrackMixer::processFrame(const FrameData& frame, Object* binding) {
  AudioSource* source = objectCast<AudioSource>(binding);
  if (source_.get() != source) release(); // a new binding, or the source is gone
  if (source == nullptr) return;

  // The heaviest clip under the play head plays; in the middle of a cross-fade, the later one.
  std::size_t active = kNone;
  float best = 0.0f;
  for (std::size_t i = 0; i < inputCount(); ++i) {
    const float w = inputWeight(i);
    if (w > 0.0f && w >= best) {
      active = i;
      best = w;
    }
  }
  const auto* behaviour = active != kNone ? objectCast<AudioPlayableBehaviour>(input(active)) : nullptr;
  AudioClip* clip = behaviour != nullptr ? behaviour->clip.get() : nullptr;
  if (clip == nullptr) {
    release();
    return;
  }

  if (source_.get() != source) {
    source_ = source;
    savedLoop_ = source->loop;
  }
  const double length = clip->length();
  const bool loop = behaviour->loop && length > 0.0;
  double local = std::max(0.0, behaviour->localTime());
  if (loop) local = std::fmod(local, length);
  const bool owned = current_ == active && ownsPlayback(*source);

  if (!loop && local >= length) {
    // The timeline clip is longer than its audio: silence for the rest of it.
    if (owned) source->stop();
    current_ = active;
    return;
  }
  if (!owned) {
    // A source that reached its end a hair before the timeline did (rounding of the two clocks)
    // has finished, not been stopped.
    const bool justEnded = current_ == active && source->clip.get() == clip && !source->isPlaying() &&
                           !source->isPaused() && length - local <= kInStep;
    if (justEnded) return;
    if (!source->isActiveAndEnabled()) return; // plays nothing; tried again next frame
    source->clip = clip;
    source->loop = loop;
    source->play();
    source->setTime(local);
    playing_ = clip;
    current_ = active;
  } else {
    double drift = std::abs(source->time() - local);
    if (loop) drift = std::min(drift, length - drift); // either side of the wrap
    if (drift > kInStep) source->setTime(local);
  }

  // A manual evaluation, or a frozen root, positions the audio without letting it run.
  const bool held = !frame.playing || (graph_ != nullptr && graph_->rootSpeed() == 0.0);
  if (held) {
    if (source->isPlaying()) source->pause();
  } else if (source->isPaused()) {
    source->unPause();
    pausedByGraph_ = false;
  }
}

void AudioTrackMixer::onGraphStop(TimelineGraph&) { release(); }

void AudioTrackMixer::onGraphPause(TimelineGraph&) {
  AudioSource* source = source_.get();
  if (source == nullptr || !ownsPlayback(*source) || !source->isPlaying()) return;
  source->pause();
  pausedByGraph_ = true;
}

void AudioTrackMixer::onGraphResume(TimelineGraph&) {
  if (!pausedByGraph_) return;
  pausedByGraph_ = false;
  AudioSource* source = source_.get();
  if (source != nullptr && ownsPlayback(*source) && source->isPaused()) source->unPause();
}

} // namespace zoq
