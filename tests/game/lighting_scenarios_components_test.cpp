// The loader's companions (LoadScenarioLightmap, ChangeLightingOnEnable, ChangeLightmap) and the
// capture side of the scenario components.

#include "lighting_scenarios_fixture.hpp"

#include "zoq/game/lighting_scenarios/change_lighting_on_enable.hpp"
#include "zoq/game/lighting_scenarios/change_lightmap.hpp"
#include "zoq/game/lighting_scenarios/load_scenario_lightmap.hpp"

#include <gmock/gmock.h>

namespace zoq::game::lighting_test {
namespace {

using LSS_Components::LSS_ComponentBase;
using LSS_Components::LSS_GameObject;
using LSS_Components::LSS_LensFlare;
using LSS_Components::LSS_Light;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The helpers separate the two ways a companion acts. frame() changes a request and reports what
// one frame did with it, while spawn() wakes a component that is already configured, so whatever
// it does on waking has happened by the time spawn() returns.
class CompanionTest : public LightingProject {
protected:
  LoadScenarioLightmap& request() { return component<LoadScenarioLightmap>("/Loader"); }

  /// The scenarios loaded during one frame with the request set as given.
  std::vector<std::string> frame(bool activated, const std::string& name) {
    // Both fields are set before the log is cleared and the frame runs, so the result holds that
    // frame's loads and nothing older.
    request().IsActivated = activated;
    request().ScenarioName = name;
    clearLog();
    run(1);
    std::vector<std::string> loads;
    for (const std::string& m : messages(LogLevel::Info))
      if (m.starts_with("Loading... ")) loads.push_back(m);
    return loads;
  }

  /// A new object loaded with the given components (fields set before it wakes).
  template <class T, class Setup>
  T& spawn(const std::string& name, Setup setup) {
    // The object is switched off before the component is added. Otherwise the component would wake
    // with default fields, before setup has filled them.
    GameObject* object = world().createGameObject(name, this->object("/Loader").scene());
    object->setActive(false);
    T* added = object->addComponent<T>();
    setup(*added);
    object->setActive(true);
    return *added;
  }
};

// One row of the table: the request to set, and the exact load messages that frame must log.
struct Frame {
  bool activated;
  const char* name;
  std::vector<std::string> loads;
};

TEST_F(CompanionTest, LoadScenarioLightmapLoadsOnceOnEachRisingEdge) {
  const std::string day = "Loading... Scenarios/Day lightmap scenario";
  const std::string night = "Loading... Scenarios/Night lightmap scenario";
  // The rows share one component and run in order, so each depends on the state the earlier ones
  // left. Rows 2 to 4 hold the flag and only row 2 loads; row 5 clears it, which lets row 6 load
  // Night.
  const Frame frames[] = {
      {false, "Scenarios/Day", {}},       {true, "Scenarios/Day", {day}},
      {true, "Scenarios/Day", {}},    // held: no reload
      {true, "Scenarios/Night", {}},  // another name while held: still none
      {false, "Scenarios/Night", {}}, // cleared for one frame: re-armed
      {true, "Scenarios/Night", {night}}, {false, "Scenarios/Night", {}},
      {true, "Scenarios/Day", {day}},
  };
  int n = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(++n);
    EXPECT_EQ(frame(f.activated, f.name), f.loads);
  }
  EXPECT_TRUE(component<Light>("/Lamp").enabled()); // the day's
}

TEST_F(CompanionTest, AFailedRequestIsTriedAgainEveryFrameWhileHeld) {
  const std::string loading = "Loading... Cases/Later lightmap scenario";
  // Two passes show that a failure does not use up the request: the flag stays true, yet the
  // second frame tries again. frame() clears the log, so each pass sees exactly one error.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(frame(true, "Cases/Later"), std::vector<std::string>{loading});
    EXPECT_THAT(messages(LogLevel::Error),
                ElementsAre(HasSubstr("Resources/Cases/Later/mapconfig: no lighting scenario")));
    EXPECT_FALSE(request().isLoaded());
  }
  // The file appears while the request is still held, and the next frame loads it without the flag
  // being cleared first. The record's id "wall" leads to the object /Wall, which takes index 8.
  writeScenario("Cases/Later", R"({"lightmaps": [], "rendererInfos": [{"uniqueId": "wall", "lightmapIndex": 8}]})");
  EXPECT_EQ(frame(true, "Cases/Later"), std::vector<std::string>{loading});
  EXPECT_EQ(component<MeshRenderer>("/Wall").lightmapIndex, 8);
  EXPECT_TRUE(request().isLoaded());
  EXPECT_THAT(frame(true, "Cases/Later"), IsEmpty());

