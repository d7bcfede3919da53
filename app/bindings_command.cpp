/*
 * Runs one timeline binding operation on a project's files and writes back just those whose text
 * changed. runOperation finds the player in a throwaway world, loads the timeline, its data and
 * the scenes into a second one, records their text, applies the requested binds and unbinds, binds
 * tracks from the records where the operation uses them, and calls the TimelineController. The
 * player's table is then settled and checked, and new texts are compared with old ones by
 * position. Listing prints and returns before that. Bad options, bad content and refusals travel
 * as a thrown Fault, which runBindings turns into a message and an exit code.
 */
#include "bindings_command.hpp"

#include "command_line.hpp"
#include "project_writer.hpp"
#include "run_output.hpp"

#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/engine.hpp"
#include "zoq/engine/reflect/snapshot.hpp"
#include "zoq/game/game.hpp"
#include "zoq/game/timeline_bindings/timeline_binding.hpp"
#include "zoq/game/timeline_bindings/timeline_controller.hpp"
#include "zoq/game/timeline_bindings/timeline_data.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>
#include <utility>

namespace zoq::app {

// The names are the words that follow "bindings" in the command table, so renaming an operation
// means changing both places. The switch has no default, which lets a compiler warn when an
// enumerator is added without a case.
const char* bindingsOperationName(BindingsOperation operation) {
  switch (operation) {
  case BindingsOperation::Save: return "save";
  case BindingsOperation::UpdateNames: return "update-names";
  case BindingsOperation::ResetNames: return "reset-names";
  case BindingsOperation::Convert: return "convert";
  case BindingsOperation::RemoveAll: return "remove-all";
  case BindingsOperation::List: return "list";
  }
  // Reached just for a value outside the enumerators, since each of them returns above.
  return "?";
}

namespace {

using game::TimelineBinding;
using game::TimelineController;
using game::TimelineData;
using game::TimelineTrackBinding;

/// Ends the command with an exit code and one message (printed after "zoq: ").
struct Fault {
  // kExitUsage when the command line is at fault, kExitContent when the project's content is,
  // kExitFailure when the operation refuses to write its result.
  int exitCode;
  std::string message;
};

// Puts the blame on the command line. As it does not return, callers go on after the call as if
// their test had passed: findPlayer, for instance, uses site.object right after its null test.
[[noreturn]] void usage(std::string message) { throw Fault{kExitUsage, std::move(message)}; }

// Tells whether tracks are bound from their records before the operation. The other three work on
// track names or markers, so options.resolve has no effect on them.
bool usesRecords(BindingsOperation operation) {
  return operation == BindingsOperation::Save || operation == BindingsOperation::Convert ||
         operation == BindingsOperation::List;
}

/// "TRACK=SCENE:/Path" of --bind, split.
struct BindRequest {
  // The argument as typed, kept so that later messages can quote it whole.
  std::string text;
  std::string track;
  std::string scene;
  std::string path;
};

// Splits at the first "=" and at the first ":" after it. "Door=Hall:/Props/Door" has them at 4 and
// 9, giving track "Door", scene "Hall" and path "/Props/Door". A track name with "=" or a scene
// name with ":" therefore cannot be written here, while further colons stay in the path.
BindRequest parseBind(const std::string& text) {
  const std::size_t equals = text.find('=');
  const std::size_t colon = equals == std::string::npos ? std::string::npos : text.find(':', equals + 1);
  // Rejects, in order, an empty track, a missing "=" or ":", an empty scene and an empty path. A
  // missing "=" shows up as a missing colon, because the colon is then not searched for.
  if (equals == 0 || colon == std::string::npos || colon == equals + 1 || colon + 1 == text.size()) {
    usage("--bind " + text + ": expected TRACK=SCENE:/Path/To/Object");
  }
  return BindRequest{text, text.substr(0, equals), text.substr(equals + 1, colon - equals - 1), text.substr(colon + 1)};
}

// Lists names for a message: "A" and "B" give "A, B", and an empty list gives "none", so the
// sentence around it still reads well.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text.empty() ? "none" : text;
}

/// The object at "/Root/Child" (the leading "/" optional) of one scene; among siblings of the same
/// name the first, as in content references.
GameObject* findInScene(const Scene& scene, std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  // Neither "" nor "/" names an object.
  if (path.empty()) return nullptr;
  GameObject* current = nullptr;
  // Takes one name per round. "/Timeline/Cam" looks up "Timeline" among the roots, then "Cam"
  // among the children of that match.
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    // After the last name the rest is empty, which ends the loop. One trailing slash does the
    // same, so "/A/" finds A as well.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // A doubled slash, as in "/A//B", leaves an empty name and finds nothing.
    if (name.empty()) return nullptr;
    GameObject* next = nullptr;
    // A null current means no name has been matched yet. The search does not go back: if two
    // siblings are called A and just the second has a child B, "/A/B" finds nothing.
    if (current == nullptr) {
      for (GameObject* root : scene.roots()) {
        if (root->name() == name) {
          next = root;
          break;
        }
      }
    } else {
      for (const Transform* child : current->transform().children()) {
        if (child->gameObject().name() == name) {
          next = &child->gameObject();
          break;
        }
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
  }
  return current;
}

/// The timeline player named on the command line, with its controller, timeline and data.
struct PlayerSite {
  GameObject* object = nullptr;
  TimelineController* controller = nullptr;
  TimelinePlayer* player = nullptr;
  TimelineAsset* timeline = nullptr;
  TimelineData* data = nullptr;
};

// Follows the chain from object to controller to player, timeline and data, stopping at the first
// gap. A wrong path or an object without a controller is a usage error, because another --player
// would cure it; a gap further on lies in the content. The pointers returned are all non-null and
// belong to the scene's world, so they must not outlive it.
PlayerSite findPlayer(const Scene& scene, const std::string& path) {
  PlayerSite site;
  site.object = findInScene(scene, path);
  if (site.object == nullptr) usage("--player " + path + ": no object at that path in scene " + scene.sceneName());
  site.controller = site.object->getComponent<TimelineController>();
  if (site.controller == nullptr) {
    usage("--player " + path + ": the object has no TimelineController (scene " + scene.sceneName() + ")");
  }
  // Throws in every case, which is why the code after each call can use the pointer just tested.
  const auto content = [&](const std::string& message) {
    throw Fault{kExitContent, scene.path() + ": " + site.object->path() + ": " + message};
  };
  site.player = site.controller->pd.get();
  if (site.player == nullptr) content("the TimelineController has no timeline player (pd)");
  site.timeline = site.player->playableAsset.get();
  if (site.timeline == nullptr) content("the TimelineController's player has no timeline (playableAsset)");
  site.data = site.controller->data.get();
  if (site.data == nullptr) content("the TimelineController has no TimelineData asset (data)");
  // Both are loaded again by path in runOperation and written back to that path, so an object
  // without a file of its own cannot be worked on.
  if (site.timeline->path().empty() || site.data->path().empty()) {
    content("the timeline and its TimelineData must be asset files of the project");
  }
  return site;
}

/// A track named on the command line: by its name, or by its place ("/tracks/2").
TrackOutput findOutput(const TimelineAsset& timeline, const std::string& spec, const std::string& option) {
  const std::vector<TrackOutput> outputs = timeline.outputs();
  constexpr std::string_view kPlace = "/tracks/";
  // A spec with this prefix is taken as a place even if a track bears such a name. The index
  // counts timeline.tracks, not the outputs, so it matches the numbers that trackPlace and the
  // listing print.
  if (spec.starts_with(kPlace)) {
    const std::string_view digits = std::string_view(spec).substr(kPlace.size());
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The digits must be used up to the end: "/tracks/" and "/tracks/2x" are refused, and so is
    // "/tracks/3" when there are three tracks, whose places run from 0 to 2.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        index >= timeline.tracks.size()) {
      usage(option + ": " + timeline.path() + " has no track at " + spec + " (it has " +
            std::to_string(timeline.tracks.size()) + ")");
    }
    for (const TrackOutput& output : outputs)
      if (output.track == timeline.tracks[index].get()) return output;
    // The track exists but is missing from the outputs, so there is nothing to bind it to.
    usage(option + ": the track at " + spec + " drives nothing and takes no binding");
  }
  std::vector<std::string> names;
  // Points into outputs, which must not change while the matches are in use. The result is
  // returned as a copy because outputs ends with this function.
  std::vector<const TrackOutput*> matches;
  for (const TrackOutput& output : outputs) {
    names.push_back(output.streamName);
    if (output.streamName == spec) matches.push_back(&output);
  }
  if (matches.empty()) {
    usage(option + ": " + timeline.path() + " has no track named " + spec + " (tracks: " + joined(names) + ")");
  }
  // Shared names are a normal state, for example after reset-names has called tracks NONE, so the
  // caller must choose by place instead of getting an arbitrary one.
  if (matches.size() > 1)
    usage(option + ": several tracks are named " + spec + "; name one by its place, /tracks/<index>");
  return *matches.front();
}

/// A binding the player's scene file can hold: nothing, an asset, or something in the player's own
/// scene. Objects of other scenes are kept through the records instead.
bool persistable(const Object* value, const Scene& playerScene) {
  if (value == nullptr) return true;
  // Reduces the value to its game object, directly or through the component's owner. What is
  // neither counts as an asset and passes below.
  const GameObject* object = objectCast<GameObject>(const_cast<Object*>(value));
  if (object == nullptr) {
    if (const auto* component = objectCast<Component>(const_cast<Object*>(value))) object = &component->gameObject();
  }
  // A template is not an object placed in a scene, so it can be referred to like an asset.
  if (object == nullptr || object->isTemplate()) return true;
  return object->scene() == &playerScene;
}

/// Makes the player's binding table what its scene file should hold: entries under their tracks'
/// current names, without the bindings into other scenes. Entries naming no track stay as they are.
void settlePlayerBindings(TimelinePlayer& player, const TimelineAsset& timeline, const Scene& playerScene) {
  for (const auto& track : timeline.tracks)
    if (track) (void)player.getBinding(*track); // ties every entry to its track before anything moves
  struct Entry {
    const TrackAsset* track;
    Handle<Object> value;
    bool keep;
  };
  // A copy of the table, since the clearing and setting below change the bindings that this loop
  // reads.
  std::vector<Entry> entries;
  bool change = false;
  for (const TrackBinding& binding : player.bindings()) {
    // Entries without a track are neither copied nor cleared, which is how they stay as they are.
    if (binding.resolved == nullptr) continue;
    const bool keep = persistable(binding.value.get(), playerScene);
    // Two things call for a rebuild: a value in another scene, and an entry still filed under a
    // former name, such as "A" for a track that is now "B".
    if (!keep || binding.track != binding.resolved->name()) change = true;
    entries.push_back(Entry{binding.resolved, binding.value, keep});
  }
  // Leaving an unchanged table alone keeps its order, so the scene's text does not differ for no
  // reason.
  if (!change) return;
  // Clears before setting anything, including the entries to be dropped. Setting while old entries
  // remained could leave a track's former name in the table.
  for (const Entry& entry : entries) player.clearBinding(*entry.track);
  std::vector<const TrackAsset*> added;
  for (const Entry& entry : entries) {
    // The first entry of a track is the one the player reads.
    if (!entry.keep || std::find(added.begin(), added.end(), entry.track) != added.end()) continue;
    player.setBinding(*entry.track, entry.value.get());
    added.push_back(entry.track);
  }
}

// Gives a track's place in the form findOutput accepts, so a message can be used for the next
// --bind. A track that is not in the timeline, or null, gives "?".
std::string trackPlace(const TimelineAsset& timeline, const TrackAsset* track) {
  for (std::size_t i = 0; i < timeline.tracks.size(); ++i)
    if (timeline.tracks[i].get() == track) return "/tracks/" + std::to_string(i);
  return "?";
}

/// The player's entries must find their own tracks again by name once read back from the file:
/// refuses to write a table in which two bound tracks share a name.
void checkPlayerBindings(const TimelinePlayer& player, const TimelineAsset& timeline, const Scene& playerScene,
                         const std::string& playerPath) {
  // Must run after settlePlayerBindings, which puts entries under current names and drops those
  // into other scenes. If tracks 0 and 1 are both NONE and track 1 is bound, a lookup of "NONE"
  // that yields track 0 would hand it the wrong binding, so the command stops before writing.
  for (const TrackBinding& binding : player.bindings()) {
    const TrackAsset* reads = timeline.findTrack(binding.track);
    if (binding.resolved == nullptr || reads == binding.resolved) continue;
    throw Fault{kExitFailure, "nothing written: " + playerPath + " in " + playerScene.path() +
                                  " binds its tracks by name, and its binding of the track at " +
                                  trackPlace(timeline, binding.resolved) + " would read back as one of the track at " +
                                  trackPlace(timeline, reads) + ", both being named " + binding.track +
                                  " (bind the track through a record instead, or reset and renumber in one step with "
                                  "'zoq bindings save --reset-names')"};
  }
}

/// Renaming every track "NONE" leaves the records of the current names matching no track, and the
/// bindings they keep into other scenes would be gone at the next save, which starts from what the
/// records still bind. One process that resets and saves keeps them.
void refuseOrphaningRecords(const TimelineAsset& timeline, const TimelineData& data) {
  std::vector<std::string> names;
  for (const TrackOutput& output : timeline.outputs()) {
    for (const TimelineTrackBinding& record : data.bindings) {
      const TimelineAsset* owner = record.playableAsset.get();
      // A record belongs to this timeline when its asset has the same name; the pointers are not
      // compared. Its stream name must also equal the track's current one.
      if (owner == nullptr || owner->name() != timeline.name() || record.streamName != output.streamName) continue;
      names.push_back(output.streamName);
      // One matching record is enough to put the track in the message once.
      break;
    }
  }
  // With no record matching a current name, the reset loses nothing, so it goes ahead without
  // --force.
  if (names.empty()) return;
  throw Fault{kExitFailure, "nothing written: the records of " + joined(names) + " in " + data.path() +
                                " would match no track once the tracks are named NONE, and the next save would drop "
                                "what they bind; reset and renumber in one step with 'zoq bindings save "
                                "--reset-names', or pass --force to reset the names all the same"};
}

// The word for a missing object is chosen by the caller: "unbound" for a track, "none" for a
// marker.
std::string objectText(World& world, const Object* object, const char* none) {
  return object == nullptr ? std::string(none) : snapshotReferenceText(world, *object, nullptr);
}

// Writes the place much as --bind takes it. Scene "Hall", root "Props" and object path "Shelf/Cup"
// give "Hall:/Props/Shelf/Cup". When the root and the object have the same name, the path is left
// out and the result is "Hall:/Props".
std::string recordPlace(const TimelineTrackBinding& record) {
  std::string place = record.sceneName + ":/" + record.rootName;
  if (record.rootName != record.objectName && !record.objectPath.empty()) place += "/" + record.objectPath;
  return place;
}

void printList(std::FILE* out, World& world, const PlayerSite& site, const std::vector<Scene*>& scenes) {
  const TimelineAsset& timeline = *site.timeline;
  const TimelineData& data = *site.data;
  std::fprintf(out, "timeline %s (%s)\n", timeline.path().c_str(), timeline.name().c_str());
  std::fprintf(out, "player %s:%s\n", site.object->scene()->sceneName().c_str(), site.object->path().c_str());
  std::fprintf(out, "data %s, counter %d\n", data.path().c_str(), static_cast<int>(data.counter));
  std::fprintf(out, "scene dependencies:\n");
  for (const std::string& scene : data.sceneDependancies) std::fprintf(out, "  %s\n", scene.c_str());

  std::fprintf(out, "tracks:\n");
  for (const TrackOutput& output : timeline.outputs()) {
    // Finds the track's place for the listing. The loop has no other end than a match, so it
    // relies on each output's track being in timeline.tracks.
    std::size_t index = 0;
    while (timeline.tracks[index].get() != output.track) ++index;
    std::fprintf(out, "  /tracks/%zu %s (%s): %s\n", index, output.streamName.c_str(),
                 output.track->type().name().c_str(),
                 objectText(world, site.player->getBinding(*output.track), "unbound").c_str());
  }

  std::fprintf(out, "records:\n");
  for (std::size_t i = 0; i < data.bindings.size(); ++i) {
    const TimelineTrackBinding& record = data.bindings[i];
    const TimelineAsset* owner = record.playableAsset.get();
    std::string status;
    // Caught for each record on its own: a lookup that fails becomes that record's status, and the
    // listing goes on with the next one.
    try {
      const Object* found = record.FindObject();
      status = found != nullptr ? "found" : "no " + record.type + " on the object";
    } catch (const Error& e) {
      status = e.what();
    }
    std::fprintf(out, "  %zu %s/%s -> %s (%s): %s\n", i, owner != nullptr ? owner->name().c_str() : "none",
                 record.streamName.c_str(), recordPlace(record).c_str(), record.type.c_str(), status.c_str());
  }

  std::fprintf(out, "markers:\n");
  for (Scene* scene : scenes) {
    for (const TimelineBinding* marker : site.controller->GetSceneBindings(scene)) {
      std::fprintf(out, "  %s:%s %s/%s -> %s\n", scene->sceneName().c_str(), marker->gameObject().path().c_str(),
                   marker->playableAssetName.c_str(), marker->streamName.c_str(),
                   objectText(world, marker->value.get(), "none").c_str());
    }
  }
}

// An empty slot yields an empty name instead of being skipped, so that position i means the same
// track in the lists taken before and after the operation.
std::vector<std::string> trackNames(const TimelineAsset& timeline) {
  std::vector<std::string> names;
  for (const auto& track : timeline.tracks) names.push_back(track ? track->name() : std::string());
  return names;
}

int runOperation(const BindingsOptions& options, std::FILE* out, std::FILE* err) {
  const BindingsOperation operation = options.operation;
  // Parsed before the project is opened, so a malformed --bind is reported without loading
  // anything.
  std::vector<BindRequest> binds;
  for (const std::string& text : options.bind) binds.push_back(parseBind(text));

  const std::unique_ptr<Project> project = Project::open(options.project);
  // Turns a scene name into its position in the build list, which is also its index in
  // settings().scenes. The option's name goes into the message, so one helper serves --scene,
  // --load and --bind.
  const auto sceneIndex = [&](World& world, const std::string& name, const std::string& option) {
    const int index = world.scenes().buildIndexOf(name);
    if (index < 0) {
      std::vector<std::string> names;
      for (const BuildScene& scene : project->settings().scenes) names.push_back(scene.name);
      usage(option + " " + name + ": no scene of that name in the build list (scenes: " + joined(names) + ")");
    }
    return index;
  };

  // A first look at the player's scene, in a world of its own, finds the timeline and its data, so
  // that the real load reads them before any scene: their objects then get the same instance ids
  // whatever the scenes hold (the records keep the tracks' ids), and saving twice writes the same.
  std::string timelinePath;
  std::string dataPath;
  {
    World scratch;
    project->install(scratch);
    const int index = sceneIndex(scratch, options.scene, "--scene");
    const BuildScene& entry = project->settings().scenes[static_cast<std::size_t>(index)];
    Scene& scene = scratch.scenes().createLoadedScene(entry, index);
    project->buildScene(entry, scene, scratch);
    const PlayerSite site = findPlayer(scene, options.player);
    // Just the two paths leave this block. The pointers in site die with the scratch world.
    timelinePath = site.timeline->path();
    dataPath = site.data->path();
  }
  // Loading into the scratch world has used up ids. The count starts over once that world is gone,
  // so that the load below does not depend on this first look.
  Object::resetInstanceIds();

  World world;
  // Sends log messages to err, leaving out to the results. The scratch world gets no such sink, so
  // messages from loading the player's scene are not printed from both loads.
  world.log().addSink([err](const LogRecord& record) {
    std::fprintf(err, "zoq: %s: %s\n", logLevelName(record.level), record.message.c_str());
  });
  project->install(world);
  (void)project->loadAsset(world, timelinePath, TimelineAsset::staticType());
  (void)project->loadAsset(world, dataPath, TimelineData::staticType());

  // The scenes: the player's, then those its records depend on, then the ones asked for. They are
  // built and marked loaded but never activated: no hook runs, so what is written back is what
  // the files hold plus the operation's changes.
  std::vector<Scene*> scenes;
  // Loads a scene once. A scene named by several options, or already loaded as a dependency, is
  // returned as it stands, with the changes made to it so far. The order of first loading is the
  // order of scenes, on which the text comparison at the end depends.
  const auto load = [&](int index) -> Scene& {
    for (Scene* scene : scenes)
      if (scene->buildIndex() == index) return *scene;
    const BuildScene& entry = project->settings().scenes[static_cast<std::size_t>(index)];
    Scene& scene = world.scenes().createLoadedScene(entry, index);
    scenes.push_back(&scene);
    project->buildScene(entry, scene, world);
    return scene;
  };
  Scene& playerScene = load(sceneIndex(world, options.scene, "--scene"));
  const PlayerSite site = findPlayer(playerScene, options.player);
  TimelinePlayer& player = *site.player;
  TimelineAsset& timeline = *site.timeline;
  TimelineData& data = *site.data;
  TimelineController& controller = *site.controller;

  for (const std::string& path : data.sceneDependancies) {
    const auto& list = project->settings().scenes;
    // The data lists dependencies by path, while the options use names, hence the separate search.
    // The position found is the build index.
    const auto it = std::find_if(list.begin(), list.end(), [&](const BuildScene& s) { return s.path == path; });
    if (it == list.end()) {
      std::fprintf(err, "zoq: note: %s depends on %s, which is not in the build list; it is not loaded\n",
                   data.path().c_str(), path.c_str());
      continue;
    }
    load(static_cast<int>(it - list.begin()));
  }
  for (const std::string& name : options.load) load(sceneIndex(world, name, "--load"));
  // Loads the scenes of the binds now, so that the texts taken below cover them. The load inside
  // the later bind loop then finds them present, and scenes does not grow after this point.
  for (const BindRequest& bind : binds) load(sceneIndex(world, bind.scene, "--bind " + bind.text + ": scene"));

  std::vector<std::string> before;
  // The positions are fixed: 0 is the data, 1 the timeline, and 2 + i is scenes[i]. These texts
  // must be taken before the first binding is set, or a change would go unnoticed and its file
  // unwritten.
  before.push_back(writeAsset(data));
  before.push_back(writeAsset(timeline));
  for (const Scene* scene : scenes) before.push_back(writeScene(*scene));
  const std::vector<std::string> namesBefore = trackNames(timeline);

  // What an editor would show: the player's own bindings, the ones asked for, and (for the
  // operations that save) the tracks bound again from their records.
  for (const BindRequest& bind : binds) {
    const TrackOutput output = findOutput(timeline, bind.track, "--bind " + bind.text);
    Scene& scene = load(sceneIndex(world, bind.scene, "--bind"));
    GameObject* object = findInScene(scene, bind.path);
    if (object == nullptr)
      usage("--bind " + bind.text + ": no object at " + bind.path + " in scene " + scene.sceneName());
    Object* value = object;
    const TypeInfo* target = output.targetType;
    // Three cases: a component type binds that component of the object, a type that a GameObject
    // fits binds the object itself, and other types are refused. Without a target type the object
    // is bound as it is.
    if (target != nullptr && target->isComponent()) {
      value = object->getComponent(*target);
      if (value == nullptr) {
        usage("--bind " + bind.text + ": the track drives a " + target->name() + " and " + object->path() +
              " has none");
      }
    } else if (target != nullptr && !GameObject::staticType().isA(*target)) {
      usage("--bind " + bind.text + ": the track drives a " + target->name() +
            ", which is an asset, not a scene object; bind it in the player's own bindings");
    }
    player.setBinding(*output.track, value);
  }
  std::vector<TrackOutput> unbound;
  // Taken up after the binds, so a track named by both --bind and --unbind ends up unbound.
  for (const std::string& spec : options.unbind) unbound.push_back(findOutput(timeline, spec, "--unbind " + spec));
  // Held by a stand-in while the records are read, so that none of them binds these tracks (or fails
  // to find an object for them).
  GameObject* standIn = unbound.empty() ? nullptr : world.createDetached("zoq bindings: left unbound", nullptr, false);
  for (const TrackOutput& output : unbound) player.setBinding(*output.track, standIn);

  if (usesRecords(operation) && options.resolve) {
    try {
      controller.ResolveBindings();
    } catch (const Error& e) {
      // Saving after a resolve that broke off would record just the tracks bound up to then and
      // lose the rest. Listing changes no file, so there a warning is enough.
      if (operation != BindingsOperation::List) {
        throw Fault{kExitContent, data.path() + ": " + e.what() +
                                      " (load its scene with --load, bind the track anew with --bind, leave it "
                                      "unbound with --unbind, or start from the player's own bindings with "
                                      "--no-resolve)"};
      }
      std::fprintf(err, "zoq: warning: %s: %s; the tracks after it were not bound from their records\n",
                   data.path().c_str(), e.what());
    }
  }
  for (const TrackOutput& output : unbound) player.clearBinding(*output.track);
  if (standIn != nullptr) world.destroyImmediate(standIn);

  if (operation == BindingsOperation::List) {
    printList(out, world, site, scenes);
    return kExitOk;
  }

  // Asked before the controller is called, while the tracks still have the names the records are
  // compared with.
  if (operation == BindingsOperation::ResetNames && !options.force) refuseOrphaningRecords(timeline, data);
  // Counted now because remove-all deletes the markers it has to report.
  const std::size_t markersBefore = controller.GetAllSceneBindings().size();
  try {
    switch (operation) {
    case BindingsOperation::Save:
      // The reset has to precede the save, which then numbers the tracks and writes the records
      // under the new names. The tracks keep their bindings in between, so no record is lost.
      if (options.resetNames) controller.ResetTrackNames();
      controller.SaveBindings();
      break;
    case BindingsOperation::UpdateNames: controller.UpdateTrackNames(); break;
    case BindingsOperation::ResetNames: controller.ResetTrackNames(); break;
    case BindingsOperation::Convert: controller.ConvertOldBindings(); break;
    case BindingsOperation::RemoveAll: controller.RemoveAllBindings(); break;
    case BindingsOperation::List: break;
    }
  } catch (const Error& e) {
    throw Fault{kExitContent, data.path() + ": " + e.what()};
  }

  // Runs after each operation that may write, since renamed tracks leave entries under old names
  // and binding may have added values from other scenes. The check needs the settled table.
  settlePlayerBindings(player, timeline, playerScene);
  checkPlayerBindings(player, timeline, playerScene, site.object->path());

  const std::vector<std::string> namesAfter = trackNames(timeline);
  std::size_t renamed = 0;
  // Compares by position, so the operations must leave the number of tracks as it was.
  for (std::size_t i = 0; i < namesAfter.size(); ++i) renamed += namesBefore[i] != namesAfter[i] ? 1u : 0u;
  switch (operation) {
  case BindingsOperation::Save:
  case BindingsOperation::Convert:
    std::fprintf(out, "%zu records of %s saved", data.bindings.size(), timeline.name().c_str());
    if (renamed > 0) std::fprintf(out, ", %zu tracks renamed", renamed);
    std::fprintf(out, "\n");
    break;
  case BindingsOperation::UpdateNames:
  case BindingsOperation::ResetNames: std::fprintf(out, "%zu tracks renamed\n", renamed); break;
  case BindingsOperation::RemoveAll: std::fprintf(out, "%zu markers removed\n", markersBefore); break;
  case BindingsOperation::List: break;
  }

  std::vector<ProjectFile> files;
  // The index is the position in before. The text is moved into the list after the comparison, and
  // an unchanged file is left untouched on disk.
  const auto changed = [&](std::size_t index, const std::string& path, std::string text) {
    if (text != before[index]) files.push_back(ProjectFile{path, std::move(text)});
  };
  changed(0, data.path(), writeAsset(data));
  changed(1, timeline.path(), writeAsset(timeline));
  // The first two positions belong to the data and the timeline, so scene 0 is compared with entry
  // 2.
  for (std::size_t i = 0; i < scenes.size(); ++i) changed(2 + i, scenes[i]->path(), writeScene(*scenes[i]));

  if (files.empty()) {
    std::fprintf(out, "no file changed\n");
    return kExitOk;
  }
  // A dry run takes the same path up to here, including the refusals, and prints the same list of
  // files. In a real run "wrote" is printed after writeProjectFiles has returned, so a failed
  // write does not claim success.
  if (!options.dryRun) writeProjectFiles(*project, files);
  for (const ProjectFile& file : files)
    std::fprintf(out, "%s %s\n", options.dryRun ? "would write" : "wrote", file.path.c_str());
  return kExitOk;
}

} // namespace

// Turns what runOperation throws into exit codes. Fault does not derive from std::exception and
// needs a handler of its own; the more specific errors stand before std::exception, which would
// otherwise take them. Each handler flushes out before printing to err, so that results come
// before the message when both go to one terminal.
int runBindings(const BindingsOptions& options, std::FILE* out, std::FILE* err) {
  registerEngineTypes();
  game::registerGameTypes();
  try {
    const int code = runOperation(options, out, err);
    std::fflush(out);
    return code;
  } catch (const Fault& fault) {
    std::fflush(out);
    std::fprintf(err, "zoq: %s\n", fault.message.c_str());
    return fault.exitCode;
  } catch (const ContentError& e) {
    std::fflush(out);
    std::fprintf(err, "%s\n", contentErrorText(e).c_str());
    return kExitContent;
  } catch (const WriteError& e) {
    std::fflush(out);
    std::fprintf(err, "zoq: %s\n", e.what());
    return kExitFailure;
  } catch (const std::exception& e) {
    std::fflush(out);
    std::fprintf(err, "zoq: bindings %s failed: %s\n", bindingsOperationName(options.operation), e.what());
    return kExitFailure;
  }
}

} // namespace zoq::app
