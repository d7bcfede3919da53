// `zoq bindings`: the timeline controller's authoring operations, run by the built binary on a copy
// of a small project, then the written files read back through the engine.
//
// The fixture (tests/fixtures/app/bindings): scene Stage holds the player /Director of
// timelines/Show.json with its controller and data (timelines/Show.bindings.json, which depends on
// scenes/Props.json). Show's tracks: /tracks/0 "Old###3" (audio), /tracks/1 "Show###5"
// (activation), /tracks/2 "NONE" (activation, bound in the player's own table to /Spot), /tracks/3
// "Notes" (drives nothing). Props holds /Props/Radio (an audio source) and /Props/Shelf/Lamp, which
// carries a hand-written marker of Show###5; Extra holds /Crate with a marker of another timeline.

#include "project_writer.hpp"
#include "test_world.hpp"
#include "zoq_process.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/game/timeline_bindings/timeline_binding.hpp"
#include "zoq/game/timeline_bindings/timeline_controller.hpp"
#include "zoq/game/timeline_bindings/timeline_data.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;
using game::TimelineBinding;
using game::TimelineData;
using game::TimelineTrackBinding;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

const std::vector<std::string> kProjectFiles{"timelines/Show.json", "timelines/Show.bindings.json", "scenes/Stage.json",
                                             "scenes/Props.json", "scenes/Extra.json"};

/// Every file of a project folder, by relative path.
std::map<std::string, std::string> contents(const fs::path& folder) {
  // Sorted by path, so two snapshots compare equal whatever order the directory is read in, and an
  // added or deleted file shows up as well as a changed one.
  std::map<std::string, std::string> files;
  // The iterator does not enter linked directories, while a link to a regular file is read through
  // and listed under the link's own name.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).generic_string()] = readFile(entry.path());
  }
  return files;
}

/// A project's files as the engine reads them: assets loaded, scenes built into loaded scenes
/// without activating them.
class ReadBack {
public:
  // The order matters to everything below: types are registered before the project is opened, and
  // the world is connected to the project before any asset or scene is asked for.
  explicit ReadBack(const fs::path& folder) {
    registerAllTypes();
    project_ = Project::open(folder);
    world_ = std::make_unique<World>();
    project_->install(*world_);
  }
  // The path must name a timeline of the project, since the result is dereferenced directly. Tests
  // compare its address with references held by records and markers, so one ReadBack has to serve
  // for the whole comparison.
  TimelineAsset& timeline(const std::string& path) {
    return *static_cast<TimelineAsset*>(project_->loadAsset(*world_, path, TimelineAsset::staticType()));
  }
  TimelineData& data(const std::string& path) {
    return *static_cast<TimelineData*>(project_->loadAsset(*world_, path, TimelineData::staticType()));
  }
  // Each call builds the scene into a newly created loaded scene. Tests therefore call it once per
  // scene and keep the reference when they compare object addresses.
  Scene& scene(const std::string& name) {
    const int index = world_->scenes().buildIndexOf(name);
    // The name must be in the build list: a negative index would turn into a huge size_t and make
    // at() throw.
    const BuildScene& entry = project_->settings().scenes.at(static_cast<std::size_t>(index));
    Scene& scene = world_->scenes().createLoadedScene(entry, index);
    project_->buildScene(entry, scene, *world_);
    return scene;
  }
  static GameObject& at(const Scene& scene, const std::string& path) {
    // For "/Props/Shelf/Lamp" the root name is "Props" and the search below it is for
    // "Shelf/Lamp". For "/Spot" there is no further slash, so the whole rest is the root name and
    // the root itself is returned.
    const std::string rest = path.substr(1);
    const std::string rootName = rest.substr(0, rest.find('/'));
    for (GameObject* root : scene.roots()) {
      if (root->name() != rootName) continue;
      if (rest == rootName) return *root;
      if (Transform* found = root->transform().find(rest.substr(rootName.size() + 1))) return found->gameObject();
    }
    // Thrown instead of returning null, so a wrong path ends the test with the path in its
    // message.
    throw std::runtime_error("no object at " + path);
  }
  /// "<timeline>/<stream> -> <bound thing>" for each marker on `object`.
  static std::vector<std::string> markers(const GameObject& object) {
    // An object can carry several markers; they are listed in component order, which the
    // ElementsAre checks rely on.
    std::vector<TimelineBinding*> found;
    object.getComponents(found);
    std::vector<std::string> out;
    for (const TimelineBinding* m : found) {
      const Object* value = m->value.get();
      std::string thing = value == nullptr ? "none" : value->type().shortName();
      out.push_back(m->playableAssetName + "/" + m->streamName + " -> " + thing);
    }
    return out;
  }

private:
  std::unique_ptr<Project> project_; // outlives the world, its scene source
  std::unique_ptr<World> world_;
};

