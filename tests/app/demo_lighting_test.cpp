// The demo's introduction lights its lighting scene: a cue applies the day scenario and makes the
// lighting scene active, a lightmap track blends towards the night lightmap and a scenario track
// switches to the night scenario. Two snapshots, one on each side of the switch.

#include "zoq_process.hpp"

#include "zoq/engine/reflect/json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;

/// What these tests read out of one snapshot.
struct LightingState {
  std::int64_t frame = -1;
  std::string activeScene;
  double lerpControl = -1.0;
  double playerTime = -1.0; // the lighting timeline's time
  std::vector<std::string> lightmapColors;
  double sunIntensity = -1.0;
  std::vector<double> sunColor;
  std::string sunShadows;
  bool sconceActive = false;
  std::int64_t wallLightmapIndex = -2;
};

/// Calls `item` for each element of the array `value`.
void eachItem(ReadContext& c, const JsonElement& value, const std::function<void(const JsonElement&)>& item) {
  json::readArray(c, value, [](std::size_t) {}, [&](std::size_t, const JsonElement& e) { item(e); });
}

/// The object member `key` of `object`, read by `read` when present.
void withKey(ReadContext& c, const JsonElement& object, std::string_view key,
             const std::function<void(const JsonElement&)>& read) {
  json::withMember(c, object, key, [&](const JsonElement& e) { read(e); });
}

std::string nameOf(ReadContext& c, const JsonElement& object, std::string_view key = "name") {
  std::string name;
  withKey(c, object, key, [&](const JsonElement& e) {
    if (json::kindOf(e) == json::Kind::String) name = json::readString(c, e);
  });
  return name;
}

void readLightingObject(ReadContext& c, const JsonElement& object, LightingState& state) {
  const std::string name = nameOf(c, object);
  withKey(c, object, "components", [&](const JsonElement& components) {
    eachItem(c, components, [&](const JsonElement& component) {
      const std::string type = nameOf(c, component, "type");
      if (name == "Sun" && type == "zoq::Light") {
        withKey(c, component, "intensity", [&](const JsonElement& e) { state.sunIntensity = json::readNumber(c, e); });
        withKey(c, component, "shadows", [&](const JsonElement& e) { state.sunShadows = json::readString(c, e); });
        withKey(c, component, "color", [&](const JsonElement& e) {
          eachItem(c, e, [&](const JsonElement& x) { state.sunColor.push_back(json::readNumber(c, x)); });
        });
      }
      if (name == "Wall" && type == "zoq::MeshRenderer")
        withKey(c, component, "lightmapIndex",
                [&](const JsonElement& e) { state.wallLightmapIndex = json::readInt(c, e); });
    });
  });
  if (name == "Sconce")
    withKey(c, object, "active", [&](const JsonElement& e) { state.sconceActive = json::readBool(c, e); });
}

LightingState readState(const std::string& text) {
  const JsonDocument document = JsonDocument::parse(text, "snapshot");
  ReadContext c("snapshot");
  LightingState state;
  const JsonElement& root = document.root();
  withKey(c, root, "frame", [&](const JsonElement& e) { state.frame = json::readInt(c, e); });
  withKey(c, root, "activeScene", [&](const JsonElement& e) { state.activeScene = json::readString(c, e); });
  withKey(c, root, "globalShaderProperties", [&](const JsonElement& properties) {
    withKey(c, properties, "floats", [&](const JsonElement& floats) {
      withKey(c, floats, "_lerpControl", [&](const JsonElement& e) { state.lerpControl = json::readNumber(c, e); });
    });
  });
  withKey(c, root, "lightmaps", [&](const JsonElement& lightmaps) {
    eachItem(c, lightmaps, [&](const JsonElement& slot) { state.lightmapColors.push_back(nameOf(c, slot, "lightmapColor")); });
  });
  withKey(c, root, "timelinePlayers", [&](const JsonElement& players) {
    eachItem(c, players, [&](const JsonElement& player) {
      if (nameOf(c, player, "player") != "main:/TL_Lighting (TimelinePlayer)") return;
      withKey(c, player, "time", [&](const JsonElement& e) { state.playerTime = json::readNumber(c, e); });
    });
  });
  withKey(c, root, "scenes", [&](const JsonElement& scenes) {
    eachItem(c, scenes, [&](const JsonElement& scene) {
      if (nameOf(c, scene) != "Lighting") return;
      withKey(c, scene, "objects", [&](const JsonElement& objects) {
        eachItem(c, objects, [&](const JsonElement& object) { readLightingObject(c, object, state); });
      });
    });
  });
  return state;
}

