#pragma once
// Video players: the play state and clock of a video. No frame is decoded.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/component.hpp"

#include <cstdint>
#include <string>

namespace zoq {

/// A video file's description. File: {"type": "zoq::VideoClip", "length": 12.5, "frameRate": 30}
class VideoClip final : public Asset {
  ZOQ_OBJECT(VideoClip, Asset)
public:
  /// Seconds; 0 for unknown.
  double length = 0.0;
  double frameRate = 30.0;

  /// Length not negative, frame rate above 0, both finite.
  void validateContent(ReadContext& context) override;
};

/// Plays `clip`, or the video at `url` when there is no clip (of unknown length: it plays on
/// until stopped). States as for audio: stopped (time 0), playing (time follows game time while
/// active and enabled), paused. Disabling the player or deactivating its object stops it; with
/// `playOnAwake` it plays from 0 each time it becomes enabled. At the end of a clip a looping
/// player starts over and another stops with its time at the clip's length.
class VideoPlayer final : public Behaviour {
  ZOQ_OBJECT(VideoPlayer, Behaviour)
public:
  Handle<VideoClip> clip;
  std::string url;
  bool playOnAwake = true;
  bool isLooping = false;
  /// Multiplies game time into video time.
  float playbackSpeed = 1.0f;

  /// Plays from the start when stopped (or ended); continues when paused. A player that is not
  /// active and enabled, or has neither clip nor url, stays as it is.
  void play();
  void pause();
  void stop();
  [[nodiscard]] bool isPlaying() const { return state_ == State::Playing; }
  [[nodiscard]] bool isPaused() const { return state_ == State::Paused; }
  /// Seconds into the video.
  [[nodiscard]] double time() const { return time_; }
  /// Moves the play head: clamped to 0..length (any value not below 0 for an unknown length).
  void setTime(double seconds);
  /// Length of the clip in seconds, 0 when unknown.
  [[nodiscard]] double length() const;

  void onEnable() override;
  void onDisable() override;
  void update() override;

private:
  enum class State : std::uint8_t { Stopped, Playing, Paused };
  State state_ = State::Stopped;
  double time_ = 0.0;
};

} // namespace zoq
