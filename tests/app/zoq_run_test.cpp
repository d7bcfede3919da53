// `zoq run` end to end: the built binary on the demo and on small fixture projects.

#include "zoq_process.hpp"

#include "zoq/engine/reflect/json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Runs the built binary as a child process and judges it by exit code, output streams and snapshot
// files. A test writes its input script into a scratch folder, passes that folder to runZoq as the
// working directory, and names the script by a relative or full path. The script text comes from
// small string builders, so the JSON reaches the program just as written. Structured logs are then
// parsed back into records, and snapshots are looked up by member path. Several tests run at 10
// frames per second, where frame n falls at n/10 seconds, so expected frames can be worked out
// from event times.
std::string probe() { return appFixture("probe").string(); }

/// A call of LogMessage.<level> on /Probe at `time`.
std::string say(const std::string& time, const std::string& level, const std::string& text) {
  // The text goes into the JSON string unescaped, so callers write JSON escapes themselves: a C++
  // literal two\\nlines puts a backslash and an n into the script, which its reader turns into a
  // line break. The time is a string for the same reason: its digits arrive exactly as the test
  // spells them.
  return "{\"time\": " + time +
         ", \"call\": {\"object\": \"/Probe\", \"component\": \"LogMessage\", "
         "\"method\": \"" +
         level + "\", \"arg\": \"" + text + "\"}}";
}

// Carries no arg member, because Quit takes no argument and a script that passes one is refused on
// loading.
std::string quitAt(const std::string& time) {
  return "{\"time\": " + time +
         ", \"call\": {\"object\": \"/Probe\", \"component\": \"QuitApplication\", \"method\": \"Quit\"}}";
}

// Joins the events in the order given and does not sort them, so a test can hand over a script
// that is out of time order.
std::string script(std::initializer_list<std::string> events) {
  std::string text = "[\n";
  // The opening bracket and line break are two characters, so a size above 2 means an event is
  // already there and a comma is due. The first event therefore gets none, and an empty list still
  // gives a valid empty array.
  for (const std::string& e : events) text += (text.size() > 2 ? ",\n" : "") + e;
  return text + "\n]\n";
}

// Frame and time start at -1 so that a record lacking either key cannot pass for a real frame or
// time.
struct JsonRecord {
  // The keys in the order they stand in the line, kept so that a test can pin both the set of keys
  // and their order.
  std::vector<std::string> keys;
  std::int64_t frame = -1;
  double time = -1.0;
  std::string level;
  std::string message;
};

// Parses one line as a complete JSON document, so a record spread over two lines would not pass.
// An unexpected key is still noted in keys although its value is ignored, which lets a check on
// keys catch additions.
JsonRecord parseRecord(const std::string& line) {
  const JsonDocument document = JsonDocument::parse(line, "log line");
  ReadContext c("log line");
  JsonRecord record;
  json::readObject(c, document.root(), [&](std::string_view key, const JsonElement& value) {
    record.keys.emplace_back(key);
    if (key == "frame")
      record.frame = json::readInt(c, value);
    else if (key == "time")
      record.time = json::readNumber(c, value);
    else if (key == "level")
      record.level = json::readString(c, value);
    else if (key == "message")
      record.message = json::readString(c, value);
  });
  return record;
}

// Fits runs made with --log jsonl alone, because each output line has to be a JSON object. Text
// log lines would not parse.
std::vector<JsonRecord> parseLog(const std::string& out) {
  std::vector<JsonRecord> records;
  for (const std::string& line : splitLines(out)) records.push_back(parseRecord(line));
  return records;
}

// Drops time and level, for tests that care only about which frame a message came out on and in
// what order.
std::vector<std::pair<std::int64_t, std::string>> framesAndMessages(const std::string& out) {
  std::vector<std::pair<std::int64_t, std::string>> result;
  for (const JsonRecord& r : parseLog(out)) result.emplace_back(r.frame, r.message);
  return result;
}