  // A refused name fails the same way, logged by the frame loop.
  EXPECT_THAT(frame(false, "../up"), IsEmpty());
  // The cleared frame just before this re-arms the request, since the last load succeeded. No
  // "Loading..." line comes out here: the name is refused before a load is announced.
  for (int i = 0; i < 2; ++i) {
    EXPECT_THAT(frame(true, "../up"), IsEmpty());
    EXPECT_THAT(messages(LogLevel::Error),
                ElementsAre("The lighting scenario '../up' is refused: it leaves the Resources folder"));
  }
}

TEST_F(CompanionTest, LoadScenarioLightmapNeedsALoaderOnItsObject) {
  // The scene does have a loader, but on another object. The component looks only at its own
  // object and doesn't fall back on that one.
  auto& lonely = spawn<LoadScenarioLightmap>("Lonely", [](LoadScenarioLightmap& c) {
    c.IsActivated = true;
    c.ScenarioName = "Scenarios/Day";
  });
  for (int i = 0; i < 2; ++i) {
    clearLog();
    run(1);
    EXPECT_THAT(messages(LogLevel::Error),
                ElementsAre("LoadScenarioLightmap on 'Lonely' can't load 'Scenarios/Day': there is no LSS_FrontEnd on "
                            "its object"));
  }
  EXPECT_FALSE(lonely.isLoaded());
}

TEST_F(CompanionTest, ChangeLightingOnEnableLoadsOncePerObjectLoad) {
  // No frame runs between the spawn and the first check, so the load must happen while the object
  // wakes.
  auto& change =
      spawn<ChangeLightingOnEnable>("Switch", [](ChangeLightingOnEnable& c) { c.loadFloader = "Scenarios/Night"; });
  EXPECT_THAT(messages(), ElementsAre("Loading... Scenarios/Night lightmap scenario"));
  EXPECT_FALSE(component<Light>("/Lamp").enabled());
  clearLog();
  // Neither switching the component off and on nor doing the same to its whole object loads again,
  // despite the enabling each time.
  change.setEnabled(false);
  change.setEnabled(true);
  change.gameObject().setActive(false);
  change.gameObject().setActive(true);
  run(1);
  EXPECT_THAT(messages(), IsEmpty());

  // A scenario that can't be read is reported.
  spawn<ChangeLightingOnEnable>("Broken", [](ChangeLightingOnEnable& c) { c.loadFloader = "Cases/Missing"; });
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre(HasSubstr("Resources/Cases/Missing/mapconfig")));

  // Without an active loader there is nothing to load with.
  object("/Loader").setActive(false);
  clearLog();
  // spawn() still finds the scene through /Loader here, because object() also returns inactive
  // objects.
  spawn<ChangeLightingOnEnable>("Orphan", [](ChangeLightingOnEnable& c) { c.loadFloader = "Scenarios/Day"; });
  EXPECT_THAT(messages(LogLevel::Error),
              ElementsAre("ChangeLightingOnEnable on 'Orphan' can't load 'Scenarios/Day': no LSS_FrontEnd is loaded"));
}

