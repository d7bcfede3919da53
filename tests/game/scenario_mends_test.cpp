// Lighting scenarios that meet trouble: bad content inside one apply step, scenarios that can't be
// loaded when a cue names them, and files written by newer tools.

#include "lighting_scenarios_fixture.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"
#include "zoq/game/story/next_timeline_launcher.hpp"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace zoq::game::lighting_test {

/// Raises a content error when switched on, as a component whose hook loads a faulty asset would.
class FailsOnEnableWithBadContent final : public Behaviour {
  ZOQ_OBJECT(FailsOnEnableWithBadContent, Behaviour)
public:
  // While the object is inactive this hook does not run, so a test can set the component up
  // without harm. It throws out of the activation that a scenario record asks for, in the middle
  // of the loader's step. The log shows the three arguments joined as 'Resources/Broken.json:
  // /objects/0: broken asset'.
  void onEnable() override { throw ContentError("Resources/Broken.json", "/objects/0", "broken asset"); }
};
ZOQ_DEFINE_TYPE(FailsOnEnableWithBadContent, "zoq::game::lighting_test::FailsOnEnableWithBadContent") {}

namespace {

using LSS_Components::LSS_GameObject;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ScenarioMends : public LightingProject {
protected:
  /// An inactive object with a unique id, a game-object record target and, optionally, the faulty
  /// component.
  GameObject& inactiveTarget(const std::string& id, bool faulty) {
    GameObject* object = world().createGameObject(id, world().scenes().activeScene());
    // Switched off before the components go on: the faulty component's hook would otherwise throw
    // here in the set-up, and LSS_UID would wake before its id is set.
    object->setActive(false);
    object->addComponent<LSS_UID>()->m_uniqueId = id;
    object->addComponent<LSS_GameObject>();
    if (faulty) object->addComponent<FailsOnEnableWithBadContent>();
    return *object;
  }
  [[nodiscard]] std::string firstLightmap() const {
    const auto& lightmaps = RenderState::of(*world_).lightmaps();
    // An empty lightmap table gives 'none', so a test can tell an untouched state from a loaded
    // scenario by one string.
    return lightmaps.empty() ? "none" : textureName(lightmaps[0].lightmapColor);
  }
};

/// Two probe records (the lit scene's probe count) of 27 equal coefficients.
std::string probes27(float value) {
  std::string record = "{\"coefficients\": [";
  // The comma goes before each coefficient but the first. std::to_string writes six decimals, so
  // 0.25 becomes 0.250000 and reads back exactly.
  for (int c = 0; c < 27; ++c) record += (c == 0 ? "" : ", ") + std::to_string(value);
  record += "]}";
  return "[" + record + ", " + record + "]";
}

TEST_F(ScenarioMends, BadContentInOneApplyStepEndsThatStepOnly) {
  GameObject& faulty = inactiveTarget("faulty", true);
  GameObject& after = inactiveTarget("after", false);
  // Named by no record of the scenario, so it has to stay inactive whatever happens to the others.
  GameObject& light = inactiveTarget("light", false);
  // The faulty record stands first: its failure ends the step before the record of the second
  // object is reached.
  writeScenario("Cases/Hook", R"({
    "lightmaps": [],
    "gameObjectInfos": [{"uniqueId": "faulty", "enabled": true}, {"uniqueId": "after", "enabled": true}],
    "lightProbes": )" + probes27(0.25f) +
                                  "}");
  clearLog();

  ASSERT_NO_THROW(loader().Load("Cases/Hook"));
  EXPECT_TRUE(faulty.activeSelf()) << "the record was applied before its hook failed";
  EXPECT_FALSE(after.activeSelf()) << "the rest of the failed step is not run";
  EXPECT_FALSE(light.activeSelf());
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre("Resources/Broken.json: /objects/0: broken asset"));
  EXPECT_FLOAT_EQ(render().bakedProbes()[0].values[0], 0.25f) << "the later steps still ran";
  // A routine that had survived its failure could log the error again in these frames; the log
  // must still hold the one line.
  run(2); // the failed step's routine is gone, the others end one frame later
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre("Resources/Broken.json: /objects/0: broken asset"));

  // The loader is still usable.
  ASSERT_NO_THROW(loader().Load("Scenarios/Night"));
  EXPECT_EQ(firstLightmap(), "Scenarios/Night/Lightmap-0_comp_light");
}

