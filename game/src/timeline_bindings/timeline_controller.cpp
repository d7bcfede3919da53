#include "zoq/game/timeline_bindings/timeline_controller.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace zoq::game {

ZOQ_DEFINE_TYPE(TimelineController, "zoq::game::TimelineController") {
  t.field<&TimelineController::pd>("pd");
  t.field<&TimelineController::data>("data");
  t.method<&TimelineController::ResolveBindings>("ResolveBindings");
  t.method<&TimelineController::SaveBindings>("SaveBindings");
  t.method<&TimelineController::UpdateTrackNames>("UpdateTrackNames");
  t.method<&TimelineController::ResetTrackNames>("ResetTrackNames");
  t.method<&TimelineController::ConvertOldBindings>("ConvertOldBindings");
  t.method<&TimelineController::RemoveAllBindings>("RemoveAllBindings");
  // GetAllSceneBindings and GetSceneBindings answer a list: no use to an event list, which drops
  // results.
}

namespace {

constexpr std::string_view kSeparator = "###";

/// True when `name` splits at "###" into exactly two parts and the first is `timelineName`.
bool isOwnTrackName(std::string_view name, std::string_view timelineName) {
  const std::size_t at = name.find(kSeparator);
  if (at == std::string_view::npos) return false;
  if (name.find(kSeparator, at + kSeparator.size()) != std::string_view::npos) return false;
  return name.substr(0, at) == timelineName;
}

/// One timeline's records by stream name, each name's records in list order. A flat table of the
/// stream names' hashes, each slot holding the first record of its hash, and a link from every
/// record to the next one of its hash: built in one pass over the records, then one probe per
/// output, with a single allocation for each of the two arrays.
class RecordsByStream {
public:
  static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

  RecordsByStream(const std::vector<TimelineTrackBinding>& records, const TimelineAsset& timeline)
      : records_(records), slots_(std::bit_ceil(records.size() * 2 + 1)), next_(records.size(), none) {
    const std::string& timelineName = timeline.name();
    for (std::size_t i = 0; i < records.size(); ++i) {
      const TimelineAsset* recorded = records[i].playableAsset.get();
      if (recorded == nullptr || (recorded != &timeline && recorded->name() != timelineName)) continue;
      const std::size_t hash = hashOf(records[i].streamName);
      Slot& slot = slots_[find(hash)];
      if (slot.first == none) {
        slot = Slot{hash, i, i};
      } else {
        next_[slot.last] = i;
        slot.last = i;
      }
    }
  }

  /// The first record named `stream`, or `none`.
  [[nodiscard]] std::size_t first(std::string_view stream) const {
    return named(slots_[find(hashOf(stream))].first, stream);
  }
  /// The next record named `stream` after the record `after`, or `none`.
  [[nodiscard]] std::size_t next(std::size_t after, std::string_view stream) const {
    return named(next_[after], stream);
  }

private:
  struct Slot {
    std::size_t hash = 0;
    std::size_t first = none; // none: the slot is free
    std::size_t last = none;
  };
  static std::size_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }
  /// The slot of `hash`, or the free slot where it would go.
  [[nodiscard]] std::size_t find(std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].first != none && slots_[at].hash != hash) at = (at + 1) & mask;
    return at;
  }
  /// `at` or the first record after it along its chain whose stream name is `stream`.
  [[nodiscard]] std::size_t named(std::size_t at, std::string_view stream) const {
    while (at != none && records_[at].streamName != stream) at = next_[at];
    return at;
  }

  const std::vector<TimelineTrackBinding>& records_;
  std::vector<Slot> slots_;
  std::vector<std::size_t> next_;
};

/// The scene object a binding points at: the object itself, or the object a component sits on.
GameObject* boundGameObject(Object* bound) {
  if (auto* object = objectCast<GameObject>(bound)) return object;
  if (auto* component = objectCast<Component>(bound)) return &component->gameObject();
  return nullptr;
}

} // namespace

// --- Pass-through properties --------------------------------------------------------------------

std::vector<std::string> TimelineController::SceneDependencies() const {
  const TimelineData* saved = data.get();
  return saved != nullptr ? saved->sceneDependancies : std::vector<std::string>{};
}

void TimelineController::SetSceneDependencies(std::vector<std::string> scenes) {
  if (TimelineData* saved = data.get()) saved->sceneDependancies = std::move(scenes);
}

std::int32_t TimelineController::Counter() const {
  const TimelineData* saved = data.get();
  return saved != nullptr ? saved->counter : 0;
}

void TimelineController::SetCounter(std::int32_t counter) {
  if (TimelineData* saved = data.get()) saved->counter = counter;
}