// Maps file name to content for the snapshots directly in the folder, without descending into
// subfolders. The name filter lets scripts and snapshots share a scratch folder. A folder that
// does not exist makes the iterator throw. Using a map makes the order independent of the
// directory listing, but it sorts names as text, so snapshot-10.json comes before snapshot-4.json.
std::map<std::string, std::string> snapshotFiles(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("snapshot-")) files[name] = readFile(entry.path());
  }
  return files;
}

TEST(ZoqRun, ExitCodes) {
  ScratchDir scratch;
  // Valid JSON with content the script reader refuses: other tests give a key event as down or up,
  // not held. That makes it a content error (3), not a command line error (2).
  const std::string badScript =
      scratch.write("bad-script.json", "[{\"time\": 1, \"key\": {\"held\": \"p\"}}]").string();
  const std::string aFile = scratch.write("a-file", "x").string();
  // An existing folder with no project.json must end with 3, while a folder that does not exist
  // ends with 2, so both kinds are needed.
  std::filesystem::create_directories(scratch.path() / "empty");
  const std::string empty = (scratch.path() / "empty").string();

  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    const char* stderrHas;
  };
  // Exit code 2 stands for a command line that cannot be carried out, including paths that do not
  // exist or are of the wrong kind. Code 3 stands for files that were found but hold bad content.
  // For example, --input missing.json gives 2, while bad-script.json, which exists, gives 3.
  const Case cases[] = {
      {"the demo plays to its end", {"run"}, 0, ""},
      {"help", {"run", "--help"}, 0, ""},
      {"version", {"--version"}, 0, ""},
      {"unknown command", {"play"}, 2, "unknown command 'play'\nRun 'zoq --help' for the commands."},
      {"unknown option", {"run", "--bogus"}, 2, "unknown option --bogus\nRun 'zoq run --help' for the options."},
      {"an option without its value", {"run", "--fps"}, 2, "--fps needs a value"},
      {"an extra argument", {"run", probe(), "again"}, 2, "unexpected argument 'again'"},
      {"an option given twice", {"run", "--fps", "30", "--fps", "60"}, 2, "--fps is given more than once"},
            {"frame rate zero", {"run", "--fps", "0"}, 2, "--fps"},
      {"frame rate not a number", {"run", "--fps", "fast"}, 2, "--fps: 'fast' is not a number"},
      {"frame rate not finite", {"run", "--fps", "inf"}, 2, "--fps"},
      {"seconds and frames", {"run", "--seconds", "1", "--frames", "2"}, 2, "--seconds and --frames exclude each other"},
      {"a cap beside a length", {"run", "--frames", "2", "--max-seconds", "3"}, 2, "exclude each other"},
      {"negative seconds", {"run", "--seconds=-1"}, 2, "--seconds"},
      {"negative frames", {"run", "--frames=-3"}, 2, "--frames"},
      {"zero cap", {"run", "--max-seconds", "0"}, 2, "--max-seconds"},
      {"snapshot time not a number", {"run", "--snapshot-at", "nan"}, 2, "--snapshot-at"},
      {"negative snapshot time", {"run", "--snapshot-at=-2"}, 2, "--snapshot-at"},
      {"negative seed", {"run", "--seed=-1"}, 2, "--seed"},
      {"unknown log format", {"run", "--log", "xml"}, 2, "--log: 'xml' is not one of text, jsonl"},
      {"missing input script", {"run", "--input", "missing.json"}, 2, "missing.json"},
      {"missing project folder", {"run", "no/such/folder"}, 2, "no/such/folder"},
      {"project that is a file", {"run", aFile}, 2, "a-file"},
      {"locale the project lacks", {"run", probe(), "--locale", "xx"}, 2, "--locale xx"},
      {"snapshot folder that is a file",
       {"run", probe(), "--frames", "1", "--snapshot-at", "0", "--snapshot-dir", aFile},
       2,
       "--snapshot-dir"},
      {"folder without project.json", {"run", empty}, 3, "project.json"},
      {"unknown component type", {"run", appFixture("broken_component").string()}, 3, "scenes/Broken.json"},
      {"malformed scene file", {"run", appFixture("broken_json").string()}, 3, "scenes/Bad.json"},
      {"bad input script", {"run", probe(), "--input", badScript}, 3, "bad-script.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZoqRun run = runZoq(c.args, scratch.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // A successful run must leave stderr empty, so the empty stderrHas of those cases is not
    // looked at. A failed one must start with the program's prefix and hold the expected fragment.
    if (c.exitCode == 0)
      EXPECT_THAT(run.err, IsEmpty());
    else
      EXPECT_THAT(run.err, AllOf(StartsWith("zoq: "), HasSubstr(c.stderrHas)));
  }
}

