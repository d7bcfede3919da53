// The bundled demo in each language: the loader's language buttons, the localized poster, the
// narrator's line on the interlude and the credits roll at the end of episode one, as `zoq run`
// logs them and as snapshots show them.

#include "zoq_process.hpp"

#include "zoq/engine/reflect/json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

/// Lines of a snapshot's object tree below `rootName`: "path x,y w×h" for every rectangle,
/// followed by " 'text'" when the object has a text element.
class RollView {
public:
  // Parses the snapshot and starts walk at the top-level objects of each scene, outside the root.
  // With no object named rootName, lines stays empty, so a missing roll shows up as a failed
  // comparison rather than an exception.
  RollView(const std::string& snapshot, const std::string& rootName) : rootName_(rootName) {
    const JsonDocument document = JsonDocument::parse(snapshot, "snapshot");
    ReadContext c("snapshot");
    json::readObject(c, document.root(), [&](std::string_view key, const JsonElement& scenes) {
      if (key != "scenes") return;
      json::readArray(c, scenes, [](std::size_t) {}, [&](std::size_t, const JsonElement& scene) {
        json::readObject(c, scene, [&](std::string_view member, const JsonElement& objects) {
          if (member == "objects") walk(c, objects, "", false);
        });
      });
    });
  }
  // In tree order, a parent before its children. Paths are relative to the root, which adds no
  // line of its own.
  std::vector<std::string> lines;

private:
  // Snapshots write an object's name first and its children last.
  void walk(ReadContext& c, const JsonElement& objects, const std::string& parent, bool inside) {
    // The object is read as a stream: path and root are set when the name is met and used by the
    // members after it. Read in another order, components would be listed under an empty path.
    json::readArray(c, objects, [](std::size_t) {}, [&](std::size_t, const JsonElement& object) {
      std::string path;
      bool root = false;
      json::readObject(c, object, [&](std::string_view key, const JsonElement& value) {
        if (key == "name") {
          const std::string name = json::readString(c, value);
          // Once inside, a descendant that happens to carry the root's name is an ordinary entry
          // and does not restart the paths.
          root = !inside && name == rootName_;
          // The empty path of the root makes its children start at "/", as in "/HEADER".
          path = root ? "" : parent + "/" + name;
        } else if (key == "components" && inside) {
          // inside still describes the parent here, so the root is skipped and its descendants are
          // listed.
          lines.push_back(path + describe(c, value));
        } else if (key == "children") {
          // Children of the root are the first to be walked with inside true, and the flag then
          // holds for the whole subtree.
          walk(c, value, path, inside || root);
        }
      });
    });
  }
  // Shortens the six decimals of std::to_string: 150.000000 becomes "150." and then "150", while
  // 0.500000 becomes "0.5". The zeros of 300 survive because trimming stops at the point. A
  // negative value that rounds to zero ends as "-0" and is returned as "0".
  static std::string number(const JsonElement& e, ReadContext& c) {
    const double v = json::readNumber(c, e);
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
  }
  // Builds the part of a line after the path. The rectangle and the label are gathered separately,
  // so the text comes last whatever the order of the components.
  static std::string describe(ReadContext& c, const JsonElement& components) {
    std::string rect;
    std::string label;
    json::readArray(c, components, [](std::size_t) {}, [&](std::size_t, const JsonElement& component) {
      std::string type;
      json::readObject(c, component, [&](std::string_view key, const JsonElement& value) {
        // The type has to come before the properties in a component, since the tests below compare
        // it while later keys are still being read.
        if (key == "type") type = json::readString(c, value);
        if (type == "zoq::RectTransform" && (key == "anchoredPosition" || key == "sizeDelta")) {
          std::vector<std::string> xy;
          json::readArray(c, value, [](std::size_t) {}, [&](std::size_t, const JsonElement& v) { xy.push_back(number(v, c)); });
          // Position is joined with a comma and size with an x, in the order the snapshot writes
          // them. at() throws if the array holds fewer than two numbers.
          rect += key == "anchoredPosition" ? " " + xy.at(0) + "," + xy.at(1) : " " + xy.at(0) + "x" + xy.at(1);
        }
        if (type == "zoq::Text" && key == "text") label = " '" + json::readString(c, value) + "'";
      });
    });
    return rect + label;
  }
  std::string rootName_;
};

