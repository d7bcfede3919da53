#pragma once
// Audio: clips with real samples, sources that play them with a play head that follows game time,
// and mixers with named exposed parameters. Nothing is sent to a device. See docs/audio.md.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/world.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {

class AudioSystem;

/// Decoded audio: interleaved float samples. Integer formats decode to -1..1; float files keep
/// their values (non-finite samples read as 0).
class AudioClip final : public Asset {
  ZOQ_OBJECT(AudioClip, Asset)
public:
  int channels = 1;
  int frequency = 44100;      // frames per second
  std::vector<float> samples; // interleaved, frames * channels

  [[nodiscard]] std::size_t frameCount() const;
  /// Length in seconds.
  [[nodiscard]] double length() const;
  /// Reads a RIFF/WAVE file: PCM 8, 16, 24 or 32-bit integer, or 32 or 64-bit float, plain or
  /// WAVE_FORMAT_EXTENSIBLE. Throws ContentError naming `file` and the byte offset of the fault.
  static std::unique_ptr<AudioClip> fromWav(std::span<const std::uint8_t> bytes, const std::string& file);
  /// A clip made in code (tests, tones). Throws Error for fewer than one channel or a frequency
  /// below 1; a trailing partial frame is dropped.
  static std::unique_ptr<AudioClip> fromSamples(std::vector<float> samples, int channels, int frequency);
};

/// An audio mixer asset with named exposed parameters (volumes in dB, for example).
///
/// File: {"type": "zoq::AudioMixer", "parameters": [{"name": "MUS_Volume", "value": 0}, ...]}
class AudioMixer final : public Asset {
  ZOQ_OBJECT(AudioMixer, Asset)
public:
  struct Parameter {
    ZOQ_RECORD(Parameter)
    std::string name;
    float value = 0.0f;
  };
  std::vector<Parameter> parameters;

  /// False (and nothing changes) when the mixer exposes no parameter of that name.
  bool setFloat(std::string_view name, float value);
  /// False when the mixer exposes no parameter of that name; `value` is then left as it was.
  bool getFloat(std::string_view name, float& value) const;

  /// Names must be non-empty and unique, values finite.
  void validateContent(ReadContext& context) override;
};

/// Plays one clip. States: stopped (play head 0), playing (the head follows game time), paused
/// (the head stays). Disabling the source, or deactivating its object, stops it; with
/// `playOnAwake` it starts again from 0 each time it becomes enabled.
class AudioSource final : public Behaviour {
  ZOQ_OBJECT(AudioSource, Behaviour)
public:
  ~AudioSource() override;

  Handle<AudioClip> clip;
  Handle<AudioMixer> outputMixer;
  bool playOnAwake = true;
  bool loop = false;
  bool mute = false; // silences the output only: the play head runs on
  float volume = 1.0f;

  /// Starts `clip` from 0 (restarting it when it plays or is paused). Without a clip nothing
  /// plays; a disabled source refuses with a warning.
  void play();
  /// Gives the source `newClip` and starts it from its beginning (a clip playing before is replaced).
  void playClip(AudioClip* newClip);
  /// Keeps the play head; only a playing source pauses.
  void pause();
  /// Continues a paused source from its play head.
  void unPause();
  /// Stops and puts the play head back to 0.
  void stop();
  /// Playing and not paused.
  [[nodiscard]] bool isPlaying() const { return playing_; }
  [[nodiscard]] bool isPaused() const { return paused_; }
  /// Play head in seconds.
  [[nodiscard]] double time() const { return time_; }
  /// Moves the play head: clamped to 0..length of the clip (wrapped when looping).
  void setTime(double seconds);

  /// Moves the play head by the frame's game time (called by the audio system while playing).
  /// At the end of the clip a looping source wraps and another stops.
  void advance(double deltaTime);

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

private:
  friend class AudioSystem;
  void setRegistered(bool registered);

  double time_ = 0.0;
  bool playing_ = false;
  bool paused_ = false;
  AudioSystem* system_ = nullptr; // set while on the system's playing list
  std::int32_t slot_ = -1;        // index in that list
};

/// Advances the play heads of playing sources once per frame (phase 6, before the timelines). It
/// holds only the playing sources, so a frame costs in proportion to them.
class AudioSystem final : public FrameSystem, public WorldExtension {
public:
  explicit AudioSystem(World& world);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;
  static AudioSystem& of(World& world) { return world.extension<AudioSystem>(); }
  void add(AudioSource& source);
  void remove(AudioSource& source);
  /// Sources on the playing list.
  [[nodiscard]] std::size_t playingCount() const { return playing_.size() - holes_; }
  void runFrame(World& world) override;

private:
  void compact();

  World& world_;
  std::vector<AudioSource*> playing_; // null where a source left during the frame
  std::size_t holes_ = 0;
  bool running_ = false;
};

/// Every active, enabled audio source of the loaded scenes whose clip is `clip` (playing or not),
/// appended to `out` in the order the world finds them (creation order).
void findSourcesWithClip(const World& world, const AudioClip& clip, std::vector<AudioSource*>& out);

/// Registers the ".wav" asset reader and the audio snapshot sections ("audioMixers",
/// "audioSources"). Part of registerEngineTypes().
void registerAudio();

} // namespace zoq