TEST(ZoqRun, ContentErrorsAreOneLineNamingTheFileAndThePlace) {
  ScratchDir scratch;
  // The first event is valid, so the expected place /1/mouse/button shows that events are counted
  // from zero and that the path leads to the exact value.
  const std::string wrongButton =
      scratch
          .write("button.json",
                 "[{\"time\": 0, \"focus\": false},\n {\"time\": 1, \"mouse\": {\"button\": 5, \"down\": true}}]")
          .string();
  // The closing bracket is left off, so the parser itself fails and the place is a line and column
  // instead of a member path.
  const std::string malformed = scratch.write("malformed.json", "[{\"time\": 0, \"focus\": false]").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string prefix;
  };
  // Each prefix stops right after the place, which pins the file and position but leaves the
  // wording of the explanation free. For scripts the file is named with the full path given on the
  // command line; for scenes it is relative to the project.
  const Case cases[] = {
      {"unknown component",
       {"run", appFixture("broken_component").string()},
       "zoq: scenes/Broken.json: /objects/1/components/1/type: "},
      {"malformed scene", {"run", appFixture("broken_json").string()}, "zoq: scenes/Bad.json: line 3, column 18: "},
      {"bad script value", {"run", probe(), "--input", wrongButton}, "zoq: " + wrongButton + ": /1/mouse/button: "},
      {"malformed script", {"run", probe(), "--input", malformed}, "zoq: " + malformed + ": line 1, column "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZoqRun run = runZoq(c.args, scratch.path());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, StartsWith(c.prefix));
    EXPECT_EQ(splitLines(run.err).size(), 1u) << run.err;
    EXPECT_THAT(run.out, IsEmpty()); // content is checked before the first frame
  }
}

TEST(ZoqRun, TheDemoEndsByItself) {
  ScratchDir scratch;
  const ZoqRun run = runZoq({"run", "--log", "jsonl"}, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty()); // no cap note: the story quit
  const std::vector<JsonRecord> records = parseLog(run.out);
  // Stops the test here when nothing was logged, because front and back on an empty vector are
  // undefined.
  ASSERT_FALSE(records.empty());
  // The loader scene's start-up makes the level manager before anything else happens.
  EXPECT_THAT(records.front().message, HasSubstr("zoq::game::LevelManager"));
  // The localization package is ready at the end of the loader scene's first frame.
  EXPECT_EQ(records[1].message, "Locale set to  : English (en)");
  EXPECT_EQ(records[2].message, "Loader: the splash is showing");
  EXPECT_EQ(records.back().message, "Main: the end");
  // Everything is info but the Quorvel clip's warning when it begins (the clip's and the track's).
  int begins = 0;
  for (const JsonRecord& r : records) {
    if (r.message == "Fire Event Begin !") ++begins;
    EXPECT_EQ(r.level, r.message == "Fire Event Begin !" ? "warning" : "info") << r.message;
  }
  EXPECT_EQ(begins, 2);
}