// Runs the program once per call of play, which returns the log and leaves the snapshots in
// snapshots_. The fixture is built anew for each test, so the scratch folder and the run counter
// are not shared between tests.
class DemoLocales : public ::testing::Test {
protected:
  /// Runs the demo in `locale` with snapshots at the given times; returns the log.
  std::string play(const std::string& locale, const std::vector<std::string>& times,
                   const std::string& script = {}) {
    // The counter gives repeated runs in one language separate folders, such as snap-fr1 and
    // snap-fr2, so the second run does not pick up the first one's snapshots.
    const fs::path folder = scratch_.path() / ("snap-" + locale + std::to_string(++runs_));
    std::vector<std::string> args{"run", "--snapshot-dir", folder.string()};
    // An empty locale leaves the option out, and the program starts with its own choice.
    if (!locale.empty()) args.insert(args.end(), {"--locale", locale});
    if (!script.empty()) args.insert(args.end(), {"--input", scratch_.write("script.json", script).string()});
    for (const std::string& t : times) args.insert(args.end(), {"--snapshot-at", t});
    const ZoqRun run = runZoq(args, scratch_.path());
    // Non-fatal because a fatal assertion needs a function returning void. After a failed run the
    // snapshots that exist are still collected.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    snapshots_.clear();
    // directory_iterator throws on a missing folder, so a run that wrote no snapshots leaves
    // snapshots_ empty for the caller's size check.
    if (fs::exists(folder)) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
      // Directory order is unspecified, so files are sorted by frame. substr(9) drops "snapshot-",
      // and comparing numbers puts 331 before 1000, which comparing text would not.
      std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return std::stoi(a.stem().string().substr(9)) < std::stoi(b.stem().string().substr(9));
      });
      for (const fs::path& file : files) snapshots_.push_back(readFile(file));
    }
    return run.out;
  }
  /// The narrator's audio source in a snapshot's audio source list: "<clip> playing|stopped".
  static std::string narrator(const std::string& snapshot) {
    const JsonDocument document = JsonDocument::parse(snapshot, "snapshot");
    ReadContext c("snapshot");
    std::string found;
    json::readObject(c, document.root(), [&](std::string_view key, const JsonElement& sources) {
      if (key != "audioSources") return;
      json::readArray(c, sources, [](std::size_t) {}, [&](std::size_t, const JsonElement& source) {
        // These are collected over the whole source and judged after it, so here the order of the
        // members does not matter.
        std::string name;
        std::string clip;
        bool playing = false;
        json::readObject(c, source, [&](std::string_view member, const JsonElement& value) {
          if (member == "source") name = json::readString(c, value);
          // A source without a clip keeps the empty name and would give " stopped" or " playing".
          // A snapshot without the narrator gives an empty string.
          if (member == "clip" && !json::isNull(value)) clip = json::readString(c, value);
          if (member == "playing") playing = json::readBool(c, value);
        });
        if (name == "main:/Narrator (AudioSource)") found = clip + (playing ? " playing" : " stopped");
      });
    });
    return found;
  }
  // Keeps log order. A message matching two prefixes would be listed twice, so callers pass
  // prefixes that do not overlap.
  static std::vector<std::string> messages(const std::string& out, const std::vector<std::string>& prefixes) {
    std::vector<std::string> found;
    for (const LogLine& line : parseTextLog(out))
      for (const std::string& prefix : prefixes)
        if (line.message.starts_with(prefix)) found.push_back(line.message);
    return found;
  }

  ScratchDir scratch_;
  std::vector<std::string> snapshots_;
  int runs_ = 0;
};

