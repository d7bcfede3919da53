// The timeline launch cues: chapter advances on the episode objects, starting and handing over
// timelines, and the lighting cues through the scenario loader, called directly and by name from
// timeline markers and event lists.

#include "lighting_scenarios_fixture.hpp"
#include "story_fixture.hpp"

#include "zoq/game/story/next_timeline_launcher.hpp"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zoq::game {
namespace {

using story_test::types;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// --- Chapter advances and timelines ---------------------------------------------------------------

class LaunchCues : public story_test::StoryTest {
public:
  // Set-up helpers for the case tables.

  /// A started chapter on the object `name`, standing at its first of `count` PAUSE steps.
  Chapter& pausedChapter(const std::string& name, int count = 3) {
    // A chapter made of PAUSE steps moves only when it is told to, so each advance gives exactly
    // one new step line. With a count of 4 the first advance logs PAUSE2/4.
    Chapter& c = chapter(std::vector<ChapterStepConfig>(static_cast<std::size_t>(count), step(types::PAUSE)), name);
    c.StartChapter(0, 0);
    return c;
  }
  /// A player that is not playing, on a new object `name`.
  TimelinePlayer& idlePlayer(const std::string& name) { return player(name, 5.0, WrapMode::Hold, false); }
  GameObject& emptyObject(const std::string& name) { return *world().createGameObject(name, &testScene()); }

protected:
  // The launcher sits on an object without a timeline player or a chapter. Cues that look up their
  // target by name do not mind; the tests that need a player on the launcher's own object add a
  // second launcher there.
  LaunchCues() { cues_ = emptyObject("Cues").addComponent<NextTimeLineLauncher>(); }

  NextTimeLineLauncher& cues() { return *cues_; }

  /// The chapter lines and the cue lines, in order.
  std::vector<std::string> advanceLines() const {
    // Leaves out other log lines, so the tests pin down the order of chapter and cue lines without
    // depending on what else is logged.
    return linesStartingWith({"[Chapter] ExecuteNextChapter - ", "Chapter complete", "ZOQ-TIMELINE: "});
  }

  NextTimeLineLauncher* cues_ = nullptr;
};

using Advance = void (NextTimeLineLauncher::*)(int);

struct AdvanceCase {
  const char* name;
  Advance cue;
  int count;
  /// What each advance logs: the step reached, or the chapter's completion line.
  std::vector<std::string> advances;
};

class LaunchCuesAdvance : public LaunchCues, public ::testing::WithParamInterface<AdvanceCase> {};

// Logged after each advance. Unlike the lines about launched timelines, it has no line break at
// its end.
const std::string kNext = "ZOQ-TIMELINE: End of bloc, go to next";

TEST_P(LaunchCuesAdvance, AdvancesTheChapterOnItsEpisodeObjectOnly) {
  // Step counts differ per episode so that each chapter line tells which chapter moved.
  pausedChapter("EP_01", 4);
  pausedChapter("EP_02", 5);
  pausedChapter("EP_03", 6);
  clearLog();
  (cues().*GetParam().cue)(GetParam().count);
  std::vector<std::string> expected;
  for (const std::string& advance : GetParam().advances) {
    // Step names get the chapter's usual prefix, while completion lines are expected as they
    // stand. For PAUSE2/4 the test expects "[Chapter] ExecuteNextChapter - PAUSE2/4" followed by
    // the end-of-bloc line.
    expected.push_back(advance.starts_with("Chapter") ? advance : "[Chapter] ExecuteNextChapter - " + advance);
    expected.push_back(kNext);
  }
  EXPECT_THAT(advanceLines(), ElementsAreArray(expected));
}

// The cue without a suffix belongs to EP_02. In PastTheEnd the chapter stands at step 1 of 4:
// three advances reach step 4, and the other two each log the completion line. Zero and negative
// counts advance nothing and log nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchCuesAdvance,
    ::testing::Values(
        AdvanceCase{"EP1Twice", &NextTimeLineLauncher::loadNextChapterStepEP1, 2, {"PAUSE2/4", "PAUSE3/4"}},
        AdvanceCase{"EP2Once", &NextTimeLineLauncher::loadNextChapterStep, 1, {"PAUSE2/5"}},
        AdvanceCase{
            "EP3ThreeTimes", &NextTimeLineLauncher::loadNextChapterStepEP3, 3, {"PAUSE2/6", "PAUSE3/6", "PAUSE4/6"}},
        // Every advance is made, even past the chapter's end.
        AdvanceCase{"PastTheEnd",
                    &NextTimeLineLauncher::loadNextChapterStepEP1,
                    5,
                    {"PAUSE2/4", "PAUSE3/4", "PAUSE4/4", "Chapter complete0", "Chapter complete0"}},
        AdvanceCase{"Zero", &NextTimeLineLauncher::loadNextChapterStep, 0, {}},
        AdvanceCase{"Negative", &NextTimeLineLauncher::loadNextChapterStepEP3, -2, {}}),
    [](const auto& test) { return std::string(test.param.name); });

