// The bundled demo's render effects, through `zoq run` and its snapshots: the main scene renumbers
// its materials when loaded and logs the report, QualityShadow holds its settings, the effects
// timeline switches the lamp off with hard shadows and gives it back when it stops, ramps the far
// clip and reveals the props, and the pause menu's camera blooms through a pyramid of temporary
// textures that are all given back.

#include "zoq_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// The snapshots of a run, by frame.
std::map<int, std::string> snapshots(const ScratchDir& dir) {
  std::map<int, std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("snapshot-")) out[std::stoi(name.substr(9))] = readFile(entry.path());
  }
  return out;
}

/// The text of `field`'s value in the first object named `object` of the main scene (the value
/// after the first `"field": ` that follows the object's name). Object names used here are unique.
std::string fieldOf(const std::string& snapshot, const std::string& object, const std::string& field) {
  const std::size_t scene = snapshot.find("\"name\": \"main\"");
  const std::size_t at = snapshot.find("\"name\": \"" + object + "\",", scene == std::string::npos ? 0 : scene);
  if (at == std::string::npos) return "<no object " + object + ">";
  const std::string key = "\"" + field + "\": ";
  const std::size_t value = snapshot.find(key, at);
  if (value == std::string::npos) return "<no field " + field + ">";
  const std::size_t start = value + key.size();
  return snapshot.substr(start, snapshot.find_first_of(",\n", start) - start);
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(DemoRenderEffects, TheEffectsTimelineSwitchesTheLampRampsTheFarClipAndRevealsTheProps) {
  ScratchDir scratch;
  // The main scene loads at 1.15 s and its effects timeline (1.5 s long) plays from then on.
  const ZoqRun run = runZoq({"run", "--snapshot-at", "1.6,2.0,2.8", "--seconds", "3"}, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(" Stone : OLD RQ2000 NEW RQ 2000\n"));
  const auto shots = snapshots(scratch);
  ASSERT_EQ(shots.size(), 3u);
  std::vector<std::string> lamp;
  std::vector<std::string> shadows;
  std::vector<std::string> far;
  std::vector<std::string> stone;
  std::vector<std::string> reveal;
  for (const auto& [frame, text] : shots) {
    (void)frame;
    lamp.push_back(fieldOf(text, "Lamp", "enabled"));
    shadows.push_back(fieldOf(text, "Lamp", "shadows"));
    far.push_back(fieldOf(text, "Camera", "farClipPlane"));
    stone.push_back(fieldOf(text, "Stone", "enabled"));
    reveal.push_back(fieldOf(text, "Props", "m_ActiveAssets"));
  }
  EXPECT_THAT(lamp, ElementsAre("false", "false", "true")) << "back on once the timeline stopped";
  EXPECT_THAT(shadows, ElementsAre("\"Hard\"", "\"Hard\"", "\"Soft\""));
  EXPECT_EQ(far.front(), "1000");
  EXPECT_NE(far[1], "1000");
  EXPECT_NE(far[1], "200");
  EXPECT_EQ(far.back(), "200");
  EXPECT_THAT(stone, ElementsAre("false", "true", "true")) << "revealed once, and it stays";
  EXPECT_THAT(reveal, ElementsAre("false", "true", "false")) << "the clip's flags, then the defaults";

  const std::string& first = shots.begin()->second;
  const std::size_t quality = first.find("\"qualitySettings\"");
  ASSERT_NE(quality, std::string::npos);
  EXPECT_THAT(first.substr(quality, 400), HasSubstr("\"pixelLightCount\": 3"));
  EXPECT_THAT(first.substr(quality, 400), HasSubstr("\"shadowDistance\": 25"));
}

TEST(DemoRenderEffects, TheMainSceneLogsItsRenderQueueReportWhenLoaded) {
  const ZoqRun run = runZoq({"run", "--seconds", "1.5"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(" Stone : OLD RQ2000 NEW RQ 2000\n"));
  EXPECT_THAT(run.out, HasSubstr(" Moss : OLD RQ2000 NEW RQ 2001\n"));
  EXPECT_THAT(run.out, HasSubstr(" Leaves : OLD RQ2450 NEW RQ 2450\n"));
  EXPECT_THAT(run.out, HasSubstr(" Glass : OLD RQ3000 NEW RQ 3000\n"));
  EXPECT_THAT(run.out, HasSubstr(" Spray : OLD RQ3000 NEW RQ 3001\n"));
}

TEST(DemoRenderEffects, ThePauseMenuCameraBloomsThroughAPyramidAndGivesEveryTextureBack) {
  ScratchDir scratch;
  const auto script = scratch.write("pause.json", R"([{"time": 2.0, "key": {"down": "p"}},
                                                     {"time": 2.1, "key": {"up": "p"}}])");
  const ZoqRun run = runZoq({"run", "--input", script.string(), "--snapshot-at", "2.3", "--seconds", "2.4"}, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto shots = snapshots(scratch);
  ASSERT_EQ(shots.size(), 1u);
  const std::string& text = shots.begin()->second;
  const std::size_t at = text.find("\"imageEffects\"");
  ASSERT_NE(at, std::string::npos);
  const std::string section = text.substr(at, text.find("\n  \"", at + 1) - at);
  EXPECT_THAT(section, HasSubstr("\"effect\": \"main:/Pause/PauseMenu/MenuCamera (BloomEffect)\""));
  EXPECT_THAT(section, HasSubstr("\"source\": [1920, 1080]"));
  for (const char* size : {"[960, 540]", "[480, 270]", "[240, 135]", "[120, 67]"})
    EXPECT_THAT(section, HasSubstr(std::string("\"size\": ") + size));
  EXPECT_EQ(count(section, "\"take\""), 4u);
  EXPECT_EQ(count(section, "\"release\""), 4u);
  EXPECT_THAT(section, HasSubstr("\"unreleased\": []"));
}

} // namespace
} // namespace zoq::testing
