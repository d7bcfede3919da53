// The demo's light, material and sound effects: the music fade from a mixer clip, the loop started
// from a marker, the waiting lantern, the blinking sign, the light feeder, the fog follower and the
// stencil window that the camera's head enters and leaves under an input script.

#include "zoq_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::filesystem::path kScript =
    std::filesystem::path(ZOQ_SOURCE_DIR) / "content" / "demo" / "input" / "stencil-window.json";

/// The number written after the first `"key": ` at or after `from` (the first one of an array).
float numberAfter(const std::string& text, const std::string& key, std::size_t from = 0) {
  std::size_t at = text.find("\"" + key + "\": ", from);
  if (at == std::string::npos) return -9999.0f;
  at += key.size() + 4;
  if (text[at] == '[') ++at;
  return std::stof(text.substr(at, 32));
}

std::map<std::string, std::string> snapshots(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("snapshot-")) files[name] = readFile(entry.path());
  }
  return files;
}

TEST(DemoEffects, TheMusicFadesInAlongTheMixerClipAfterTheLoopStartsFromItsMarker) {
  ScratchDir scratch;
  // The interlude resumes at 2.458 s: the loop's marker at 0.1 s of it, the fade over 0.1 to 0.9 s.
  const ZoqRun run = runZoq({"run", "--snapshot-at", "2.5,2.9,3.45"}, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto files = snapshots(scratch.path());
  ASSERT_EQ(files.size(), 3u);
  std::vector<float> volumes;
  std::vector<bool> playing;
  for (const auto& [name, text] : files) {
    volumes.push_back(numberAfter(text, "MUS_Volume", text.find("\"audioMixers\"")));
    const std::size_t loop = text.find("\"source\": \"main:/MUSIC_Loop (AudioSource)\"");
    playing.push_back(loop != std::string::npos && text.substr(loop, 200).find("\"playing\": true") != std::string::npos);
  }
  EXPECT_EQ(volumes[0], -80.0f); // before the clip
  EXPECT_GT(volumes[1], -80.0f);
  EXPECT_LT(volumes[1], -5.0f);
  EXPECT_GT(volumes[2], -0.5f); // at the end of the ease-in-out curve
  EXPECT_THAT(playing, ElementsAre(false, true, true));
}

TEST(DemoEffects, LightsAndMaterialsComeAlive) {
  ScratchDir scratch;
  const ZoqRun run = runZoq({"run", "--snapshot-at", "2.9,3.2,3.45,3.9"}, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto files = snapshots(scratch.path());
  ASSERT_EQ(files.size(), 4u);
  const std::string& before = files.begin()->second;
  const std::string& after = files.rbegin()->second;
  // The lantern waits dark until its marker's Init, then flickers around its own intensity.
  const auto lantern = [](const std::string& text) { return numberAfter(text, "intensity", text.find("\"name\": \"Lantern\"")); };
  EXPECT_EQ(lantern(before), 0.0f);
  EXPECT_GE(lantern(after), 1.2f);
  EXPECT_LE(lantern(after), 1.8f);
  // The sun feeds the direction properties, and colours the fog: colour × 0.5 + (10, 10, 20, 255) / 255.
  const std::string globals = after.substr(after.find("\"globalShaderProperties\""), 400);
  EXPECT_THAT(globals, HasSubstr("\"LightDirectionC0\": [1, 0.9, 0.7, 1]"));
  EXPECT_THAT(globals, HasSubstr("\"LightDirectionC0Intensity\": 1.2"));
  EXPECT_NEAR(numberAfter(after, "fogColor"), 0.5392157f, 1e-6f);
  // The sign's own material blinks between its two colours.
  std::string shown;
  for (const auto& [name, text] : files) {
    const std::size_t instance = text.find("\"material\": \"Sign (Instance) (zoq::Material)\"");
    ASSERT_NE(instance, std::string::npos);
    shown += numberAfter(text, "_EmissionColor", instance) == 1.0f ? 'A' : 'B';
  }
  EXPECT_NE(shown.find('A'), std::string::npos) << shown;
  EXPECT_NE(shown.find('B'), std::string::npos) << shown;
}

TEST(DemoEffects, TheStencilWindowOpensWhileTheHeadIsInsideAndTwoRunsAgree) {
  ScratchDir scratch;
  const ZoqRun run = runZoq({"run", "--input", kScript.string(), "--snapshot-at", "1.8"}, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> window;
  for (const LogLine& l : parseTextLog(run.out)) {
    if (l.message == "Active THAT" || l.message == "DISACTIVE") window.push_back(l.message);
    // The rig's start-offset animator warns as it starts, as the story does; nothing else may.
    EXPECT_EQ(l.level, l.message == "Fire Event Begin !" ? "warning" : "info") << l.message;
  }
  EXPECT_THAT(window, ElementsAre("Active THAT", "DISACTIVE"));
  const auto files = snapshots(scratch.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string& open = files.begin()->second;
  EXPECT_THAT(open.substr(open.find("\"name\": \"Wall\""), 60), HasSubstr("\"active\": false"));
  EXPECT_THAT(open.substr(open.find("\"name\": \"Bone\""), 300), HasSubstr("\"position\": [100, 0, 0.1]"));

  ScratchDir again;
  const ZoqRun second = runZoq({"run", "--input", kScript.string(), "--snapshot-at", "1.8"}, again.path());
  EXPECT_EQ(second.out, run.out);
  EXPECT_EQ(snapshots(again.path()), files);
}

} // namespace
} // namespace zoq::testing