struct MissingChapterCase {
  const char* name;
  Advance cue;
  // Runs against the fixture from outside the class, which is why the set-up helpers are public.
  std::function<void(LaunchCues&)> setUp;
  std::string line;
  int count = 1;
};

class LaunchCuesMissingChapter : public LaunchCues, public ::testing::WithParamInterface<MissingChapterCase> {};

TEST_P(LaunchCuesMissingChapter, LogsThatTheChapterCannotBeLaunched) {
  GetParam().setUp(*this);
  // Drops what starting the chapters logged, so that the single line expected below is the cue's
  // own.
  clearLog();
  (cues().*GetParam().cue)(GetParam().count);
  // Nothing else: no chapter of another episode moves either.
  EXPECT_THAT(messages(), ElementsAre(GetParam().line));
}

// An object that is absent, has no chapter or is inactive gives the same line, naming the episode
// looked for. The chapters of other episodes are there to show that no cue falls back to them.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchCuesMissingChapter,
    ::testing::Values(
        MissingChapterCase{"NoObject", &NextTimeLineLauncher::loadNextChapterStepEP1,
                           [](LaunchCues& fixture) {
                             fixture.pausedChapter("EP_02");
                             fixture.pausedChapter("EP_03");
                           },
                           "ZOQ-TIMELINE: the next chapter from EP_01 cannot be launched\n"},
        MissingChapterCase{"NoObjectEP2", &NextTimeLineLauncher::loadNextChapterStep,
                           [](LaunchCues& fixture) {
                             fixture.pausedChapter("EP_01");
                             fixture.pausedChapter("EP_03");
                           },
                           "ZOQ-TIMELINE: the next chapter from EP_02 cannot be launched\n"},
        MissingChapterCase{"ObjectWithoutChapter", &NextTimeLineLauncher::loadNextChapterStepEP3,
                           [](LaunchCues& fixture) {
                             fixture.emptyObject("EP_03");
                             fixture.pausedChapter("EP_02");
                           },
                           "ZOQ-TIMELINE: the next chapter from EP_03 cannot be launched\n"},
        MissingChapterCase{"InactiveObject", &NextTimeLineLauncher::loadNextChapterStepEP1,
                           [](LaunchCues& fixture) { fixture.pausedChapter("EP_01").gameObject().setActive(false); },
                           "ZOQ-TIMELINE: the next chapter from EP_01 cannot be launched\n"},
        // The object is looked for even when there is nothing to advance.
        MissingChapterCase{"NoObjectZeroSteps", &NextTimeLineLauncher::loadNextChapterStepEP3, [](LaunchCues&) {},
                           "ZOQ-TIMELINE: the next chapter from EP_03 cannot be launched\n", 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(LaunchCues, AChapterDestroyedByItsOwnStepEndsTheAdvance) {
  TimelinePlayer& scene = player("TL_Scene", 10.0);
  Chapter& c = chapter({step(types::PAUSE), play(scene), step(types::PAUSE), step(types::PAUSE)}, "EP_01");
  // Started before the handler is subscribed, so the first PAUSE step cannot trigger the
  // destruction.
  c.StartChapter(0, 0);
  // Starting the timeline step takes the episode away, as a restart from a timeline may.
  Chapter::OnStepStartedEvent.Subscribe(
      [this](const std::string&) { world().destroyImmediate(world().find("EP_01")); });
  clearLog();
  // Three advances are asked for but only one happens. The first starts step 2, whose start event
  // destroys EP_01, and the loop has to notice this before it touches the chapter again. The
  // end-of-bloc line for that first advance is still logged.
  cues().loadNextChapterStepEP1(3);
  EXPECT_THAT(advanceLines(), ElementsAre("[Chapter] ExecuteNextChapter - PLAY_TIMELINES2/4", kNext));
  EXPECT_EQ(world().find("EP_01"), nullptr);
}

struct LaunchCase {
  const char* name;
  std::string argument;
  std::function<void(LaunchCues&)> setUp;
  std::string line;
  // Whether the one player in the world ends up playing. In the failing cases this shows that the
  // cue did not start a player it was not asked for.
  bool played;
};

class LaunchCuesLaunch : public LaunchCues, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchCuesLaunch, LaunchNextTimeLine) {
  const LaunchCase& c = GetParam();
  c.setUp(*this);
  clearLog();
  cues().launchNextTimeLine(c.argument);
  EXPECT_THAT(messages(), ElementsAre(c.line));
  std::vector<TimelinePlayer*> players;
  // The search has to include inactive objects, or the case with the inactive player would find
  // none.
  world().findObjectsOfType(players, true);
  // Each set-up makes exactly one player, so players[0] needs no further lookup.
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0]->state() == PlayState::Playing, c.played);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchCuesLaunch,
    ::testing::Values(LaunchCase{"ByName", "TL_Next", [](LaunchCues& fixture) { fixture.idlePlayer("TL_Next"); },
                                 "ZOQ-TIMELINE: TL_Next is played\n", true},
                      // The log names the player's object, not the path it was asked by.
                      LaunchCase{"ByPath", "/Holder/TL_Child",
                                 [](LaunchCues& fixture) {
                                   // Moved under Holder, so the path in the argument leads to it
                                   // and the lookup is by path, not by bare name.
                                   fixture.idlePlayer("TL_Child")
                                       .gameObject()
                                       .transform()
                                       .setParent(&fixture.emptyObject("Holder").transform());
                                 },
                                 "ZOQ-TIMELINE: TL_Child is played\n", true},
                      LaunchCase{"ObjectWithoutPlayer", "Empty",
                                 [](LaunchCues& fixture) {
                                   fixture.emptyObject("Empty");
                                   fixture.idlePlayer("TL_Other");
                                 },
                                 "ZOQ-TIMELINE: the next timeline Empty cannot be launched\n", false},
                      LaunchCase{"NoObject", "Nowhere", [](LaunchCues& fixture) { fixture.idlePlayer("TL_Other"); },
                                 "ZOQ-TIMELINE: the next timeline Nowhere cannot be launched\n", false},
                      LaunchCase{
                          "InactiveObject", "TL_Next",
                          [](LaunchCues& fixture) { fixture.idlePlayer("TL_Next").gameObject().setActive(false); },
                          "ZOQ-TIMELINE: the next timeline TL_Next cannot be launched\n", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(LaunchCues, LaunchDuplicateStartsTheDuplicateWhereTheSourceStood) {
  TimelinePlayer& source = player("TL_A", 10.0);
  source.initialTime = 1.0;
  // Differs from the initial time of 1.0, so the test can tell whether the cue read the time
  // before or after stopping the source.
  source.setTime(4.25);
  TimelinePlayer& duplicate = player("TL_A_dup", 10.0, WrapMode::Hold, false);
  // The cue hands over from the player on the launcher's own object, so the launcher has to sit on
  // the source.
  auto* launcher = source.gameObject().addComponent<NextTimeLineLauncher>();
  int sourceStops = 0;
  source.stopped.push_back([&](TimelinePlayer&) { ++sourceStops; });
  clearLog();

  // The order inside matters: the source's time is read first, because stopping sends it back to
  // 1.0. The duplicate then gets 4.25 as its initial time and is played from there.
  launcher->LaunchDuplicateTimelineAtStep("TL_A_dup");

  EXPECT_THAT(messages(), ElementsAre("ZOQ-TIMELINE: TL_A_dup is played\n"));
  EXPECT_EQ(sourceStops, 1);
  EXPECT_EQ(source.state(), PlayState::Paused);
  EXPECT_DOUBLE_EQ(source.time(), 1.0); // a stopped player goes back to its own initial time
  EXPECT_EQ(duplicate.state(), PlayState::Playing);
  EXPECT_DOUBLE_EQ(duplicate.time(), 4.25);
  EXPECT_DOUBLE_EQ(duplicate.initialTime, 4.25);
  run(1); // the first frame after play shows the start time itself
  EXPECT_DOUBLE_EQ(duplicate.time(), 4.25);
  run(1);
  // One frame lasts 1/72 of a second here, so the second frame shows about 4.2639.
  EXPECT_NEAR(duplicate.time(), 4.25 + 1.0 / 72.0, 1e-6) << "the duplicate goes on from there";
}

TEST_F(LaunchCues, LaunchDuplicateTowardsAMissingPlayerStillStopsTheSource) {
  TimelinePlayer& source = player("TL_A", 10.0);
  emptyObject("NoPlayer");
  auto* launcher = source.gameObject().addComponent<NextTimeLineLauncher>();
  // Covers a name that finds no object and one that finds an object without a player.
  for (const std::string name : {"Nowhere", "NoPlayer"}) {
    // The pass before has stopped the source, so it is started again to make the next stop
    // visible.
    source.play();
    clearLog();
    launcher->LaunchDuplicateTimelineAtStep(name);
    EXPECT_THAT(messages(), ElementsAre("ZOQ-TIMELINE: the next timeline " + name + " cannot be launched\n"));
    // The source is stopped before it is known whether the handover can succeed, and it is not
    // started again when it fails.
    EXPECT_EQ(source.state(), PlayState::Paused) << name;
  }
}

TEST_F(LaunchCues, LaunchDuplicateTowardsItsOwnPlayerRestartsItAtTheSameTime) {
  TimelinePlayer& source = player("TL_A", 10.0);
  source.setTime(2.5);
  auto* launcher = source.gameObject().addComponent<NextTimeLineLauncher>();
  int stops = 0;
  source.stopped.push_back([&](TimelinePlayer&) { ++stops; });
  // Source and target are the same player here. It is stopped once, which sends it back to its
  // initial time, and then started at the 2.5 read beforehand.
  launcher->LaunchDuplicateTimelineAtStep("TL_A");
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(source.state(), PlayState::Playing);
  EXPECT_DOUBLE_EQ(source.time(), 2.5);
}

TEST_F(LaunchCues, LaunchDuplicateFromAnObjectWithoutPlayerLaunchesNothing) {
  TimelinePlayer& duplicate = player("TL_B", 10.0, WrapMode::Hold, false);
  clearLog();
  cues().LaunchDuplicateTimelineAtStep("TL_B");
  // With no player beside the launcher there is no time to hand over, so the cue warns and leaves
  // the target alone, although the target itself could be played.
  EXPECT_THAT(messages(LogLevel::Warning),
              ElementsAre("ZOQ-TIMELINE: no timeline player on Cues, the next timeline TL_B cannot be launched"));
  EXPECT_EQ(duplicate.state(), PlayState::Paused);
  EXPECT_DOUBLE_EQ(duplicate.time(), 0.0);
}

TEST_F(LaunchCues, LaunchDuplicateWhoseTargetIsDestroyedByTheSourcesStopLaunchesNothing) {
  TimelinePlayer& source = player("TL_A", 10.0);
  player("TL_B", 10.0, WrapMode::Hold, false);
  auto* launcher = source.gameObject().addComponent<NextTimeLineLauncher>();
  // Stopping runs foreign code, which may destroy the target. The cue therefore must not rely on a
  // player it found before the stop.
  source.stopped.push_back([this](TimelinePlayer&) { world().destroyImmediate(world().find("TL_B")); });
  clearLog();
  launcher->LaunchDuplicateTimelineAtStep("TL_B");
  EXPECT_THAT(messages(), ElementsAre("ZOQ-TIMELINE: the next timeline TL_B cannot be launched\n"));
}

TEST_F(LaunchCues, TimelineMarkersCallTheCuesByName) {
  Chapter& episode = pausedChapter("EP_01", 3);
  TimelinePlayer& next = player("TL_Next", 5.0, WrapMode::Hold, false);
  TimelinePlayer& cueTimeline = player("TL_Cue", 2.0, WrapMode::Hold, false);
  // The marker is matched to the reaction by its name alone, and it lies well inside the timeline
  // of two seconds.
  cueTimeline.playableAsset->markers = {{0.25, "next"}};
  TimelineEventReceiver::Reaction reaction;
  reaction.marker = "next";
  GameObject* target = &cues().gameObject();
  // The calls run in list order, which the log lines below reflect. Each finds its component and
  // its method by name.
  reaction.events.calls = {
      EventCall{target, "NextTimeLineLauncher", "launchNextTimeLine", EventArg(std::string("TL_Next"))},
      EventCall{target, "NextTimeLineLauncher", "loadNextChapterStepEP1", EventArg(std::int64_t{1})},
      // A wrong argument kind is the event list's error; the calls after it still run.
      EventCall{target, "NextTimeLineLauncher", "loadNextChapterStepEP3", EventArg(std::string("two"))},
      EventCall{target, "NextTimeLineLauncher", "loadNextChapterStepEP1", EventArg(std::int64_t{1})},
  };
  cueTimeline.gameObject().addComponent<TimelineEventReceiver>()->reactions.push_back(std::move(reaction));
  cueTimeline.play();
  clearLog();
  // The first call of the list already makes this true. The lines expected below show that the
  // rest of the list ran as well.
  runUntil([&] { return next.state() == PlayState::Playing; });

  EXPECT_THAT(linesStartingWith({"ZOQ-TIMELINE: ", "[Chapter] ExecuteNextChapter - "}),
              ElementsAre("ZOQ-TIMELINE: TL_Next is played\n", "[Chapter] ExecuteNextChapter - PAUSE2/3", kNext,
                          "[Chapter] ExecuteNextChapter - PAUSE3/3", kNext));
  // The cue with the wrong argument is never entered. It would otherwise have logged that EP_03
  // cannot be launched, as no such object exists here.
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre(HasSubstr("loadNextChapterStepEP3")));
  // Two advances bring the chapter to step 3 of 3, which is still a running step; completing it
  // would take one more.
  EXPECT_TRUE(episode.isChapterRunning());
}

// Event lists reach these methods by name, so renaming one or changing its argument would compile
// and fail only when the event fires. This table catches that.
TEST_F(LaunchCues, EveryCueIsReflectedWithItsArgumentKind) {
  struct Row {
    const char* method;
    ArgKind arg;
  };
  const Row rows[] = {{"launchNextTimeLine", ArgKind::String},
                      {"loadNextChapterStep", ArgKind::Int},
                      {"loadNextChapterStepEP1", ArgKind::Int},
                      {"loadNextChapterStepEP3", ArgKind::Int},
                      {"ActiveScene", ArgKind::String},
                      {"LoadLightmap", ArgKind::String},
                      {"LaunchDuplicateTimelineAtStep", ArgKind::String}};
  // The short name is enough to find the type, though its registered name carries the namespaces.
  const TypeInfo* type = TypeRegistry::find("NextTimeLineLauncher");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->name(), "zoq::game::NextTimeLineLauncher");
  for (const Row& row : rows) {
    const MethodInfo* method = type->findMethod(row.method);
    ASSERT_NE(method, nullptr) << row.method;
    EXPECT_EQ(method->arg, row.arg) << row.method;
  }
}