class BindingsCommand : public ::testing::Test {
protected:
  // Every test changes its own copy, which leaves the fixture as the reference for checking that a
  // file was not touched.
  BindingsCommand() { fs::copy(appFixture("bindings"), project(), fs::copy_options::recursive); }

  [[nodiscard]] fs::path project() const { return scratch_.path() / "project"; }
  [[nodiscard]] std::string file(const std::string& relative) const { return readFile(project() / relative); }

  /// `zoq bindings <operation> PROJECT --scene Stage --player /Director <extra...>`.
  ZoqRun bindings(const std::string& operation, const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args{"bindings", operation,  project().string(), "--scene",
                                  "Stage",    "--player", "/Director"};
    // The extra options follow the fixed ones, so a test states only what differs from the usual
    // scene and player.
    args.insert(args.end(), extra.begin(), extra.end());
    return runZoq(args, scratch_.path());
  }
  /// save with the two tracks of Props bound on the command line.
  ZoqRun saveWithProps() const {
    // These are the fixture's original track names. After one save the first track is called
    // Show###0, so a second save has to name it differently, for example by its place.
    return bindings("save", {"--bind", "Old###3=Props:/Props/Radio", "--bind", "Show###5=Props:/Props/Shelf/Lamp"});
  }

  ScratchDir scratch_;
};

