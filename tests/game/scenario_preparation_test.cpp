// Lighting scenarios prepared ahead of their switch: the applied result (log included) is the one
// an unprepared load gives, however far the preparation got, whether the reading thread finished
// early or late, and whatever happened to its targets since; the queue keeps to its budget and
// does nothing twice; scenarios named by event-list calls are asked for when their scene loads.

#include "lighting_scenarios_fixture.hpp"

#include "zoq/engine/core/utility_components.hpp"
#include "zoq/engine/reflect/snapshot.hpp"
#include "zoq/game/vr/event_on_trigger.hpp"
#include "zoq/game/lighting_scenarios/load_scenario_lightmap.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"
#include "zoq/game/lighting_scenarios/scenario_preparation.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace zoq::game::lighting_test {
namespace {

using ::testing::IsEmpty;

/// One world of the lit fixture, made and dropped inside a test so that one test can compare
/// worlds one after the other (the id registry spans worlds, so they can't live side by side).
class SwitchWorld final : public LightingProject {
public:
  /// Adds "Cases/Switch": the Night scenario with values no target holds before it is applied.
  SwitchWorld() {
    std::filesystem::create_directories(resources() / "Cases");
    std::filesystem::copy(resources() / "Scenarios" / "Night", resources() / "Cases" / "Switch",
                          std::filesystem::copy_options::recursive);
    std::ifstream in(resources() / "Cases" / "Switch" / "mapconfig.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto replace = [&](std::string_view from, std::string_view to) {
      const std::size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    };
    replace("\"lightmapIndex\": 0,", "\"lightmapIndex\": 2,");
    replace("\"x\": 1,", "\"x\": 0.375,");
    replace("\"intensity\": 0.5,", "\"intensity\": 9.5,");
    // A member of a newer tool: its warning is logged where an unprepared switch logs it.
    replace("{", R"({"futureMember": 1, )");
    // A second renderer record after the wall's, naming no object: the wall's target is resolved a
    // frame before the renderer records are done.
    const std::size_t end = text.rfind(']', text.find("\"terrainInfos\""));
    EXPECT_NE(end, std::string::npos);
    text.insert(end, R"(, {"uniqueId": "nobody", "lightmapIndex": 1, "lightmapOffsetScale": {"x": 1, "y": 1, "z": 0, "w": 0}})");
    writeScenario("Cases/Switch", text);
  }
  void TestBody() override {}
  using LightingProject::component;
  using LightingProject::loader;
  using LightingProject::object;
  using LightingProject::run;
  using LightingProject::textureName;
  using LightingProject::writeScenario;
  World& theWorld() { return world(); }
  ScenarioPreparation& queue() { return ScenarioPreparation::of(world()); }
  /// One frame; with `waitForTheReader`, the reading thread is then done before the next (a read
  /// handed over is taken back on the frame after).
  void step(bool waitForTheReader) {
    run(1);
    if (waitForTheReader) queue().waitForRead();
  }

