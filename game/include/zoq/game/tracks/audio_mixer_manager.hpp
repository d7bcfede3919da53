#pragma once
// Sets audio mixer parameters by name, and puts the seven channel volumes back to 0 dB. Called by
// event lists.

#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/core/component.hpp"

#include <array>
#include <string>
#include <string_view>

namespace zoq::game {

class AudioMixerManager final : public Behaviour {
  ZOQ_OBJECT(AudioMixerManager, Behaviour)
public:
  /// The channel volume parameters, in reset order.
  static constexpr std::array<std::string_view, 7> kChannelVolumes{
      "ADD_Volume", "AMB_Volume", "FOL_Volume", "FOO_Volume", "MUS_Volume", "SFX_Volume", "VO_Volume"};

  Handle<AudioMixer> audioMixer;

  /// Sets parameter `channelName` of `audioMixer` (a name the mixer does not expose changes
  /// nothing). Two arguments: callable from code, not from an event list.
  void setChannelFloat(const std::string& channelName, float soundLevel);
  /// Sets the seven channel volumes, in order, to 0 (0 dB, unattenuated).
  void ResetAllChannels();
};

} // namespace zoq::game
