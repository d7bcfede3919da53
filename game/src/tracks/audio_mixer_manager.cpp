/*
 * Writes audio mixer parameters by channel name and can set all of kChannelVolumes to 0 in one
 * call. Without a mixer assigned, both ways throw.
 */
#include "zoq/game/tracks/audio_mixer_manager.hpp"

#include "zoq/engine/core/error.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(AudioMixerManager, "zoq::game::AudioMixerManager") {
  t.field<&AudioMixerManager::audioMixer>("audioMixer");
  t.method<&AudioMixerManager::ResetAllChannels>("ResetAllChannels");
}

void AudioMixerManager::setChannelFloat(const std::string& channelName, float soundLevel) {
  AudioMixer* mixer = audioMixer.get();
  if (mixer == nullptr) throw Error("AudioMixerManager has no audio mixer");
  mixer->setFloat(channelName, soundLevel);
}

void AudioMixerManager::ResetAllChannels() {
  // A string_view does not convert to std::string implicitly, hence the explicit copy.
  for (std::string_view channel : kChannelVolumes) setChannelFloat(std::string(channel), 0.0f);
}

} // namespace zoq::game
