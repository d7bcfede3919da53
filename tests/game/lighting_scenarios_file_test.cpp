// The scenario file: reading it into records (and agreeing with the reflected reader), the places
// its errors name, the checks made before a scenario is applied, and the resource-path rule.

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end_base.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace zoq::game {
namespace {

using ::testing::HasSubstr;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string here rather than an error.
std::string fixtureText(const std::string& scenario) {
  const auto path = std::filesystem::path(ZOQ_FIXTURES_DIR) / "lighting" / "project" / "Resources" / "Scenarios" /
                    scenario / "mapconfig.txt";
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// What the reflected reader makes of a text (the generic path every other content file takes).
LightingScenarioModel readReflected(std::string_view text, const std::string& file) {
  // The same file name goes to the parser and the context, so errors from either name it. Failures
  // arrive as ContentError, where readScenario throws ScenarioFileError.
  const JsonDocument document = JsonDocument::parse(text, file);
  ReadContext context(file);
  LightingScenarioModel model;
  Codec<LightingScenarioModel>::read(context, document.root(), model);
  return model;
}

/// A scenario with every kind of record and awkward values (negative, tiny, huge, non-ASCII ids).
LightingScenarioModel generatedScenario(std::uint32_t seed) {
  // The seed fixes the whole sequence of draws, so a failing seed can be run again with the same
  // values.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  // Two members are drawn and two are fixed near the ends of the float range: 1e-30 is tiny, and
  // -3.4e38 lies just inside the lowest finite float.
  const auto v4 = [&] { return Vector4Model{value(random), value(random), 1e-30f, -3.4e38f}; };
  LightingScenarioModel m;
  // The quotes and the backslash have to be escaped when written, and the é takes more than one
  // byte in UTF-8.
  m.uid = "scénario \"quoted\" \\ " + std::to_string(seed);
  m.lightmapsMode = 1;
  m.lightmaps = std::vector<std::string>{"Lightmap-0_comp_light", "Lightmap-1_comp_light"};
  m.lightmapsDir = std::vector<std::string>{"Lightmap-0_comp_dir"};
  // Present but empty, which must survive the round trip as something other than absent.
  m.lightmapsShadow = std::vector<std::string>{};
  m.materials = std::vector<std::string>{"M.001", "Wall"};
  m.lightProbes.emplace();
  for (int i = 0; i < 3; ++i) {
    SphericalHarmonicsModel probe;
    for (float& c : probe.coefficients) c = value(random);
    m.lightProbes->push_back(probe);
  }
  // Only two coefficients instead of the 27 a new record has. They must come back as two, not
  // padded.
  m.lightProbes->push_back(SphericalHarmonicsModel{{1.0f, 2.0f}});
  // The second record has an empty id, which is still a valid string to write and read.
  m.gameObjectInfos = std::vector<GameObjectModel>{{{"go-1"}, true}, {{""}, false}};
  m.rendererInfos.emplace();
  // i - 1 runs from -1 to 3, so a negative index is covered as well as 0.
  for (int i = 0; i < 5; ++i) m.rendererInfos->push_back({{"r-" + std::to_string(i) + "-ü"}, i - 1, v4()});
  m.terrainInfos = std::vector<TerrainModel>{{{"t"}, 2, v4()}};
  const float brightness = value(random);
  const float fadeSpeed = value(random);
  m.flareInfos = std::vector<FlareModel>{{{"f"}, true, v4(), brightness, fadeSpeed}};
  const float intensity = value(random);
  const float range = value(random);
  m.lightInfos = std::vector<LightModel>{{{"l"}, true, intensity, range, 0.5f, 2, v4()}};
  return m;
}

class ScenarioFileTest : public ::testing::Test {
protected:
  void SetUp() override { zoq::testing::registerAllTypes(); }
};

TEST_F(ScenarioFileTest, ReadsTheFixtureScenario) {
  const LightingScenarioModel day = readScenario(fixtureText("Day"), "Day/mapconfig.txt");
  EXPECT_EQ(day.uid, "day");
  EXPECT_EQ(day.lightmapsMode, 1);
  EXPECT_THAT(*day.lightmaps, ::testing::ElementsAre("Lightmap-0_comp_light", "Lightmap-1_comp_light"));
  EXPECT_THAT(*day.lightmapsDir, ::testing::ElementsAre("Lightmap-0_comp_dir"));
  ASSERT_EQ(day.lightProbes->size(), 2u);
  // Index 26 is the last of the 27 coefficients, so a list cut short would throw here.
  EXPECT_FLOAT_EQ(day.lightProbes->at(1).coefficients.at(26), 1.76f);
  ASSERT_EQ(day.rendererInfos->size(), 3u);
  EXPECT_EQ(day.rendererInfos->at(0).uniqueId, "wall");
  EXPECT_EQ(day.rendererInfos->at(0).lightmapOffsetScale, (Vector4Model{0.5f, 0.5f, 0.25f, 0.0f}));
  EXPECT_EQ(day.lightInfos->at(0).shadows, 2);
  EXPECT_EQ(day.flareInfos->at(0).fadeSpeed, 2.0f);
  // Comparing the whole model also covers the members not checked one by one above.
  EXPECT_EQ(day, readReflected(fixtureText("Day"), "Day/mapconfig.txt"));
}

TEST_F(ScenarioFileTest, ReadsWhatItWritesAsTheReflectedReaderDoes) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    const LightingScenarioModel original = generatedScenario(seed);
    for (const bool pretty : {true, false}) {
      const std::string text = writeScenario(original, pretty);
      // The comparison is exact, so the writer must print enough digits for each float to read
      // back as the same value. The text is shown on failure, because the seed alone doesn't
      // reveal the layout.
      EXPECT_EQ(readScenario(text, "generated"), original) << text;
      EXPECT_EQ(readReflected(text, "generated"), original);
      // The same bytes read in place, with the string's spare room behind them.
      std::string roomy = text;
      // A copied string need not have spare capacity, so it is reserved after the copy. capacity()
      // - size() is then at least 64, and that count tells the reader how much room lies behind
      // the text.
      roomy.reserve(text.size() + 64);
      EXPECT_EQ(readScenario(roomy, "generated", roomy.capacity() - roomy.size()), original);
    }
  }
}

TEST_F(ScenarioFileTest, AbsentAndNullArraysAreAbsentEmptyOnesAreEmpty) {
  const LightingScenarioModel m = readScenario(
      R"({"lightmaps": [], "rendererInfos": null, "lightProbes": [{}], "lightInfos": [{"uniqueId": "x"}]})", "f");
  // Three cases are kept apart here: [] gives a present, empty array, while null and a missing
  // member both give an absent one. Code that dereferences such a member has to check it first.
  ASSERT_TRUE(m.lightmaps.has_value());
  EXPECT_TRUE(m.lightmaps->empty());
  EXPECT_FALSE(m.rendererInfos.has_value());
  EXPECT_FALSE(m.gameObjectInfos.has_value());
  EXPECT_FALSE(m.materials.has_value());
  // A record's absent members keep the defaults of a new record: 27 zero coefficients.
  EXPECT_EQ(m.lightProbes->at(0).coefficients, std::vector<float>(27, 0.0f));
  EXPECT_EQ(m.lightInfos->at(0), (LightModel{{"x"}, false, 0.0f, 0.0f, 0.0f, 0, Vector4Model{}}));
  // Keys with escapes are keys like any other; a byte-order mark is skipped.
  EXPECT_EQ(readScenario("\xEF\xBB\xBF{\"ui\\u0064\": \"u\"}", "f").uid, "u");
}

// A place takes one of two forms. Text that parses but has a wrong value gets a path of member
// names and array positions counted from 0; text that doesn't parse gets a line and a column
// counted from 1.
struct BadFile {
  const char* what;
  const char* text;
  const char* place;
  const char* message;
  bool sameAsReflected; // the reflected reader reports the same place and message
};

// Unknown members, repeated members and unknown shadow types are skipped, not refused: see
// scenario_mends_test.cpp.
TEST_F(ScenarioFileTest, BadFilesNameTheFileAndThePlace) {
  // The numeric limits are crossed on purpose: 2147483648 is one more than the largest 32-bit int,
  // and 1e39 is above the largest float, about 3.4e38. In the syntax case, the stray brace is the
  // 17th character of the second line, after two spaces, the quoted key, the colon, a space and
  // the bracket. Trailing content is reported where it begins, at column 14, not at the space
  // before it.
  const BadFile cases[] = {
      {"string expected", R"({"lightmaps": ["a", 1]})", "/lightmaps/1", "expected a string, found an integer", true},
      {"integer expected", R"({"rendererInfos": [{"uniqueId": "a", "lightmapIndex": 1.5}]})",
       "/rendererInfos/0/lightmapIndex", "expected an integer, found 1.5", true},
      {"integer written as a number", R"({"lightmapsMode": true})", "/lightmapsMode",
       "expected an integer, found a bool", true},
      {"vector member", R"({"terrainInfos": [{}, {"lightmapScaleOffset": {"x": 1, "y": "2"}}]})",
       "/terrainInfos/1/lightmapScaleOffset/y", "expected a number, found a string", true},
      {"float out of range", R"({"lightInfos": [{"range": 1e39}]})", "/lightInfos/0/range",
       "number 1e+39 is out of range for a float", true},
      {"int out of range", R"({"lightmapsMode": 2147483648})", "/lightmapsMode", "integer 2147483648 is out of range",
       true},
      {"record not an object", R"({"gameObjectInfos": [[]]})", "/gameObjectInfos/0",
       "expected an object, found an array", true},
      {"coefficient", R"({"lightProbes": [{}, {"coefficients": [0, 1, 2, null]}]})", "/lightProbes/1/coefficients/3",
       "expected a number, found null", true},
      {"not an object", R"([])", "", "expected an object, found an array", false},
      {"syntax", "{\"uid\": \"x\",\n  \"lightmaps\": [}", "line 2, column 17", "malformed JSON", false},
      {"trailing content", R"({"uid": "x"} {})", "line 1, column 14", "malformed JSON", false},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      (void)readScenario(std::string(c.text), "Resources/S/mapconfig.txt");
      // This records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ScenarioFileError& e) {
      EXPECT_EQ(e.file(), "Resources/S/mapconfig.txt");
      EXPECT_EQ(e.place(), c.place);
      // The table gives only part of some messages, so a substring is enough here. Between the two
      // readers, the full texts must be equal.
      EXPECT_THAT(e.message(), HasSubstr(c.message));
      if (c.sameAsReflected) {
        try {
          (void)readReflected(c.text, "Resources/S/mapconfig.txt");
          ADD_FAILURE() << "the reflected reader accepts it";
        } catch (const ContentError& reflected) {
          EXPECT_EQ(reflected.place(), e.place());
          EXPECT_EQ(reflected.message(), e.message());
        }
      }
    }
  }
}