// Counting starts at 0: "Old###3" takes 0, "NONE" takes 1 and the counter ends at 2. That makes
// two renamed tracks but three records, because Show###5 is bound without needing a new name and
// Notes has nothing to bind.
TEST_F(BindingsCommand, SaveNamesTheTracksAndWritesARecordAndAMarkerPerBoundTrack) {
  const ZoqRun run = saveWithProps();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty());
  // The whole text is compared, so the order of the written files is checked too: data, timeline,
  // the player's scene, then the other scene.
  EXPECT_EQ(run.out, "3 records of Show saved, 2 tracks renamed\n"
                     "wrote timelines/Show.bindings.json\n"
                     "wrote timelines/Show.json\n"
                     "wrote scenes/Stage.json\n"
                     "wrote scenes/Props.json\n");
  EXPECT_EQ(file("scenes/Extra.json"), readFile(appFixture("bindings") / "scenes/Extra.json")); // not loaded

  ReadBack read(project());
  TimelineAsset& show = read.timeline("timelines/Show.json");
  // A name of another timeline and "NONE" get the next numbers; a name of the scheme is kept, even
  // above the counter; the track that drives nothing keeps its name.
  std::vector<std::string> names;
  for (const auto& track : show.tracks) names.push_back(track->name());
  EXPECT_THAT(names, ElementsAre("Show###0", "Show###5", "Show###1", "Notes"));

  TimelineData& data = read.data("timelines/Show.bindings.json");
  EXPECT_EQ(data.counter, 2);
  // Scene paths in order of discovery: Props was listed, the player's own scene came with /Spot.
  EXPECT_THAT(data.sceneDependancies, ElementsAre("scenes/Props.json", "scenes/Stage.json"));
  struct Expected {
    const char* stream;
    const char* scene;
    const char* root;
    const char* path;
    const char* object;
    const char* type;
    std::size_t track;
  };
  // A record's path is relative to its root object, so /Props/Radio is root "Props" with path
  // "Radio", and a root object such as /Spot has an empty path. The type is what the track drives:
  // an audio source for the audio track, the object itself for activation tracks.
  const Expected expected[] = {
      {"Show###0", "Props", "Props", "Radio", "Radio", "zoq::AudioSource", 0},
      {"Show###5", "Props", "Props", "Shelf/Lamp", "Lamp", "zoq::GameObject", 1},
      {"Show###1", "Stage", "Spot", "", "Spot", "zoq::GameObject", 2},
  };
  // Has to stop the test on a mismatch, because the loop uses the same index for both lists.
  ASSERT_EQ(data.bindings.size(), std::size(expected));
  for (std::size_t i = 0; i < data.bindings.size(); ++i) {
    SCOPED_TRACE(expected[i].stream);
    const TimelineTrackBinding& record = data.bindings[i];
    EXPECT_EQ(record.streamName, expected[i].stream);
    EXPECT_EQ(record.sceneName, expected[i].scene);
    EXPECT_EQ(record.rootName, expected[i].root);
    EXPECT_EQ(record.objectPath, expected[i].path);
    EXPECT_EQ(record.objectName, expected[i].object);
    EXPECT_EQ(record.type, expected[i].type);
    EXPECT_EQ(record.playableAsset.get(), &show);
    EXPECT_EQ(record.streamObject.get(), show.tracks[expected[i].track].get()); // read back through its place
    // The number itself is not fixed here, only that one was given; further down the radio's
    // marker must carry the same one as its record.
    EXPECT_NE(record.streamObjectID, 0);
  }

  Scene& props = read.scene("Props");
  Scene& stage = read.scene("Stage");
  EXPECT_THAT(ReadBack::markers(ReadBack::at(props, "/Props/Radio")), ElementsAre("Show/Show###0 -> AudioSource"));
  // The lamp already had a marker for Show###5 in the fixture. A single entry shows that save
  // reused it and did not add a second.
  EXPECT_THAT(ReadBack::markers(ReadBack::at(props, "/Props/Shelf/Lamp")), ElementsAre("Show/Show###5 -> GameObject"));
  EXPECT_THAT(ReadBack::markers(ReadBack::at(stage, "/Spot")), ElementsAre("Show/Show###1 -> GameObject"));
  std::vector<TimelineBinding*> radio;
  ReadBack::at(props, "/Props/Radio").getComponents(radio);
  // Marker and record must lead to the same track object, not merely to tracks with equal names.
  EXPECT_EQ(radio.front()->streamObject.get(), show.tracks[0].get());
  EXPECT_EQ(radio.front()->streamObjectID, data.bindings[0].streamObjectID);
  EXPECT_EQ(radio.front()->sceneName, "Props");

  // The player's own table keeps only its scene's binding, under the track's new name.
  auto& player = *ReadBack::at(stage, "/Director").getComponent<TimelinePlayer>();
  // The two Props bindings are absent here although they were given on the command line: they live
  // in the records. The size is asserted because the next lines index the first entry.
  ASSERT_EQ(player.bindings().size(), 1u);
  EXPECT_EQ(player.bindings()[0].track, "Show###1");
  EXPECT_EQ(player.bindings()[0].value.get(), &ReadBack::at(stage, "/Spot"));

  // A separate run of the program, so the listing comes from the written files and not from
  // anything the save still had in memory. A component's type follows in brackets only when the
  // binding is to a component and not to the object itself.
  const ZoqRun list = bindings("list");
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out, "timeline timelines/Show.json (Show)\n"
                      "player Stage:/Director\n"
                      "data timelines/Show.bindings.json, counter 2\n"
                      "scene dependencies:\n"
                      "  scenes/Props.json\n"
                      "  scenes/Stage.json\n"
                      "tracks:\n"
                      "  /tracks/0 Show###0 (zoq::AudioTrack): Props:/Props/Radio (AudioSource)\n"
                      "  /tracks/1 Show###5 (zoq::ActivationTrack): Props:/Props/Shelf/Lamp\n"
                      "  /tracks/2 Show###1 (zoq::ActivationTrack): Stage:/Spot\n"
                      "records:\n"
                      "  0 Show/Show###0 -> Props:/Props/Radio (zoq::AudioSource): found\n"
                      "  1 Show/Show###5 -> Props:/Props/Shelf/Lamp (zoq::GameObject): found\n"
                      "  2 Show/Show###1 -> Stage:/Spot (zoq::GameObject): found\n"
                      "markers:\n"
                      "  Stage:/Spot Show/Show###1 -> Stage:/Spot\n"
                      "  Props:/Props/Radio Show/Show###0 -> Props:/Props/Radio (AudioSource)\n"
                      "  Props:/Props/Shelf/Lamp Show/Show###5 -> Props:/Props/Shelf/Lamp\n");
}

TEST_F(BindingsCommand, SavingAgainWritesNothingAndLeavesEveryByteAsItWas) {
  ASSERT_EQ(saveWithProps().exitCode, 0);
  // Taken after the first save, as that one does rename tracks and write files. From here on the
  // project must already be in its final form.
  const auto saved = contents(project());
  // Once from the records alone, once with the same bindings asked for again.
  for (const bool again : {false, true}) {
    // The second path is written without its leading slash, Props:Props/Shelf/Lamp, and must
    // select the same object as /Props/Shelf/Lamp.
    SCOPED_TRACE(again ? "with the bindings asked for again" : "from the records");
    // The tracks are renamed by now: named by their places.
    const ZoqRun run =
        again
            ? bindings("save", {"--bind", "/tracks/0=Props:/Props/Radio", "--bind", "/tracks/1=Props:Props/Shelf/Lamp"})
            : bindings("save");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // With no track renamed, the summary has no part about renaming.
    EXPECT_EQ(run.out, "3 records of Show saved\nno file changed\n");
    EXPECT_EQ(contents(project()), saved);
  }
}