  /// What a switch left: the whole snapshot, the lightmap table and the probe values, and the log.
  std::string outcome() {
    std::string text = writeSnapshot(world());
    for (const LightmapData& slot : RenderState::of(world()).lightmaps()) {
      text += textureName(slot.lightmapColor) + " " + textureName(slot.lightmapDir) + " " +
              textureName(slot.shadowMask) + "\n";
    }
    for (const SphericalHarmonicsL2& probe : RenderState::of(world()).bakedProbes())
      text += std::to_string(probe.values[0]) + " " + std::to_string(probe.values[26]) + "\n";
    for (const LogRecord& r : world().log().captured()) text += r.message + "\n";
    return text;
  }
};

/// When the reading thread is done with a read handed over before the switch.
enum class Reader : std::uint8_t {
  Early,   // before the next frame: the queue takes the read back on the frame after
  Held,    // not before the switch: the switch takes the read back unread, and reads on the spot
  Racing,  // whenever: the switch right after the hand-over waits for it, or finds it done
};

struct SwitchCase {
  const char* name;
  int framesPrepared; // frames the queue runs with a budget of one record before the switch; -1: until idle
  std::function<void(SwitchWorld&)> meanwhile; // done between the preparation and the switch
  Reader reader = Reader::Early;
};

constexpr int kWarmUp = 8;         // the loader's own folder is prepared meanwhile
constexpr int kFramesBefore = 40; // both worlds run as many frames before the switch

/// The outcome of a switch to the Cases/Switch scenario, prepared as `c` says or not at all.
std::string switchOutcome(const SwitchCase& c, bool prepare) {
  SwitchWorld r;
  for (int i = 0; i < kWarmUp; ++i) r.step(true);
  EXPECT_TRUE(r.queue().idle()) << c.name;
  r.queue().setBudget(1);
  int frames = 0;
  if (prepare) {
    if (c.reader != Reader::Early) {
      // Prepared just before the switch.
      frames = kFramesBefore - c.framesPrepared;
      r.run(frames);
    }
    if (c.reader == Reader::Held) r.queue().holdReads(true);
    r.queue().request("Cases/Switch");
    const int start = frames;
    while (c.framesPrepared < 0 ? !r.queue().idle() : frames - start < c.framesPrepared) {
      r.step(c.reader == Reader::Early);
      ++frames;
    }
  }
  EXPECT_LE(frames, kFramesBefore) << c.name;
  r.run(kFramesBefore - frames);
  if (c.meanwhile) c.meanwhile(r);
  r.loader().Load("Cases/Switch");
  r.queue().holdReads(false);
  r.run(2);
  return r.outcome();
}

/// The wall keeps its id component and renderer, but the registry now gives its id to another.
void handOverId(SwitchWorld& r) {
  LSS_UID::allGuids.remove("wall");
  GameObject* other = r.theWorld().createGameObject("Other", r.theWorld().scenes().activeScene());
  other->setActive(false);
  other->addComponent<LSS_UID>()->m_uniqueId = "wall";
  other->addComponent<MeshRenderer>();
  other->setActive(true);
}

TEST(ScenarioPreparationTest, APreparedSwitchEndsAsAnUnpreparedOne) {
  const auto replaceWall = [](SwitchWorld& r) {
    // The wall's object goes; a new object takes its id and carries a renderer of its own.
    GameObject& wall = r.object("/Wall");
    r.theWorld().destroyImmediate(&wall);
    GameObject* next = r.theWorld().createGameObject("Wall", r.theWorld().scenes().activeScene());
    next->setActive(false);
    next->addComponent<LSS_UID>()->m_uniqueId = "wall";
    next->addComponent<MeshRenderer>();
    next->setActive(true);
  };
  const auto replaceRenderer = [](SwitchWorld& r) {
    GameObject& wall = r.object("/Wall");
    r.theWorld().destroyImmediate(wall.getComponent<MeshRenderer>());
    wall.addComponent<MeshRenderer>();
  };
  const auto releaseResources = [](SwitchWorld& r) { r.theWorld().assets().releaseResources(); };
  const SwitchCase cases[] = {
      {"fully", -1, nullptr},
      {"read handed over", 1, nullptr},
      {"read taken back", 2, nullptr},
      {"read and textures", 3, nullptr},
      {"probes and the first records", 6, nullptr},
      {"read handed over, the reader held past the switch", 1, nullptr, Reader::Held},
      {"read taken back, textures prepared while the next read is held", 3, nullptr, Reader::Held},
      {"read handed over just before the switch", 1, nullptr, Reader::Racing},
      {"read handed over two frames before the switch", 2, nullptr, Reader::Racing},
      {"fully, then the wall's object replaced", -1, replaceWall},
      {"fully, then the wall's renderer replaced", -1, replaceRenderer},
      {"fully, then the wall's id handed to another object", -1, handOverId},
      {"fully, then unused assets released", -1, releaseResources},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string unprepared = switchOutcome(c, false);
    EXPECT_THAT(unprepared, ::testing::HasSubstr("unknown member 'futureMember'"));
    const std::string prepared = switchOutcome(c, true);
    EXPECT_EQ(prepared, unprepared);
  }
}

TEST(ScenarioPreparationTest, AnIdHandedOverAtAnyPointOfThePreparationIsFollowed) {
  // Targets resolved before the registry changed are not kept by the preparation that goes on.
  const SwitchCase unpreparedCase{"unprepared", 0, handOverId};
  const std::string unprepared = switchOutcome(unpreparedCase, false);
  int framesToIdle = 0;
  {
    SwitchWorld r;
    for (int i = 0; i < kWarmUp; ++i) r.step(true);
    r.queue().setBudget(1);
    r.queue().request("Cases/Switch");
    while (!r.queue().idle()) {
      r.step(true);
      ++framesToIdle;
    }
  }
  ASSERT_GT(framesToIdle, 3);
  for (int k = 0; k < framesToIdle; ++k) {
    SCOPED_TRACE("handed over after " + std::to_string(k) + " frames");
    SwitchWorld r;
    for (int i = 0; i < kWarmUp; ++i) r.step(true);
    r.queue().setBudget(1);
    r.queue().request("Cases/Switch");
    for (int i = 0; i < k; ++i) r.step(true);
    handOverId(r);
    int frames = k;
    while (!r.queue().idle()) {
      r.step(true);
      ++frames;
    }
    r.run(kFramesBefore - frames);
    r.loader().Load("Cases/Switch");
    r.run(2);
    EXPECT_EQ(r.outcome(), unprepared);
  }
}

class ScenarioQueueTest : public LightingProject {
protected:
  ScenarioPreparation& queue() { return ScenarioPreparation::of(world()); }
  /// Runs frames until the queue is idle, the reading thread done before each next frame; returns
  /// how many ran.
  int runUntilIdle() {
    int frames = 0;
    while (!queue().idle() && frames < 100) {
      run(1);
      queue().waitForRead();
      ++frames;
    }
    return frames;
  }
};

TEST_F(ScenarioQueueTest, KeepsToItsBudgetAndDoesNothingTwice) {
  runUntilIdle(); // the loader's own folder, asked for when it woke
  const ScenarioPreparation::Counters start = queue().counters();
  queue().setBudget(2);
  queue().request("Scenarios/Night");
  queue().request("Scenarios/Night"); // waiting already: one job
  int frames = 0;
  std::uint64_t records = 0;
  while (!queue().idle()) {
    run(1);
    queue().waitForRead();
    ++frames;
    EXPECT_LE(queue().counters().lastFrameRecords, 2u);
    records += queue().counters().lastFrameRecords;
    ASSERT_LT(frames, 20);
  }
  const ScenarioPreparation::Counters prepared = queue().counters();
  EXPECT_EQ(prepared.reads - start.reads, 1u);
  EXPECT_EQ(prepared.textureSets - start.textureSets, 1u);
  EXPECT_EQ(prepared.probeSets - start.probeSets, 1u);
  EXPECT_EQ(prepared.recordsResolved - start.recordsResolved, 3u); // hidden, wall, lamp: one look-up each
  EXPECT_EQ(records, 3u);
  // Read handed over, taken back, textures, probes, then three records two at a time.
  EXPECT_EQ(frames, 6);

  // Asked again once prepared: nothing is read or loaded again, and only the record that found no
  // target (the inactive object's id is registered by the switch) is looked up again.
  queue().request("Scenarios/Night");
  runUntilIdle();
  EXPECT_EQ(queue().counters().reads, prepared.reads);
  EXPECT_EQ(queue().counters().textureSets, prepared.textureSets);
  EXPECT_EQ(queue().counters().probeSets, prepared.probeSets);
  EXPECT_EQ(queue().counters().recordsResolved, prepared.recordsResolved + 1);

  // After the switch every target is known: asking again does no look-up at all.
  loader().Load("Scenarios/Night");
  run(2);
  const ScenarioPreparation::Counters applied = queue().counters();
  queue().request("Scenarios/Night");
  runUntilIdle();
  EXPECT_EQ(queue().counters().recordsResolved, applied.recordsResolved);
  EXPECT_EQ(queue().counters().reads, applied.reads);
}

TEST_F(ScenarioQueueTest, FaultsAreLeftToTheSwitchAndRefusedNamesIgnored) {
  runUntilIdle();
  clearLog();
  queue().request("Cases/None"); // no such scenario
  queue().request("../up");      // leaves Resources/: never queued
  queue().request("");
  writeScenario("Cases/Bad", R"({"lightmaps": 3})");
  queue().request("Cases/Bad");
  EXPECT_LE(runUntilIdle(), 3);
  EXPECT_THAT(messages(), IsEmpty());
  EXPECT_THROW(loader().Load("Cases/Bad"), ScenarioFileError); // reported by the switch, as ever
}

TEST_F(ScenarioQueueTest, AComponentThatNamesAScenarioAsksForIt) {
  runUntilIdle();
  const std::uint64_t reads = queue().counters().reads;
  GameObject* holder = world().createGameObject("Switcher", world().scenes().activeScene());
  holder->setActive(false);
  holder->addComponent<LoadScenarioLightmap>()->ScenarioName = "Scenarios/Night";
  holder->setActive(true); // wakes: asks
  runUntilIdle();
  EXPECT_EQ(queue().counters().reads, reads + 1);
  EXPECT_FALSE(holder->getComponent<LoadScenarioLightmap>()->isLoaded()); // prepared, not applied
  EXPECT_EQ(loader().lightingScenariosData, nullptr);
}

TEST_F(ScenarioQueueTest, EventListCallsOfALoadedSceneAskForTheScenariosTheyLoad) {
  runUntilIdle();
  writeScenario("Cases/Dusk", R"({"lightmaps": []})");
  // Calls in a game component's list on an inactive object's child, and in an engine component's;
  // calls that load nothing, or whose folder is given otherwise, ask for nothing.
  std::ofstream(dir() / "scenes" / "Extra.json") << R"({"objects": [
    {"name": "Launcher", "components": [{"type": "NextTimeLineLauncher"}]},
    {"name": "Doors", "active": false, "children": [
      {"name": "Door", "components": [{"type": "EventOnTrigger",
        "TriggerEnter": [
          {"target": "/Launcher", "component": "NextTimeLineLauncher", "method": "ActiveScene", "arg": "Lit"},
          {"target": "/Launcher", "component": "NextTimeLineLauncher", "method": "LoadLightmap", "arg": "Scenarios/Night"}],
        "TriggerExit": [
          {"target": "/Launcher", "component": "NextTimeLineLauncher", "method": "LoadLightmap", "arg": {"object": "/Launcher"}}]}]}]},
    {"name": "Timer", "components": [{"type": "DelayedEvent", "delay": 1000, "onElapsed": [
      {"target": "/Launcher", "component": "zoq::game::NextTimeLineLauncher", "method": "LoadLightmap", "arg": "Cases/Dusk"},
      {"target": "/Launcher", "component": "NextTimeLineLauncher", "method": "LoadLightmap", "arg": "Cases/Dusk"}]}]}
  ]})";
  const std::uint64_t reads = queue().counters().reads;
  loadAdditively("Extra");
  runUntilIdle();
  EXPECT_EQ(queue().counters().reads, reads + 2); // Night, then Dusk once
  EXPECT_THAT(messages(), IsEmpty());

  // The list's switch finds the scenario read: the queue is left nothing to take back.
  const std::uint64_t taken = queue().counters().readsTaken;
  component<EventOnTrigger>("/Doors/Door").TriggerEnter.invoke();
  EXPECT_EQ(loader().resourceFolder(), "Scenarios/Night");
  EXPECT_EQ(queue().counters().readsTaken, taken);
  EXPECT_EQ(queue().counters().reads, reads + 2);

  // Code may look through a list itself.
  EventList list;
  list.calls.push_back(EventCall{{}, "NextTimeLineLauncher", "LoadLightmap", std::string("Scenarios/Day")});
  list.calls.push_back(EventCall{{}, "Light", "LoadLightmap", std::string("Cases/Other")}); // not the launcher's
  queue().requestNamedBy(list);
  EXPECT_FALSE(queue().idle());
  runUntilIdle();
  EXPECT_EQ(queue().counters().reads, reads + 2); // Day was read when the loader woke, and is kept
}

