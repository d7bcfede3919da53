/*
 * Tests how a timeline controller saves, restores and converts the links between tracks and scene
 * objects. Saving numbers the tracks as "timeline###n", writes records into the data asset and
 * puts marker components on the bound objects; resolving goes the other way, matching records by
 * track name and finding objects by scene, root and path. Most tests add tracks, make the
 * director, bind or write records by hand, run one operation and compare bindings, names, records
 * or markers. Because records and tracks meet through names, renaming is tested together with both
 * directions.
 */
#include "timeline_bindings_fixture.hpp"

#include "zoq/game/timeline_bindings/timeline_binding.hpp"
#include "zoq/game/timeline_bindings/timeline_controller.hpp"
#include "zoq/game/timeline_bindings/timeline_data.hpp"

#include <gmock/gmock.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zoq::game::timeline_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kObject = "zoq::GameObject";
// Must equal the name given to ZOQ_DEFINE_TYPE for Lamp, since records hold the component type as
// text.
const std::string kLamp = "zoq::game::timeline_test::Lamp";

// Writes a record by hand. The path leaves out the root: the object Stage/Room/Lamp has root
// "Stage", path "Room/Lamp" and name "Lamp", and an empty path means the root itself. The link to
// the track object is left unset, so these records can be matched by stream name alone.
TimelineTrackBinding rec(const std::string& stream, TimelineAsset* tl, const std::string& sceneName,
                         const std::string& rootName, const std::string& path, const std::string& objectName,
                         const std::string& type) {
  TimelineTrackBinding r;
  r.streamName = stream;
  r.playableAsset = tl;
  r.sceneName = sceneName;
  r.rootName = rootName;
  r.objectPath = path;
  r.objectName = objectName;
  r.type = type;
  return r;
}

// Holds one timeline named TL and a scene Main that is made before a test adds its own, which is
// why objects in Main come first in marker lists. The controller pointer is null until
// makeDirector runs, so player(), data(), bound() and markers() may be used only after it.
class ControllerTest : public TimelineBindingsTest {
protected:
  ControllerTest() : main_(scene("Main")), tl_(timeline("TL")) {}

  /// A lamp at `path` in `s`.
  Lamp* lamp(Scene& s, const std::string& path) { return chain(s, path)->addComponent<Lamp>(); }
  TimelinePlayer& player() { return *controller_->pd; }
  TimelineData& data() { return *controller_->data; }
  // The index counts tracks in the asset, including those without an output, and at() throws if it
  // is out of range.
  TrackAsset& track(std::size_t i) { return *tl_.tracks.at(i); }
  Object* bound(std::size_t i) { return player().getBinding(track(i)); }
  void makeDirector() { controller_ = &director(main_, tl_); }
  /// Markers as "object:timeline/stream", in the order the controller collects them.
  std::vector<std::string> markers() {
    std::vector<std::string> out;
    for (const TimelineBinding* m : controller_->GetAllSceneBindings())
      out.push_back(m->gameObject().name() + ":" + m->playableAssetName + "/" + m->streamName);
    return out;
  }
  // Places a marker as an earlier save might have left it, but with no value and no track link;
  // tests that need a value set it on the returned marker.
  TimelineBinding* marker(GameObject* object, const std::string& timelineName, const std::string& stream) {
    auto* m = object->addComponent<TimelineBinding>();
    m->playableAssetName = timelineName;
    m->streamName = stream;
    m->sceneName = object->scene()->sceneName();
    return m;
  }

  Scene& main_;
  TimelineAsset& tl_;
  TimelineController* controller_ = nullptr;
};

// --- ResolveBindings ------------------------------------------------------------------------------

