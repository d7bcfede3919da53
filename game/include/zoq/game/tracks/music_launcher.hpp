#pragma once
// Starts a music clip on one of the named music players of the loaded scenes, or stops every source
// that holds a clip. Called by event lists and timeline cues.

#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/core/component.hpp"

#include <string_view>

namespace zoq::game {

class MusicLauncher final : public Behaviour {
  ZOQ_OBJECT(MusicLauncher, Behaviour)
public:
  void launchMusicLeft(AudioClip* leftMusic);
  void launchMusicRight(AudioClip* rightMusic);
  void launchMusic01(AudioClip* music);
  void launchMusic02(AudioClip* music);
  void launchMusicLoop(AudioClip* music);
  /// Stops every active audio source of the loaded scenes whose clip is `music` (none for no clip).
  void StopMusic(AudioClip* music);

private:
  /// Gives the source on the active object `player` the clip and starts it from its beginning, or
  /// logs `prefix` + the clip + " cannot be launched".
  void launchOn(std::string_view player, std::string_view prefix, AudioClip* music);
};

} // namespace zoq::game
