// The scenario loader against the lit fixture scene: what a scenario changes, lightmap modes,
// verbose diagnostics, failures inside one step, files that can't be applied, names leaving
// Resources/, re-applying, and re-applying after scene loads.

#include "lighting_scenarios_fixture.hpp"

#include "zoq/game/lighting_scenarios/scenario_file.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

namespace zoq::game::lighting_test {

/// Destroys its victim when it is switched off.
class DestroysOnDisable final : public Behaviour {
  ZOQ_OBJECT(DestroysOnDisable, Behaviour)
public:
  // A handle rather than a bare pointer, so a victim that has already been destroyed reads as null
  // and onDisable does nothing.
  Handle<GameObject> victim;
  void onDisable() override {
    if (GameObject* doomed = victim.get()) gameObject().world().destroyImmediate(doomed);
  }
};
ZOQ_DEFINE_TYPE(DestroysOnDisable, "zoq::game::lighting_test::DestroysOnDisable") {}

namespace {

using LSS_Components::LSS_GameObject;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The emission the day scenario's "Wall" material is expected to leave on the scene's first
// material. The scene starts from black, so the two colours tell an applied material from an
// untouched one.
const Color kDayEmission{1.0f, 0.9f, 0.8f, 1.0f};
const Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};

/// A "lightProbes" array: one record per count, with that many coefficients; probe p's coefficient c
/// is base + p + c / 100.
std::string probeList(const std::vector<std::size_t>& counts, float base) {
  // The counts {2, 1} with base 9 give [{"coefficients": [9.000000, 9.010000]}, {"coefficients":
  // [10.000000]}]. Counts may differ between records, which is how a test builds a probe that is
  // too short.
  std::string text = "[";
  for (std::size_t p = 0; p < counts.size(); ++p) {
    text += p == 0 ? "{\"coefficients\": [" : ", {\"coefficients\": [";
    for (std::size_t c = 0; c < counts[p]; ++c) {
      text += (c == 0 ? "" : ", ") + std::to_string(base + static_cast<float>(p) + 0.01f * static_cast<float>(c));
    }
    text += "]}";
  }
  return text + "]";
}

// The regular case of probeList: probes(2, 27, 0.0f) is the same text as probeList({27, 27},
// 0.0f).
std::string probes(std::size_t count, std::size_t coefficients, float base) {
  return probeList(std::vector<std::size_t>(count, coefficients), base);
}

class LoaderTest : public LightingProject {
protected:
  // One line per slot in the form "colour direction shadow", with "-" where the slot has no
  // texture. A single string comparison therefore covers the number of slots, their order and all
  // three textures of each.
  [[nodiscard]] std::vector<std::string> lightmapNames() const {
    std::vector<std::string> names;
    for (const LightmapData& slot : RenderState::of(*world_).lightmaps()) {
      names.push_back(textureName(slot.lightmapColor) + " " + textureName(slot.lightmapDir) + " " +
                      textureName(slot.shadowMask));
    }
    return names;
  }
  // Neither index is checked, so the scene must still have its baked probes when this is called.
  // The scene's two probes use coefficients 0 to 26, which makes probe(1, 26) the last value of
  // all.
  [[nodiscard]] float probe(std::size_t index, std::size_t coefficient) {
    return render().bakedProbes()[index].values[coefficient];
  }
  /// (level, message) of everything logged, as one line each.
  [[nodiscard]] std::vector<std::string> logLines() const {
    // Keeps the order in which messages of different levels were logged, which a query for one
    // level can't show.
    std::vector<std::string> lines;
    for (const LogRecord& r : world_->log().captured())
      lines.push_back(std::string(logLevelName(r.level)) + ": " + r.message);
    return lines;
  }
};

TEST_F(LoaderTest, AppliesEveryPartOfTheDayScenario) {
  loader().Load("Scenarios/Day");

  EXPECT_THAT(messages(LogLevel::Info), ElementsAre("Loading... Scenarios/Day lightmap scenario"));
  EXPECT_THAT(messages(LogLevel::Error), IsEmpty());
  // ASSERT rather than EXPECT, because the next line dereferences the pointer.
  ASSERT_NE(loader().lightingScenariosData, nullptr);
  EXPECT_EQ(loader().lightingScenariosData->uid, "day");
  EXPECT_EQ(loader().resourceFolder(), "Scenarios/Day");

  // Slot 1 lies beyond the directional list, and its shadow mask file is missing.
  EXPECT_THAT(lightmapNames(), ElementsAre("Scenarios/Day/Lightmap-0_comp_light Scenarios/Day/Lightmap-0_comp_dir "
                                           "Scenarios/Day/Lightmap-0_comp_shadowmask",
                                           "Scenarios/Day/Lightmap-1_comp_light - -"));
  EXPECT_EQ(render().lightmapsMode(), LightmapsMode::NonDirectional); // the table changes, not the mode

  // The inactive object was reached after registration, and activated.
  EXPECT_TRUE(object("/Hidden").activeInHierarchy());
  EXPECT_EQ(component<MeshRenderer>("/Hidden").lightmapIndex, 1);
  EXPECT_EQ(component<MeshRenderer>("/Hidden").lightmapScaleOffset, Vector4(0.125f, 0.125f, 0.0f, 0.75f));

  const auto& wall = component<MeshRenderer>("/Wall");
  EXPECT_EQ(wall.lightmapIndex, 1);
  EXPECT_EQ(wall.lightmapScaleOffset, Vector4(0.5f, 0.5f, 0.25f, 0.0f));
  // A static batch keeps its placement: only the index changes.
  EXPECT_EQ(component<MeshRenderer>("/Statue").lightmapIndex, 0);
  EXPECT_EQ(component<MeshRenderer>("/Statue").lightmapScaleOffset, Vector4(1.0f, 1.0f, 0.0f, 0.0f));
  EXPECT_EQ(component<Terrain>("/Ground").lightmapIndex, 1);
  EXPECT_EQ(component<Terrain>("/Ground").lightmapScaleOffset, Vector4(2.0f, 2.0f, 0.5f, 0.25f));

  const auto& lamp = component<Light>("/Lamp");
  EXPECT_TRUE(lamp.enabled());
  EXPECT_EQ(lamp.intensity, 3.0f);
  EXPECT_EQ(lamp.range, 7.0f);
  EXPECT_EQ(lamp.shadowStrength, 0.5f);
  EXPECT_EQ(lamp.shadows, LightShadows::Soft);
  EXPECT_EQ(lamp.color, Color(1.0f, 0.75f, 0.5f, 1.0f));
  const auto& flare = component<LensFlare>("/Flare");
  EXPECT_FALSE(flare.enabled());
  EXPECT_EQ(flare.color, Color(1.0f, 0.5f, 0.25f, 1.0f));
  EXPECT_EQ(flare.brightness, 0.5f);
  EXPECT_EQ(flare.fadeSpeed, 2.0f);

  // Materials by name: the first "Wall" of the list (the one the wall renders with) is overwritten,
  // the second is not; "M.001" is copied from the resource "M".
  EXPECT_EQ(sceneMaterial(0).getColor("_EmissionColor"), kDayEmission);
  EXPECT_EQ(sceneMaterial(0).renderQueue(), 2100);
  EXPECT_EQ(sceneMaterial(0).globalIlluminationFlags, GlobalIlluminationFlags::BakedEmissive);
  // The wall still points at the same material object: applying a scenario writes into the scene's
  // material and doesn't swap another one into the renderer.
  EXPECT_EQ(wall.sharedMaterial(), &sceneMaterial(0));
  EXPECT_EQ(sceneMaterial(2).getColor("_EmissionColor"), kBlack);
  EXPECT_EQ(sceneMaterial(2).globalIlluminationFlags, GlobalIlluminationFlags::None);
  EXPECT_EQ(sceneMaterial(1).getFloat("_Glossiness"), 0.25f);
  EXPECT_EQ(sceneMaterial(1).globalIlluminationFlags, GlobalIlluminationFlags::BakedEmissive);
  // The scenario materials were released once copied.
  EXPECT_EQ(world().assets().find("Resources/Scenarios/Day/Wall.mat.json"), nullptr);
  EXPECT_EQ(world().assets().find("Resources/Scenarios/Day/M.mat.json"), nullptr);

  EXPECT_FLOAT_EQ(probe(0, 0), 0.5f);
  // Follows the probeList pattern with base 0.5: probe 1, coefficient 26 is 0.5 + 1 + 0.26 = 1.76.
  // Later tests use this number to recognise the day's probes.
  EXPECT_FLOAT_EQ(probe(1, 26), 1.76f);

  // Each step ends one frame later.
  const std::size_t routines = world().routineCount();
  // A lower bound, since the world may run routines of its own. The exact check is the difference
  // one frame later, when seven fewer must be left.
  EXPECT_GE(routines, 7u);
  run(1);
  EXPECT_EQ(world().routineCount(), routines - 7);
}

struct ModeCase {
  const char* what;
  const char* json; // the lightmap members
  // One entry per expected slot, "colour direction shadow" with "-" for none. Names are written
  // without their folder, which the test puts in front of them.
  std::vector<std::string> slots;
};

TEST_F(LoaderTest, LightmapModesAndShortArrays) {
  const ModeCase cases[] = {
      {"non-directional loads colours only, not even shadow masks",
       R"("lightmapsMode": 0, "lightmaps": ["A", "B"], "lightmapsDir": ["Ad", "Bd"], "lightmapsShadow": ["As", "Bs"])",
       {"A - -", "B - -"}},
      {"directional",
       R"("lightmapsMode": 1, "lightmaps": ["A", "B"], "lightmapsDir": ["Ad", "Bd"], "lightmapsShadow": ["As", "Bs"])",
       {"A Ad As", "B Bd Bs"}},
      {"any mode but 0 is directional",
       R"("lightmapsMode": 2, "lightmaps": ["A"], "lightmapsDir": ["Ad"], "lightmapsShadow": ["As"])",
       {"A Ad As"}},
      {"short directional list",
       R"("lightmapsMode": 1, "lightmaps": ["A", "B"], "lightmapsDir": ["Ad"], "lightmapsShadow": [])",
       {"A Ad -", "B - -"}},
      {"short shadow list",
       R"("lightmapsMode": 1, "lightmaps": ["A", "B"], "lightmapsDir": [], "lightmapsShadow": ["As"])",
       {"A - As", "B - -"}},
      {"empty and missing entries",
       R"("lightmapsMode": 1, "lightmaps": ["Missing", "B"], "lightmapsDir": ["", "Bd"],
        "lightmapsShadow": ["As", "Nope"])",
       {"- - As", "B Bd -"}},
      {"no slots", R"("lightmapsMode": 1, "lightmaps": [], "lightmapsDir": ["Ad"], "lightmapsShadow": ["As"])", {}},
  };
  int n = 0;
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder of its own for each case, so that no case finds the textures or the already loaded
    // scenario of an earlier one.
    const std::string folder = "Cases/Modes" + std::to_string(++n);
    // All six textures exist in each folder, so a "-" comes from the mode, a short array or an
    // empty name, and otherwise from the names "Missing" and "Nope", which have no file.
    for (const char* texture : {"A", "B", "Ad", "Bd", "As", "Bs"}) writeTexture(folder, texture);
    // These scenarios have no lightProbes array, so each load also logs a probe error. The test
    // looks at the lightmap table alone and isn't affected by it.
    writeScenario(folder, std::string("{") + c.json + "}");
    loader().Load(folder);
    std::vector<std::string> expected;
    for (const std::string& slot : c.slots) {
      std::string line;
      std::size_t start = 0;
      for (std::size_t part = 0; part < 3; ++part) {
        // Cuts the slot at its spaces: "A - As" gives "A", "-" and "As". For the last part there
        // is no further space, and the rest of the string is taken.
        const std::size_t end = slot.find(' ', start);
        const std::string name = slot.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // In the fifth case "A - As" becomes "Cases/Modes5/A - Cases/Modes5/As", because the
        // loader's textures carry the scenario folder in their names while "-" stands alone.
        line += (part == 0 ? "" : " ") + (name == "-" ? name : folder + "/" + name);
        // After the third part end is npos and this wraps round to 0. That does no harm, as the
        // loop is over by then.
        start = end + 1;
      }
      expected.push_back(line);
    }
    // The length is compared too. The table has as many slots as the lightmaps array, however long
    // the other two are: an empty lightmaps list gives no slots even with "Ad" and "As" present.
    EXPECT_THAT(lightmapNames(), ElementsAreArray(expected));
  }
}

