/*
 * Starts and stops timeline music on audio sources in the world. The launch methods differ only in
 * the object name and log prefix they pass to launchOn, which finds the object by name and plays
 * the clip on its AudioSource. StopMusic goes by clip instead of by object name.
 */
#include "zoq/game/tracks/music_launcher.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/world.hpp"

#include <string>
#include <vector>

namespace zoq::game {

ZOQ_DEFINE_TYPE(MusicLauncher, "zoq::game::MusicLauncher") {
  t.method<&MusicLauncher::launchMusicLeft>("launchMusicLeft");
  t.method<&MusicLauncher::launchMusicRight>("launchMusicRight");
  t.method<&MusicLauncher::launchMusic01>("launchMusic01");
  t.method<&MusicLauncher::launchMusic02>("launchMusic02");
  t.method<&MusicLauncher::launchMusicLoop>("launchMusicLoop");
  t.method<&MusicLauncher::StopMusic>("StopMusic");
}

void MusicLauncher::launchOn(std::string_view player, std::string_view prefix, AudioClip* music) {
  World& world = gameObject().world();
  GameObject* object = world.find(player);
  // A missing object and an object without an AudioSource end the same way: a log line and no
  // playback.
  AudioSource* source = object != nullptr ? object->getComponent<AudioSource>() : nullptr;
  if (source == nullptr) {
    // Only the log text handles a null clip; when a source exists, the null is passed on to
    // playClip.
    world.log().info(std::string(prefix) + (music != nullptr ? music->toString() : std::string("null")) +
                     " cannot be launched\n");
    return;
  }
  source->playClip(music);
}

void MusicLauncher::launchMusicLeft(AudioClip* leftMusic) {
  launchOn("MUSIC_Left", "ZOQ-TIMELINE: launchMusicLeftRight ", leftMusic);
}
void MusicLauncher::launchMusicRight(AudioClip* rightMusic) {
  launchOn("MUSIC_Right", "ZOQ-TIMELINE: launchMusicLeftRight ", rightMusic);
}
void MusicLauncher::launchMusic01(AudioClip* music) { launchOn("MUSIC_01", "ZOQ-TIMELINE: launchMusic01 ", music); }
void MusicLauncher::launchMusic02(AudioClip* music) { launchOn("MUSIC_02", "ZOQ-TIMELINE: launchMusic02 ", music); }
void MusicLauncher::launchMusicLoop(AudioClip* music) { launchOn("MUSIC_Loop", "ZOQ-TIMELINE: MUSIC_Loop ", music); }

void MusicLauncher::StopMusic(AudioClip* music) {
  if (music == nullptr) return;
  std::vector<AudioSource*> sources;
  // The sources are collected before the first one is stopped, and each source found for the clip
  // is stopped, whichever object it belongs to.
  findSourcesWithClip(gameObject().world(), *music, sources);
  for (AudioSource* source : sources) source->stop();
}

} // namespace zoq::game
