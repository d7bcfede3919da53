/*
 * Checks authored content for references that would fail when the game runs: scene names outside
 * the build list, unreadable lighting scenarios, unbound timeline tracks, saved bindings without
 * an object and unlisted locales. registerContentChecks ties each function to a reflected type or
 * to a named call, and each reports through the ContentChecker at the place it is given. The
 * lighting checks work in two stages: during the walk they gather named folders and scene ids in a
 * shared ScenarioState, and a finish check then compares the two.
 */
#include "zoq/game/content_checks.hpp"

#include "zoq/engine/assets/resources.hpp"
#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/reflect/content_check.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/timeline/timeline.hpp"
#include "zoq/engine/localization/localization.hpp"
#include "zoq/game/lighting_scenarios/change_lighting_on_enable.hpp"
#include "zoq/game/locales/localized_panel.hpp"
#include "zoq/game/locales/localized_voice.hpp"
#include "zoq/game/lighting_scenarios/load_scenario_lightmap.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end_base.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"
#include "zoq/engine/core/utility_components.hpp"
#include "zoq/game/story/chapter_step_config.hpp"
#include "zoq/game/story/level_manager.hpp"
#include "zoq/game/story/next_timeline_launcher.hpp"
#include "zoq/game/timeline_bindings/timeline_controller.hpp"
#include "zoq/game/timeline_bindings/timeline_data.hpp"
#include "zoq/game/tracks/ctr_load_scenario_lm.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace zoq::game {
namespace {

// Turns the untyped pointer a check receives into the type it was registered for. T must match
// that registration, since the cast itself cannot notice a different type.
template <class T>
const T& as(const void* value) {
  // For a type derived from Object the pointer is read as an Object first and then downcast,
  // because the Object part need not sit at the start of T. Plain records have no such base and
  // are cast directly.
  if constexpr (std::is_base_of_v<Object, T>) {
    return static_cast<const T&>(*static_cast<const Object*>(value));
  } else {
    return *static_cast<const T*>(value);
  }
}

// --- Story: chapter steps ----------------------------------------------------------------------

/// The timeline a PLAY_TIMELINES step plays: every track that drives something must be bound, by the
/// player's own bindings or by a record of the controller beside it.
void checkPlayedTimeline(ContentChecker& checker, const TimelinePlayer& player, const ContentPlace& place) {
  const TimelineAsset* timeline = player.playableAsset.get();
  if (timeline == nullptr) {
    checker.error(place, "the step plays '" + scenePath(player.gameObject()) + "', whose player has no timeline");
    return;
  }
  // Both sources feed one set, so a track counts as bound when either names it. Matching goes by
  // track name alone: one binding covers two tracks that share a name.
  std::set<std::string> bound;
  for (const TrackBinding& binding : player.bindings()) bound.insert(binding.track);
  if (const auto* controller = player.gameObject().getComponent<TimelineController>()) {
    if (const TimelineData* data = controller->data.get())
      for (const TimelineTrackBinding& record : data->bindings) bound.insert(record.streamName);
  }
  const std::string file = checker.world().assets().pathOf(*timeline);
  for (std::size_t i = 0; i < timeline->tracks.size(); ++i) {
    const TrackAsset* track = timeline->tracks[i].get();
    // Muted tracks and tracks without a binding type need no object. Skipped entries still advance
    // the index, so the number in the pointer below stays the track's position in the asset.
    if (track == nullptr || track->muted || track->bindingType() == nullptr || bound.count(track->name()) > 0) continue;
    // The finding is placed in the timeline's own file rather than at the step, so the text names
    // the player to connect the two.
    checker.warning(ContentPlace{file, "/tracks/" + std::to_string(i)},
                    "track '" + track->name() + "' drives a " + track->bindingType()->name() +
                        " but is bound neither by the player at '" + scenePath(player.gameObject()) +
                        "' nor by a saved record (save its bindings: zoq bindings save)");
  }
}

// Tests just the fields that the step's type uses; values left in the other fields raise no
// finding.
void checkChapterStep(ContentChecker& checker, const void* value, const ContentPlace& place) {
  const auto& step = as<ChapterStepConfig>(value);
  using Type = ChapterStepConfig::types;
  if (step.type == Type::LOAD_LEVELS || step.type == Type::UNLOAD_LEVELS) {
    for (std::size_t i = 0; i < step.levelIDs.size(); ++i) {
      if (!checker.inBuildList(step.levelIDs[i]))
        checker.error(place.at("levelIDs").at(i), "no scene '" + step.levelIDs[i] +
                                                      "' in the build list (scenes: " + checker.buildListText() + ")");
    }
    // The loop above says nothing about an empty list, so that case gets its own finding, as a
    // warning rather than an error.
    if (step.levelIDs.empty()) checker.warning(place.at("levelIDs"), "the step names no level");
  }
  if (step.type == Type::PLAY_TIMELINES) {
    if (const TimelinePlayer* player = step.playableDirector.get())
      checkPlayedTimeline(checker, *player, place.at("playableDirector"));
    else
      checker.error(place.at("playableDirector"), "a PLAY_TIMELINES step needs a playableDirector");
  }
  // Empty slots are reported one by one, each at its own index. A list without entries passes.
  if (step.type == Type::LOAD_PREFAB) {
    for (std::size_t i = 0; i < step.prefabs.size(); ++i)
      if (step.prefabs[i].get() == nullptr) checker.warning(place.at("prefabs").at(i), "no template here");
  }
}

/// A call whose argument is a scene name: it must be in the build list.
void checkSceneNameCall(ContentChecker& checker, const EventCall& call, const ContentPlace& place) {
  // get_if yields null when the argument holds something other than a string, and such a call
  // passes. An empty string is still looked up like a name.
  const auto* name = std::get_if<std::string>(&call.arg);
  if (name != nullptr && !checker.inBuildList(*name))
    checker.error(place.at("arg"), "no scene '" + *name + "' in the build list (scenes: " + checker.buildListText() + ")");
}

// --- Lighting scenarios ------------------------------------------------------------------------

struct ScenarioState {
  // Result of reading one folder. When error is set, the folder is not queued in namings, so its
  // ids are never compared.
  struct Scenario {
    std::string error; // "" when the folder read and validated
    std::vector<std::pair<std::string, std::string>> ids; // unique id, its pointer in the file
    std::string file;
  };
  // Keyed by the folder text exactly as written, so two spellings of one folder are read
  // separately.
  std::map<std::string, Scenario> folders;
  struct Naming {
    std::string folder;
    ContentPlace place;
  };
  // One entry per place that names a readable folder, repeats included, so that missing ids are
  // later reported at each of those places.
  std::vector<Naming> namings;
  // Ids met on scene objects so far. The set is complete only after the walk, which is why the
  // comparison waits for the finish check.
  std::set<std::string> sceneIds;
};

// Appends the ids of one list with their pointers: the third entry of lightInfos gives
// "/lightInfos/2/uniqueId". An absent list adds nothing, and an entry with an empty id is skipped
// without shifting the later indices. The member text must be the key that the list has in the
// file.
template <class Records>
void collectIds(const Records& records, const char* member, ScenarioState::Scenario& scenario) {
  if (!records) return;
  for (std::size_t i = 0; i < records->size(); ++i) {
    const std::string& id = (*records)[i].uniqueId;
    if (!id.empty()) scenario.ids.emplace_back(id, std::string("/") + member + "/" + std::to_string(i) + "/uniqueId");
  }
}

// Turns a ContentError or Error into text in the result instead of letting it escape, so one
// broken folder does not stop the rest of the check.
ScenarioState::Scenario readFolder(ContentChecker& checker, const std::string& folder) {
  ScenarioState::Scenario scenario;
  World& world = checker.world();
  const std::string resourcePath =
      LSS_FrontEndBase::JoinResourcePath(folder, LSS_FrontEndBase::CutExtension("mapconfig.txt"));
  try {
    const auto* text = Resources::load<TextAsset>(world, resourcePath);
    if (text == nullptr) {
      scenario.error = "no lighting scenario at Resources/" + resourcePath + ".txt";
      return scenario;
    }
    scenario.file = world.assets().pathOf(*text);
    // An empty path would leave the findings without a file to point to, so the resource path
    // stands in.
    if (scenario.file.empty()) scenario.file = "Resources/" + resourcePath;
    const LightingScenarioModel model = readScenario(text->text, scenario.file);
    // Validation comes before the ids are collected: when it throws, the scenario keeps its error
    // and contributes no ids.
    validateScenario(model, folder, scenario.file);
    collectIds(model.gameObjectInfos, "gameObjectInfos", scenario);
    collectIds(model.rendererInfos, "rendererInfos", scenario);
    collectIds(model.terrainInfos, "terrainInfos", scenario);
    collectIds(model.flareInfos, "flareInfos", scenario);
    collectIds(model.lightInfos, "lightInfos", scenario);
  } catch (const ContentError& e) {
    // Joins file, place and message with colons, and leaves out the place when it is empty so that
    // no stray colon remains.
    scenario.error = e.file() + (e.place().empty() ? "" : ": " + e.place()) + ": " + e.message();
  } catch (const Error& e) {
    scenario.error = e.what(); // a resource path that leaves Resources/
  }
  return scenario;
}

/// A scenario folder named at `place`: read and validated once; each naming place gets its finding.
void checkScenarioFolder(ContentChecker& checker, const std::string& folder, const ContentPlace& place) {
  // An empty name means that no scenario is chosen here, which is not a finding.
  if (folder.empty()) return;
  auto& state = checker.state<ScenarioState>();
  auto it = state.folders.find(folder);
  // A failed result is stored as well, so a broken folder is not read again for the next place
  // that names it.
  if (it == state.folders.end()) it = state.folders.emplace(folder, readFolder(checker, folder)).first;
  if (!it->second.error.empty()) {
    checker.error(place, "lighting scenario '" + folder + "': " + it->second.error);
    return;
  }
  // Queued only after the error test, so checkScenarioIds sees just folders whose ids were
  // collected, and its lookup with at() finds each of them.
  state.namings.push_back({folder, place});
}

void checkScenarioCall(ContentChecker& checker, const EventCall& call, const ContentPlace& place) {
  if (const auto* folder = std::get_if<std::string>(&call.arg)) checkScenarioFolder(checker, *folder, place.at("arg"));
}

void checkLoadScenarioLightmap(ContentChecker& checker, const void* value, const ContentPlace& place) {
  checkScenarioFolder(checker, as<LoadScenarioLightmap>(value).ScenarioName, place.at("ScenarioName"));
}

void checkChangeLightingOnEnable(ContentChecker& checker, const void* value, const ContentPlace& place) {
  checkScenarioFolder(checker, as<ChangeLightingOnEnable>(value).loadFloader, place.at("loadFloader"));
}

void checkScenarioClip(ContentChecker& checker, const void* value, const ContentPlace& place) {
  checkScenarioFolder(checker, as<CTR_LoadScenario_LMBehaviour>(value).ScenarioName, place.at("ScenarioName"));
}

void checkFrontEnd(ContentChecker& checker, const void* value, const ContentPlace& place) {
  const auto& frontEnd = as<LSS_FrontEndBase>(value);
  // The folder is read through reflection by field name. Renaming the field needs the same change
  // here, because a name that is not found skips the check without a finding. The const_cast only
  // satisfies access(); the string is read, not changed.
  if (const FieldInfo* field = frontEnd.type().findField("m_resourceStorageFolder"))
    checkScenarioFolder(checker, *static_cast<const std::string*>(field->access(const_cast<void*>(value))),
                        place.at(field->name));
}

// Supplies the ids that checkScenarioIds compares against. The first object with an id passes, and
// each later one with the same id gets the warning.
void collectUniqueId(ContentChecker& checker, const void* value, const ContentPlace& place) {
  const auto& uid = as<LSS_UID>(value);
  // Only scene objects carry ids a scenario can reach; templates get theirs when instantiated.
  if (place.pointer.rfind("/objects", 0) != 0) return;
  const FieldInfo* field = uid.type().findField("m_uniqueId");
  if (field == nullptr) return;
  const auto& id = *static_cast<const std::string*>(field->access(const_cast<void*>(value)));
  auto& ids = checker.state<ScenarioState>().sceneIds;
  // insert() both records the id and tells through its second value whether it was new. Empty ids
  // are tested first, so objects without an id do not count as duplicates of each other.
  if (!id.empty() && !ids.insert(id).second)
    checker.warning(place.at("m_uniqueId"), "the unique ID '" + id + "' is already on another object");
}

/// After the walk: every unique id of every scenario named somewhere is on an object of some scene.
void checkScenarioIds(ContentChecker& checker) {
  auto& state = checker.state<ScenarioState>();
  for (const ScenarioState::Naming& naming : state.namings) {
    const ScenarioState::Scenario& scenario = state.folders.at(naming.folder);
    std::vector<std::string> missing;
    // Each missing id keeps its pointer, so the finding shows where in the scenario file it is
    // written.
    for (const auto& [id, pointer] : scenario.ids)
      if (state.sceneIds.count(id) == 0) missing.push_back("'" + id + "' (" + pointer + ")");
    if (missing.empty()) continue;
    std::string list;
    // At most three ids are written out: with five missing, the text lists three and ends in "and
    // 2 more".
    for (std::size_t i = 0; i < missing.size() && i < 3; ++i) list += (i == 0 ? "" : ", ") + missing[i];
    if (missing.size() > 3) list += " and " + std::to_string(missing.size() - 3) + " more";
    checker.error(naming.place, "lighting scenario '" + naming.folder + "' (" + scenario.file + "): unique ID" +
                                    (missing.size() == 1 ? " " : "s ") + list + " on no object of any scene");
  }
}

// --- Timeline bindings -------------------------------------------------------------------------

/// Every saved record finds its object in the scene it names, as binding will when the scenes load.
void checkTimelineData(ContentChecker& checker, const void* value, const ContentPlace& place) {
  const auto& data = as<TimelineData>(value);
  // Each record is followed from scene to track to object to component. A missing scene or object
  // ends that record, because the later steps need it; an unknown track does not, so one record
  // can yield several findings.
  for (std::size_t i = 0; i < data.bindings.size(); ++i) {
    const TimelineTrackBinding& record = data.bindings[i];
    const ContentPlace at = place.at("bindings").at(i);
    if (!checker.inBuildList(record.sceneName)) {
      checker.error(at.at("sceneName"), "no scene '" + record.sceneName + "' in the build list (scenes: " +
                                            checker.buildListText() + ")");
      continue;
    }
    // A record without a timeline skips the track test, and its object is still checked.
    if (const TimelineAsset* timeline = record.playableAsset.get()) {
      bool found = false;
      for (const auto& track : timeline->tracks) found = found || (track && track->name() == record.streamName);
      if (!found)
        checker.warning(at.at("streamName"), "no track of " + checker.world().assets().pathOf(*timeline) +
                                                 " is named '" + record.streamName + "': the record binds nothing");
    }
    const Scene* scene = checker.scene(record.sceneName);
    if (scene == nullptr) continue; // it failed to build: reported already
    // The controller loads the scenes it depends on before binding; a record elsewhere binds only
    // when something else happens to have loaded its scene.
    bool listed = false;
    // Both paths are normalised as text, without touching the disk, so "a/./b" and "a/b" count as
    // the same scene. Upper and lower case still differ.
    for (const std::string& dependency : data.sceneDependancies)
      listed = listed || std::filesystem::path(dependency).lexically_normal().generic_string() ==
                             std::filesystem::path(scene->path()).lexically_normal().generic_string();
    if (!listed)
      checker.warning(at.at("sceneName"), "scene " + scene->name() + " is not among the sceneDependancies of " +
                                              checker.world().assets().pathOf(data));
    // Builds the path from the scene's root: rootName "Rig" with objectPath "Arm/Hand" gives
    // "/Rig/Arm/Hand". An empty objectPath means the root object itself, hence no trailing slash.
    std::string path = "/" + record.rootName;
    if (!record.objectPath.empty()) path += "/" + record.objectPath;
    const GameObject* object = findInScene(*scene, path);
    if (object == nullptr) {
      checker.error(at.at("objectPath"), "no object at '" + path + "' in scene " + scene->name());
      continue;
    }
    // With no type, or with the object itself as the target, finding the object was enough.
    if (record.type.empty() || record.type == "zoq::GameObject") continue;
    // A type that is known but is not a component passes, as there is nothing to look for on the
    // object.
    const TypeInfo* type = TypeRegistry::find(record.type);
    if (type == nullptr) {
      checker.error(at.at("type"), "unknown type '" + record.type + "'");
    } else if (type->isComponent() && object->getComponent(*type) == nullptr) {
      checker.error(at.at("type"), "the object at '" + path + "' in scene " + scene->name() + " has no " +
                                       type->name() + " component");
    }
  }
}

} // namespace