struct VerboseCase {
  bool verbose;
  // The complete log of one load, in order, each line as logLines() writes it.
  std::vector<std::string> lines;
};

TEST_F(LoaderTest, DiagnosticsFollowTheVerboseFlag) {
  // Unregistered ids, a missing part, a missing scenario component and absent arrays are skipped
  // either way; only verbose loaders say so. A probe failure is reported either way.
  writeScenario("Cases/Verbose", R"({
    "lightmaps": [],
    "rendererInfos": [{"uniqueId": "nobody"}, {"uniqueId": "empty"}, {"uniqueId": "wall", "lightmapIndex": 2}],
    "lightInfos": [{"uniqueId": "bare-lamp"}, {"uniqueId": "lamp", "enabled": true, "intensity": 4}]
  })");
  const std::string probeError = "error: The lighting scenario has no lightProbes array";
  // The lists are compared in order, so they also fix the order of the steps: game objects,
  // terrains, renderers, lights, flares and finally probes. Inserting or moving a step changes the
  // verbose list.
  const VerboseCase cases[] = {
      {false, {"info: Loading... Cases/Verbose lightmap scenario", probeError}},
      {true,
       {"info: Loading... Cases/Verbose lightmap scenario",
        "error: Info array was null for type MeshRenderer", // gameObjectInfos
        "error: Info array was null for type MeshRenderer", // terrainInfos
        "error: The globla list of unique IDs did not contain: nobody",
        "error: MeshRenderer for unique ID: empty was null.",
        "error: Error while applying custom function for: LightModel[] - Was an object removed without updating JSON "
        "file?\n'BareLamp' (unique ID: bare-lamp) has no LSS_Light",
        "error: Info array was null for type MeshRenderer", // flareInfos
        probeError}},
  };
  for (const VerboseCase& c : cases) {
    SCOPED_TRACE(c.verbose ? "verbose" : "quiet");
    // Both values are put back before each load. Without this the verbose pass would meet the
    // results of the quiet one and pass even if it applied nothing.
    component<MeshRenderer>("/Wall").lightmapIndex = -1;
    component<Light>("/Lamp").intensity = 1.0f;
    clearLog();
    loader().setVerbose(c.verbose);
    loader().Load("Cases/Verbose");
    EXPECT_THAT(logLines(), ElementsAreArray(c.lines));
    // The wall's record comes after one with an unknown id and one whose object has no renderer,
    // so neither of them ends the renderer step.
    EXPECT_EQ(component<MeshRenderer>("/Wall").lightmapIndex, 2);
    EXPECT_EQ(component<Light>("/Lamp").intensity, 4.0f); // the record after the failing one
  }
}