TEST(ScenarioPreparationTest, WhatTheCacheKeepsDoesNotDependOnWhenAReadComesBack) {
  // The cache keeps four entries. Four other scenarios are read while the prepared one is with the
  // reading thread: whether it came back before them or after, it is the one the cache lets go, so
  // the later switches read (and warn) the same.
  const auto logOf = [](bool backEarly) {
    SwitchWorld r;
    for (int i = 0; i < kWarmUp; ++i) r.step(true);
    r.writeScenario("Cases/A", R"({"lightmaps": [], "aNewerMember": 1})");
    for (const char* folder : {"Cases/B", "Cases/C", "Cases/D"}) r.writeScenario(folder, R"({"lightmaps": []})");
    if (!backEarly) r.queue().holdReads(true);
    r.queue().request("Cases/Switch");
    r.step(true); // handed over
    r.step(true); // taken back when it was not held
    for (const char* folder : {"Cases/A", "Cases/B", "Cases/C", "Cases/D"}) r.loader().PreloadScenario(folder);
    r.queue().holdReads(false);
    r.step(true);
    r.step(true); // taken back when it was held
    r.loader().PreloadScenario("Cases/A"); // still kept: not read again, no second warning
    r.loader().Load("Cases/Switch");       // let go: read again
    r.run(2);
    std::string log;
    for (const LogRecord& record : r.theWorld().log().captured()) log += record.message + "\n";
    return log;
  };
  const std::string early = logOf(true);
  EXPECT_EQ(logOf(false), early);
  EXPECT_EQ(early.find("'aNewerMember'"), early.rfind("'aNewerMember'")) << early;
}