// --- Locales: records of voices and panels -------------------------------------------------------

/// A locale a record names must be one the project lists, or the record is never picked.
void checkListedLocale(ContentChecker& checker, const Locale* locale, const ContentPlace& place) {
  // A record without a locale gets no finding here.
  if (locale == nullptr) return;
  const auto listed = checker.world().localization().locales();
  // The lookup goes by the locale object itself, not by its name or code.
  if (std::find(listed.begin(), listed.end(), locale) != listed.end()) return;
  checker.warning(place, "locale " + checker.world().assets().pathOf(*locale) +
                             " is not one of the project's locales: this record is never picked");
}

void checkVoiceRecord(ContentChecker& checker, const void* value, const ContentPlace& place) {
  const auto& record = as<LocalizedAudioClip>(value);
  for (std::size_t i = 0; i < record.locales.size(); ++i)
    checkListedLocale(checker, record.locales[i].get(), place.at("locales").at(i));
  // Clips pair with locales by index: with 3 locales and 2 clips, the third locale has no clip.
  // Extra clips raise nothing.
  if (record.clips.size() < record.locales.size()) {
    checker.warning(place.at("clips"), std::to_string(record.locales.size()) + " locales but " +
                                           std::to_string(record.clips.size()) +
                                           " clips: a voice in a locale past the last clip keeps its own recording");
  }
}