// --- Lighting cues ----------------------------------------------------------------------------------

class LightingCues : public lighting_test::LightingProject {
protected:
  LightingCues() { cues_ = world().createGameObject("Cues")->addComponent<NextTimeLineLauncher>(); }

  NextTimeLineLauncher& cues() { return *cues_; }
  [[nodiscard]] std::string activeScene() const { return world_->scenes().activeScene()->sceneName(); }
  // Gives a readable word when there are no lightmaps, so a test can compare one string in both
  // situations. Only the colour texture of the first lightmap is looked at.
  [[nodiscard]] std::string firstLightmap() const {
    const auto& lightmaps = RenderState::of(*world_).lightmaps();
    return lightmaps.empty() ? "none" : textureName(lightmaps[0].lightmapColor);
  }

  NextTimeLineLauncher* cues_ = nullptr;
};

TEST_F(LightingCues, ActiveSceneMakesALoadedLightingSceneActive) {
  loadAdditively("Extra");
  clearLog();
  cues().ActiveScene("Extra");
  EXPECT_EQ(activeScene(), "Extra");
  // The cue logs its own line before it calls the loader, and the second line appears once the
  // scene has become active.
  EXPECT_THAT(messages(), ElementsAre("ActiveScene Extra", "Active scene : Extra- - - - - - - - "));

  clearLog();
  EXPECT_THROW(cues().ActiveScene("Nowhere"), Error);
  // Only the cue's own line is there: the error leaves the call before the second line can be
  // logged, and Extra stays active.
  EXPECT_THAT(messages(), ElementsAre("ActiveScene Nowhere"));
  EXPECT_EQ(activeScene(), "Extra");
}