TEST_F(LoaderTest, ARecordWhoseTargetAnEarlierRecordDestroyedIsNotApplied) {
  // Records are looked up a few at a time before they are applied; switching the first object off
  // destroys the second one, so the second record must find its id gone, not a freed object.
  Scene* scene = world().scenes().activeScene();
  GameObject* victim = world().createGameObject("Victim", scene);
  // Objects are assembled while inactive because activation loads their components, and LSS_UID
  // registers itself then. Set any later, the id would miss that registration.
  victim->setActive(false);
  victim->addComponent<LSS_UID>()->m_uniqueId = "victim";
  victim->addComponent<LSS_GameObject>();
  victim->setActive(true);
  GameObject* trigger = world().createGameObject("Trigger", scene);
  trigger->setActive(false);
  trigger->addComponent<LSS_UID>()->m_uniqueId = "trigger";
  trigger->addComponent<LSS_GameObject>();
  // Switching the trigger off now destroys the victim in the middle of the game object step,
  // between the two records of the scenario below.
  trigger->addComponent<DestroysOnDisable>()->victim = victim;
  trigger->setActive(true);
  // Load destroys the victim, after which the bare pointer dangles. The handle can still be asked
  // whether the object exists.
  const Handle<GameObject> victimHandle(victim);
  ASSERT_TRUE(LSS_UID::allGuids.ContainsKey("victim"));

  writeScenario("Cases/Destroy", R"({
    "lightmaps": [],
    "gameObjectInfos": [{"uniqueId": "trigger", "enabled": false}, {"uniqueId": "victim", "enabled": false}]
  })");
  clearLog();
  // A missing id is reported by verbose loaders only, and that report is what shows the second
  // record was looked up again.
  loader().setVerbose(true);
  loader().Load("Cases/Destroy");
  EXPECT_FALSE(trigger->activeSelf());
  EXPECT_FALSE(victimHandle);
  // Contains rather than a full list, because a verbose loader also reports the arrays this
  // scenario leaves out.
  EXPECT_THAT(logLines(), ::testing::Contains("error: The globla list of unique IDs did not contain: victim"));
}