TEST_F(CompanionTest, ChangeLightmapPublishesItsTexturesAndBlendFactor) {
  Texture* day = Resources::load<Texture>(world(), "Scenarios/Day/Lightmap-0_comp_light");
  Texture* night = Resources::load<Texture>(world(), "Scenarios/Night/Lightmap-0_comp_light");
  auto& blend = spawn<ChangeLightmap>("Blend", [&](ChangeLightmap& c) {
    c.m_LM0 = day;
    c.m_LM1 = night;
    c.m_lerpControl = 0.25f;
  });
  // The textures are global as soon as the component wakes; the blend factor is read after a frame
  // has run.
  EXPECT_EQ(render().getGlobalTexture("_CustomLightmap0"), day);
  EXPECT_EQ(render().getGlobalTexture("_CustomLightmap1"), night);
  run(1);
  EXPECT_EQ(render().getGlobalFloat("_lerpControl"), 0.25f);
  // The factor is published every frame while the component is enabled, so a changed field shows
  // after the next run.
  blend.m_lerpControl = 0.75f;
  run(1);
  EXPECT_EQ(render().getGlobalFloat("_lerpControl"), 0.75f);

  // Disabled, it publishes nothing; enabled again, it publishes its textures at once.
  blend.setEnabled(false);
  blend.m_lerpControl = 1.0f;
  // Clearing the global by hand makes a write by the disabled component visible: the texture must
  // stay null and the factor must stay 0.75, although the field now says 1.0.
  render().setGlobalTexture("_CustomLightmap0", nullptr);
  run(1);
  EXPECT_EQ(render().getGlobalFloat("_lerpControl"), 0.75f);
  EXPECT_EQ(render().getGlobalTexture("_CustomLightmap0"), nullptr);
  blend.setEnabled(true);
  EXPECT_EQ(render().getGlobalTexture("_CustomLightmap0"), day);
  run(1);
  EXPECT_EQ(render().getGlobalFloat("_lerpControl"), 1.0f);
}

TEST_F(CompanionTest, ScenarioComponentsCaptureTheirObjectsIntoAScenario) {
  LightingScenarioModel scenario;
  auto& light = component<LSS_Light>("/Lamp");
  auto& flare = component<LSS_LensFlare>("/Flare");
  auto& hidden = component<LSS_GameObject>("/Hidden");

  // With false, a component that has no record yet adds none: it returns -1 and leaves the array
  // absent. With true it adds one and returns its index, here 0.
  EXPECT_EQ(light.UpdateComponentInfos(scenario, false), -1);
  EXPECT_FALSE(scenario.lightInfos.has_value());
  EXPECT_EQ(light.UpdateComponentInfos(scenario, true), 0);
  EXPECT_EQ(flare.UpdateComponentInfos(scenario, true), 0);
  EXPECT_EQ(hidden.UpdateComponentInfos(scenario, true), 0);
  component<Light>("/Lamp").intensity = 5.0f;
  EXPECT_EQ(light.UpdateComponentInfos(scenario, false), 0); // the same id: replaced
  ASSERT_EQ(scenario.lightInfos->size(), 1u);
  EXPECT_EQ(scenario.lightInfos->at(0), (LightModel{{"lamp"}, true, 5.0f, 10.0f, 1.0f, 0, {1.0f, 1.0f, 1.0f, 1.0f}}));
  // /Hidden is inactive in the scene, so its captured state is false.
  EXPECT_EQ(scenario.gameObjectInfos->at(0), (GameObjectModel{{"hidden"}, false}));
  EXPECT_EQ(scenario.flareInfos->at(0).uniqueId, "flare");

  // What is captured applies back.
  component<Light>("/Lamp").intensity = 1.0f;
  // The lamp was set to 1.0 after the capture, so the 5.0 checked next can only come from the
  // record.
  scenario.lightInfos->at(0).CustomFunction();
  EXPECT_EQ(component<Light>("/Lamp").intensity, 5.0f);
}

TEST_F(CompanionTest, TheBaseComponentWarnsThatItCapturesNothing) {
  auto& base = spawn<LSS_ComponentBase>("Base", [](LSS_ComponentBase&) {});
  const std::string warning =
      "Attempted to run a non-overridden (empty) superclass: zoq::game::LSS_Components::LSS_ComponentBase";
  EXPECT_THAT(messages(LogLevel::Warning), ElementsAre(warning)); // on load
  LightingScenarioModel scenario;
  // Even when asked to add a record, the base class returns -1. One warning came on load and the
  // calls from here on add two more, which makes the three counted at the end.
  EXPECT_EQ(base.UpdateComponentInfos(scenario, true), -1);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(base.GetComponentInfo()));
  EXPECT_EQ(base.GetScenariosManager(), &loader());
  // The link is a static, so clearing it affects every component. The base returns null then
  // instead of searching the scene for a loader.
  LSS_UID::managerInstance = nullptr;
  EXPECT_EQ(base.GetScenariosManager(), nullptr);
  // The scenario components of the scene capture, so loading them warned about nothing.
  EXPECT_EQ(messages(LogLevel::Warning).size(), 3u);
}

} // namespace
} // namespace zoq::game::lighting_test