// The narrator speaks from 2.56 s (the interlude resumes at 2.46 s); the roll is built at 4.13 s.
constexpr const char* kVoiceTime = "2.7";
constexpr const char* kCreditsTime = "4.6";

TEST_F(DemoLocales, EachLanguageHasItsPosterVoiceAndCredits) {
  struct Case {
    const char* locale;
    const char* chosen;
    const char* poster;
    const char* voice;
    // Heights follow from 14 per text line, counting the empty one after a final newline: two
    // names take 42, one takes 28. Story is 28 + 42 + 28 = 98 high, so Voices starts at -300 - 98
    // = -398. Rows are placed relative to their section. The French roll has an extra section of
    // 56, which moves Thanks from -454 to -510.
    std::vector<std::string> roll;
  };
  // The header, 200 x 100 pixels, is scaled 300 times on the 600-wide roll (600 x 300): its centre
  // is 150 down and the first section starts 300 below the top.
  const Case cases[] = {
      {"en", "English (en)", "poster_en from locale English", "audio/voice_intro_en.wav",
       {"/HEADER 0,-150 2x1", "/Story 0,-300 600x98", "/Story/TITLE 0,0 540x28 'Story\n'",
        "/Story/Direction 0,-28 600x42", "/Story/Direction/DESCRIPTION -150,0 270x14 'Direction'",
        "/Story/Direction/NAMES 150,0 270x42 'Ada Martin\nLeo Brandt\n'", "/Story/#1 0,-70 600x28",
        "/Story/#1/NAMES 0,0 540x28 'and the whole studio\n'", "/Voices 0,-398 600x56",
        "/Voices/TITLE 0,0 540x28 'Voices\n'", "/Voices/Narrator 0,-28 600x28",
        "/Voices/Narrator/DESCRIPTION -150,0 270x14 'Narrator'", "/Voices/Narrator/NAMES 150,0 270x28 'Jane Doe\n'",
        "/Thanks 0,-454 600x84", "/Thanks/TITLE 0,0 540x28 'Thanks\n'", "/Thanks/#1 0,-28 600x28",
        "/Thanks/#1/NAMES 0,0 540x28 'Our families\n'", "/Thanks/#2 0,-56 600x28",
        "/Thanks/#2/NAMES 0,0 540x28 'Everyone who played\n'"}},
      {"fr", "Français (fr)", "poster_fr from locale Français", "audio/voice_intro_fr.wav",
       {"/HEADER 0,-150 2x1", "/Story 0,-300 600x98", "/Story/TITLE 0,0 540x28 'Histoire\n'",
        "/Story/Direction 0,-28 600x42", "/Story/Direction/DESCRIPTION -150,0 270x14 'Réalisation'",
        "/Story/Direction/NAMES 150,0 270x42 'Ada Martin\nLeo Brandt\n'", "/Story/#1 0,-70 600x28",
        "/Story/#1/NAMES 0,0 540x28 'and the whole studio\n'", "/Voices 0,-398 600x56",
        "/Voices/TITLE 0,0 540x28 'Voix\n'", "/Voices/Narrator 0,-28 600x28",
        "/Voices/Narrator/DESCRIPTION -150,0 270x14 'Narration'",
        "/Voices/Narrator/NAMES 150,0 270x28 'Claire Dupont\n'", "/French version 0,-454 600x56",
        "/French version/TITLE 0,0 540x28 'Version française\n'", "/French version/Adaptation 0,-28 600x28",
        "/French version/Adaptation/DESCRIPTION -150,0 270x14 'Adaptation'",
        "/French version/Adaptation/NAMES 150,0 270x28 'Marc Petit\n'", "/Thanks 0,-510 600x84",
        "/Thanks/TITLE 0,0 540x28 'Merci\n'", "/Thanks/#1 0,-28 600x28", "/Thanks/#1/NAMES 0,0 540x28 'Our families\n'",
        "/Thanks/#2 0,-56 600x28", "/Thanks/#2/NAMES 0,0 540x28 'Everyone who played\n'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const std::string out = play(c.locale, {kVoiceTime, kCreditsTime});
    EXPECT_THAT(messages(out, {"Locale set to ", "Selected "}),
                ElementsAre(std::string("Locale set to  : ") + c.chosen, std::string("Selected ") + c.poster,
                            std::string("Selected ") + c.poster));
    // Guards the indexing below. Index 0 is the voice snapshot and 1 the credits one, because play
    // sorts by frame.
    ASSERT_EQ(snapshots_.size(), 2u);
    EXPECT_EQ(narrator(snapshots_[0]), std::string(c.voice) + " playing")
        << "the line authored in German plays the selected language's recording";
    // Object names in the paths stay the same across languages while the quoted texts change.
    EXPECT_THAT(RollView(snapshots_[1], "CreditsRoll(Clone)").lines, ElementsAreArray(c.roll));
  }
}

TEST_F(DemoLocales, TwoRunsInOneLanguageAreByteIdentical) {
  const std::string first = play("fr", {kCreditsTime});
  // Copied before the second run, because play replaces snapshots_. The two runs write to
  // different folders, so a folder name in the log would also break the equality.
  const std::vector<std::string> firstSnapshots = snapshots_;
  const std::string second = play("fr", {kCreditsTime});
  EXPECT_EQ(first, second);
  EXPECT_EQ(firstSnapshots, snapshots_);
}

TEST_F(DemoLocales, GazingAtALanguageButtonOfTheLoaderSelectsItsLocaleForTheMainScene) {
  // The button fills in half a second, before the splash ends.
  const std::string out = play("", {kVoiceTime}, R"([
    {"time": 0.2, "call": {"object": "/Camera", "component": "LookAt", "method": "LookAtObject",
                           "arg": {"object": "/Languages/Deutsch"}}}
  ])");
  // The first message has nothing before the colon and comes from the start of the run; the second
  // names the language the button chose. Both poster messages must already follow that choice.
  EXPECT_THAT(messages(out, {"Locale set to ", "Selected "}),
              ElementsAre("Locale set to  : English (en)", "Locale set to Deutsch (de) : Deutsch (de)",
                          "Selected poster_de from locale Deutsch", "Selected poster_de from locale Deutsch"));
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(narrator(snapshots_[0]), "audio/voice_intro_de.wav playing");
  // Searches the raw text, so the match depends on the snapshot's spacing after the colon.
  EXPECT_NE(snapshots_[0].find(R"("selected": "de")"), std::string::npos);
}

TEST_F(DemoLocales, AfterARestartTheLoaderWaitsForThePackageAgainAndKeepsTheLanguage) {
  // At 72 frames a second, 2.2 s is 158.4 and falls on frame 159, and 2.21 s is 159.12 and falls
  // on frame 160. The snapshot is therefore taken one frame after the restart call.
  const std::string out = play("fr", {"2.21"}, R"([
    {"time": 2.2, "call": {"object": "/Pause", "component": "Pause", "method": "_Restart"}}
  ])");
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_NE(snapshots_[0].find(R"("hasSettings": false)"), std::string::npos) << "dropped while the loader loads";
  std::vector<int> locale;
  std::vector<int> splash;
  for (const LogLine& line : parseTextLog(out)) {
    // Whole messages are compared, so a language picked by a button, which is named before the
    // colon, would not count.
    if (line.message == "Locale set to  : Français (fr)") locale.push_back(line.frame);
    if (line.message == "Loader: the splash is showing") splash.push_back(line.frame);
  }
  // Both loader scenes log the package's choice in their second frame, with the splash.
  ASSERT_EQ(locale.size(), 2u);
  // Comparing the whole lists checks the number of splashes as well as the frame of each.
  EXPECT_EQ(locale, splash);
  // Frame 159 is the one the restart is called in, so the second message belongs to the reloaded
  // loader scene.
  EXPECT_GT(locale[1], 159) << "not before the restart's loader scene has loaded";
}

} // namespace
} // namespace zoq::testing