TimelineAsset* TimelineController::timeline(const char* operation, bool needData) const {
  const TimelinePlayer* player = pd.get();
  const char* missing = nullptr;
  if (player == nullptr) {
    missing = "a timeline player (pd)";
  } else if (!player->playableAsset) {
    missing = "a timeline on its player";
  } else if (needData && !data) {
    missing = "timeline data (data)";
  }
  if (missing != nullptr) {
    log::warning("TimelineController on '" + gameObject().name() + "': " + operation + " needs " + missing);
    return nullptr;
  }
  return player->playableAsset.get();
}

// --- Run time -------------------------------------------------------------------------------------

void TimelineController::ResolveBindings() {
  TimelineAsset* asset = timeline("ResolveBindings", true);
  if (asset == nullptr) return;
  TimelinePlayer& player = *pd;
  const TimelineData& saved = *data;
  const RecordsByStream records(saved.bindings, *asset);

  // The unbound outputs that have a record, with their first record. Binding one output changes
  // nothing another one sees, so they can all be picked before any is bound.
  struct Unbound {
    const TrackAsset* track;
    std::size_t record;
  };
  std::vector<Unbound> unbound;
  std::vector<const TimelineTrackBinding*> firstRecords;
  unbound.reserve(asset->tracks.size());
  firstRecords.reserve(asset->tracks.size());
  asset->forEachOutput([&](const TrackAsset& track, const TypeInfo&) {
    if (player.getBinding(track) != nullptr) return; // never replaced, whatever it is
    const std::size_t first = records.first(track.name());
    if (first == RecordsByStream::none) return;
    unbound.push_back({&track, first});
    firstRecords.push_back(&saved.bindings[first]);
  });

  // The outputs go in small groups: the objects of a group's first records are looked up together
  // (one look-up after the other, each would wait on its own reads of the scenes), and the group is
  // bound while what the look-ups read is still in cache.
  constexpr std::size_t group = 16;
  std::array<GameObject*, group> found{};
  for (std::size_t begin = 0; begin < unbound.size(); begin += group) {
    const std::size_t count = std::min(group, unbound.size() - begin);
    TimelineTrackBinding::FindGameObjectsFromPaths(std::span(firstRecords).subspan(begin, count),
                                                   std::span(found).first(count));
    // What the bound component is picked from, asked for ahead.
    for (std::size_t i = 0; i < count; ++i)
      if (found[i] != nullptr && !found[i]->components().empty()) __builtin_prefetch(found[i]->components().data());
    for (std::size_t i = 0; i < count; ++i)
      if (found[i] != nullptr)
        for (const auto& component :
             found[i]->components().first(std::min<std::size_t>(found[i]->components().size(), 4)))
          __builtin_prefetch(component.get());

    for (std::size_t i = 0; i < count; ++i) {
      const Unbound& output = unbound[begin + i];
      const std::string& stream = output.track->name();
      for (std::size_t r = output.record; r != RecordsByStream::none; r = records.next(r, stream)) {
        const TimelineTrackBinding& record = saved.bindings[r];
        GameObject* object = r == output.record ? found[i] : record.FindGameObjectFromPath();
        // A missing object throws out of the pass; the outputs after this one stay unbound.
        if (Object* bound = record.FindObject(object)) {
          player.setBinding(*output.track, bound);
          break;
        }
      }
    }
  }
}

// --- Authoring ------------------------------------------------------------------------------------

void TimelineController::UpdateTrackNames() {
  TimelineAsset* asset = timeline("UpdateTrackNames", true);
  if (asset == nullptr) return;
  TimelineData& saved = *data;
  const std::string timelineName = asset->name();
  const std::vector<TrackOutput> outputs = asset->outputs();
  // A copied or loaded player finds the track of a binding by its name the first time it looks: it
  // must have looked before the names change.
  pd->refreshBindingNames();

  // A name is kept once: a second track carrying the same name (a duplicated track) would share its
  // records and markers with the first and lose its own binding.
  std::unordered_set<std::string> taken;
  std::vector<bool> keep(outputs.size(), false);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (isOwnTrackName(outputs[i].streamName, timelineName)) keep[i] = taken.insert(outputs[i].streamName).second;
  }
  // Every new name is settled before any track is renamed, so a counter at its end renames nothing.
  std::vector<std::pair<TrackAsset*, std::string>> renames;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (keep[i]) continue;
    std::string name;
    do {
      if (saved.counter == std::numeric_limits<std::int32_t>::max()) {
        throw Error("TimelineData '" + saved.name() + "': the track counter can't go past " +
                    std::to_string(saved.counter));
      }
      name = timelineName + std::string(kSeparator) + std::to_string(saved.counter);
      ++saved.counter;
    } while (taken.contains(name)); // a kept name may already hold a number above the counter
    taken.insert(name);
    renames.emplace_back(outputs[i].track, std::move(name));
  }
  for (auto& [track, name] : renames) track->setName(std::move(name));
  pd->refreshBindingNames();
}