TEST_F(ScenarioMends, AScenarioACueCannotLoadIsLoggedAndTheStoryGoesOn) {
  writeScenario("Cases/Invalid", R"({"lightmaps": [)");
  NextTimeLineLauncher& cues = *world().createGameObject("Cues")->addComponent<NextTimeLineLauncher>();
  struct Case {
    const char* folder;
    const char* logged; // part of the error line
  };
  // The missing scenario is named by its folder, the invalid one by its file, as there the file is
  // found and its text breaks off inside the array.
  for (const Case& c : {Case{"Cases/Missing", "Cases/Missing"}, Case{"Cases/Invalid", "Cases/Invalid/mapconfig"}}) {
    SCOPED_TRACE(c.folder);
    // Called directly, the failure reaches the caller, but not as bad content of the project
    // (which would end the run).
    try {
      cues.LoadLightmap(c.folder);
      ADD_FAILURE() << "no error";
    } catch (const ContentError&) {
      // Handlers are tried in order: standing ahead of the one for Error, this handler gets a
      // ContentError first.
      ADD_FAILURE() << "reported as bad content of the project";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.logged));
    }
    EXPECT_EQ(firstLightmap(), "none") << "nothing changed";

    // From a timeline marker or a button: logged, and the list's next call still runs.
    EventList list;
    // The first call fails and the second loads a good scenario, so the lightmap found afterwards
    // shows that invoke went on past the error.
    list.calls = {
        EventCall{&cues.gameObject(), "NextTimeLineLauncher", "LoadLightmap", EventArg(std::string(c.folder))},
        EventCall{&cues.gameObject(), "NextTimeLineLauncher", "LoadLightmap",
                  EventArg(std::string("Scenarios/Night"))}};
    clearLog();
    ASSERT_NO_THROW(list.invoke());
    EXPECT_THAT(messages(LogLevel::Error), ElementsAre(HasSubstr(c.logged)));
    EXPECT_EQ(firstLightmap(), "Scenarios/Night/Lightmap-0_comp_light");
    // Empties the table for the next round, whose check for 'none' would otherwise find Night's
    // lightmap.
    RenderState::of(world()).setLightmaps({});
  }
}

// --- Files written by newer tools ------------------------------------------------------------------

struct TolerantCase {
  const char* what;
  const char* text;
  std::function<void(const LightingScenarioModel&)> check;
  // Compared as a whole list: number, order and wording of the warnings all have to match.
  std::vector<std::string> warnings;
};