TEST_F(ControllerTest, BindsEveryUnboundTrackAndLeavesBoundOnesAlone) {
  addTrack<LampTrack>(tl_, "TL###0");
  addTrack<ObjectTrack>(tl_, "TL###1");
  addTrack<LampTrack>(tl_, "TL###2");
  addTrack<AssetTrack>(tl_, "TL###3");
  addTrack<SilentTrack>(tl_, "TL###4");
  makeDirector();
  Scene& set = scene("Set");
  Lamp* setLamp = lamp(set, "Stage/Room/Lamp");
  GameObject* stage = world().find("/Stage");
  ASSERT_NE(stage, nullptr);
  GameObject* shelf = child(stage, "Shelf");
  Lamp* ownLamp = lamp(main_, "OwnLamp");
  TimelineData& someAsset = newData("Mixer");

  // The last two records name other objects than those their tracks are bound to below, so
  // overwriting an existing binding would show.
  data().bindings = {rec("TL###0", &tl_, "Set", "Stage", "Room/Lamp", "Lamp", kLamp),
                     rec("TL###1", &tl_, "Set", "Stage", "Shelf", "Shelf", kObject),
                     rec("TL###2", &tl_, "Set", "Stage", "Room/Lamp", "Lamp", kLamp),
                     rec("TL###3", &tl_, "Set", "Stage", "Shelf", "Shelf", kObject)};
  player().setBinding(track(2), ownLamp);
  player().setBinding(track(3), &someAsset);
  // A time other than zero, so that a resolve that restarted or rewound the player would be
  // noticed.
  player().setTime(2.5);

  controller_->ResolveBindings();
  EXPECT_EQ(bound(0), setLamp);
  EXPECT_EQ(bound(1), shelf);
  EXPECT_EQ(bound(2), ownLamp);
  EXPECT_EQ(bound(3), &someAsset);
  EXPECT_EQ(player().time(), 2.5);
  EXPECT_EQ(player().state(), PlayState::Paused);
  // Resolving only fills in bindings; it must neither build the graph nor start playback.
  EXPECT_FALSE(player().graphBuilt());
  EXPECT_THAT(messages(), IsEmpty());
}