TEST_F(LoaderTest, WithoutAMaterialListOnlyAVerboseLoaderSaysSo) {
  // The other arrays are present but empty and the probes fit the scene, so none of those steps
  // has anything to report. What remains in the log is the "Loading..." line and, when verbose,
  // the missing material list.
  writeScenario("Cases/NoList", R"({"lightmaps": [], "materials": ["Wall"], "gameObjectInfos": [], "rendererInfos": [],
    "terrainInfos": [], "flareInfos": [], "lightInfos": [], "lightProbes": )" +
                                    probes(2, 27, 0.0f) + "}");
  // The scene's materials are listed by this component. Without it the scenario's name "Wall" has
  // nothing to be matched against, and the step is skipped.
  world().destroyImmediate(&component<LSS_Components::LSS_Material>("/Loader"));
  for (const bool verbose : {false, true}) {
    clearLog();
    loader().setVerbose(verbose);
    loader().Load("Cases/NoList");
    std::vector<std::string> expected{"info: Loading... Cases/NoList lightmap scenario"};
    // Logged as info, not as an error like the same text for the other record arrays.
    if (verbose) expected.emplace_back("info: Info array was null for type ChangeLightmapLightParams.MaterialInfo");
    EXPECT_THAT(logLines(), ElementsAreArray(expected));
  }
}

TEST_F(LoaderTest, AMissingScenarioMaterialEndsTheMaterialStepOnly) {
  // "M" gets a file and "Wall" gets none. If the step went on past the missing "Wall", "M.001"
  // would be copied from "M" and the scene's glossiness would become 0.5.
  writeMaterial("Cases/NoWall", "M", R"({"type": "zoq::Material", "properties": {"floats": {"_Glossiness": 0.5}}})");
  writeScenario("Cases/NoWall",
                R"({"lightmaps": [], "materials": ["Wall", "M.001"], "lightProbes": )" + probes(2, 27, 3.0f) + "}");
  loader().Load("Cases/NoWall");
  EXPECT_THAT(
      messages(LogLevel::Error),
      ElementsAre("The lighting scenario's material 'Wall' was not found at resource path 'Cases/NoWall/Wall'"));
  EXPECT_EQ(sceneMaterial(1).getFloat("_Glossiness"), 0.75f); // later names are not processed
  EXPECT_FLOAT_EQ(probe(0, 0), 3.0f);                         // the next step still ran
  // What was read for the names that were not reached is released too.
  EXPECT_EQ(world().assets().find("Resources/Cases/NoWall/M.mat.json"), nullptr);
}