// place has two special values that are easy to confuse: nullptr means the scenario is accepted,
// while "" means an error about the file as a whole, such as a missing list.
struct Check {
  const char* what;
  const char* text;
  const char* folder;
  const char* place; // nullptr: accepted
  const char* message;
};

// The limit counts the file ending: 251 letters plus ".json" make 256, one more than the 255 bytes
// a file name commonly may have, while 250 plus 5 just fits. These strings live at namespace
// scope, so the c_str() pointers in the table stay valid.
const std::string kOverLongTexture = R"({"lightmaps": ["a", ")" + std::string(251, 'L') + R"("]})";
const std::string kLongestTexture = R"({"lightmaps": [")" + std::string(250, 'L') + R"("]})";
// With 300 letters, this name is too long even before an ending is added.
const std::string kOverLongMaterial = R"({"lightmaps": [], "materials": ["sub/)" + std::string(300, 'M') + R"("]})";

TEST_F(ScenarioFileTest, ChecksWhatApplyingNeedsBeforeAnythingChanges) {
  // Texture names are joined to the scenario's folder, so "/a" stays inside it, while a material
  // name that starts with a slash is taken as absolute and refused. A material also loses its
  // extension before the check, which is why "../../M.001" is reported as 'F/../../M'. The
  // directional lists matter only when lightmapsMode is not 0.
  const Check cases[] = {
      {"lightmaps absent", R"({"lightmapsMode": 0})", "F", "", "missing member 'lightmaps'"},
      {"lightmaps null", R"({"lightmaps": null})", "F", "", "missing member 'lightmaps'"},
      {"directional without lightmapsDir", R"({"lightmapsMode": 1, "lightmaps": [], "lightmapsShadow": []})", "F", "",
       "missing member 'lightmapsDir'"},
      {"directional without lightmapsShadow", R"({"lightmapsMode": 2, "lightmaps": [], "lightmapsDir": []})", "F", "",
       "missing member 'lightmapsShadow'"},
      {"non-directional needs neither", R"({"lightmapsMode": 0, "lightmaps": []})", "F", nullptr, nullptr},
      {"texture leaving Resources", R"({"lightmaps": ["a", "../../../secret"]})", "F", "/lightmaps/1",
       "texture 'F/../../../secret' is refused: it leaves the Resources folder"},
      {"directional texture leaving Resources", R"({"lightmapsMode": 1, "lightmaps": ["a"], "lightmapsDir": ["../x"],
        "lightmapsShadow": []})",
       "F", "/lightmapsDir/0", "texture 'F/../x' is refused"},
      {"unused directional names are not looked at",
       R"({"lightmapsMode": 0, "lightmaps": [], "lightmapsDir": ["../x"]})", "F", nullptr, nullptr},
      {"absolute material", R"({"lightmaps": [], "materials": ["ok", "/etc/passwd"]})", "F", "/materials/1",
       "material '/etc/passwd' is refused: it is absolute"},
      {"material leaving Resources", R"({"lightmaps": [], "materials": ["../../M.001"]})", "F", "/materials/0",
       "material 'F/../../M' is refused: it leaves the Resources folder"},
      {"a slash inside a texture name stays inside", R"({"lightmaps": ["/a"]})", "F", nullptr, nullptr},
      {"a scenario at the top of Resources", R"({"lightmaps": ["a"], "materials": ["m.txt"]})", "", nullptr, nullptr},
      {"a texture name no file can have", kOverLongTexture.c_str(), "F", "/lightmaps/1",
       "is refused: a name in it is longer than a file name may be"},
      {"a texture name that just fits with its ending", kLongestTexture.c_str(), "F", nullptr, nullptr},
      {"a material name no file can have", kOverLongMaterial.c_str(), "F", "/materials/0",
       "is refused: a name in it is longer than a file name may be"},
  };
  for (const Check& c : cases) {
    SCOPED_TRACE(c.what);
    // Reading accepts every one of these texts, even without lightmaps. The refusals come from
    // validateScenario alone, so a caller that skips it gets none of these checks.
    const LightingScenarioModel model = readScenario(std::string(c.text), "file");
    // Accepted rows have no message either, so they must leave the loop body before the
    // comparisons below.
    if (c.place == nullptr) {
      EXPECT_NO_THROW(validateScenario(model, c.folder, "file"));
      continue;
    }
    try {
      validateScenario(model, c.folder, "file");
      ADD_FAILURE() << "accepted";
    } catch (const ScenarioFileError& e) {
      EXPECT_EQ(e.file(), "file");
      EXPECT_EQ(e.place(), c.place);
      EXPECT_THAT(e.message(), HasSubstr(c.message));
    }
  }
}