// Walks through the rules for choosing a record: it must name the track's stream and a timeline of
// the same name, and among those the first whose object has the wanted component is used. An
// object lacking the component is passed over, whereas an object that does not exist is an error.
TEST_F(ControllerTest, TheFirstMatchingRecordThatFindsSomethingWins) {
  addTrack<LampTrack>(tl_, "TL###0");
  makeDirector();
  Scene& set = scene("Set");
  Lamp* a = lamp(set, "A");
  Lamp* b = lamp(set, "B");
  root(set, "Bare")->addComponent<Fan>();
  TimelineAsset& other = timeline("Other");
  // A different asset with the same name as the tested timeline, used to show that names are
  // compared and not asset identity.
  TimelineAsset& namesake = timeline("TL");
  // By default the record belongs to the tested timeline and to stream TL###0, and its object is a
  // root, hence the empty path.
  const auto at = [&](const char* name, TimelineAsset* owner = nullptr, const char* stream = "TL###0") {
    return rec(stream, owner != nullptr ? owner : &tl_, "Set", name, "", name, kLamp);
  };
  TimelineTrackBinding noTimeline = at("A");
  noTimeline.playableAsset = nullptr;

  struct Case {
    const char* what;
    std::vector<TimelineTrackBinding> records;
    Object* expected;
  };
  // No object is called "Gone", so looking it up would throw. The cases that contain it pass only
  // if a record of another stream or timeline is rejected before its object is searched for.
  const std::vector<Case> cases = {
      {"no record", {}, nullptr},
      {"a record of another timeline", {at("A", &other)}, nullptr},
      {"a record without a timeline", {noTimeline}, nullptr},
      {"a record of another stream", {at("A", nullptr, "TL###1")}, nullptr},
      {"a timeline is matched by name", {at("A", &namesake)}, a},
      {"list order decides", {at("A"), at("B")}, a},
      {"an object without the component is passed over", {at("Bare"), at("B"), at("A")}, b},
      {"records of other streams are not looked up", {at("Gone", nullptr, "TL###1"), at("A")}, a},
      {"records of other timelines are not looked up", {at("Gone", &other), at("B")}, b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data().bindings = c.records;
    // Needed between cases: resolving leaves bound tracks alone, so the result of the case before
    // would otherwise remain.
    player().clearBinding(track(0));
    EXPECT_NO_THROW(controller_->ResolveBindings());
    EXPECT_EQ(bound(0), c.expected);
  }
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(ControllerTest, AMissingObjectEndsThePassAndLeavesTheRestUnbound) {
  addTrack<LampTrack>(tl_, "TL###0");
  addTrack<LampTrack>(tl_, "TL###1");
  addTrack<LampTrack>(tl_, "TL###2");
  makeDirector();
  Scene& set = scene("Set");
  // This call and the next each make their own root named Stage, so B hangs under the second one
  // and the search must try both.
  Lamp* a = lamp(set, "Stage/A");
  lamp(set, "Stage/B");
  // The third record is valid. Its track staying unbound is what shows that the pass stops at the
  // missing object instead of skipping it.
  data().bindings = {rec("TL###0", &tl_, "Set", "Stage", "A", "A", kLamp),
                     rec("TL###1", &tl_, "Set", "Stage", "Gone", "Gone", kLamp),
                     rec("TL###2", &tl_, "Set", "Stage", "B", "B", kLamp)};
  try {
    controller_->ResolveBindings();
    FAIL() << "expected an error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Can't find object at path Stage/Gone in scene Set");
  }
  // Bindings made before the failure stay in place; nothing is rolled back.
  EXPECT_EQ(bound(0), a);
  EXPECT_EQ(bound(1), nullptr);
  EXPECT_EQ(bound(2), nullptr);
}

// Checks that the outcome is the same as binding one output after another, however the look-ups
// are grouped. Of tracks 0 to 39, those below 27 end up bound, number 5 keeps the lamp it already
// had, and 27 to 39 stay empty although the records after 27 are valid.
TEST_F(ControllerTest, ManyOutputsAreBoundInOrderUpToAMissingObject) {
  // Enough outputs for the look-ups to run in several groups, with the missing object in a later one.
  constexpr int tracks = 40;
  constexpr int missing = 27;
  constexpr int alreadyBound = 5;
  makeDirector();
  Scene& set = scene("Set");
  std::vector<Lamp*> lamps;
  for (int i = 0; i < tracks; ++i) {
    const std::string n = std::to_string(i);
    addTrack<LampTrack>(tl_, "TL###" + n);
    // Now and then an earlier root, or an earlier child, of the name without the rest of the path,
    // so that a look-up has to go on past the first one.
    if (i % 3 == 0) chain(set, "Set" + n + "/Decoy");
    GameObject* top = root(set, "Set" + n);
    if (i % 4 == 0) child(child(top, "Rig"), "Decoy");
    lamps.push_back(child(child(top, "Rig"), "Lamp" + n)->addComponent<Lamp>());
    // The lamp of track 27 exists under its usual name, but its record asks for "Gone", which
    // makes that look-up fail.
    const std::string name = i == missing ? "Gone" : "Lamp" + n;
    data().bindings.push_back(rec("TL###" + n, &tl_, "Set", "Set" + n, "Rig/" + name, name, kLamp));
  }
  Lamp* own = lamp(main_, "OwnLamp");
  player().setBinding(track(alreadyBound), own);

  EXPECT_THROW(controller_->ResolveBindings(), Error);
  for (int i = 0; i < tracks; ++i) {
    SCOPED_TRACE(i);
    const std::size_t t = static_cast<std::size_t>(i);
    if (i == alreadyBound) {
      EXPECT_EQ(bound(t), own);
    } else {
      // Everything from the missing object onwards must be null, including results that a group
      // may have found before the failure was noticed.
      EXPECT_EQ(bound(t), i < missing ? lamps[t] : nullptr);
    }
  }
}

// Follows names through save, reset and renumbering. Records keep the names written at save time,
// so they become unreachable while the tracks are called NONE and usable again once the same
// numbers are handed out.
TEST_F(ControllerTest, AfterResettingTheNamesNoRecordMatchesUntilTheTracksAreNamedAgain) {
  addTrack<LampTrack>(tl_, "Key");
  addTrack<LampTrack>(tl_, "Fill");
  makeDirector();
  Scene& set = scene("Set");
  Lamp* key = lamp(set, "Key");
  Lamp* fill = lamp(set, "Fill");
  player().setBinding(track(0), key);
  player().setBinding(track(1), fill);
  controller_->SaveBindings();
  ASSERT_EQ(trackNames(tl_), (std::vector<std::string>{"TL###0", "TL###1"}));

  // Clear the player first, as resolving ignores tracks that are already bound and the checks
  // below would prove nothing.
  player().clearBinding(track(0));
  player().clearBinding(track(1));
  controller_->ResetTrackNames();
  EXPECT_EQ(trackNames(tl_), (std::vector<std::string>{"NONE", "NONE"}));
  EXPECT_EQ(controller_->Counter(), 0);
  controller_->ResolveBindings();
  EXPECT_EQ(bound(0), nullptr);
  EXPECT_EQ(bound(1), nullptr);

  // Numbered again from 0 in output order, the names meet their records again.
  controller_->UpdateTrackNames();
  controller_->ResolveBindings();
  EXPECT_EQ(bound(0), key);
  EXPECT_EQ(bound(1), fill);
}

TEST_F(ControllerTest, SavedRecordsBindACopyOfThePlayerToTheSameThings) {
  addTrack<LampTrack>(tl_, "NONE");
  addTrack<ObjectTrack>(tl_, "NONE");
  makeDirector();
  Scene& set = scene("Set");
  Lamp* lampInSet = lamp(set, "Stage/Rig/Lamp");
  GameObject* rig = world().find("/Stage/Rig");
  player().setBinding(track(0), lampInSet);
  player().setBinding(track(1), rig);
  controller_->SaveBindings();

  GameObject* copy = world().instantiate(controller_->gameObject());
  auto* copied = copy->getComponent<TimelinePlayer>();
  // The copy brings the original's bindings with it, so they are removed to make sure what is read
  // back comes from the records.
  copied->clearBinding(track(0));
  copied->clearBinding(track(1));
  // Run on the copied controller and read from the copied player, which also shows that the copy's
  // pd refers to its own player.
  copy->getComponent<TimelineController>()->ResolveBindings();
  EXPECT_EQ(copied->getBinding(track(0)), lampInSet);
  EXPECT_EQ(copied->getBinding(track(1)), rig);
}

TEST_F(ControllerTest, AMisconfiguredControllerWarnsAndDoesNothing) {
  addTrack<LampTrack>(tl_, "NONE");
  makeDirector();
  struct Case {
    const char* what;
    std::function<void(TimelineController&)> spoil;
    const char* warning;
  };
  const Case cases[] = {
      {"no player", [](TimelineController& c) { c.pd = nullptr; },
       "TimelineController on 'Director': ResolveBindings needs a timeline player (pd)"},
      {"no timeline", [](TimelineController& c) { c.pd->playableAsset = nullptr; },
       "TimelineController on 'Director': ResolveBindings needs a timeline on its player"},
      {"no data", [](TimelineController& c) { c.data = nullptr; },
       "TimelineController on 'Director': ResolveBindings needs timeline data (data)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new director for each case, because spoiling one is not undone. They share one timeline
    // and the object name "Director", which appears in the expected warnings.
    TimelineController& spoilt = director(main_, tl_);
    c.spoil(spoilt);
    clearLog();
    EXPECT_NO_THROW(spoilt.ResolveBindings());
    EXPECT_THAT(messages(LogLevel::Warning), ElementsAre(c.warning));
    EXPECT_NO_THROW(spoilt.SaveBindings());
    EXPECT_NO_THROW(spoilt.ResetTrackNames());
  }
  // Still NONE after the save calls as well, so a controller that lacks its player, timeline or
  // data gives up before it renames a track.
  EXPECT_EQ(trackNames(tl_), std::vector<std::string>{"NONE"});
}

// --- Track names ----------------------------------------------------------------------------------

TEST_F(ControllerTest, TracksKeepOwnNamesAndTheOthersGetTheNextNumbers) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::int32_t counter;
    std::vector<std::string> expected;
    std::int32_t expectedCounter;
  };
  // A name is kept if it is the timeline's name, one separator and any rest, and no earlier track
  // has it; other names take the next free number. Kept names do not move the counter, but their
  // numbers are skipped. With NONE, TL###0, Lamp and counter 0, number 0 is held by the second
  // track, so the first gets 1, the third gets 2, and the counter ends at 3.
  const Case cases[] = {
      {"an own name keeps its number, even above the counter", {"TL###7"}, 2, {"TL###7"}, 2},
      {"another timeline's name is replaced", {"Other###1"}, 2, {"TL###2"}, 3},
      {"a name holding the separator twice is replaced", {"TL###1###2"}, 0, {"TL###0"}, 1},
      {"NONE is replaced", {"NONE"}, 5, {"TL###5"}, 6},
      {"a name without the separator is replaced", {"TL"}, 0, {"TL###0"}, 1},
      {"the timeline's name compares with case", {"tl###0"}, 0, {"TL###0"}, 1},
      {"own name with nothing after the separator is kept", {"TL###"}, 0, {"TL###"}, 0},
      {"numbers are handed out in output order", {"A", "TL###4", "B"}, 0, {"TL###0", "TL###4", "TL###1"}, 2},
      {"a number held by a kept name is skipped", {"NONE", "TL###0", "Lamp"}, 0, {"TL###1", "TL###0", "TL###2"}, 3},
      {"a duplicated own name is kept once", {"TL###3", "TL###3"}, 0, {"TL###3", "TL###0"}, 1},
      {"a negative counter is used as it is", {"NONE"}, -2, {"TL###-2"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate timeline per case, again named TL, since the rules depend on that name and the
    // tracks of earlier cases must not take part.
    TimelineAsset& tl = timeline("TL");
    for (const std::string& name : c.names) addTrack<LampTrack>(tl, name);
    // Carries a foreign name that would be replaced if the track had an output.
    TrackAsset& silent = addTrack<SilentTrack>(tl, "Other###0");
    TimelineController& controller = director(main_, tl);
    controller.SetCounter(c.counter);
    controller.UpdateTrackNames();
    std::vector<std::string> expected = c.expected;
    expected.push_back("Other###0"); // no output: never renamed
    EXPECT_EQ(trackNames(tl), expected);
    EXPECT_EQ(controller.Counter(), c.expectedCounter);
    EXPECT_EQ(silent.name(), "Other###0");
  }
}

// Reset gives every track with an output the name NONE, whether the name was its own or another
// timeline's, and sets the counter back to 0 from any value.
TEST_F(ControllerTest, ResettingNamesTouchesOnlyTracksWithAnOutput) {
  addTrack<LampTrack>(tl_, "TL###3");
  addTrack<SilentTrack>(tl_, "Group");
  addTrack<ObjectTrack>(tl_, "Other###1");
  makeDirector();
  controller_->SetCounter(9);
  controller_->ResetTrackNames();
  EXPECT_EQ(trackNames(tl_), (std::vector<std::string>{"NONE", "Group", "NONE"}));
  EXPECT_EQ(controller_->Counter(), 0);
}

TEST_F(ControllerTest, RenamedTracksAreSavedUnderTheirNewNamesInThePlayer) {
  addTrack<LampTrack>(tl_, "NONE");
  addTrack<LampTrack>(tl_, "TL###4");
  makeDirector();
  Lamp* key = lamp(scene("Set"), "Key");
  player().setBinding(track(0), key);
  player().setBinding(track(1), key);
  // The player stores a track name with each binding, so a rename has to reach that list too, or a
  // saved player would refer to names that no longer exist.
  const auto bindingNames = [&] {
    std::vector<std::string> names;
    for (const TrackBinding& b : player().bindings()) names.push_back(b.track);
    return names;
  };

  controller_->UpdateTrackNames();
  EXPECT_EQ(trackNames(tl_), (std::vector<std::string>{"TL###0", "TL###4"}));
  EXPECT_EQ(bindingNames(), (std::vector<std::string>{"TL###0", "TL###4"}));
  controller_->ResetTrackNames();
  // Both entries now carry the same name, yet each track must still give its binding, so names
  // alone cannot be relied on to tell them apart here.
  EXPECT_EQ(bindingNames(), (std::vector<std::string>{"NONE", "NONE"}));
  EXPECT_EQ(bound(0), key);
  EXPECT_EQ(bound(1), key);
}

TEST_F(ControllerTest, ACounterAtItsEndRenamesNothing) {
  addTrack<LampTrack>(tl_, "NONE");
  addTrack<LampTrack>(tl_, "NONE");
  makeDirector();
  // Two numbers are needed: 2147483646 for the first track and 2147483647 for the second, after
  // which the counter would pass the 32-bit limit. The first track must stay NONE too, so the
  // overflow has to be detected before a name is changed.
  controller_->SetCounter(std::numeric_limits<std::int32_t>::max() - 1);
  EXPECT_THROW(controller_->UpdateTrackNames(), Error);
  EXPECT_EQ(trackNames(tl_), (std::vector<std::string>{"NONE", "NONE"}));
}

TEST_F(ControllerTest, RenamingTracksKeepsTheBindingsOfACopiedPlayer) {
  // A copied (or loaded) player finds its bindings' tracks by name on first use.
  addTrack<LampTrack>(tl_, "NONE");
  makeDirector();
  Lamp* key = lamp(scene("Set"), "Key");
  player().setBinding(track(0), key);
  GameObject* copy = world().instantiate(controller_->gameObject());
  auto* copied = copy->getComponent<TimelineController>();
  // This save renames the track from NONE to TL###0 while the copy's binding still refers to it as
  // NONE. The binding must be tied to the track before the rename; otherwise the copy would lose
  // the lamp and write no record.
  copied->SaveBindings();
  EXPECT_EQ(track(0).name(), "TL###0");
  EXPECT_EQ(copied->pd->getBinding(track(0)), key);
  ASSERT_EQ(copied->data->bindings.size(), 1u);
}

// --- SaveBindings ---------------------------------------------------------------------------------

TEST_F(ControllerTest, SavingWritesARecordAndAMarkerPerTrackBoundToASceneObject) {
  TrackAsset& t0 = addTrack<LampTrack>(tl_, "NONE");
  TrackAsset& t1 = addTrack<ObjectTrack>(tl_, "NONE");
  addTrack<LampTrack>(tl_, "NONE");
  addTrack<AssetTrack>(tl_, "NONE");
  makeDirector();
  // Loaded from the build list instead of made at once, because a scene needs a path to be listed
  // as a dependency.
  Scene& set = loadScene("Set");
  Lamp* lampInSet = lamp(set, "Stage/Room/Lamp");
  GameObject* room = world().find("/Stage/Room");
  player().setBinding(t0, lampInSet);
  player().setBinding(t1, room);
  player().setBinding(track(3), &newData("Mixer"));

  controller_->SaveBindings();
  EXPECT_EQ(trackNames(tl_), (std::vector<std::string>{"TL###0", "TL###1", "TL###2", "TL###3"}));
  EXPECT_EQ(controller_->Counter(), 4);
  EXPECT_EQ(controller_->SceneDependencies(), std::vector<std::string>{"Scenes/Set.json"});

  // Four tracks are numbered but two records are written: the third track is unbound and the
  // fourth holds an asset, which has no place in a scene.
  ASSERT_EQ(data().bindings.size(), 2u);
  const TimelineTrackBinding& r0 = data().bindings[0];
  EXPECT_EQ(r0.streamName, "TL###0");
  EXPECT_EQ(r0.objectName, "Lamp");
  EXPECT_EQ(r0.rootName, "Stage");
  EXPECT_EQ(r0.objectPath, "Room/Lamp");
  EXPECT_EQ(r0.type, kLamp);
  EXPECT_EQ(r0.sceneName, "Set");
  EXPECT_EQ(r0.streamObject.get(), &t0);
  EXPECT_EQ(r0.streamObjectID, t0.instanceId());
  EXPECT_EQ(r0.playableAsset.get(), &tl_);
  const TimelineTrackBinding& r1 = data().bindings[1];
  EXPECT_EQ(r1.streamName, "TL###1");
  EXPECT_EQ(r1.objectPath, "Room");
  EXPECT_EQ(r1.type, kObject);

  // Markers follow the hierarchy, parent before child, so Room comes before Lamp even though Lamp
  // belongs to the first track.
  EXPECT_EQ(markers(), (std::vector<std::string>{"Room:TL/TL###1", "Lamp:TL/TL###0"}));
  const auto* m = lampInSet->gameObject().getComponent<TimelineBinding>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->sceneName, "Set");
  EXPECT_EQ(m->streamObjectID, t0.instanceId());
  EXPECT_EQ(m->value.get(), lampInSet);
  EXPECT_EQ(m->streamObject.get(), &t0);

  // Saving again reuses the markers.
  controller_->SaveBindings();
  EXPECT_EQ(markers(), (std::vector<std::string>{"Room:TL/TL###1", "Lamp:TL/TL###0"}));
  EXPECT_EQ(data().bindings.size(), 2u);
}

TEST_F(ControllerTest, SavingDestroysOnlyStaleMarkersOfThisTimelinesBoundTracks) {
  addTrack<LampTrack>(tl_, "TL###0");  // bound to a new lamp
  addTrack<LampTrack>(tl_, "TL###1");  // unbound
  addTrack<AssetTrack>(tl_, "TL###2"); // bound to an asset
  addTrack<LampTrack>(tl_, "Old###4"); // renamed by this save, bound
  makeDirector();
  // Numbers 0 to 2 are taken, so the track called Old###4 becomes TL###3 in this save.
  controller_->SetCounter(3);
  Scene& set = scene("Set");
  Lamp* newLamp = lamp(set, "NewLamp");
  Lamp* renamedLamp = lamp(set, "RenamedLamp");
  player().setBinding(track(0), newLamp);
  player().setBinding(track(2), &newData("Mixer"));
  player().setBinding(track(3), renamedLamp);

  marker(root(set, "OldLamp"), "TL", "TL###0");          // stale: TL###0 is bound elsewhere now
  marker(root(set, "Unbound"), "TL", "TL###1");          // its track is unbound: kept
  marker(root(set, "OtherTimeline"), "Other", "TL###0"); // another timeline: kept
  marker(root(set, "Mixed"), "TL", "TL###2");            // stale: TL###2 is bound to an asset
  marker(root(set, "Previous"), "TL", "Old###4");        // the renamed track's previous name: kept
  GameObject* hidden = root(set, "Hidden");
  hidden->setActive(false);
  marker(child(hidden, "Deep"), "TL", "TL###0"); // stale, on an inactive object

  controller_->SaveBindings();
  EXPECT_EQ(track(3).name(), "TL###3");
  // A marker goes if it names this timeline and a stream that is bound now, but sits on another
  // object than the bound one. Stream names are compared after renaming, which is why the marker
  // for Old###4 matches nothing and stays. No frame runs in between, so removed markers must
  // vanish from the list at once.
  EXPECT_EQ(markers(), (std::vector<std::string>{"NewLamp:TL/TL###0", "RenamedLamp:TL/TL###3", "Unbound:TL/TL###1",
                                                 "OtherTimeline:Other/TL###0", "Previous:TL/Old###4"}));
  ASSERT_EQ(data().bindings.size(), 2u);
  EXPECT_EQ(data().bindings[0].streamName, "TL###0");
  EXPECT_EQ(data().bindings[1].streamName, "TL###3");
}

// A save writes down what the player holds at that moment. Saving before resolving therefore
// discards the old records, while the marker survives because its track is not bound to something
// else.
TEST_F(ControllerTest, SavingWithoutBoundTracksEmptiesTheRecordsAndKeepsTheMarkers) {
  addTrack<LampTrack>(tl_, "TL###0");
  makeDirector();
  Scene& set = scene("Set");
  marker(root(set, "Lamp"), "TL", "TL###0");
  data().bindings = {rec("TL###0", &tl_, "Set", "Lamp", "", "Lamp", kLamp)};
  controller_->SaveBindings();
  EXPECT_THAT(data().bindings, IsEmpty());
  EXPECT_EQ(markers(), std::vector<std::string>{"Lamp:TL/TL###0"});
}

// Dependencies are added in the order they are first met, without duplicates, and are not
// withdrawn when bindings change. The second save meets Second first and then First, but First is
// already listed and keeps its place.
TEST_F(ControllerTest, SceneDependenciesOnlyGrow) {
  addTrack<LampTrack>(tl_, "NONE");
  addTrack<LampTrack>(tl_, "NONE");
  makeDirector();
  Scene& first = loadScene("First");
  Scene& second = loadScene("Second");
  Lamp* a = lamp(first, "A");
  Lamp* b = lamp(second, "B");
  Lamp* c = lamp(first, "C");
  Lamp* own = lamp(main_, "Own"); // a scene made at run time has no path

  player().setBinding(track(0), a);
  player().setBinding(track(1), own);
  controller_->SaveBindings();
  EXPECT_EQ(controller_->SceneDependencies(), std::vector<std::string>{"Scenes/First.json"});

  player().setBinding(track(0), b);
  player().setBinding(track(1), c);
  controller_->SaveBindings();
  EXPECT_EQ(controller_->SceneDependencies(), (std::vector<std::string>{"Scenes/First.json", "Scenes/Second.json"}));

  player().clearBinding(track(0));
  player().clearBinding(track(1));
  controller_->SaveBindings();
  EXPECT_THAT(data().bindings, IsEmpty());
  EXPECT_EQ(controller_->SceneDependencies(), (std::vector<std::string>{"Scenes/First.json", "Scenes/Second.json"}));
}

// --- Markers --------------------------------------------------------------------------------------

TEST_F(ControllerTest, ConvertingBindsUnboundTracksFromMarkersAndSaves) {
  addTrack<LampTrack>(tl_, "TL###0");
  addTrack<LampTrack>(tl_, "TL###1");
  addTrack<ObjectTrack>(tl_, "TL###2");
  addTrack<LampTrack>(tl_, "TL###3");
  makeDirector();
  controller_->SetCounter(4);
  Scene& set = scene("Set");
  Lamp* fromMarker = lamp(set, "FromMarker");
  Lamp* kept = lamp(main_, "Kept");
  Lamp* other = lamp(set, "OtherLamp");
  GameObject* prop = root(set, "Prop");

  // Lies on the same stream as the next marker, so the search has to go on past it. The save then
  // removes it, because TL###0 is bound to another object by that time.
  marker(root(set, "Empty"), "TL", "TL###0"); // no value: passed over
  marker(&fromMarker->gameObject(), "TL", "TL###0")->value = fromMarker;
  marker(&other->gameObject(), "TL", "TL###1")->value = other; // its track is bound already
  marker(prop, "TL", "TL###2")->value = prop;
  // Holds a lamp that would suit the unbound track 3, so only the timeline name keeps it from
  // being used.
  marker(root(set, "Foreign"), "Other", "TL###3")->value = other; // another timeline
  player().setBinding(track(1), kept);

  controller_->ConvertOldBindings();
  EXPECT_EQ(bound(0), fromMarker);
  EXPECT_EQ(bound(1), kept);
  EXPECT_EQ(bound(2), prop);
  EXPECT_EQ(bound(3), nullptr);
  ASSERT_EQ(data().bindings.size(), 3u);
  EXPECT_EQ(data().bindings[0].objectName, "FromMarker");
  EXPECT_EQ(data().bindings[1].objectName, "Kept");
  EXPECT_EQ(data().bindings[2].objectName, "Prop");
  // The save that ends it leaves one marker per bound track, on the object it is bound to now.
  EXPECT_EQ(markers(), (std::vector<std::string>{"Kept:TL/TL###1", "FromMarker:TL/TL###0", "Prop:TL/TL###2",
                                                 "Foreign:Other/TL###3"}));
}

TEST_F(ControllerTest, MarkersAreCollectedInSceneRootAndHierarchyOrderAndAllCanBeRemoved) {
  addTrack<LampTrack>(tl_, "TL###0");
  makeDirector();
  Scene& set = scene("Set");
  GameObject* a = root(set, "A");
  GameObject* a1 = child(a, "A1");
  // Markers are added deepest first, and the one in Main last, so the expected order s0 to s4
  // cannot come from the order of creation.
  marker(child(a1, "A11"), "TL", "s3");
  marker(a, "TL", "s1");
  marker(a1, "Other", "s2");
  GameObject* b = root(set, "B");
  // Inactive objects must be searched as well, or their markers would be neither listed nor
  // removed.
  b->setActive(false);
  marker(b, "Other", "s4");
  marker(root(main_, "M"), "TL", "s0");

  EXPECT_EQ(markers(), (std::vector<std::string>{"M:TL/s0", "A:TL/s1", "A1:Other/s2", "A11:TL/s3", "B:Other/s4"}));
  std::vector<std::string> inSet;
  for (const TimelineBinding* m : controller_->GetSceneBindings(&set)) inSet.push_back(m->streamName);
  EXPECT_EQ(inSet, (std::vector<std::string>{"s1", "s2", "s3", "s4"}));
  EXPECT_THAT(controller_->GetSceneBindings(nullptr), IsEmpty());

  // Removes markers of other timelines too, unlike a save, which touches just its own.
  controller_->RemoveAllBindings();
  EXPECT_THAT(markers(), IsEmpty());
}

// Calls the operations through their registered names, as an event list does, so renaming one of
// these methods without its registration breaks the call. The order matters: the save writes the
// record that the resolve reads, and the names are reset last because resolving needs them.
TEST_F(ControllerTest, EventListsReachTheOperationsByName) {
  addTrack<LampTrack>(tl_, "NONE");
  makeDirector();
  Lamp* key = lamp(scene("Set"), "Key");
  player().setBinding(track(0), key);
  invokeMethod(*controller_, "SaveBindings", {});
  EXPECT_EQ(data().bindings.size(), 1u);
  player().clearBinding(track(0));
  invokeMethod(*controller_, "ResolveBindings", {});
  EXPECT_EQ(bound(0), key);
  invokeMethod(*controller_, "RemoveAllBindings", {});
  EXPECT_THAT(markers(), IsEmpty());
  invokeMethod(*controller_, "ResetTrackNames", {});
  EXPECT_EQ(track(0).name(), "NONE");
}

} // namespace
} // namespace zoq::game::timeline_test