class DemoLighting : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchDir;
    // 2.7 s: the day scenario is on and the blend eases in; 3.1 s: the night scenario is on and the
    // blend is whole. The lighting scene goes with the garden at 3.46 s.
    run_ = new ZoqRun(runZoq({"run", "--snapshot-at", "2.7,3.1"}, scratch_->path()));
    for (const auto& entry : std::filesystem::directory_iterator(scratch_->path()))
      if (entry.path().filename().string().starts_with("snapshot-")) states_.push_back(readState(readFile(entry.path())));
    std::sort(states_.begin(), states_.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
  }
  static void TearDownTestSuite() {
    delete run_;
    delete scratch_;
    states_.clear();
  }
  void SetUp() override {
    ASSERT_EQ(run_->exitCode, 0) << run_->err;
    ASSERT_EQ(states_.size(), 2u);
  }

  /// The log's messages that start with one of `prefixes`, with their frames.
  static std::vector<std::string> messages(std::initializer_list<const char*> prefixes) {
    static const std::regex line(R"(^\s*(\d+)\s+\S+\s+(\w+)\s+(.*)$)");
    std::vector<std::string> out;
    for (const std::string& text : splitLines(run_->out)) {
      std::smatch m;
      if (!std::regex_match(text, m, line)) continue;
      for (const char* prefix : prefixes)
        if (m[3].str().starts_with(prefix)) out.push_back(m[2].str() + " " + m[3].str());
    }
    return out;
  }

  static inline ScratchDir* scratch_ = nullptr;
  static inline ZoqRun* run_ = nullptr;
  static inline std::vector<LightingState> states_;
};

TEST_F(DemoLighting, TheCueAppliesTheDayScenarioThenTheTrackClipSwitchesToNight) {
  EXPECT_THAT(messages({"Loading... ", "ActiveScene ", "Active scene : "}),
              ElementsAre("info Loading... Scenarios/Day lightmap scenario", "info ActiveScene Lighting",
                          "info Active scene : Lighting- - - - - - - - ",
                          "info Loading... Scenarios/Night lightmap scenario"));

  const LightingState& day = states_[0];
  EXPECT_EQ(day.activeScene, "Lighting");
  EXPECT_THAT(day.lightmapColors, ElementsAre("Resources/Scenarios/Day/Lightmap-0_comp_light.png"));
  EXPECT_DOUBLE_EQ(day.sunIntensity, 2.0) << "the scene file says 1";
  EXPECT_THAT(day.sunColor, ElementsAre(1.0, 0.9, 0.7, 1.0));
  EXPECT_EQ(day.sunShadows, "Soft");
  EXPECT_FALSE(day.sconceActive);
  EXPECT_EQ(day.wallLightmapIndex, 0);

  const LightingState& night = states_[1];
  EXPECT_EQ(night.activeScene, "Lighting");
  EXPECT_THAT(night.lightmapColors, ElementsAre("Resources/Scenarios/Night/Lightmap-0_comp_light.png",
                                                "Resources/Scenarios/Night/Lightmap-1_comp_light.png"));
  EXPECT_DOUBLE_EQ(night.sunIntensity, 0.25);
  EXPECT_THAT(night.sunColor, ElementsAre(0.4, 0.5, 1.0, 1.0));
  EXPECT_EQ(night.sunShadows, "Hard");
  EXPECT_TRUE(night.sconceActive) << "an object inactive in the scene file, reached by its record";
  EXPECT_EQ(night.wallLightmapIndex, 1);
}

TEST_F(DemoLighting, TheLightmapTrackEasesTheBlendInAndPublishesItTheSameFrame) {
  // The clip starts at 0.1 s and eases in over 0.4 s towards 1 from a default of 0: the published
  // value is the clip's weight at the frame's own time.
  const LightingState& easing = states_[0];
  ASSERT_GT(easing.playerTime, 0.1);
  ASSERT_LT(easing.playerTime, 0.5);
  EXPECT_NEAR(easing.lerpControl, (easing.playerTime - 0.1) / 0.4, 1e-6);
  EXPECT_GT(easing.lerpControl, 0.0);
  EXPECT_LT(easing.lerpControl, 1.0);

  const LightingState& whole = states_[1];
  ASSERT_GT(whole.playerTime, 0.5);
  ASSERT_LT(whole.playerTime, 0.95);
  EXPECT_DOUBLE_EQ(whole.lerpControl, 1.0);
}

} // namespace
} // namespace zoq::testing