TEST_F(LoaderTest, ANameListedTwiceIsCopiedTwice) {
  writeMaterial("Cases/Twice", "Wall", R"({"type": "zoq::Material", "properties": {"floats": {"_Copies": 1}}})");
  writeScenario("Cases/Twice", R"({"lightmaps": [], "materials": ["Wall", "Wall"]})");
  loader().Load("Cases/Twice");
  // The missing probes are the one expected error. If the scenario's "Wall" were released after
  // its first copy, the second mention would add a "was not found" error here.
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre("The lighting scenario has no lightProbes array"));
  EXPECT_EQ(sceneMaterial(0).getFloat("_Copies"), 1.0f);
  EXPECT_EQ(world().assets().find("Resources/Cases/Twice/Wall.mat.json"), nullptr);
}

struct ProbeCase {
  const char* what;
  std::string lightProbes; // the member, or "" for none
  // The complete error text, compared for equality and not as a part of the message.
  const char* error;       // nullptr: applied
};

TEST_F(LoaderTest, ProbeValuesChangeOnlyWhenEveryRecordFits) {
  const ProbeCase cases[] = {
      {"absent", "", "The lighting scenario has no lightProbes array"},
      {"too few coefficients", probeList({27, 20}, 9.0f),
       "Light probe 1 of the lighting scenario has 20 coefficients; 27 are needed"},
      {"more probes than the scenes have", probes(3, 27, 9.0f),
       "Error when trying to load lightprobes for scenario - Did you bake lighting before building the game?"},
      {"extra coefficients are ignored", probes(2, 30, 7.0f), nullptr},
  };
  // Gives the probes known values first, so that a failing case can be seen to leave them alone
  // rather than to reset them.
  loader().Load("Scenarios/Day");
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The renderer record is there to show that a probe failure doesn't stop the other steps. In
    // the "absent" case the object closes right after it.
    writeScenario("Cases/Probes", R"({"lightmaps": [], "rendererInfos": [{"uniqueId": "wall", "lightmapIndex": 5}])" +
                                      (c.lightProbes.empty() ? std::string() : ", \"lightProbes\": " + c.lightProbes) +
                                      "}");
    // Each case rewrites the same file, possibly too quickly for its write time to differ.
    // Emptying the cache makes sure the new text is read.
    clearScenarioCache(world());
    clearLog();
    component<MeshRenderer>("/Wall").lightmapIndex = 0;
    loader().Load("Cases/Probes");
    EXPECT_EQ(component<MeshRenderer>("/Wall").lightmapIndex, 5); // the other steps ran
    if (c.error == nullptr) {
      EXPECT_THAT(messages(LogLevel::Error), IsEmpty());
      // Base 7 gives 7 + 1 + 0.26 = 8.26. The records hold 30 coefficients, and the three beyond
      // the 27th are dropped without an error.
      EXPECT_FLOAT_EQ(probe(1, 26), 8.26f);
    } else {
      EXPECT_THAT(messages(LogLevel::Error), ElementsAre(c.error));
      // Had the three-probe case written the probes that do fit before failing, this would read 9
      // + 1 + 0.26 = 10.26.
      EXPECT_FLOAT_EQ(probe(1, 26), 1.76f); // still the day's
    }
  }
}

TEST_F(LoaderTest, ProbeFailureWithoutBakedProbesIsReportedWhateverVerboseSays) {
  // With no baked probes in the scene, the day's records have nowhere to go. The loader reports
  // this with the same message as a scenario with too many probes.
  world().destroyImmediate(&object("/Probes"));
  loader().setVerbose(false);
  loader().Load("Scenarios/Day");
  EXPECT_THAT(
      messages(LogLevel::Error),
      ElementsAre(
          "Error when trying to load lightprobes for scenario - Did you bake lighting before building the game?"));
}

struct BadScenario {
  const char* what;
  const char* folder;
  const char* json; // nullptr: no scenario file
  // The file at fault, which isn't necessarily the scenario: a bad texture or material is reported
  // under its own path. When no scenario file exists, the path has no extension.
  const char* file;
  // Where in the file: line and column for text that isn't JSON, the path of the member for a
  // value of the wrong kind, and empty when the complaint is about the file as a whole.
  const char* place;
  const char* message;
};

