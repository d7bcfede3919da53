// Writing data assets back to files, references to a timeline's tracks ("<path>#/tracks/<index>"),
// asset names, and scenes built for tools without being activated.

#include "content_types.hpp"
#include "test_world.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The order of the tracks matters to the tests below: index 0 is the audio track, 1 the activation
// track and 2 the plain one, so "/tracks/3" is the first place past the end. Type names are
// written here without their namespace, while writeAsset puts the full "zoq::TimelineAsset".
constexpr const char* kShow = R"({
  "type": "TimelineAsset",
  "duration": 4,
  "tracks": [
    {"type": "AudioTrack", "name": "Show###0",
     "clips": [{"displayName": "hum", "start": 0.5, "duration": 1.5, "easeIn": 0.25,
                "asset": {"type": "AudioPlayableAsset", "clip": null, "loop": true}}]},
    {"type": "ActivationTrack", "name": "Show###1", "postPlaybackState": "Revert",
     "clips": [{"start": 1, "duration": 0.1, "asset": {"type": "ActivationPlayableAsset"}}]},
    {"type": "TrackAsset", "name": "Notes", "muted": true}
  ],
  "markers": [{"time": 2.5, "name": "Cue"}, {"time": 0.1, "name": "Early"}]
}
)";

// Each test works on a small project in its own temporary directory. The constructor writes the
// files, project() opens and installs the project the first time it is needed, and later calls
// reuse it. Tests may still add or rewrite files after that, because assets and scenes are read
// when they are asked for.
class AssetWriting : public TestWorld {
protected:
  AssetWriting() {
    registerContentTestTypes();
    static int counter = 0;
    // The process id separates test processes that run side by side, and the counter separates the
    // fixtures within one process.
    dir_ = fs::temp_directory_path() /
           ("zoq_asset_writer_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    // Process ids are reused, so a run that was cut short may have left a directory of this name
    // with old files in it.
    fs::remove_all(dir_);
    write("project.json", R"({"scenes": ["scenes/Stage.json"]})");
    write("scenes/Stage.json", R"({"objects": []})");
    write("timelines/show.json", kShow);
    write("assets/warm.json", R"({"type": "zoq::test::LampProfile", "label": "warm"})");
  }
  ~AssetWriting() override {
    std::error_code ec;
    // The overload with an error code reports a failed removal without throwing, which matters in
    // a destructor: an exception leaving it would end the process.
    fs::remove_all(dir_, ec);
  }

  void write(const std::string& relative, const std::string& text) const {
    fs::create_directories((dir_ / relative).parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read back straight away. Binary mode keeps line endings as given.
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }
  Project& project() {
    if (!project_) {
      project_ = Project::open(dir_);
      project_->install(world());
    }
    return *project_;
  }
  TimelineAsset& load(const std::string& path) {
    // The cast is unchecked, so the path must name a timeline; the type passed to loadAsset says
    // which kind is wanted.
    return *static_cast<TimelineAsset*>(project().loadAsset(world(), path, TimelineAsset::staticType()));
  }
  /// Builds scenes/Stage.json (after `text` is written to it) into a loaded scene, unactivated.
  Scene& buildStage(const std::string& text) {
    // The text has to be on disk before buildScene reads it. ABadTrackReferenceIsRefusedAtItsField
    // calls this repeatedly with the same open project, and each build must see the new text.
    write("scenes/Stage.json", text);
    const BuildScene& entry = project().settings().scenes.front();
    // The scene joins the loaded list while still empty and is filled by the next call. No step
    // here activates it, so its objects exist without having woken.
    Scene& scene = world().scenes().createLoadedScene(entry, 0);
    project().buildScene(entry, scene, world());
    return scene;
  }

  fs::path dir_;
  std::unique_ptr<Project> project_;
};

TEST_F(AssetWriting, AWrittenTimelineReadsBackAsTheSameTimeline) {
  TimelineAsset& show = load("timelines/show.json");
  EXPECT_EQ(show.name(), "show"); // data assets are named after their file
  const std::string text = writeAsset(show);
  EXPECT_THAT(text, HasSubstr("\"type\": \"zoq::TimelineAsset\""));
  EXPECT_THAT(text, HasSubstr("\"postPlaybackState\": \"Revert\""));

  // A new path makes load() read the written text, where the old path would give back the timeline
  // that is already in memory.
  write("timelines/copy.json", text);
  TimelineAsset& copy = load("timelines/copy.json");
  EXPECT_EQ(copy.name(), "copy");
  ASSERT_EQ(copy.tracks.size(), 3u);
  EXPECT_EQ(copy.tracks[1]->name(), "Show###1");
  EXPECT_TRUE(copy.tracks[2]->muted);
  EXPECT_DOUBLE_EQ(copy.tracks[0]->clips[0].easeIn, 0.25);
  // The two assets are named "show" and "copy", so equal text also means that the name taken from
  // the file is not written into it.
  EXPECT_EQ(writeAsset(copy), text); // and writing it again gives the same text
}

TEST_F(AssetWriting, AReferenceToATrackNamesItsPlaceInTheTimeline) {
  Scene& scene = buildStage(R"({"objects": [{"name": "Lamp", "components": [
      {"type": "zoq::test::Lamp", "anything": "timelines/show.json#/tracks/1"}]}]})");
  // This path was already loaded while the scene was built, and loading it again gives the same
  // object. That is why the pointers to the track can be compared below.
  TimelineAsset& show = load("timelines/show.json");
  auto* lamp = scene.roots().front()->getComponent<Lamp>();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->anything.get(), show.tracks[1].get());

  // Renaming the track changes nothing: tools rename tracks, places stay.
  show.tracks[1]->setName("NONE");
  EXPECT_THAT(writeScene(scene), HasSubstr("\"anything\": \"timelines/show.json#/tracks/1\""));

  // Records in a data asset refer to tracks the same way.
  write("assets/record.json", R"({"type": "zoq::game::TimelineData", "bindings": [
      {"streamName": "Show###0", "streamObject": "timelines/show.json#/tracks/0", "playableAsset": "timelines/show.json"}]})");
  // Asking for the base Asset type leaves the concrete type to the "type" entry in the file.
  Object* data = project().loadAsset(world(), "assets/record.json", Asset::staticType());
  const std::string text = writeAsset(*data);
  EXPECT_THAT(text, HasSubstr("\"streamObject\": \"timelines/show.json#/tracks/0\""));
  EXPECT_THAT(text, HasSubstr("\"playableAsset\": \"timelines/show.json\""));
}