TEST_F(BindingsCommand, UpdateNamesRenamesOnlyTracksOutsideTheScheme) {
  const ZoqRun run = bindings("update-names");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The data file is written although no record is saved, because it holds the counter. Props is
  // missing from the list: only the player's own scene has a table entry to rename.
  EXPECT_EQ(run.out, "2 tracks renamed\n"
                     "wrote timelines/Show.bindings.json\n"
                     "wrote timelines/Show.json\n"
                     "wrote scenes/Stage.json\n");
  ReadBack read(project());
  TimelineAsset& show = read.timeline("timelines/Show.json");
  EXPECT_EQ(show.tracks[0]->name(), "Show###0");
  EXPECT_EQ(show.tracks[1]->name(), "Show###5");
  EXPECT_EQ(show.tracks[2]->name(), "Show###1");
  TimelineData& data = read.data("timelines/Show.bindings.json");
  EXPECT_EQ(data.counter, 2);
  // The name and counter checks above pass without any record existing, so this separates renaming
  // from saving.
  EXPECT_THAT(data.bindings, IsEmpty()); // renaming saves nothing
  // The player's entry follows its track; the markers are left alone.
  Scene& stage = read.scene("Stage");
  EXPECT_EQ(ReadBack::at(stage, "/Director").getComponent<TimelinePlayer>()->bindings().at(0).track, "Show###1");
  EXPECT_EQ(file("scenes/Props.json"), readFile(appFixture("bindings") / "scenes/Props.json"));
}