TEST_F(LoaderTest, AScenarioThatCantBeAppliedChangesNothing) {
  writeTexture("Cases/BadTexture", "A");
  // The folder has to exist already, since ofstream doesn't create one; writeTexture above sees to
  // that. The temporary stream is closed at the end of the statement, so the file is complete
  // before it is loaded.
  std::ofstream(resources() / "Cases/BadTexture/B.json") << R"({"type": "zoq::Texture", "width": "wide"})";
  writeMaterial("Cases/BadMaterial", "Wall", R"({"type": "zoq::Material", "renderQueue": "late"})");
  // Valid records whose effects would all be visible: wall index 4, "/Hidden" active and probes
  // starting at 5. The bad part of each scenario is added around them, and the checks below look
  // for any trace.
  const std::string records = R"("rendererInfos": [{"uniqueId": "wall", "lightmapIndex": 4}],
    "gameObjectInfos": [{"uniqueId": "hidden", "enabled": true}], "lightProbes": )" +
                              probes(2, 27, 5.0f);
  // These strings need names and must outlive the table, which stores bare pointers into them.
  const std::string badTexture = R"({"lightmaps": ["A", "B"], )" + records + "}";
  const std::string badMaterial = R"({"lightmaps": [], "materials": ["Wall"], )" + records + "}";
  const std::string lateTypo =
      "{\"lightmaps\": [], " + records + R"(, "lightInfos": [{"uniqueId": "lamp", "intensity": "x"}]})";
  const std::string noLightmaps = "{" + records + "}";
  const std::string escaping = R"({"lightmaps": ["../../../../outside"], )" + records + "}";
  // In the malformed case the text up to and including the opening bracket is 15 characters long,
  // so the comma that can't start an array is at column 16.
  const BadScenario cases[] = {
      {"no file", "Cases/None", nullptr, "Resources/Cases/None/mapconfig", "", "names no text file"},
      {"malformed", "Cases/Malformed", "{\"lightmaps\": [,]}", "Resources/Cases/Malformed/mapconfig.txt",
       "line 1, column 16", "malformed JSON"},
      {"a bad value after good records", "Cases/LateTypo", lateTypo.c_str(), "Resources/Cases/LateTypo/mapconfig.txt",
       "/lightInfos/0/intensity", "expected a number, found a string"},
      {"no lightmaps", "Cases/NoLightmaps", noLightmaps.c_str(), "Resources/Cases/NoLightmaps/mapconfig.txt", "",
       "missing member 'lightmaps'"},
      {"a texture outside Resources", "Cases/Escaping", escaping.c_str(), "Resources/Cases/Escaping/mapconfig.txt",
       "/lightmaps/0", "leaves the Resources folder"},
      {"a bad texture file", "Cases/BadTexture", badTexture.c_str(), "Resources/Cases/BadTexture/B.json", "/width",
       "expected an integer"},
      {"a bad material file", "Cases/BadMaterial", badMaterial.c_str(), "Resources/Cases/BadMaterial/Wall.mat.json",
       "/renderQueue", "expected an integer"},
  };
  for (const BadScenario& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.json != nullptr) writeScenario(c.folder, c.json);
    clearLog();
    try {
      loader().Load(c.folder);
      // Reached only when Load returns normally. An exception of any type other than
      // ScenarioFileError isn't caught here and fails the test as well.
      ADD_FAILURE() << "loaded";
    } catch (const ScenarioFileError& e) {
      EXPECT_EQ(e.file(), c.file);
      EXPECT_EQ(e.place(), c.place);
      EXPECT_THAT(e.message(), HasSubstr(c.message));
    }
    // The "Loading..." line is written before the files are read, so it appears even though the
    // load fails, and nothing may follow it.
    EXPECT_THAT(messages(), ElementsAre("Loading... " + std::string(c.folder) + " lightmap scenario"));
    EXPECT_THAT(render().lightmaps(), IsEmpty());
    // Applying a scenario first registers the ids of inactive objects. That "hidden" is still
    // unknown shows the failure came before that pass, not just before the first record.
    EXPECT_FALSE(LSS_UID::allGuids.ContainsKey("hidden"));
    EXPECT_FALSE(object("/Hidden").activeSelf());
    EXPECT_EQ(component<MeshRenderer>("/Wall").lightmapIndex, -1);
    EXPECT_EQ(sceneMaterial(0).getColor("_EmissionColor"), kBlack);
    EXPECT_FLOAT_EQ(probe(0, 0), 0.0f);
    EXPECT_EQ(loader().lightingScenariosData, nullptr);
    // Steps run as routines that end a frame later, so one frame is given for a wrongly started
    // step to show itself. Nothing is reset between cases, because each must leave the scene as it
    // found it.
    run(1);
    EXPECT_THAT(messages(LogLevel::Error), IsEmpty()); // no step was started
  }
}

TEST_F(LoaderTest, ScenarioNamesLeavingResourcesAreRefused) {
  // What counts is where the whole path ends, not how it starts: the last name goes two folders
  // down and three up, which is one above Resources.
  for (const char* name : {"../outside", "/etc", "Scenarios/../../outside", "Scenarios/Day/../../../x"}) {
    SCOPED_TRACE(name);
    EXPECT_THAT([&] { loader().Load(name); }, ::testing::ThrowsMessage<Error>(HasSubstr("is refused")));
    // The name is checked before it is stored, so the folder of the fixture's loader stays in
    // place after each refusal.
    EXPECT_EQ(loader().resourceFolder(), "Scenarios/Day");
  }
  // A folder that came from elsewhere is refused when it is read.
  loader().setResourceFolder("../outside");
  EXPECT_THAT([&] { loader().Load(); }, ::testing::ThrowsMessage<Error>(HasSubstr("is refused")));
  // A refused name doesn't even get a "Loading..." line, unlike a valid name whose file can't be
  // read.
  EXPECT_THAT(messages(), IsEmpty());
  EXPECT_THAT(render().lightmaps(), IsEmpty());
}