void TimelineController::ResetTrackNames() {
  TimelineAsset* asset = timeline("ResetTrackNames", true);
  if (asset == nullptr) return;
  pd->refreshBindingNames(); // see UpdateTrackNames
  asset->forEachOutput([](TrackAsset& track, const TypeInfo&) { track.setName("NONE"); });
  pd->refreshBindingNames();
  data->counter = 0;
}

void TimelineController::SaveBindings() {
  TimelineAsset* asset = timeline("SaveBindings", true);
  if (asset == nullptr) return;
  TimelinePlayer& player = *pd;
  TimelineData& saved = *data;

  // The tracks are named before the records go: a rename that can't be made (the counter at its
  // end) then leaves the saved records as they were.
  UpdateTrackNames();
  saved.ClearBindings();
  const std::string timelineName = asset->name();

  std::unordered_set<std::string> boundNames;
  std::unordered_set<const TimelineBinding*> touched;
  for (const TrackOutput& output : asset->outputs()) {
    const std::int32_t trackId = output.track->instanceId();
    Object* bound = player.getBinding(*output.track);
    if (bound == nullptr) continue;
    boundNames.insert(output.streamName);

    // Anything that is not a scene object (an audio mixer, say) stays with the player alone.
    GameObject* object = boundGameObject(bound);
    if (object == nullptr) continue;

    const Scene* scene = object->scene();
    // Scenes made at run time have no file, hence no path to depend on.
    if (scene != nullptr && !scene->path().empty()) {
      auto& scenes = saved.sceneDependancies;
      if (std::find(scenes.begin(), scenes.end(), scene->path()) == scenes.end()) scenes.push_back(scene->path());
    }

    std::vector<TimelineBinding*> markers;
    object->getComponents(markers);
    const auto mine = std::find_if(markers.begin(), markers.end(), [&](const TimelineBinding* m) {
      return m->playableAssetName == timelineName && m->streamName == output.streamName;
    });
    TimelineBinding* marker = mine != markers.end() ? *mine : object->addComponent<TimelineBinding>();
    marker->sceneName = scene != nullptr ? scene->sceneName() : std::string();
    marker->playableAssetName = timelineName;
    marker->streamName = output.streamName;
    marker->streamObjectID = trackId;
    marker->value = bound;
    marker->streamObject = output.track;
    touched.insert(marker);

    if (bound == object) {
      saved.AddAsObject(*object, asset, output);
    } else {
      saved.AddAsComponent(*object, *static_cast<Component*>(bound), asset, output);
    }
  }

  // Markers of this timeline's bound tracks left on objects those tracks are no longer bound to.
  for (TimelineBinding* marker : GetAllSceneBindings()) {
    if (marker->playableAssetName != timelineName || !boundNames.contains(marker->streamName)) continue;
    if (touched.contains(marker)) continue;
    gameObject().world().destroyImmediate(marker);
  }
}

void TimelineController::ConvertOldBindings() {
  TimelineAsset* asset = timeline("ConvertOldBindings", true);
  if (asset == nullptr) return;
  TimelinePlayer& player = *pd;
  const std::string timelineName = asset->name();
  const std::vector<TimelineBinding*> markers = GetAllSceneBindings();
  for (const TrackOutput& output : asset->outputs()) {
    if (player.getBinding(*output.track) != nullptr) continue;
    for (const TimelineBinding* marker : markers) {
      if (marker->playableAssetName == timelineName && marker->streamName == output.streamName && marker->value) {
        player.setBinding(*output.track, marker->value.get());
        break;
      }
    }
  }
  SaveBindings();
}

void TimelineController::RemoveAllBindings() {
  World& world = gameObject().world();
  for (TimelineBinding* marker : GetAllSceneBindings()) world.destroyImmediate(marker);
}

std::vector<TimelineBinding*> TimelineController::GetAllSceneBindings() const {
  std::vector<TimelineBinding*> all;
  for (Scene* scene : gameObject().world().scenes().loadedScenes()) {
    std::vector<TimelineBinding*> found = GetSceneBindings(scene);
    all.insert(all.end(), found.begin(), found.end());
  }
  return all;
}

std::vector<TimelineBinding*> TimelineController::GetSceneBindings(Scene* scene) const {
  std::vector<TimelineBinding*> found;
  if (scene == nullptr) return found;
  for (GameObject* root : scene->roots()) root->getComponentsInChildren(found, true);
  return found;
}

} // namespace zoq::game
