/*
 * Keeps the playback clock of a video player, which is a state and a head position. play, pause
 * and stop move the state between Stopped, Playing and Paused. While Playing, update advances the
 * head by the world's frame time, and at the clip's length it loops or stops. Disabling the
 * component stops it.
 */
#include "zoq/engine/render/video.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"

#include <cmath>

namespace zoq {

ZOQ_DEFINE_TYPE(VideoClip, "zoq::VideoClip") {
  t.field<&VideoClip::length>("length");
  t.field<&VideoClip::frameRate>("frameRate");
}

void VideoClip::validateContent(ReadContext& context) {
  if (!std::isfinite(length) || length < 0.0) {
    ReadContext::Scope scope(context, "length");
    context.fail("a video's length must not be negative");
  }
  if (!std::isfinite(frameRate) || frameRate <= 0.0) {
    ReadContext::Scope scope(context, "frameRate");
    context.fail("a video's frame rate must be above 0");
  }
}

ZOQ_DEFINE_TYPE(VideoPlayer, "zoq::VideoPlayer") {
  t.field<&VideoPlayer::clip>("clip");
  t.field<&VideoPlayer::url>("url");
  t.field<&VideoPlayer::playOnAwake>("playOnAwake");
  t.field<&VideoPlayer::isLooping>("isLooping");
  t.field<&VideoPlayer::playbackSpeed>("playbackSpeed");
  t.method<&VideoPlayer::play>("Play");
  t.method<&VideoPlayer::pause>("Pause");
  t.method<&VideoPlayer::stop>("Stop");
}

// 0 stands for no known end, as with a url and no clip; setTime and update then apply no upper
// limit.
double VideoPlayer::length() const {
  const VideoClip* c = clip.get();
  return c != nullptr ? c->length : 0.0;
}

void VideoPlayer::play() {
  if (!isActiveAndEnabled() || (clip.get() == nullptr && url.empty())) return;
  // Paused keeps its position; only a start from Stopped rewinds.
  if (state_ == State::Stopped) time_ = 0.0;
  state_ = State::Playing;
}

void VideoPlayer::pause() {
  if (state_ == State::Playing) state_ = State::Paused;
}

void VideoPlayer::stop() {
  state_ = State::Stopped;
  time_ = 0.0;
}

void VideoPlayer::setTime(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
  const double end = length();
  if (end > 0.0 && seconds > end) seconds = end;
  time_ = seconds;
}

void VideoPlayer::onEnable() {
  if (playOnAwake) {
    stop();
    play();
  }
}

void VideoPlayer::onDisable() { stop(); }

void VideoPlayer::update() {
  if (state_ != State::Playing) return;
  // A speed that is zero, negative or not finite holds the head still.
  const double speed = std::isfinite(playbackSpeed) && playbackSpeed > 0.0f ? static_cast<double>(playbackSpeed) : 0.0;
  time_ += static_cast<double>(gameObject().world().time().deltaTime) * speed;
  const double end = length();
  if (end <= 0.0 || time_ < end) return;
  if (isLooping) {
    // fmod keeps the overshoot: at 10.5 of a 10 s clip the head goes to 0.5.
    time_ = std::fmod(time_, end);
  } else {
    // Ended: no longer playing, the head parked at the end; play() starts over.
    time_ = end;
    state_ = State::Stopped;
  }
}

} // namespace zoq