void checkPanelRecord(ContentChecker& checker, const void* value, const ContentPlace& place) {
  checkListedLocale(checker, as<LocaleSprite>(value).locale.get(), place.at("locale"));
}

// Each type registered here must be the T that its check hands to as<T>, since the value arrives
// as an untyped pointer. Operation names are plain text and must follow the names under which the
// calls are exposed.
void registerContentChecks() {
  registerContentCheck(ChapterStepConfig::staticType(), &checkChapterStep);
  registerCallCheck(NextTimeLineLauncher::staticType(), "ActiveScene", &checkSceneNameCall);
  registerCallCheck(LevelManager::staticType(), "UnloadLevel", &checkSceneNameCall);
  for (const char* operation : {"LoadSingle", "LoadAdditive", "Unload"})
    registerCallCheck(SceneSwitcher::staticType(), operation, &checkSceneNameCall);

  // This call's argument names a scenario folder, not a scene, so it takes the lighting check
  // although it belongs to the same launcher as ActiveScene.
  registerCallCheck(NextTimeLineLauncher::staticType(), "LoadLightmap", &checkScenarioCall);
  registerContentCheck(LoadScenarioLightmap::staticType(), &checkLoadScenarioLightmap);
  registerContentCheck(ChangeLightingOnEnable::staticType(), &checkChangeLightingOnEnable);
  registerContentCheck(CTR_LoadScenario_LMBehaviour::staticType(), &checkScenarioClip);
  registerContentCheck(LSS_FrontEndBase::staticType(), &checkFrontEnd);
  registerContentCheck(LSS_UID::staticType(), &collectUniqueId);
  // Has to be a finish check: run during the walk, it would report ids whose objects had not been
  // visited yet.
  registerFinishCheck(&checkScenarioIds);

  registerContentCheck(TimelineData::staticType(), &checkTimelineData);

  registerContentCheck(LocalizedAudioClip::staticType(), &checkVoiceRecord);
  registerContentCheck(LocaleSprite::staticType(), &checkPanelRecord);
}

} // namespace zoq::game