TEST_F(LoaderTest, ApplyingAgainWritesAgainWhatOtherCodeChanged) {
  loader().Load("Scenarios/Day");
  const std::vector<LightmapData> first = render().lightmaps();
  // Lets the steps of the first load finish, so that none of them is still pending when the values
  // are changed below.
  run(1);

  // From here on each value differs from what the day scenario sets, so any step skipped because
  // the scenario was already applied would leave a visible difference.
  component<MeshRenderer>("/Wall").lightmapIndex = 9;
  component<Light>("/Lamp").intensity = 0.0f;
  object("/Hidden").setActive(false);
  sceneMaterial(0).setColor("_EmissionColor", kBlack);
  render().setLightmaps({});
  clearLog();

  // Without a name, Load applies the current folder again and writes no "Loading..." line.
  loader().Load();
  EXPECT_THAT(messages(), IsEmpty());
  EXPECT_EQ(component<MeshRenderer>("/Wall").lightmapIndex, 1);
  EXPECT_EQ(component<Light>("/Lamp").intensity, 3.0f);
  EXPECT_TRUE(object("/Hidden").activeSelf());
  EXPECT_EQ(sceneMaterial(0).getColor("_EmissionColor"), kDayEmission);
  // Stops the test on a different size, since the loop below indexes both tables.
  ASSERT_EQ(render().lightmaps().size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    // Compares the textures themselves, not their names: the second load must put back the same
    // ones.
    EXPECT_EQ(render().lightmaps()[i].lightmapColor, first[i].lightmapColor);
    EXPECT_EQ(render().lightmaps()[i].lightmapDir, first[i].lightmapDir);
    EXPECT_EQ(render().lightmaps()[i].shadowMask, first[i].shadowMask);
  }
}

TEST_F(LoaderTest, ApplyingAgainFollowsChangedTargetsAndFiles) {
  loader().Load("Scenarios/Day");

  // The wall's renderer is replaced, and the lamp's object with another carrying its id.
  world().destroyImmediate(&component<MeshRenderer>("/Wall"));
  auto* renderer = object("/Wall").addComponent<MeshRenderer>();
  world().destroyImmediate(&object("/Lamp"));
  // The old lamp is gone, so the scene is taken from the wall, which still exists.
  GameObject* lamp = world().createGameObject("Lamp2", object("/Wall").scene());
  lamp->setActive(false);
  lamp->addComponent<LSS_UID>()->m_uniqueId = "lamp";
  auto* light = lamp->addComponent<Light>();
  // The light record needs this component beside the Light; without it the record fails and the
  // intensity stays unchanged.
  lamp->addComponent<LSS_Components::LSS_Light>();
  lamp->setActive(true);
  // Both records must find their targets through the ids again. Components remembered from the
  // first load would by now be destroyed ones.
  loader().Load();
  EXPECT_EQ(renderer->lightmapIndex, 1);
  EXPECT_EQ(light->intensity, 3.0f);

  // The file changes on disk: it is read again.
  writeScenario("Scenarios/Day", R"({"lightmaps": [], "rendererInfos": [{"uniqueId": "wall", "lightmapIndex": 6}]})");
  const auto path = resources() / "Scenarios/Day/mapconfig.txt";
  // Moves the write time two seconds ahead, so that the change is noticeable even where file times
  // are coarse or both writes fall within the same moment.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
  loader().Load();
  EXPECT_EQ(renderer->lightmapIndex, 6);
  // The new file lists no lightmaps, and the table is replaced as a whole, so the day's two slots
  // go.
  EXPECT_THAT(render().lightmaps(), IsEmpty());
}

TEST_F(LoaderTest, SwitchingBackAndForthKeepsBothScenarios) {
  // Several rounds, so that each scenario is applied over the other's results and also after it
  // has been loaded before.
  for (int i = 0; i < 3; ++i) {
    loader().Load("Scenarios/Night");
    EXPECT_FALSE(component<Light>("/Lamp").enabled());
    EXPECT_EQ(component<MeshRenderer>("/Wall").lightmapIndex, 0);
    EXPECT_FALSE(object("/Hidden").activeSelf());
    // Night has one slot where the day has two, so none of the day's slots may be left over.
    EXPECT_THAT(lightmapNames(), ElementsAre("Scenarios/Night/Lightmap-0_comp_light - -"));
    loader().Load("Scenarios/Day");
    EXPECT_TRUE(component<Light>("/Lamp").enabled());
    EXPECT_EQ(component<MeshRenderer>("/Wall").lightmapIndex, 1);
    EXPECT_TRUE(object("/Hidden").activeSelf());
  }
  EXPECT_THAT(messages(LogLevel::Error), IsEmpty());
}

