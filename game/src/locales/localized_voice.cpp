/*
 * Replaces the voice recordings on a timeline's audio tracks with those of the selected locale,
 * once, on awake. Each clip's current recording is looked up in the records, and the matching
 * record supplies the one for the locale. The player's graph is rebuilt after the pass if
 * something was assigned.
 */
#include "zoq/game/locales/localized_voice.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <algorithm>

namespace zoq::game {

ZOQ_DEFINE_RECORD(LocalizedAudioClip, "zoq::game::LocalizedAudioClip") {
  t.field<&LocalizedAudioClip::locales>("locales");
  t.field<&LocalizedAudioClip::clips>("clips");
}

ZOQ_DEFINE_TYPE(LocalizedVoice, "zoq::game::LocalizedVoice") {
  t.field<&LocalizedVoice::Locales>("Locales");
  t.field<&LocalizedVoice::LocalizedClips>("LocalizedClips");
  t.field<&LocalizedVoice::_timeline>("_timeline");
}

TimelinePlayer* LocalizedVoice::Timeline() {
  // The lookup is repeated for as long as the handle is empty, so a player added later is still
  // found.
  if (!_timeline) _timeline = getComponent<TimelinePlayer>();
  return _timeline.get();
}

// The pointers lead into the tracks' own clip lists, so they must not be kept across a change to
// those lists. No player or no timeline gives an empty list.
std::vector<TimelineClip*> LocalizedVoice::TLClips() {
  std::vector<TimelineClip*> clips;
  const TimelinePlayer* player = Timeline();
  const TimelineAsset* timeline = player != nullptr ? player->playableAsset.get() : nullptr;
  if (timeline == nullptr) return clips;
  timeline->forEachOutput([&](TrackAsset& track, const TypeInfo&) {
    if (!track.type().isA(AudioTrack::staticType())) return;
    for (TimelineClip& clip : track.clips) clips.push_back(&clip);
  });
  return clips;
}

void LocalizedVoice::awake() { SwapClips(); }

void LocalizedVoice::SwapClips() {
  const std::string who = "LocalizedVoice " + gameObject().name() + ": ";
  Locale* locale = gameObject().world().localization().selected();
  bool replaced = false;
  if (locale == nullptr && !LocalizedClips.empty()) {
    log::warning(who + "no locale is selected; the timeline keeps the voices it was authored with");
  } else if (locale != nullptr) {
    for (TimelineClip* clip : TLClips()) {
      auto* audio = objectCast<AudioPlayableAsset>(clip->asset.get());
      AudioClip* playing = audio != nullptr ? audio->clip.get() : nullptr;
      if (playing == nullptr) continue;
      // A record matches if it holds the current recording under whichever locale, so the timeline
      // may be authored in any of its languages. The first match counts.
      const auto record = std::find_if(LocalizedClips.begin(), LocalizedClips.end(), [&](const LocalizedAudioClip& r) {
        return std::find(r.clips.begin(), r.clips.end(), Handle<AudioClip>(playing)) != r.clips.end();
      });
      if (record == LocalizedClips.end()) continue;
      // locales and clips run in parallel. With locales {FR, DE} and clips {a, b}, a timeline
      // playing a under DE finds index 1 and gets b.
      const auto position = std::find(record->locales.begin(), record->locales.end(), Handle<Locale>(locale));
      const auto index = static_cast<std::size_t>(position - record->locales.begin());
      // A record that lacks the locale, or whose recordings stop short of it, leaves the clip as
      // authored rather than silencing it.
      AudioClip* recording = index < record->clips.size() ? record->clips[index].get() : nullptr;
      // The position needs its own test: with two locales and three clips, a missing locale gives
      // index 2, which still points at a clip.
      if (position == record->locales.end() || recording == nullptr) {
        log::warning(who + "no recording of " + playing->name() + " for locale " + locale->text() +
                     "; the clip keeps it");
        continue;
      }
      audio->clip = recording;
      replaced = true;
    }
  }
  // The records are dropped even if nothing was swapped, so a second call finds no match and
  // changes nothing.
  LocalizedClips.clear();
  if (replaced)
    if (TimelinePlayer* player = Timeline()) player->rebuildGraph();
}

} // namespace zoq::game
