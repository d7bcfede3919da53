#pragma once
// Makes the audio tracks of a timeline play the voice lines recorded in the selected locale.
//
// Each record is one line of dialogue in every language: `clips[i]` is the recording for
// `locales[i]`. When the component is loaded, every audio clip of the timeline that plays a
// recording of a record is given that record's recording for the selected locale; the records
// are then emptied, and the player's graph is rebuilt when something changed. The swap writes
// into the timeline asset's clips, so every player of that timeline follows it.

#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/localization/locale.hpp"
#include "zoq/engine/timeline/audio_track.hpp"
#include "zoq/engine/timeline/timeline.hpp"

#include <vector>

namespace zoq::game {

struct LocalizedAudioClip {
  ZOQ_RECORD(LocalizedAudioClip)
  std::vector<Handle<Locale>> locales;
  std::vector<Handle<AudioClip>> clips;
};

class LocalizedVoice final : public Behaviour {
  ZOQ_OBJECT(LocalizedVoice, Behaviour)
public:
  /// Kept for authoring; not read.
  std::vector<Handle<Locale>> Locales;
  std::vector<LocalizedAudioClip> LocalizedClips;
  Handle<TimelinePlayer> _timeline;

  /// `_timeline`; when empty, the player on this object, kept in `_timeline`.
  TimelinePlayer* Timeline();
  /// Every clip of every audio track of Timeline's timeline: tracks in order, clips in order.
  std::vector<TimelineClip*> TLClips();

  void awake() override;

private:
  void SwapClips();
};

} // namespace zoq::game