TEST_F(LoaderTest, PreloadingReadsAScenarioAndChangesNothingElse) {
  // Loads the files ahead of time without selecting the scenario: the current folder, the loader's
  // data, the lightmap table and the id registry all stay as they were.
  loader().PreloadScenario("Scenarios/Night");
  EXPECT_EQ(loader().resourceFolder(), "Scenarios/Day");
  EXPECT_EQ(loader().lightingScenariosData, nullptr);
  EXPECT_THAT(render().lightmaps(), IsEmpty());
  EXPECT_FALSE(LSS_UID::allGuids.ContainsKey("hidden"));
  EXPECT_THAT(messages(), IsEmpty());
  EXPECT_EQ(world().assets().find("Resources/Scenarios/Night/mapconfig.txt"), nullptr); // the text is not kept

  loader().Load("Scenarios/Night");
  EXPECT_EQ(loader().lightingScenariosData->uid, "night");
  EXPECT_FALSE(component<Light>("/Lamp").enabled());

  // Preloading raises the same errors as loading. Neither failure here may change the current
  // folder, which is checked last.
  EXPECT_THROW(loader().PreloadScenario("Cases/None"), ScenarioFileError);
  EXPECT_THAT([&] { loader().PreloadScenario("../up"); }, ::testing::ThrowsMessage<Error>(HasSubstr("is refused")));
  EXPECT_EQ(loader().resourceFolder(), "Scenarios/Night");
}

TEST_F(LoaderTest, ALoaderThatLoadsOnAwakeReappliesAfterEverySceneLoad) {
  writeScenario("Cases/Porch", R"({"lightmaps": [], "rendererInfos": [{"uniqueId": "porch", "lightmapIndex": 5}],
    "lightProbes": )" + probes(2, 27, 1.0f) +
                                   "}");
  GameObject* second = world().createGameObject("Loader2", object("/Loader").scene());
  // Kept inactive until loadOnAwake and the folder are set, because the loader reads them as it
  // wakes.
  second->setActive(false);
  second->addComponent<LSS_UID>()->m_uniqueId = "loader2";
  auto* front = second->addComponent<LSS_FrontEnd>();
  front->loadOnAwake = true;
  front->setResourceFolder("Cases/Porch");
  second->setActive(true);
  EXPECT_EQ(LSS_FrontEnd::instance.get(), front);

  // Cleared so that the check after the scene load sees a value set during that load, not one left
  // from activating the object.
  LSS_UID::managerInstance = nullptr;
  loadAdditively("Extra");
  // The porch arrives with "Extra", after this loader woke up. Index 5 can therefore come only
  // from applying the scenario again once the scene had loaded.
  EXPECT_EQ(component<MeshRenderer>("/Porch").lightmapIndex, 5);
  EXPECT_EQ(LSS_UID::managerInstance.get(), second); // the manager loaded last
  EXPECT_THAT(messages(LogLevel::Error), IsEmpty());

  // A scenario that can't be read is reported, and the scene load goes on.
  front->setResourceFolder("Cases/Nothing");
  world().scenes().unloadSceneAsync("Extra");
  // Unloading takes some frames. It has to be finished before a scene of the same name is loaded
  // again.
  run(2);
  loadAdditively("Extra");
  EXPECT_THAT(messages(LogLevel::Error),
              ElementsAre(HasSubstr("Resources/Cases/Nothing/mapconfig: no lighting scenario here")));
  // The value a freshly loaded porch starts with, so nothing of the earlier scenario was applied
  // in place of the unreadable one.
  EXPECT_EQ(component<MeshRenderer>("/Porch").lightmapIndex, -1);

  // A destroyed loader no longer follows scene loads.
  world().destroyImmediate(second);
  // The log still holds the error from the previous load. The folder remains unreadable, so a
  // loader that still followed scene loads would log that error again.
  clearLog();
  world().scenes().unloadSceneAsync("Extra");
  run(2);
  loadAdditively("Extra");
  EXPECT_THAT(messages(LogLevel::Error), IsEmpty());
}

TEST_F(LoaderTest, ActiveLightedSceneMakesALoadedSceneActive) {
  loadAdditively("Extra");
  clearLog();
  loader().ActiveLightedScene("Extra");
  EXPECT_EQ(world().scenes().activeScene()->sceneName(), "Extra");
  // The scene name is followed directly by the dashes, and the text is compared in full.
  EXPECT_THAT(messages(), ElementsAre("Active scene : Extra- - - - - - - - "));
  clearLog();
  // An unknown scene raises before anything is logged or switched, so the active scene stays
  // "Extra".
  EXPECT_THROW(loader().ActiveLightedScene("Nowhere"), Error);
  EXPECT_THAT(messages(), IsEmpty());
  EXPECT_EQ(world().scenes().activeScene()->sceneName(), "Extra");
}

} // namespace
} // namespace zoq::game::lighting_test
