// The bundled demo's creatures: the viewer's rig, the fly driven by an input script, the trail
// behind the bee, the leaves that turn at a marker, the sound wave on the music and the Quorvel
// clip logging its start.

#include "zoq_process.hpp"

#include "zoq/engine/reflect/json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;

std::map<std::string, std::string> snapshots(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("snapshot-")) files[name] = readFile(entry.path());
  }
  return files;
}

/// Calls `visit` with each object of the main scene at `path` ("Creatures/Fly", names joined by
/// "/"), or with its children's list when `path` ends in "/*".
class MainScene {
public:
  explicit MainScene(const std::string& text) : document_(JsonDocument::parse(text, "snapshot")) {}

  /// The component of `type` on the object at `path`, given to `visit`.
  void component(const std::string& path, const std::string& type,
                 const std::function<void(ReadContext&, const JsonElement&)>& visit) const {
    bool found = false;
    object(path, [&](ReadContext& c, const JsonElement& o) {
      json::readObject(c, o, [&](std::string_view key, const JsonElement& v) {
        if (key != "components") return;
        json::readArray(c, v, [](std::size_t) {}, [&](std::size_t, const JsonElement& component) {
          bool match = false;
          json::readObject(c, component, [&](std::string_view k, const JsonElement& t) {
            if (k == "type") match = json::readString(c, t) == type;
          });
          if (match) {
            found = true;
            visit(c, component);
          }
        });
      });
    });
    if (!found) ADD_FAILURE() << "no " << type << " on " << path;
  }
  /// A member of that component as a number.
  double number(const std::string& path, const std::string& type, const std::string& member) const {
    double out = -1.0;
    component(path, type, [&](ReadContext& c, const JsonElement& e) {
      json::readObject(c, e, [&](std::string_view k, const JsonElement& v) {
        if (k == member) out = json::readNumber(c, v);
      });
    });
    return out;
  }
  /// The animator parameters that are on.
  std::vector<std::string> on(const std::string& path) const {
    std::vector<std::string> out;
    component(path, "zoq::Animator", [&](ReadContext& c, const JsonElement& e) {
      json::readObject(c, e, [&](std::string_view k, const JsonElement& v) {
        if (k != "parameters") return;
        json::readArray(c, v, [](std::size_t) {}, [&](std::size_t, const JsonElement& p) {
          std::string name;
          double value = 0.0;
          json::readObject(c, p, [&](std::string_view m, const JsonElement& x) {
            if (m == "name") name = json::readString(c, x);
            if (m == "value") value = json::readNumber(c, x);
          });
          if (value != 0.0) out.push_back(name);
        });
      });
    });
    return out;
  }
  /// The points of the line renderer on the object at `path`.
  std::vector<std::vector<double>> linePoints(const std::string& path) const {
    std::vector<std::vector<double>> out;
    component(path, "zoq::LineRenderer", [&](ReadContext& c, const JsonElement& e) {
      json::readObject(c, e, [&](std::string_view k, const JsonElement& v) {
        if (k != "positions") return;
        json::readArray(c, v, [](std::size_t) {}, [&](std::size_t, const JsonElement& point) {
          out.emplace_back();
          json::readArray(c, point, [](std::size_t) {}, [&](std::size_t, const JsonElement& x) { out.back().push_back(json::readNumber(c, x)); });
        });
      });
    });
    return out;
  }
  /// Each child of the object at `path`: whether its child `look` is active.
  std::vector<bool> childLooks(const std::string& path, const std::string& look) const {
    std::vector<bool> out;
    object(path, [&](ReadContext& c, const JsonElement& o) {
      json::readObject(c, o, [&](std::string_view key, const JsonElement& v) {
        if (key != "children") return;
        json::readArray(c, v, [](std::size_t) {}, [&](std::size_t, const JsonElement& item) {
          children(c, item, [&](const JsonElement& grandchild) {
            std::string name;
            bool active = false;
            json::readObject(c, grandchild, [&](std::string_view m, const JsonElement& x) {
              if (m == "name") name = json::readString(c, x);
              if (m == "active") active = json::readBool(c, x);
            });
            if (name == look) out.push_back(active);
          });
        });
      });
    });
    return out;
  }
  /// The local position of the object at `path`.
  std::vector<double> position(const std::string& path) const {
    std::vector<double> out;
    object(path, [&](ReadContext& c, const JsonElement& o) {
      json::readObject(c, o, [&](std::string_view key, const JsonElement& t) {
        if (key != "transform") return;
        json::readObject(c, t, [&](std::string_view k, const JsonElement& p) {
          if (k == "position")
            json::readArray(c, p, [](std::size_t) {}, [&](std::size_t, const JsonElement& x) { out.push_back(json::readNumber(c, x)); });
        });
      });
    });
    return out;
  }

private:
  static void children(ReadContext& c, const JsonElement& object, const std::function<void(const JsonElement&)>& each) {
    json::readObject(c, object, [&](std::string_view key, const JsonElement& v) {
      if (key == "children") json::readArray(c, v, [](std::size_t) {}, [&](std::size_t, const JsonElement& e) { each(e); });
    });
  }
  static std::string nameOf(ReadContext& c, const JsonElement& object) {
    std::string name;
    json::readObject(c, object, [&](std::string_view key, const JsonElement& v) {
      if (key == "name") name = json::readString(c, v);
    });
    return name;
  }
  void object(const std::string& path, const std::function<void(ReadContext&, const JsonElement&)>& visit) const {
    std::vector<std::string> names;
    for (std::size_t start = 0;;) {
      const std::size_t slash = path.find('/', start);
      names.push_back(path.substr(start, slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    ReadContext c("snapshot");
    std::function<void(const JsonElement&, std::size_t)> descend = [&](const JsonElement& o, std::size_t depth) {
      if (nameOf(c, o) != names[depth]) return;
      if (depth + 1 == names.size()) {
        visit(c, o);
        return;
      }
      children(c, o, [&](const JsonElement& child) { descend(child, depth + 1); });
    };
    json::readObject(c, document_.root(), [&](std::string_view key, const JsonElement& scenes) {
      if (key != "scenes") return;
      json::readArray(c, scenes, [](std::size_t) {}, [&](std::size_t, const JsonElement& scene) {
        if (nameOf(c, scene) != "main") return;
        json::readObject(c, scene, [&](std::string_view k, const JsonElement& objects) {
          if (k == "objects")
            json::readArray(c, objects, [](std::size_t) {}, [&](std::size_t, const JsonElement& o) { descend(o, 0); });
        });
      });
    });
  }
  JsonDocument document_;
};

class DemoCreatures : public ::testing::Test {
protected:
  void run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"run", "--input", (std::filesystem::path(ZOQ_SOURCE_DIR) / "content/demo/input/fly.json").string(),
                                  "--snapshot-at", "1.6,2.2,2.7,3.2"};
    args.insert(args.end(), extra.begin(), extra.end());
    run_ = runZoq(args, scratch_.path());
    ASSERT_EQ(run_.exitCode, 0) << run_.err;
    lines_ = parseTextLog(run_.out);
    files_ = snapshots(scratch_.path());
    ASSERT_EQ(files_.size(), 4u);
  }
  MainScene at(const std::string& file) const { return MainScene(files_.at(file)); }

  ScratchDir scratch_;
  ZoqRun run_;
  std::vector<LogLine> lines_;
  std::map<std::string, std::string> files_;
};

TEST_F(DemoCreatures, TheScriptedFlyTakesOffFliesAndLands) {
  run();
  // Space at 1.5 s: take-off, then flying 0.1 s later; W held from 2.0 s walks and flies; F at
  // 3.0 s lands, and the idle reset 0.1 s later rests it (W's walk stays on).
  EXPECT_THAT(at("snapshot-116.json").on("Creatures/Fly"), ElementsAre("flying"));
  EXPECT_THAT(at("snapshot-159.json").on("Creatures/Fly"), ElementsAre("walk", "flying"));
  EXPECT_THAT(at("snapshot-231.json").on("Creatures/Fly"), ElementsAre("idle", "walk"));

  // The rig sits at its parent's origin under the headless runtime.
  EXPECT_THAT(at("snapshot-116.json").position("Creatures/ViewerRig"), ElementsAre(0, 0, 0));
}

TEST_F(DemoCreatures, UnderOpenVRTheRigStandsLower) {
  run({"--runtime", "OpenVR"});
  const std::vector<double> p = at("snapshot-116.json").position("Creatures/ViewerRig");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[1], -1.6, 1e-6);
}

