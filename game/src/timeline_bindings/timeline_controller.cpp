#include "zoq/game/timeline_bindings/timeline_controller.hpp"

#include "zoq/engine/error.hpp"
#include "zoq/engine/game_object.hpp"
#include "zoq/engine/log.hpp"
#include "zoq/engine/scene.hpp"
#include "zoq/engine/world.hpp"

#include <algorithm>
#include <limits>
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
  const std::string& timelineName = asset->name();

  // This timeline's records ordered by the hash of their stream name, then by list order, so that
  // an output looks at its own records only, in list order.
  struct Keyed {
    std::size_t hash;
    std::size_t index;
    auto operator<=>(const Keyed&) const = default;
  };
  const std::hash<std::string_view> hashOf;
  std::vector<Keyed> keyed;
  keyed.reserve(saved.bindings.size());
  for (std::size_t i = 0; i < saved.bindings.size(); ++i) {
    const TimelineTrackBinding& record = saved.bindings[i];
    const TimelineAsset* recorded = record.playableAsset.get();
    if (recorded != nullptr && recorded->name() == timelineName) keyed.push_back({hashOf(record.streamName), i});
  }
  std::sort(keyed.begin(), keyed.end());

  // The unbound outputs that have a record, with where their records start in `keyed`. Binding one
  // output changes nothing another one sees, so they can all be picked before any is bound.
  struct Unbound {
    const TrackAsset* track;
    std::size_t first;
  };
  std::vector<Unbound> unbound;
  std::vector<const TimelineTrackBinding*> firstRecords;
  asset->forEachOutput([&](const TrackAsset& track, const TypeInfo&) {
    if (player.getBinding(track) != nullptr) return; // never replaced, whatever it is
    const std::string& stream = track.name();
    const std::size_t hash = hashOf(stream);
    for (auto it = std::lower_bound(keyed.begin(), keyed.end(), Keyed{hash, 0}); it != keyed.end() && it->hash == hash;
         ++it) {
      if (saved.bindings[it->index].streamName != stream) continue;
      unbound.push_back({&track, static_cast<std::size_t>(it - keyed.begin())});
      firstRecords.push_back(&saved.bindings[it->index]);
      return;
    }
  });

  // The objects of the first records, all looked up together: one look-up after the other, each
  // would wait on its own reads of the scenes.
  std::vector<GameObject*> found(firstRecords.size());
  TimelineTrackBinding::FindGameObjectsFromPaths(firstRecords, found);

  for (std::size_t u = 0; u < unbound.size(); ++u) {
    const std::string& stream = unbound[u].track->name();
    const std::size_t hash = keyed[unbound[u].first].hash;
    for (std::size_t k = unbound[u].first; k < keyed.size() && keyed[k].hash == hash; ++k) {
      const TimelineTrackBinding& record = saved.bindings[keyed[k].index];
      if (record.streamName != stream) continue;
      GameObject* object = k == unbound[u].first ? found[u] : record.FindGameObjectFromPath();
      // A missing object throws out of the pass; the outputs after this one stay unbound.
      if (Object* bound = record.FindObject(object)) {
        player.setBinding(*unbound[u].track, bound);
        break;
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

  saved.ClearBindings();
  UpdateTrackNames();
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