/// A scenario file of about `records` renderer records, for reads that take a while.
std::string largeScenario(int records) {
  std::string text = R"({"lightmaps": [], "rendererInfos": [)";
  for (int i = 0; i < records; ++i) {
    if (i > 0) text += ',';
    text += R"({"uniqueId": "r)" + std::to_string(i) +
            R"(", "lightmapIndex": 1, "lightmapOffsetScale": {"x": 0.5, "y": 0.25, "z": 0.125, "w": 0.0625}})";
  }
  return text + "]}";
}

TEST(ScenarioPreparationTest, AWorldEndsCleanlyWithAReadInFlight) {
  {
    SwitchWorld r; // the loader's own folder was handed over on the first frame
  }
  {
    SwitchWorld r;
    r.writeScenario("Cases/Large", largeScenario(50000));
    for (int i = 0; i < kWarmUp; ++i) r.step(true);
    r.queue().request("Cases/Large");
    r.run(1); // handed over: the world goes while it is read
    EXPECT_TRUE(r.queue().reading());
  }
  {
    SwitchWorld r;
    for (int i = 0; i < kWarmUp; ++i) r.step(true);
    r.queue().holdReads(true);
    r.queue().request("Cases/Switch");
    r.run(1);
    r.queue().waitForRead(); // held and not begun: returns at once
    EXPECT_TRUE(r.queue().reading());
  }
}

TEST(ScenarioPreparationTest, ALoadThatNeedsAReadHandedOverTakesItAndTheQueueDoesNotReadItAgain) {
  SwitchWorld r;
  r.writeScenario("Cases/Large", largeScenario(50000));
  for (int i = 0; i < kWarmUp; ++i) r.step(true);
  r.queue().request("Cases/Large");
  r.run(1);
  const ScenarioPreparation::Counters before = r.queue().counters();
  EXPECT_TRUE(r.queue().reading());
  // Not begun yet (taken back, read here), under way (waited for) or done (taken): the same.
  r.loader().PreloadScenario("Cases/Large");
  EXPECT_LE(r.queue().counters().readsTaken, before.readsTaken + 1);
  EXPECT_FALSE(r.queue().reading());
  // The queue goes on from the textures; the read is not made again.
  while (!r.queue().idle()) r.step(true);
  EXPECT_EQ(r.queue().counters().reads, before.reads);
}

} // namespace
} // namespace zoq::game::lighting_test