// folder and file go in, and path is the exact resource path expected, without an extension.
struct PathCase {
  const char* folder;
  const char* file;
  const char* path;
};

TEST_F(ScenarioFileTest, ResourcePathOfAFileName) {
  // The cut is made at the last dot of the last component, and only when something follows that
  // dot: "a.b.txt" becomes "F/a.b", but "name." keeps its dot. If the file name is empty after the
  // cut, no slash is added to the folder.
  const PathCase cases[] = {
      {"LightMapData_1", "mapconfig.txt", "LightMapData_1/mapconfig"},
      {"F", "a.b.txt", "F/a.b"},
      {"F", "name", "F/name"},
      {"F/", "mapconfig.txt", "F/mapconfig"},
      {"F", "M.001", "F/M"},
      {"F", "name.", "F/name."},         // a dot that ends the name is no extension
      {"F", "v1.2/name", "F/v1.2/name"}, // only the last component has one
      {"F", "v1.2/name.txt", "F/v1.2/name"},
      {"F", ".txt", "F"}, // nothing is left: the folder alone
      {"F", "", "F"},
      {"", "mapconfig.txt", "mapconfig"},
      {"F", "/top.txt", "/top"}, // a rooted name stands alone (and is refused when loaded)
  };
  // One object serves all the rows, with its folder set again before each.
  LSS_FrontEndBase base;
  for (const PathCase& c : cases) {
    base.setResourceFolder(c.folder);
    EXPECT_EQ(base.GetJsonResourcePath(c.file), c.path) << c.folder << " + " << c.file;
  }
  EXPECT_EQ(base.jsonFileName(), "mapconfig.txt");
  // A new object is needed to see the default folder, because the loop has changed the one in
  // base.
  EXPECT_EQ(LSS_FrontEndBase().resourceFolder(), "LightMapData_1");
}

} // namespace
} // namespace zoq::game