TEST_F(LightingCues, LoadLightmapAppliesTheScenarioOfThatFolder) {
  cues().LoadLightmap("Scenarios/Night");
  run(1);
  EXPECT_THAT(messages(LogLevel::Info), ElementsAre("Loading... Scenarios/Night lightmap scenario"));
  // The loader remembers the folder it applied, so both its setting and the lightmaps in the
  // render state have to change.
  EXPECT_EQ(loader().resourceFolder(), "Scenarios/Night");
  EXPECT_EQ(firstLightmap(), "Scenarios/Night/Lightmap-0_comp_light");
}

TEST_F(LightingCues, LoadLightmapOfARefusedFolderChangesNothingAndTheEventListGoesOn) {
  // Called directly, the cue lets the error through to its caller. The folder is refused before
  // anything is stored, so the loader still names Scenarios/Day.
  EXPECT_THROW(cues().LoadLightmap("../Outside"), Error);
  EXPECT_EQ(loader().resourceFolder(), "Scenarios/Day");
  EXPECT_EQ(firstLightmap(), "none");

  // From a timeline marker or a button the error is the event list's: logged, and the next call runs.
  EventList list;
  // The refused folder comes first, so the lightmap found at the end proves that the list went on
  // after the error.
  list.calls = {EventCall{&cues().gameObject(), "NextTimeLineLauncher", "LoadLightmap", EventArg(std::string("/etc"))},
                EventCall{&cues().gameObject(), "NextTimeLineLauncher", "LoadLightmap",
                          EventArg(std::string("Scenarios/Night"))}};
  clearLog();
  list.invoke();
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre(HasSubstr("/etc")));
  EXPECT_EQ(firstLightmap(), "Scenarios/Night/Lightmap-0_comp_light");
}

TEST_F(LightingCues, WithoutAScenarioLoaderTheLightingCuesAreSkipped) {
  loadAdditively("Extra");
  world().destroyImmediate(&object("/Loader"));
  // The cues find the loader through this instance, so destroying the object has to clear it;
  // without that the test would not reach the case it is about.
  ASSERT_EQ(LSS_FrontEnd::instance.get(), nullptr);
  clearLog();
  cues().ActiveScene("Extra");
  cues().LoadLightmap("Scenarios/Night");
  // ActiveScene logs its request before it looks for the loader and so gives two lines, while
  // LoadLightmap gives one.
  EXPECT_THAT(messages(),
              ElementsAre("ActiveScene Extra", "ZOQ-TIMELINE: no lighting scenario loader, ActiveScene Extra ignored",
                          "ZOQ-TIMELINE: no lighting scenario loader, LoadLightmap Scenarios/Night ignored"));
  // Extra is loaded and could have been made active, but without a loader the cue does not do so
  // by another way.
  EXPECT_EQ(activeScene(), "Lit");
  EXPECT_EQ(firstLightmap(), "none");
}

} // namespace
} // namespace zoq::game