TEST_F(AssetWriting, ABadTrackReferenceIsRefusedAtItsField) {
  struct Case {
    const char* what;
    const char* field;
    const char* reference;
    const char* message;
  };
  // The timeline has three tracks, so index 3 is one too far. "01" is refused although it would
  // count as 1, which leaves each track a single spelling. The last case finds a real track, but
  // the "profile" field does not take that type, while "anything" does.
  const Case cases[] = {
      {"a place past the last track", "anything", "timelines/show.json#/tracks/3", "has no part at '/tracks/3'"},
      {"a place with a leading zero", "anything", "timelines/show.json#/tracks/01", "has no part at '/tracks/01'"},
      {"no index", "anything", "timelines/show.json#/tracks/", "has no part"},
      {"not a track", "anything", "timelines/show.json#/markers/0", "has no part at '/markers/0'"},
      {"a pointer without its slash", "anything", "timelines/show.json#tracks/0", "has no part at 'tracks/0'"},
      {"an asset without tracks", "anything", "assets/warm.json#/tracks/0", "'assets/warm.json' has no part"},
      {"a missing timeline", "anything", "timelines/gone.json#/tracks/0", "file not found: timelines/gone.json"},
      {"a track where a profile goes", "profile", "timelines/show.json#/tracks/0", "is a zoq::AudioTrack, not a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // For the first case the pieces join into a Lamp component holding "anything":
    // "timelines/show.json#/tracks/3", followed by the closing brackets of component, list and
    // object.
    const std::string scene =
        std::string(R"({"objects": [{"name": "Lamp", "components": [{"type": "zoq::test::Lamp", ")") + c.field +
        "\": \"" + c.reference + "\"}]}]}";
    try {
      buildStage(scene);
      ADD_FAILURE() << "accepted " << c.reference;
    } catch (const ContentError& e) {
      // The error belongs to the scene that holds the reference, even when the timeline it names
      // is missing. The place is the path of the field, such as /objects/0/components/0/anything.
      EXPECT_EQ(e.file(), "scenes/Stage.json");
      EXPECT_EQ(e.place(), std::string("/objects/0/components/0/") + c.field);
      EXPECT_THAT(e.message(), HasSubstr(c.message));
    }
  }
}

TEST_F(AssetWriting, OnlyDataAssetsAreWritten) {
  GameObject* object = world().createGameObject("Thing", &testScene());
  // A GameObject is not an asset at all, while the clip below is an asset with a path and is still
  // refused.
  EXPECT_THROW((void)writeAsset(*object), Error);
  auto clip = AudioClip::fromSamples({0.0f, 0.5f}, 1, 8);
  clip->setPath("audio/tone.wav"); // read by the .wav reader: its file is not JSON
  EXPECT_THROW((void)writeAsset(*clip), Error);
}

TEST_F(AssetWriting, AScenePutInTheLoadedListForToolsRunsNoHook) {
  // The event has no delay and would switch its own object off. Had any hook run, activeSelf()
  // could have turned false, so the checks below would notice it.
  Scene& scene = buildStage(R"({"objects": [{"name": "Timer", "components": [
      {"type": "DelayedEvent", "delay": 0, "onElapsed": [
        {"target": "/Timer", "component": "GameObject", "method": "SetActive", "arg": false}]}]}]})");
  EXPECT_TRUE(scene.isLoaded());
  EXPECT_EQ(scene.path(), "scenes/Stage.json");
  EXPECT_EQ(scene.buildIndex(), 0);
  ASSERT_EQ(world().scenes().loadedScenes().size(), 1u);
  EXPECT_EQ(world().scenes().loadedScenes().front(), &scene);
  GameObject& timer = *scene.roots().front();
  EXPECT_FALSE(timer.activeInHierarchy()); // never activated: nothing woke up
  EXPECT_TRUE(timer.activeSelf());
  // The component takes its state from the object, which is not active in the hierarchy, so being
  // enabled is not enough.
  EXPECT_FALSE(timer.getComponent<DelayedEvent>()->isActiveAndEnabled());
}

} // namespace
} // namespace zoq::testing