TEST_F(ScenarioMends, MembersTheReaderCannotUseAreSkippedWithOneWarningEach) {
  // A label for the messages; the text goes to readScenario directly and this test writes no file
  // of this name.
  const std::string file = "Resources/S/mapconfig.txt";
  // A fault that recurs in the records of a list is reported at its first place: lightmapIndx
  // stands in records 0 and 1 and is warned about for record 0, and the shadow values 3 and -1
  // give one warning, for record 1. In the place, '/' in a name becomes ~1 and '~' becomes ~0, so
  // a/b~c reads a~1b~0c.
  const TolerantCase cases[] = {
      {"unknown member of a record, in every record",
       R"({"rendererInfos": [{"uniqueId": "a", "lightmapIndx": 1, "lightmapIndex": 2}, {"uniqueId": "b", "lightmapIndx": 5}]})",
       [](const LightingScenarioModel& m) {
         // Stops this check before at() is used on a list that is too short; a failure leaves the
         // lambda, not the test.
         ASSERT_EQ(m.rendererInfos->size(), 2u);
         EXPECT_EQ(m.rendererInfos->at(0).lightmapIndex, 2);
         EXPECT_EQ(m.rendererInfos->at(1).uniqueId, "b");
         EXPECT_EQ(m.rendererInfos->at(1).lightmapIndex, 0);
       },
       {file + ": /rendererInfos/0/lightmapIndx: unknown member 'lightmapIndx' of zoq::game::RendererModel skipped"}},
      {"unknown top-level member of any kind, its name escaped in the place",
       R"({"a/b~c": {"nested": [1, "x"]}, "uid": "u", "bakedWith": "7.1"})",
       [](const LightingScenarioModel& m) { EXPECT_EQ(m.uid, "u"); },
       {file + ": /a~1b~0c: unknown member 'a/b~c' of zoq::game::LightingScenarioModel skipped",
        file + ": /bakedWith: unknown member 'bakedWith' of zoq::game::LightingScenarioModel skipped"}},
      {"a member written twice: the first counts",
       R"({"lightInfos": [{"intensity": 1, "range": 2, "intensity": 3}], "lightmaps": ["a"], "lightmaps": ["b", "c"]})",
       [](const LightingScenarioModel& m) {
         EXPECT_EQ(m.lightInfos->at(0).intensity, 1.0f);
         EXPECT_EQ(*m.lightmaps, std::vector<std::string>{"a"});
       },
       {file + ": /lightInfos/0/intensity: member 'intensity' written again skipped; the first counts",
        file + ": /lightmaps: member 'lightmaps' written again skipped; the first counts"}},
      {"a shadow type this build does not know keeps the record's default",
       R"({"lightInfos": [{"uniqueId": "l", "shadows": 2}, {"uniqueId": "m", "shadows": 3}, {"shadows": -1}]})",
       [](const LightingScenarioModel& m) {
         EXPECT_EQ(m.lightInfos->at(0).shadows, 2);
         EXPECT_EQ(m.lightInfos->at(1).shadows, 0);
         EXPECT_EQ(m.lightInfos->at(2).shadows, 0);
       },
       {file + ": /lightInfos/1/shadows: shadows 3 is not a shadow type (0 none, 1 hard, 2 soft), skipped; the "
               "record's default stays"}},
  };
  for (const TolerantCase& c : cases) {
    SCOPED_TRACE(c.what);
    clearLog();
    LightingScenarioModel model;
    ASSERT_NO_THROW(model = readScenario(std::string(c.text), file));
    c.check(model);
    EXPECT_EQ(messages(LogLevel::Warning), c.warnings);
  }

  // What the reader does know is still checked: a known member of the wrong type refuses the file.
  EXPECT_THROW((void)readScenario(R"({"extra": 1, "lightInfos": [{"shadows": "soft"}]})", file), ScenarioFileError);
  // A whole number out of range, such as 3 above, is skipped with a warning; 1.5 is no whole
  // number at all, so the file is refused.
  EXPECT_THROW((void)readScenario(R"({"lightInfos": [{"shadows": 1.5}]})", file), ScenarioFileError);
}

TEST_F(ScenarioMends, AScenarioOfANewerToolStillSwitchesTheLighting) {
  writeScenario("Cases/Newer", R"({
    "generator": {"name": "baker", "version": 9},
    "lightmapsMode": 0,
    "lightmaps": ["Lightmap-0_comp_light"],
    "lightmapsDir": [],
    "lightmapsShadow": [],
    "gameObjectInfos": [{"uniqueId": "newer", "enabled": true, "layer": 4}],
    "lightInfos": [{"uniqueId": "nothing", "shadows": 3, "cookie": "c"}]
  })");
  // The scenario names this lightmap, so its texture has to stand in the same folder before the
  // load.
  writeTexture("Cases/Newer", "Lightmap-0_comp_light");
  GameObject& target = inactiveTarget("newer", false);
  clearLog();
  ASSERT_NO_THROW(loader().Load("Cases/Newer"));
  EXPECT_EQ(firstLightmap(), "Cases/Newer/Lightmap-0_comp_light");
  EXPECT_TRUE(target.activeSelf());
  // The warnings come in the order of the file. The light record's members are warned about even
  // though its id names no object made in this test.
  EXPECT_THAT(messages(LogLevel::Warning),
              ElementsAre(HasSubstr("/generator: unknown member 'generator'"), HasSubstr("/gameObjectInfos/0/layer"),
                          HasSubstr("/lightInfos/0/shadows: shadows 3"), HasSubstr("/lightInfos/0/cookie")));
  EXPECT_THAT(messages(LogLevel::Warning), Contains(HasSubstr("Resources/Cases/Newer/mapconfig")));
}

} // namespace
} // namespace zoq::game::lighting_test