TEST_F(DemoCreatures, TheTrailGrowsTheLeavesTurnTheWaveSwellsAndTheQuorvelClipNoticesItsStart) {
  run();
  // A waypoint every quarter second behind the bee: the tube has a ring of 6 per waypoint.
  const MainScene early = at("snapshot-116.json");
  const MainScene late = at("snapshot-231.json");
  const double stepsEarly = early.number("Creatures/Trail", "zoq::game::CustomSplineGenerator", "nbSteps");
  const double stepsLate = late.number("Creatures/Trail", "zoq::game::CustomSplineGenerator", "nbSteps");
  EXPECT_GE(stepsEarly, 1.0);
  // One every 18 frames (18 steps of 1/72 s add up to just over a quarter second in single
  // precision): seven between frames 116 and 231.
  EXPECT_EQ(stepsLate, stepsEarly + 7);

  // The leaves turn brown at the marker (1.5 s after the main scene loads), the living and the later.
  const std::vector<bool> before = at("snapshot-159.json").childLooks("Creatures/Leaves", "Brown");
  const std::vector<bool> after = at("snapshot-231.json").childLooks("Creatures/Leaves", "Brown");
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  EXPECT_THAT(before, ::testing::Each(false));
  EXPECT_THAT(after, ::testing::Each(true));
  int swaps = 0;
  for (const LogLine& l : lines_)
    if (l.message == "SWAP MODELS !!") ++swaps;
  EXPECT_EQ(swaps, 1);

  // The sound wave goes twice around a circle of radius 1 at (0, 2, 4), swelling with the music.
  const auto points = late.linePoints("Creatures/SoundWave");
  ASSERT_EQ(points.size(), 256u);
  double smallest = 1e9;
  double largest = 0.0;
  for (const auto& p : points) {
    ASSERT_EQ(p.size(), 3u);
    const double r = std::hypot(p[0], p[1] - 2.0);
    EXPECT_NEAR(p[2], 4.0, 1e-5);
    smallest = std::min(smallest, r);
    largest = std::max(largest, r);
  }
  EXPECT_GE(smallest, 1.0 - 1e-5) << "the sound only pushes outward";
  EXPECT_GT(largest, 1.001) << "the music moves it";

  // The Quorvel clip and its track each notice their start once, one frame after the main scene.
  std::vector<int> begins;
  for (const LogLine& l : lines_)
    if (l.message == "Fire Event Begin !") begins.push_back(l.frame);
  EXPECT_THAT(begins, ElementsAre(84, 84));
}

TEST_F(DemoCreatures, TwoRunsWithTheScriptAreTheSame) {
  run();
  const std::string first = run_.out;
  const auto firstFiles = files_;
  ScratchDir other;
  const ZoqRun again = runZoq({"run", "--input", (std::filesystem::path(ZOQ_SOURCE_DIR) / "content/demo/input/fly.json").string(),
                               "--snapshot-at", "1.6,2.2,2.7,3.2"},
                              other.path());
  EXPECT_EQ(again.out, first);
  EXPECT_EQ(snapshots(other.path()), firstFiles);
}

} // namespace
} // namespace zoq::testing