TEST(ZoqRun, TheDemoTimelineBindsItsTracksToTheGardenThroughItsRecords) {
  ScratchDir scratch;
  // No --snapshot-dir is given, so the snapshot lands in the working directory, where
  // snapshotFiles looks for it below. No length is given either, so the run goes on until the demo
  // quits.
  const ZoqRun run = runZoq({"run", "--log", "jsonl", "--snapshot-at", "1.8"}, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> story;
  for (const JsonRecord& r : parseLog(run.out)) {
    const bool content =
        r.message.starts_with("Loader: ") || r.message.starts_with("Main: ") || r.message.starts_with("Garden: ");
    // Keeps the lines that tell the story and leaves out the bird messages, so the expected list
    // does not depend on how many birds are logged or when.
    if (content && !r.message.starts_with("Garden: a bird")) story.push_back(r.message);
  }
  // The introduction's chapter loads the garden and plays the timeline, whose tracks it binds first.
  // The marker fires through the player's event receiver; the lantern, bound through its record,
  // is switched on by the activation track and says so.
  EXPECT_THAT(story,
              ElementsAre("Loader: the splash is showing", "Loader: the studio panel fades in",
                          "Loader: the title panel fades in", "Main: the story begins", "Garden: loaded beside Main",
                          "Main: the timeline chimes", "Garden: the lantern is lit",
                          "Main: the interlude resumes the story", "Main: on to episode one",
                          "Main: episode one begins", "Garden: loaded beside Main", "Main: the end"));
  // The fountain, bound through the other record, plays the audio track's clip.
  const auto snapshots = snapshotFiles(scratch.path());
  ASSERT_EQ(snapshots.size(), 1u);
  // The raw string spans three lines and is matched as one piece, so the snapshot's member order
  // and indentation matter here as well as the values.
  EXPECT_THAT(snapshots.begin()->second, HasSubstr(R"json("source": "Garden:/Garden/Fountain (AudioSource)",
      "clip": "audio/fountain.wav",
      "playing": true)json"));
}

TEST(ZoqRun, TwoRunsWriteByteIdenticalLogsAndSnapshots) {
  for (const char* format : {"text", "jsonl"}) {
    SCOPED_TRACE(format);
    // The two runs get separate folders, so the second cannot pick up or overwrite files of the
    // first.
    ScratchDir first;
    ScratchDir second;
    const std::string input =
        script({"{\"time\": 0.5, \"key\": {\"down\": \"p\"}}", "{\"time\": 0.6, \"key\": {\"up\": \"p\"}}",
                "{\"time\": 1.2, \"mouse\": {\"move\": [3, -2]}}",
                "{\"time\": 2.2, \"call\": {\"object\": \"/Root\", \"component\": \"LogMessage\", "
                "\"method\": \"Warning\", \"arg\": \"scripted\"}}"});
    first.write("input.json", input);
    second.write("input.json", input);
    // The script and the snapshot folder are given as relative names so that both runs have
    // identical arguments; full paths would differ between the two scratch folders. The repeated
    // --snapshot-at adds to the earlier list: 0.5 and 2 from the first, 3.5 from the second, three
    // snapshots in all.
    const std::vector<std::string> args{"run",     "--log",          format,          "--seed", "7",
                                        "--input", "input.json",     "--snapshot-at", "0.5,2",  "--snapshot-at",
                                        "3.5",     "--snapshot-dir", "snaps"};
    const ZoqRun a = runZoq(args, first.path());
    const ZoqRun b = runZoq(args, second.path());
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    // Shows that the script took effect. Without this, two runs that both ignored it would still
    // compare equal.
    EXPECT_THAT(a.out, HasSubstr("scripted"));
    EXPECT_EQ(a.out, b.out);
    const auto snapsA = snapshotFiles(first.path() / "snaps");
    // Counted before comparing, because two empty maps would be equal too.
    EXPECT_EQ(snapsA.size(), 3u);
    EXPECT_EQ(snapsA, snapshotFiles(second.path() / "snaps"));
  }
}

TEST(ZoqRun, JsonLinesRecordsAreWellFormedAndKeepTheMessageExactly) {
  ScratchDir scratch;
  // Each text is decoded twice on its way: the C++ literal \\\" is \" in the script, which is read
  // as a plain quote. The control character is written as a JSON escape, and the log has to escape
  // it again for its line to parse. The quit comes last at 0.3, so the message before it at the
  // same time is still logged.
  scratch.write("input.json", script({say("0", "Info", "plain"), say("0.1", "Warning", "with \\\"quotes\\\" and \\\\"),
                                      say("0.2", "Error", "two\\nlines\\tand a tab"),
                                      say("0.3", "Info", "caf\u00e9 \\u0001"), quitAt("0.3")}));
  const ZoqRun run = runZoq({"run", probe(), "--fps", "10", "--log", "jsonl", "--input", "input.json"}, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<JsonRecord> records = parseLog(run.out);
  ASSERT_EQ(records.size(), 4u) << run.out;
  for (const JsonRecord& r : records) EXPECT_THAT(r.keys, ElementsAre("frame", "time", "level", "message"));
  // An event at time 0 shows up in frame 1, stamped 0.1, because frames count from 1 and the first
  // one ends a full step after zero.
  EXPECT_EQ(records[0].frame, 1);
  EXPECT_DOUBLE_EQ(records[0].time, 0.1);
  EXPECT_EQ(records[0].level, "info");
  EXPECT_EQ(records[0].message, "plain");
  EXPECT_EQ(records[1].level, "warning");
  EXPECT_EQ(records[1].message, "with \"quotes\" and \\");
  EXPECT_EQ(records[2].level, "error");
  EXPECT_EQ(records[2].message, "two\nlines\tand a tab");
  EXPECT_EQ(records[3].message, "caf\u00e9 \x01");
  EXPECT_EQ(records[3].frame, 3);
  EXPECT_DOUBLE_EQ(records[3].time, 0.3);
}

TEST(ZoqRun, TextLogLinesHaveFixedColumns) {
  ScratchDir scratch;
  scratch.write("input.json", script({say("0", "Info", "plain"), say("0.25", "Warning", "careful"),
                                      say("1.0", "Error", "two\\nlines"), quitAt("1.0")}));
  const ZoqRun run = runZoq({"run", probe(), "--fps", "10", "--input", "input.json"}, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The frame is right-aligned in 6 characters, the time with four decimals in the next 10, then
  // comes a space, the level padded to 7 and another space. The message thus starts after 25
  // characters, and the second line of a message is indented by the same 25. The 0.25 event is
  // stamped 0.3000, the time of the frame it ran on.
  EXPECT_EQ(run.out, "     1    0.1000 info    plain\n"
                     "     3    0.3000 warning careful\n"
                     "    10    1.0000 error   two\n"
                     "                         lines\n");
}

TEST(ZoqRun, EventsApplyBeforeTheFirstFrameAtOrPastTheirTime) {
  ScratchDir scratch;
  // Out of time order in the file on purpose; equal times keep their file order.
  scratch.write("input.json",
                script({say("1.0", "Info", "at 1.0"), say("0", "Info", "at 0"), say("0.05", "Info", "at 0.05"),
                        say("0.1", "Info", "at 0.1"), say("0.3", "Info", "at 0.3 first"),
                        say("0.25", "Info", "at 0.25"), say("0.3", "Info", "at 0.3 second"),
                        say("0.30001", "Info", "just past 0.3"), say("5.0", "Info", "after the end")}));
  // Twelve frames at 10 per second end at 1.2 seconds, so the event at 5.0 never comes due and
  // must leave no trace in the log.
  const ZoqRun run = runZoq(
      {"run", probe(), "--fps", "10", "--frames", "12", "--log", "jsonl", "--input", "input.json"}, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  using Line = std::pair<std::int64_t, std::string>;
  // An event runs on the first frame whose time is not below its own: 0.25 waits for frame 3 at
  // 0.3, an exact 0.3 also counts as reached on frame 3, and 0.30001 has to wait for frame 4. The
  // two events at 0.3 were separated in the file by one at 0.25, so this also shows that sorting
  // keeps equal times in file order.
  EXPECT_THAT(framesAndMessages(run.out),
              ElementsAre(Line{1, "at 0"}, Line{1, "at 0.05"}, Line{1, "at 0.1"}, Line{3, "at 0.25"},
                          Line{3, "at 0.3 first"}, Line{3, "at 0.3 second"}, Line{4, "just past 0.3"},
                          Line{10, "at 1.0"}));
}

TEST(ZoqRun, CallsThatCannotBeMadeAreLoggedAsErrorsAndTheRunGoesOn) {
  ScratchDir scratch;
  // Unlike in say, arg is raw JSON here, so a string argument brings its own quotes and an object
  // can be passed as well. An empty arg leaves the member out altogether.
  auto call = [](const std::string& object, const std::string& component, const std::string& method,
                 const std::string& arg) {
    return "{\"time\": 0, \"call\": {\"object\": \"" + object + "\", \"component\": \"" + component +
           "\", \"method\": \"" + method + "\"" + (arg.empty() ? "" : ", \"arg\": " + arg) + "}}";
  };
  scratch.write("input.json",
                script({call("/Nowhere", "LogMessage", "Info", "\"x\""), call("/Probe", "Spawner", "Spawn", ""),
                        call("/Probe", "LookAt", "LookAtObject", "{\"object\": \"/Missing\"}"),
                        call("/Probe/Hidden", "LogMessage", "Info", "\"inactive objects are found too\""),
                        say("0.2", "Info", "still running")}));
  const ZoqRun run = runZoq({"run", probe(), "--fps", "10", "--frames", "3", "--log", "jsonl", "--input", "input.json"},
                            scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<JsonRecord> records = parseLog(run.out);
  ASSERT_EQ(records.size(), 5u) << run.out;
  // What each of the first three errors has to mention, in script order: the object path, the
  // component, and the object named inside the argument.
  const char* named[] = {"/Nowhere", "Spawner", "/Missing"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(named[i]);
    EXPECT_EQ(records[i].level, "error");
    EXPECT_EQ(records[i].frame, 1);
    EXPECT_THAT(records[i].message, HasSubstr(named[i]));
  }
  EXPECT_EQ(records[3].message, "inactive objects are found too");
  EXPECT_EQ(records[4].message, "still running");
  EXPECT_EQ(records[4].frame, 2);
}

TEST(ZoqRun, CallsThatCanNeverBeMadeAreContentErrorsOfTheScript) {
  struct Case {
    const char* call;
    const char* stderrHas;
  };
  // The script uses the short type name, while the messages give the full one, as in
  // zoq::LogMessage. The place starts with /1 because a valid event stands before the faulty one.
  const Case cases[] = {
      {R"({"object": "/Probe", "component": "NoSuchType", "method": "Info", "arg": "x"})",
       "input.json: /1/call/component: unknown component type 'NoSuchType'"},
      {R"({"object": "/Probe", "component": "LogMessage", "method": "Shout", "arg": "x"})",
       "input.json: /1/call/method: 'zoq::LogMessage' has no operation 'Shout'"},
      {R"({"object": "/Probe", "component": "LogMessage", "method": "Info", "arg": 3})",
       "input.json: /1/call/arg: zoq::LogMessage.Info takes an argument of kind"},
      {R"({"object": "/Probe", "component": "QuitApplication", "method": "Quit", "arg": true})",
       "input.json: /1/call/arg: zoq::QuitApplication.Quit takes no argument, not a bool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ScratchDir scratch;
    // The first event is valid and due at time 0, so it would print on frame 1 if events were
    // checked only when they run. The empty output below therefore shows that the whole script is
    // checked up front.
    scratch.write("input.json", script({say("0", "Info", "first"), std::string("{\"time\": 1, \"call\": ") + c.call + "}"}));
    const ZoqRun run = runZoq({"run", probe(), "--frames", "3", "--input", "input.json"}, scratch.path());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err, HasSubstr(c.stderrHas));
    EXPECT_THAT(run.out, IsEmpty()); // refused before the first frame
  }
}

// Reads values out of a snapshot by their member path.
struct SnapshotView {
  explicit SnapshotView(const std::string& text) : document(JsonDocument::parse(text, "snapshot")) {}

  // Walks down one key per level by calling itself with the rest of the path, and hands the
  // element to read once no keys are left. For headset, present it finds headset in the root, then
  // present inside that, then reads the value. An empty path reads the starting object itself.
  template <class Read>
  void with(const JsonElement& object, std::span<const char* const> keys, const Read& read) const {
    if (keys.empty()) {
      read(object);
      return;
    }
    ReadContext c("snapshot");
    bool found = false;
    json::readObject(c, object, [&](std::string_view key, const JsonElement& value) {
      if (key != keys.front()) return;
      found = true;
      with(value, keys.subspan(1), read);
    });
    // Marks the test as failed but does not stop it, so the caller carries on with its default
    // value.
    if (!found) ADD_FAILURE() << "the snapshot has no member " << keys.front();
  }
  // Gives false when the member is absent. An EXPECT_FALSE on the result would then hold by
  // itself, and it is the failure added in with that still fails the test.
  bool flag(std::initializer_list<const char*> keys) const {
    bool result = false;
    ReadContext c("snapshot");
    with(document.root(), keys, [&](const JsonElement& e) { result = json::readBool(c, e); });
    return result;
  }
  std::string text(std::initializer_list<const char*> keys) const {
    std::string result;
    ReadContext c("snapshot");
    with(document.root(), keys, [&](const JsonElement& e) { result = json::readString(c, e); });
    return result;
  }
  // Gives -1 when the member is absent, a value that no frame number takes.
  std::int64_t integer(std::initializer_list<const char*> keys) const {
    std::int64_t result = -1;
    ReadContext c("snapshot");
    with(document.root(), keys, [&](const JsonElement& e) { result = json::readInt(c, e); });
    return result;
  }
  JsonDocument document;
};

TEST(ZoqRun, SnapshotsShowScriptedStateFromTheFrameItApplies) {
  ScratchDir scratch;
  scratch.write("input.json", script({"{\"time\": 0.5, \"headset\": {\"inputFocus\": false}}",
                                      "{\"time\": 0.5, \"locale\": \"fr\"}", "{\"time\": 0.6, \"locale\": \"zz\"}"}));
  // At 10 frames per second the times 0.4, 0.45, 0.5 and 0.95 fall on frames 4, 5, 5 and 10, by
  // the same rule as for events. That puts one snapshot before the changes at 0.5, one on their
  // frame and one after the bad locale at 0.6.
  const ZoqRun run = runZoq({"run", probe(), "--fps", "10", "--frames", "10", "--headset", "--locale", "de", "--log",
                             "jsonl", "--input", "input.json", "--snapshot-at", "0.4,0.45,0.5", "--snapshot-at", "0.95",
                             "--snapshot-dir", "out"},
                            scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto files = snapshotFiles(scratch.path() / "out");
  std::vector<std::string> names;
  // The map is sorted by text, which is why frame 10 comes first in the expected names.
  for (const auto& [name, text] : files) names.push_back(name);
  // 0.45 and 0.5 fall on the same frame: one file.
  EXPECT_THAT(names, ElementsAre("snapshot-10.json", "snapshot-4.json", "snapshot-5.json"));

  const SnapshotView before(files.at("snapshot-4.json"));
  EXPECT_EQ(before.integer({"frame"}), 4);
  EXPECT_EQ(before.text({"activeScene"}), "Probe");
  EXPECT_TRUE(before.flag({"headset", "present"}));
  EXPECT_TRUE(before.flag({"headset", "inputFocus"}));
  EXPECT_EQ(before.text({"localization", "selected"}), "de");

  // Taken on the very frame the 0.5 events are due, so it shows that events are applied before the
  // snapshot is written.
  const SnapshotView at(files.at("snapshot-5.json"));
  EXPECT_EQ(at.integer({"frame"}), 5);
  EXPECT_FALSE(at.flag({"headset", "inputFocus"}));
  EXPECT_EQ(at.text({"localization", "selected"}), "fr");

  // An unknown locale is an error in the log; the selection stays.
  const SnapshotView after(files.at("snapshot-10.json"));
  EXPECT_EQ(after.text({"localization", "selected"}), "fr");
  const std::vector<JsonRecord> records = parseLog(run.out);
  // The refused locale is the sole record: the accepted change to fr writes nothing to the log.
  ASSERT_EQ(records.size(), 1u) << run.out;
  EXPECT_EQ(records[0].level, "error");
  EXPECT_EQ(records[0].frame, 6);
  EXPECT_THAT(records[0].message, HasSubstr("zz"));
}

TEST(ZoqRun, SnapshotTimesDoNotSwallowTheProjectFolder) {
  ScratchDir scratch;
  // The project folder directly follows the snapshot time. Although the option takes a list, it
  // must stop after one argument, or the folder would be read as another time.
  const ZoqRun run = runZoq({"run", "--snapshot-at", "0.5", probe(), "--fps", "10", "--frames", "5"}, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(SnapshotView(readFile(scratch.path() / "snapshot-5.json")).text({"activeScene"}), "Probe");
}

TEST(ZoqRun, RunLength) {
  ScratchDir scratch;
  scratch.write("quit.json", script({quitAt("0.5")}));
  const std::string capNote = "did not quit within";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::int64_t lastFrame;
    bool capNoted;
  };
  // Expected last frames at 10 per second: 0.75 seconds is 7.5 frames, so the run goes on to frame
  // 8, and 2 seconds is exactly frame 20. With a cap of 2 seconds and no quit the run also ends at
  // 20, but with a note. A quit at 0.5 ends the run on frame 5 even when 100 frames were asked
  // for.
  const Case cases[] = {
      {"frames", {"--frames", "7"}, 7, false},
      {"no frames", {"--frames", "0"}, 0, false},
      {"seconds: up to the first frame at or past them", {"--seconds", "0.75"}, 8, false},
      {"whole seconds", {"--seconds", "2"}, 20, false},
      {"no seconds", {"--seconds", "0"}, 0, false},
      {"until quit, capped", {"--max-seconds", "2"}, 20, true},
      {"quit ends the run", {"--input", "quit.json"}, 5, false},
      {"quit ends a run given frames", {"--input", "quit.json", "--frames", "100"}, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The snapshot at 1000 seconds is never reached, even by the 100 frame case at 10 seconds. Its
    // purpose is to make each run report on stderr the frame it ended at.
    std::vector<std::string> args{"run", probe(), "--fps", "10", "--snapshot-at", "1000"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ZoqRun run = runZoq(args, scratch.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.err,
                HasSubstr("no snapshot at 1000 s: the run ended at frame " + std::to_string(c.lastFrame) + "\n"));
    // Comparing with the flag checks both directions: the note must appear when the cap ended the
    // run and must not appear otherwise.
    EXPECT_EQ(run.err.find(capNote) != std::string::npos, c.capNoted) << run.err;
    EXPECT_EQ(splitLines(run.err).size(), c.capNoted ? 2u : 1u) << run.err; // and no progress line off a terminal
  }
}

TEST(ZoqRun, TheRuntimeNameComesFromTheCommandLineAndScriptsRecentreAndChangeIt) {
  ScratchDir scratch;
  scratch.write("input.json", script({"{\"time\": 0.3, \"headset\": {\"recenter\": true}}",
                                      "{\"time\": 0.5, \"headset\": {\"runtime\": \"Oculus\"}}"}));
  // The snapshots at frames 1 and 6 enclose the events, which apply on frames 3 and 5.
  const ZoqRun run = runZoq({"run", probe(), "--fps", "10", "--frames", "6", "--runtime", "OpenVR", "--input",
                             "input.json", "--snapshot-at", "0.1,0.6", "--snapshot-dir", "out"},
                            scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto files = snapshotFiles(scratch.path() / "out");
  const SnapshotView first(files.at("snapshot-1.json"));
  EXPECT_EQ(first.text({"headset", "runtimeName"}), "OpenVR");
  const std::int64_t recentred = first.integer({"headset", "recenterCount"});
  const SnapshotView last(files.at("snapshot-6.json"));
  EXPECT_EQ(last.text({"headset", "runtimeName"}), "Oculus");
  // Compared with the earlier count, so the starting value does not matter. Exactly one more means
  // the recentre was applied once and not again on each later frame.
  EXPECT_EQ(last.integer({"headset", "recenterCount"}), recentred + 1);
}

} // namespace
} // namespace zoq::testing