// The first save leaves the names Show###0, Show###5 and Show###1. Renumbering in track order
// gives 0, 1 and 2, so the first track keeps its name, two are renamed and the counter ends at 3.
TEST_F(BindingsCommand, SaveWithResetNamesNumbersEveryTrackAgainFromZero) {
  ASSERT_EQ(saveWithProps().exitCode, 0);
  const ZoqRun run = bindings("save", {"--reset-names"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith("3 records of Show saved, 2 tracks renamed\n"));

  ReadBack read(project());
  TimelineAsset& show = read.timeline("timelines/Show.json");
  EXPECT_EQ(show.tracks[0]->name(), "Show###0");
  EXPECT_EQ(show.tracks[1]->name(), "Show###1");
  EXPECT_EQ(show.tracks[2]->name(), "Show###2");
  TimelineData& data = read.data("timelines/Show.bindings.json");
  EXPECT_EQ(data.counter, 3);
  // Each name is checked together with its object because Show###1 changes hands: it belonged to
  // the spot's track and now belongs to the lamp's. Matching by old name would bind the wrong
  // object.
  std::vector<std::string> streams;
  for (const TimelineTrackBinding& record : data.bindings)
    streams.push_back(record.streamName + " " + record.objectName);
  EXPECT_THAT(streams, ElementsAre("Show###0 Radio", "Show###1 Lamp", "Show###2 Spot"));
  // The lamp keeps its marker of the old name beside the new one; the spot's marker of Show###1,
  // now the lamp's track, is stale and goes.
  Scene& props = read.scene("Props");
  Scene& stage = read.scene("Stage");
  EXPECT_THAT(ReadBack::markers(ReadBack::at(props, "/Props/Shelf/Lamp")),
              ElementsAre("Show/Show###5 -> GameObject", "Show/Show###1 -> GameObject"));
  EXPECT_THAT(ReadBack::markers(ReadBack::at(stage, "/Spot")), ElementsAre("Show/Show###2 -> GameObject"));
  EXPECT_EQ(ReadBack::at(stage, "/Director").getComponent<TimelinePlayer>()->bindings().at(0).track, "Show###2");
}

// The project is saved first so that there are records to lose. Renaming every track to NONE would
// cut those records off from their tracks, and the command has to notice that before writing.
TEST_F(BindingsCommand, ResetNamesAloneRefusesToWriteWhatCouldNotBeReadBack) {
  ASSERT_EQ(saveWithProps().exitCode, 0);
  const auto saved = contents(project());
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    const char* message;
  };
  // The second case passes --force to get beyond the first refusal, and meets another one that
  // force does not lift.
  const Case cases[] = {
      {"records would match no track", {}, "would match no track once the tracks are named NONE"},
      // Forced past the records, the player's own table still names two tracks "NONE".
      {"two bound tracks named alike",
       {"--force"},
       "its binding of the track at /tracks/2 would read back as one of "
       "the track at /tracks/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZoqRun run = bindings("reset-names", c.extra);
    // Exit code 1 is a refusal to write. The other tests expect 2 for a mistake on the command
    // line and 3 for faulty project content.
    EXPECT_EQ(run.exitCode, 1);
    // The message also has to point to --reset-names, the option of save that renumbers the tracks
    // and keeps their bindings.
    EXPECT_THAT(run.err, AllOf(StartsWith("zoq: nothing written: "), HasSubstr(c.message), HasSubstr("--reset-names")));
    // Checked after each case, which also lets the next case start from the same saved project.
    EXPECT_EQ(contents(project()), saved);
  }
}

TEST_F(BindingsCommand, ConvertBindsUnboundTracksFromTheirMarkersThenSaves) {
  // Runs on the fixture as it is, without a save before it, so the lamp's binding can come only
  // from its marker.
  const ZoqRun run = bindings("convert");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ReadBack read(project());
  TimelineData& data = read.data("timelines/Show.bindings.json");
  // The unbound radio track is still renamed and uses up number 0, which is why the spot's track
  // is Show###1 here.
  std::vector<std::string> records;
  for (const TimelineTrackBinding& record : data.bindings)
    records.push_back(record.streamName + " " + record.objectName);
  // The lamp's hand-written marker binds Show###5; the radio has no marker and stays unbound.
  EXPECT_THAT(records, ElementsAre("Show###5 Lamp", "Show###1 Spot"));
  Scene& props = read.scene("Props");
  std::vector<TimelineBinding*> lamp;
  ReadBack::at(props, "/Props/Shelf/Lamp").getComponents(lamp);
  // One marker means the existing one was completed in place. The assertion also guards the index
  // in the next line.
  ASSERT_EQ(lamp.size(), 1u);
  EXPECT_EQ(lamp[0]->streamObject.get(), read.timeline("timelines/Show.json").tracks[1].get()); // filled in
}

// The four markers are those of the spot, the radio and the lamp after the save, plus the one on
// /Crate, which belongs to another timeline.
TEST_F(BindingsCommand, RemoveAllRemovesTheMarkersOfEveryTimelineInTheLoadedScenes) {
  ASSERT_EQ(saveWithProps().exitCode, 0);
  const std::string records = file("timelines/Show.bindings.json");
  // Extra is not among the data's scene dependencies, so its marker is reached only because the
  // scene is loaded by option.
  const ZoqRun run = bindings("remove-all", {"--load", "Extra"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "4 markers removed\n"
                     "wrote scenes/Stage.json\n"
                     "wrote scenes/Props.json\n"
                     "wrote scenes/Extra.json\n");
  // Searching the text for the type name covers every object in the file, including any the test
  // does not know about.
  for (const char* scene : {"scenes/Stage.json", "scenes/Props.json", "scenes/Extra.json"})
    EXPECT_THAT(file(scene), Not(HasSubstr("TimelineBinding"))) << scene;
  // Removing markers touches scenes only; the records stay as they were, byte for byte.
  EXPECT_EQ(file("timelines/Show.bindings.json"), records);
}

TEST_F(BindingsCommand, UnbindAndNoResolveDropRecordsThatNoLongerFindTheirObject) {
  ASSERT_EQ(saveWithProps().exitCode, 0);
  // The radio's record now points at an object that is not there.
  std::string data = file("timelines/Show.bindings.json");
  // Both fields change together, so the record looks as if it had been saved for an object called
  // Gone. The text searched for must be present: otherwise find returns npos and replace throws,
  // which ends the test instead of leaving the data unchanged.
  for (const std::string from : {"\"objectPath\": \"Radio\"", "\"objectName\": \"Radio\""}) {
    data.replace(data.find(from), from.size(), std::string(from).replace(from.find("Radio"), 5, "Gone"));
  }
  scratch_.write("project/timelines/Show.bindings.json", data);

  // A plain save resolves the records first, so one that finds no object stops the whole save, and
  // the message offers --unbind as a way on.
  const ZoqRun refused = bindings("save");
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_THAT(refused.err, AllOf(StartsWith("zoq: timelines/Show.bindings.json: Can't find object at path Props/Gone "
                                            "in scene Props"),
                                 HasSubstr("--unbind")));
  // The failed save must leave even the faulty record in place.
  EXPECT_EQ(file("timelines/Show.bindings.json"), data);

  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::vector<std::string> kept;
  };
  // With --unbind only the named track loses its record and the other two are still resolved. With
  // --no-resolve the records are not consulted, so the lamp's binding is dropped too, although its
  // object exists.
  const Case cases[] = {
      {"unbind that track", {"--unbind", "Show###0"}, {"Show###5", "Show###1"}},
      // Without the records only the player's own binding is left.
      {"start from the player's own bindings", {"--no-resolve"}, {"Show###1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Put back for each case, because a successful save has rewritten the file without the faulty
    // record.
    scratch_.write("project/timelines/Show.bindings.json", data);
    const ZoqRun run = bindings("save", c.extra);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ReadBack read(project());
    std::vector<std::string> streams;
    for (const TimelineTrackBinding& record : read.data("timelines/Show.bindings.json").bindings)
      streams.push_back(record.streamName);
    // Compares the order as well as the names; records are expected in track order.
    EXPECT_EQ(streams, c.kept);
  }
}

TEST_F(BindingsCommand, MistakesAreRefusedWithTheirExitCodeAndNothingIsWritten) {
  // One snapshot serves for all cases, as each must leave the folder exactly as it was.
  const auto before = contents(project());
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const std::string p = project().string();
  const std::vector<std::string> site{"--scene", "Stage", "--player", "/Director"};
  // Builds a complete command line for cases whose mistake lies in an extra option. Cases that
  // test a missing or wrong scene, player or project spell out their arguments instead.
  const auto with = [&](std::string operation, std::vector<std::string> extra) {
    std::vector<std::string> args{"bindings", std::move(operation), p};
    args.insert(args.end(), site.begin(), site.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  // The expected texts are fragments that name the faulty value and, for several cases, the valid
  // choices. The last case differs in its exit code: its command line is well formed, but the
  // scratch folder is only the parent of the project and has no project.json itself.
  const Case cases[] = {
      {"no operation", {"bindings"}, 2, "'zoq bindings' needs an operation: save, update-names"},
      {"no project", {"bindings", "save", "--scene", "Stage", "--player", "/Director"}, 2, "PROJECT is required"},
      {"no player", {"bindings", "save", p, "--scene", "Stage"}, 2, "--player is required"},
      {"an option of another operation", with("list", {"--dry-run"}), 2, "--dry-run"},
      {"a scene not in the build list",
       {"bindings", "save", p, "--scene", "Attic", "--player", "/Director"},
       2,
       "--scene Attic: no scene of that name in the build list (scenes: Stage, Props, Extra)"},
      {"no object at the player's path",
       {"bindings", "save", p, "--scene", "Stage", "--player", "/Nobody"},
       2,
       "--player /Nobody: no object at that path in scene Stage"},
      {"no controller on the object",
       {"bindings", "save", p, "--scene", "Stage", "--player", "/Spot"},
       2,
       "--player /Spot: the object has no TimelineController"},
      {"an unknown scene to load", with("save", {"--load", "Attic"}), 2, "--load Attic: no scene"},
      {"a binding without a scene", with("save", {"--bind", "Show###5=/Props"}), 2, "expected TRACK=SCENE:/Path"},
      {"an unknown track", with("save", {"--bind", "Show###9=Props:/Props"}), 2,
       "has no track named Show###9 (tracks: Old###3, Show###5, NONE)"},
      {"a track that drives nothing", with("save", {"--bind", "/tracks/3=Props:/Props"}), 2,
       "the track at /tracks/3 drives nothing"},
      {"an object without the driven component", with("save", {"--bind", "Old###3=Props:/Props/Shelf"}), 2,
       "the track drives a zoq::AudioSource and /Props/Shelf has none"},
      {"no object to bind", with("save", {"--bind", "Old###3=Props:/Props/Gone"}), 2, "no object at /Props/Gone"},
      {"an unknown track to unbind", with("save", {"--unbind", "Nothing"}), 2, "--unbind Nothing: "},
      {"a folder that is no project",
       {"bindings", "list", scratch_.path().string(), "--scene", "S", "--player", "/P"},
       3,
       "project.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZoqRun run = runZoq(c.args, scratch_.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_THAT(run.err, AllOf(StartsWith("zoq: "), HasSubstr(c.message)));
    // Covers mistakes found late as well, such as a --bind whose object lacks the driven
    // component, which is known only after the scene has been loaded.
    EXPECT_EQ(contents(project()), before);
  }
}

TEST_F(BindingsCommand, TracksSharingANameAreNamedByTheirPlace) {
  std::string show = file("timelines/Show.json");
  // The length 10 is the eight characters of Show###5 and its two quotes. Afterwards the tracks at
  // /tracks/1 and /tracks/2 are both called NONE.
  show.replace(show.find("\"Show###5\""), 10, "\"NONE\"");
  scratch_.write("project/timelines/Show.json", show);
  // A shared name must not silently pick the first match, so this is refused as a command-line
  // mistake.
  const ZoqRun ambiguous = bindings("save", {"--bind", "NONE=Props:/Props/Shelf/Lamp"});
  EXPECT_EQ(ambiguous.exitCode, 2);
  EXPECT_THAT(ambiguous.err, HasSubstr("several tracks are named NONE; name one by its place, /tracks/<index>"));

  const ZoqRun run = bindings("save", {"--bind", "/tracks/1=Props:/Props/Shelf/Lamp"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ReadBack read(project());
  // The tracks are numbered in order, Old###3 as 0 and the two NONE tracks as 1 and 2. A single
  // record therefore also shows that /tracks/2 is left unbound.
  TimelineData& data = read.data("timelines/Show.bindings.json");
  std::vector<std::string> records;
  for (const TimelineTrackBinding& record : data.bindings) records.push_back(record.streamName + " " + record.objectName);
  // The player's own entry "NONE" was the first NONE track's: /tracks/1, now bound to the lamp.
  EXPECT_THAT(records, ElementsAre("Show###1 Lamp"));
}

TEST_F(BindingsCommand, AControllerMissingItsPartsIsAContentError) {
  struct Case {
    const char* what;
    const char* controller;
    const char* message;
  };
  // Each controller lacks one of its two references. In the first case a TimelinePlayer sits on
  // the same object, yet the error is still expected: the player is taken from pd and not looked
  // up beside the controller.
  const Case cases[] = {
      {"no player", R"({"type": "TimelineController", "data": "timelines/Show.bindings.json"})",
       "zoq: scenes/Stage.json: /Director: the TimelineController has no timeline player (pd)"},
      {"no data", R"({"type": "TimelineController", "pd": "/Director"})",
       "zoq: scenes/Stage.json: /Director: the TimelineController has no TimelineData asset (data)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaces the whole scene with a single object. The raw string stops inside the component
    // list, and the case's controller is added before the brackets are closed.
    scratch_.write("project/scenes/Stage.json", std::string(R"({"objects": [{"name": "Director", "components": [
                     {"type": "TimelinePlayer", "playableAsset": "timelines/Show.json"}, )") +
                                                    c.controller + "]}]}");
    const ZoqRun run = bindings("save");
    EXPECT_EQ(run.exitCode, 3);
    // The full line is compared, so it names the file, the object and the missing field.
    EXPECT_EQ(run.err, std::string(c.message) + "\n");
  }
}

// --- Writing files ------------------------------------------------------------------------

class ProjectFiles : public BindingsCommand {
protected:
  // The base class has copied the project by now, so the opened project is the scratch copy. These
  // tests call the writer directly and not through the program.
  ProjectFiles() {
    registerAllTypes();
    opened_ = Project::open(project());
  }
  std::unique_ptr<Project> opened_;
};

TEST_F(ProjectFiles, PathsOutsideTheProjectAreRefusedBeforeAnythingIsWritten) {
  const fs::path outside = scratch_.path() / "outside";
  fs::create_directories(outside);
  // A link inside the project that leads out of it. Its path looks harmless as text, so a check
  // has to follow the link to refuse it.
  fs::create_directory_symlink(outside, project() / "elsewhere");
  const auto before = contents(project());
  // In order: a path climbing out, an absolute path, one through the linked folder, one that
  // climbs out from inside a valid folder, and an empty path.
  const std::string refused[] = {"../outside/x.json", (outside / "x.json").string(), "elsewhere/x.json",
                                 "timelines/../../outside/x.json", ""};
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    // A good file first: nothing at all is written when any path is refused.
    const std::vector<app::ProjectFile> files{{"timelines/Show.json", "changed\n"}, {path, "text\n"}};
    try {
      app::writeProjectFiles(*opened_, files);
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "written";
    } catch (const ContentError& e) {
      // The error carries the path as it was given, not its resolved form.
      EXPECT_EQ(e.file(), path);
      EXPECT_THAT(e.message(), StartsWith("not written: "));
    }
    EXPECT_EQ(contents(project()), before);
    // Checked on its own because the project snapshot does not look inside the linked folder.
    EXPECT_THAT(contents(outside), IsEmpty());
  }
}

TEST_F(ProjectFiles, AFileIsReplacedWholeKeepingItsPermissionsAndALinkIsWrittenThrough) {
  ::chmod((project() / "timelines/Show.json").c_str(), 0600);
  // A relative link target is resolved from the link's own folder, so this leads to
  // timelines/Show.bindings.json.
  fs::create_symlink("Show.bindings.json", project() / "timelines/alias.json");
  app::writeProjectFiles(*opened_, {{"timelines/Show.json", "one\n"}, {"timelines/alias.json", "two\n"}});
  EXPECT_EQ(file("timelines/Show.json"), "one\n");
  // 0600 is narrower than what a new file usually gets, so a replacement that did not carry the
  // permissions over would fail here.
  EXPECT_EQ(fs::status(project() / "timelines/Show.json").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  // Replacing the link itself would leave a regular file here and the old text in
  // Show.bindings.json; this and the next check rule that out together.
  EXPECT_TRUE(fs::is_symlink(project() / "timelines/alias.json"));
  EXPECT_EQ(file("timelines/Show.bindings.json"), "two\n");
  // Looks at the folder that holds both written files, where a leftover would carry .zoq- in its
  // name.
  for (const auto& entry : fs::directory_iterator(project() / "timelines")) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".zoq-"))) << "a temporary file is left";
  }
}

TEST_F(BindingsCommand, AnAssetLinkedFromOutsideTheProjectIsNeitherReadNorWritten) {
  const fs::path outside = scratch_.path() / "outside.json";
  // The outside copy has valid content, so the refusal can only be due to where the link leads.
  fs::copy_file(project() / "timelines/Show.bindings.json", outside);
  fs::remove(project() / "timelines/Show.bindings.json");
  fs::create_symlink(outside, project() / "timelines/Show.bindings.json");
  const std::string text = readFile(outside);
  const ZoqRun run = saveWithProps();
  EXPECT_EQ(run.exitCode, 3);
  // The error names the scene, which holds the reference to the linked asset, and not the asset
  // file.
  EXPECT_THAT(run.err, AllOf(StartsWith("zoq: scenes/Stage.json: "), HasSubstr("leads outside the project folder")));
  EXPECT_EQ(readFile(outside), text);
}

// --- The demo -----------------------------------------------------------------------------

class DemoBindings : public ::testing::Test {
protected:
  // The demo is copied out of the source tree first, so a save that did write something would
  // change only the scratch copy.
  DemoBindings() { fs::copy(fs::path(ZOQ_SOURCE_DIR) / "content" / "demo", project(), fs::copy_options::recursive); }
  [[nodiscard]] fs::path project() const { return scratch_.path() / "demo"; }
  ZoqRun bindings(const std::string& operation, const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args{"bindings", operation,  project().string(), "--scene",
                                  "Main",     "--player", "/Timeline"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runZoq(args, scratch_.path());
  }
  ScratchDir scratch_;
};

// Ties the demo content to the program: if save starts to write these files differently, this
// fails until the demo is saved again.
TEST_F(DemoBindings, TheDemosFilesAreWhatSaveWrites) {
  const ZoqRun run = bindings("save");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "2 records of GardenVisit saved\nno file changed\n");
  // An unchanged save alone does not show that the bindings work, so the listing must also find
  // both objects in the Garden scene.
  const ZoqRun list = bindings("list");
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_THAT(list.out,
              HasSubstr("records:\n"
                        "  0 GardenVisit/GardenVisit###0 -> Garden:/Garden/Fountain (zoq::AudioSource): found\n"
                        "  1 GardenVisit/GardenVisit###1 -> Garden:/Garden/Lantern (zoq::GameObject): found\n"));
}

TEST_F(DemoBindings, ForcedResetNamesLeavesTheRecordsMatchingNoTrack) {
  const auto before = contents(project());
  // Without --force the same command must fail and leave the files alone, which shows that the
  // option makes the difference below.
  ASSERT_EQ(bindings("reset-names").exitCode, 1);
  EXPECT_EQ(contents(project()), before);

  const ZoqRun run = bindings("reset-names", {"--force"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Only the timeline and its data are written; no scene file is in the list.
  EXPECT_EQ(run.out, "2 tracks renamed\nwrote timelines/GardenVisit.bindings.json\nwrote timelines/GardenVisit.json\n");
  const ZoqRun list = bindings("list");
  // Resetting the names also returns the counter to 0, so numbering would begin again from there.
  EXPECT_THAT(list.out, HasSubstr("data timelines/GardenVisit.bindings.json, counter 0\n"));
  EXPECT_THAT(list.out, HasSubstr("  /tracks/0 NONE (zoq::AudioTrack): unbound\n"
                                  "  /tracks/1 NONE (zoq::ActivationTrack): unbound\n"));
  // The record still carries the name GardenVisit###0, which no track has any more. That is why
  // both tracks are listed as unbound although the records are still there.
  EXPECT_THAT(list.out, HasSubstr("  0 GardenVisit/GardenVisit###0 -> Garden:/Garden/Fountain"));
}

} // namespace
} // namespace zoq::testing
