// `zoq check`: copies of the demo with one mistake each, every one giving exactly its findings with
// file and JSON pointer; the clean demo giving none; exit statuses, --strict and --format json.

#include "zoq_process.hpp"

#include "zoq/engine/reflect/json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace zoq::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The path points into the source tree, which no test here edits: the tests that need a mistake go
// through brokenDemo, which changes a copy.
std::filesystem::path demo() { return std::filesystem::path(ZOQ_SOURCE_DIR) / "content" / "demo"; }

/// One textual edit of a JSON file of the copy: `from` must occur exactly once.
struct Edit {
  // Relative to the root of the copy, with forward slashes, as in "scenes/main.json".
  std::string file;
  // Matched as plain text and not as JSON, so spaces, indentation and line breaks count: one edit
  // of GardenVisit.bindings.json spans a newline and six spaces. Reformatting a demo file can
  // therefore break a test whose JSON still means the same.
  std::string from;
  // May be shorter or longer than `from`. The JSON pointers in the expected findings refer to the
  // file as it stands after this text is in.
  std::string to;
};

/// A copy of the demo in `folder` with the edits made.
std::filesystem::path brokenDemo(const std::filesystem::path& folder, const std::vector<Edit>& edits) {
  std::filesystem::copy(demo(), folder, std::filesystem::copy_options::recursive);
  // Each edit reads its file anew from the disk and writes it back, so several edits of one file
  // build on each other in the order given.
  for (const Edit& edit : edits) {
    const std::filesystem::path path = folder / edit.file;
    std::string text = readFile(path);
    const std::size_t at = text.find(edit.from);
    // EXPECT and not ASSERT, because ASSERT can only return from a function without a result. The
    // line after it skips the edit by hand, since replacing at npos would throw and hide this
    // message.
    EXPECT_NE(at, std::string::npos) << edit.file << " has no " << edit.from;
    if (at == std::string::npos) continue;
    // The search resumes one character after the first match, so even an overlapping second match
    // is seen. With two matches the edit would land on the first, perhaps not the place the
    // expected pointer names.
    EXPECT_EQ(text.find(edit.from, at + 1), std::string::npos) << edit.file << " has " << edit.from << " twice";
    text.replace(at, edit.from.size(), edit.to);
    // The stream is a temporary that closes at the end of this statement, so the text is on the
    // disk before the next edit reads the file or zoq is started on the copy. Binary mode keeps
    // line endings from being translated.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  return folder;
}

// The tail of every "no scene" message expected below, with the scenes in the order zoq prints
// them. A scene added to the demo's build list, or moved in it, has to be followed here.
const std::string kBuildList = "(scenes: MainLoader, main, Garden, Lighting)";

// The baseline for the tests below: they compare whole outputs, so a finding in the unedited demo
// would turn up in their copies as well. With --strict a mere warning fails too, hence status 0
// rules out both kinds.
TEST(ZoqCheck, TheDemoIsClean) {
  ScratchDir scratch;
  const ZoqRun run = runZoq({"check", "--strict"}, scratch.path());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, IsEmpty());
}

// Every case gets its own copy and must print its findings and nothing else. One mistake can show
// in several places: the renamed unique ID 'demo-wall' is reported once where the scene uses the
// scenario, once in the cue's argument and once in the track clip.
TEST(ZoqCheck, EachMistakeInACopyOfTheDemoGivesItsFindings) {
  struct Case {
    // Printed with a failure through SCOPED_TRACE, to tell which row of the table it came from.
    const char* what;
    // One edit in nearly all rows. The row about a scene that does not build needs two, in
    // different files, to show that an error in Garden.json does not keep main.json from being
    // checked.
    std::vector<Edit> edits;
    // Complete output lines in the order zoq prints them, each made of file, JSON pointer,
    // severity and message. The severity in the text also decides which exit status the case
    // expects.
    std::vector<std::string> findings;
  };
  // These prefixes hold array positions in the demo's scene, so an object, component or event
  // inserted before them shifts the pointers. An index and a member follow: step + "2/levelIDs/0"
  // is the first level ID of the third step.
  const std::string step = "scenes/main.json:/objects/0/children/0/components/1/stepConfigs/";
  // Two events of this reaction are used: event 0 passes the scenario folder "Scenarios/Day",
  // event 1 calls ActiveScene with "Lighting".
  const std::string daybreak = "scenes/main.json:/objects/2/components/2/reactions/0/events/";
  // Names one event in full, so unlike its neighbours it has no closing slash, and the cases
  // append "/method", "/component" or "/arg".
  const std::string resume = "scenes/main.json:/objects/2/components/2/reactions/3/events/1";
  // Record 0 binds the AudioSource of the Fountain, record 1 the Lantern object.
  const std::string records = "timelines/GardenVisit.bindings.json:/bindings/";
  // Some rows expect a consequence along with the mistake. Renaming the stream 'GardenVisit###1'
  // to '###7' leaves record 1 naming no track, and at the same time leaves track 1 without a
  // record, so two warnings are due. Dropping locales/de.json from the project likewise strands
  // both a voice record and a panel record.
  const Case cases[] = {
      {"a level ID with a typo in a chapter step",
       {{"scenes/main.json", R"("levelIDs": ["Lighting"], "wait)", R"("levelIDs": ["Lightning"], "wait)"}},
       {step + "2/levelIDs/0: error: no scene 'Lightning' in the build list " + kBuildList}},
      {"an operation that does not exist",
       {{"scenes/main.json", R"("component": "Chapter", "method": "Resume"})",
         R"("component": "Chapter", "method": "Resum"})"}},
       {resume + "/method: error: zoq::game::Chapter has no operation 'Resum' (did you mean 'Resume'?)"}},
      {"an unknown component type in a call",
       {{"scenes/main.json", R"("component": "NextTimeLineLauncher", "method": "ActiveScene")",
         R"("component": "NextTimelineLauncher", "method": "ActiveScene")"}},
       {daybreak + "1/component: error: unknown component type 'NextTimelineLauncher'"}},
      {"a call of a component the target lacks",
       {{"scenes/main.json", R"({"target": "/Root/INTRO", "component": "Chapter")",
         R"({"target": "/TL_Interlude", "component": "Chapter")"}},
       {resume + "/component: error: the object at '/TL_Interlude' has no zoq::game::Chapter component"}},
      {"a scene name in a call that is not in the build list",
       {{"scenes/main.json", R"("method": "ActiveScene", "arg": "Lighting")", R"("method": "ActiveScene", "arg": "Lightning")"}},
       {daybreak + "1/arg: error: no scene 'Lightning' in the build list " + kBuildList}},
      {"an argument of the wrong kind",
       {{"scenes/main.json", R"("method": "ActiveScene", "arg": "Lighting")", R"("method": "ActiveScene", "arg": 3)"}},
       {daybreak + "1/arg: error: zoq::game::NextTimeLineLauncher.ActiveScene takes a text, not an integer"}},
      {"an argument to an operation that takes none",
       {{"scenes/main.json", R"("method": "Resume"})", R"("method": "Resume", "arg": true})"}},
       {resume + "/arg: warning: zoq::game::Chapter.Resume takes no argument; a bool is ignored"}},
      {"a call in a template",
       {{"templates/Visitor.json", R"("method": "Info")", R"("method": "Inf")"}},
       {"templates/Visitor.json:/template/components/1/onElapsed/0/method: error: zoq::LogMessage has no operation "
        "'Inf' (did you mean 'Info'?)"}},
      {"a scenario folder with a typo in a cue argument",
       {{"scenes/main.json", R"("arg": "Scenarios/Day")", R"("arg": "Scenarios/Dya")"}},
       {daybreak + "0/arg: error: lighting scenario 'Scenarios/Dya': no lighting scenario at "
                   "Resources/Scenarios/Dya/mapconfig.txt"}},
      {"a scenario folder that leaves Resources/",
       {{"scenes/main.json", R"("arg": "Scenarios/Day")", R"("arg": "../../etc")"}},
       {daybreak + "0/arg: error: lighting scenario '../../etc': resource path '../../etc/mapconfig' is refused: it "
                   "leaves the Resources folder"}},
      {"a scenario folder with a typo in a track clip",
       {{"timelines/Lighting.json", R"("ScenarioName": "Scenarios/Night")", R"("ScenarioName": "Scenarios/Nihgt")"}},
       {"timelines/Lighting.json:/tracks/1/clips/0/asset/template/ScenarioName: error: lighting scenario "
        "'Scenarios/Nihgt': no lighting scenario at Resources/Scenarios/Nihgt/mapconfig.txt"}},
      {"a scenario file that does not read",
       {{"Resources/Scenarios/Night/mapconfig.txt", R"("uid": "night")", R"("uid": 5)"}},
       {"timelines/Lighting.json:/tracks/1/clips/0/asset/template/ScenarioName: error: lighting scenario "
        "'Scenarios/Night': Resources/Scenarios/Night/mapconfig.txt: /uid: expected a string, found an integer"}},
      {"a scenario's unique ID on no object",
       {{"scenes/Lighting.json", R"("m_uniqueId": "demo-wall")", R"("m_uniqueId": "demo-wal")"}},
       {"scenes/Lighting.json:/objects/0/components/1/m_resourceStorageFolder: error: lighting scenario "
        "'Scenarios/Day' (Resources/Scenarios/Day/mapconfig.txt): unique ID 'demo-wall' (/rendererInfos/0/uniqueId) "
        "on no object of any scene",
        daybreak + "0/arg: error: lighting scenario 'Scenarios/Day' (Resources/Scenarios/Day/mapconfig.txt): "
                   "unique ID 'demo-wall' (/rendererInfos/0/uniqueId) on no object of any scene",
        "timelines/Lighting.json:/tracks/1/clips/0/asset/template/ScenarioName: error: lighting scenario "
        "'Scenarios/Night' (Resources/Scenarios/Night/mapconfig.txt): unique ID 'demo-wall' "
        "(/rendererInfos/0/uniqueId) on no object of any scene"}},
      {"a timeline whose bindings were never saved",
       {{"scenes/main.json", R"("pd": "/Timeline", "data": "timelines/GardenVisit.bindings.json")",
         R"("pd": "/Timeline")"}},
       {"timelines/GardenVisit.json:/tracks/0: warning: track 'GardenVisit###0' drives a zoq::AudioSource but is "
        "bound neither by the player at '/Timeline' nor by a saved record (save its bindings: zoq bindings save)",
        "timelines/GardenVisit.json:/tracks/1: warning: track 'GardenVisit###1' drives a zoq::GameObject but is "
        "bound neither by the player at '/Timeline' nor by a saved record (save its bindings: zoq bindings save)"}},
      {"a binding record in a scene not in the build list",
       {{"timelines/GardenVisit.bindings.json", "\"zoq::AudioSource\",\n      \"sceneName\": \"Garden\"",
         "\"zoq::AudioSource\",\n      \"sceneName\": \"Gardn\""}},
       {records + "0/sceneName: error: no scene 'Gardn' in the build list " + kBuildList}},
      {"a binding record in a scene its data does not depend on",
       {{"timelines/GardenVisit.bindings.json", R"("sceneDependancies": ["scenes/Garden.json"])",
         R"("sceneDependancies": [])"}},
       {records + "0/sceneName: warning: scene Garden is not among the sceneDependancies of "
                  "timelines/GardenVisit.bindings.json",
        records + "1/sceneName: warning: scene Garden is not among the sceneDependancies of "
                  "timelines/GardenVisit.bindings.json"}},
      {"a binding record whose object is not in its scene",
       {{"timelines/GardenVisit.bindings.json", R"("objectPath": "Lantern")", R"("objectPath": "Lamp")"}},
       {records + "1/objectPath: error: no object at '/Garden/Lamp' in scene Garden"}},
      {"a binding record of a component the object lacks",
       {{"timelines/GardenVisit.bindings.json", R"("type": "zoq::AudioSource")", R"("type": "zoq::Light")"}},
       {records + "0/type: error: the object at '/Garden/Fountain' in scene Garden has no zoq::Light component"}},
      {"a binding record of a track the timeline does not have",
       {{"timelines/GardenVisit.bindings.json", R"("streamName": "GardenVisit###1")",
         R"("streamName": "GardenVisit###7")"}},
       {records + "1/streamName: warning: no track of timelines/GardenVisit.json is named 'GardenVisit###7': the "
                  "record binds nothing",
        "timelines/GardenVisit.json:/tracks/1: warning: track 'GardenVisit###1' drives a zoq::GameObject but is "
        "bound neither by the player at '/Timeline' nor by a saved record (save its bindings: zoq bindings save)"}},
      {"what a run refuses before its first frame: a layer the project lacks",
       {{"scenes/Garden.json", R"("name": "Garden",)", R"("name": "Garden", "layer": "Nowhere",)"}},
       {"scenes/Garden.json:/objects/0/layer: error: unknown layer 'Nowhere'"}},
      {"a voice record with fewer clips than locales",
       {{"scenes/main.json", R"("audio/voice_intro_fr.wav", "audio/voice_intro_de.wav"])",
         R"("audio/voice_intro_fr.wav"])"}},
       {"scenes/main.json:/objects/2/components/1/LocalizedClips/0/clips: warning: 3 locales but 2 clips: a voice in "
        "a locale past the last clip keeps its own recording"}},
      {"voice and panel records of a locale the project does not list",
       {{"project.json", R"("locales/fr.json", "locales/de.json"])", R"("locales/fr.json"])"}},
       {"scenes/main.json:/objects/2/components/1/LocalizedClips/0/locales/2: warning: locale locales/de.json is not "
        "one of the project's locales: this record is never picked",
        "scenes/main.json:/objects/11/components/1/sprites/2/locale: warning: locale locales/de.json is not one of "
        "the project's locales: this record is never picked"}},
      {"a scene that does not build leaves the others checked",
       {{"scenes/Garden.json", R"("name": "Garden",)", R"("name": "Garden", "layer": "Nowhere",)"},
        {"scenes/main.json", R"("component": "Chapter", "method": "Resume"})",
         R"("component": "Chapter", "method": "Resum"})"}},
       {"scenes/Garden.json:/objects/0/layer: error: unknown layer 'Nowhere'",
        resume + "/method: error: zoq::game::Chapter has no operation 'Resum' (did you mean 'Resume'?)"}},
      {"what a run refuses before its first frame: a bad project file",
       {{"project.json", R"("startScene": "MainLoader")", R"("startScene": "MainLoder")"}},
       {"project.json:/startScene: error: no scene named 'MainLoder' in the scene list"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so that no edit carries over and the copy finds its target
    // empty.
    ScratchDir scratch;
    const std::filesystem::path copy = brokenDemo(scratch.path() / "demo", c.edits);
    const ZoqRun run = runZoq({"check", copy.string()}, scratch.path());
    // One error among the findings is enough for status 3, while warnings alone leave it at 0. The
    // case of the unsaved bindings, with two warnings, thus expects 0. The colons around the word
    // keep the match to the severity field.
    const bool errors = std::any_of(c.findings.begin(), c.findings.end(),
                                    [](const std::string& f) { return f.find(": error: ") != std::string::npos; });
    EXPECT_EQ(run.exitCode, errors ? 3 : 0) << run.err;
    // Compares number, order and full text, so an extra finding fails the case just as a missing
    // one does.
    EXPECT_THAT(splitLines(run.out), ElementsAreArray(c.findings));
  }
}

// Two stages are covered: a script that reads well but does not fit the project, giving several
// findings in one run, and scripts the reader refuses, giving one each.
TEST(ZoqCheck, InputScriptsAreCheckedAgainstTheProject) {
  ScratchDir scratch;
  // What only the project can tell: its locales, the objects calls name, the operations' arguments.
  const std::string script = scratch
                                 .write("input.json", R"([
  {"time": 3, "locale": "it"},
  {"time": 4, "call": {"object": "/Camera", "component": "Chapter", "method": "Pause"}},
  {"time": 5, "call": {"object": "/Nobody", "component": "LogMessage", "method": "Info", "arg": "x"}},
  {"time": 6, "call": {"object": "/Camera", "component": "LookAt", "method": "LookAtObject",
                       "arg": {"object": "/Pause/PauseMenu/Buttons/Resume"}}},
  {"time": 8, "call": {"object": "/TL_Lighting", "component": "NextTimeLineLauncher", "method": "LoadLightmap",
                       "arg": "Scenarios/Noon"}}
])")
                                 .string();
  const ZoqRun run = runZoq({"check", "--input", script}, scratch.path());
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_THAT(splitLines(run.out),
              ElementsAreArray(std::vector<std::string>{
                  script + ":/0/locale: error: the project has no locale 'it'",
                  script + ":/1/call/component: error: the object at '/Camera' has no zoq::game::Chapter component",
                  script + ":/2/call/object: warning: no object at '/Nobody' in the scenes of the build list (unless "
                           "the story makes it)",
                  script + ":/4/call/arg: error: lighting scenario 'Scenarios/Noon': no lighting scenario at "
                           "Resources/Scenarios/Noon/mapconfig.txt",
              }));

  // What the reader refuses is one finding at its place, as `zoq run` would refuse it (exit 3).
  struct Refused {
    // A single event. The loop wraps it in brackets to make a script, which is why every place
    // below starts with /0.
    const char* event;
    // The pointer alone; the loop puts the script's path and a colon before it.
    const char* place;
    // A part of the message, since the reader's full wording is not pinned down here.
    const char* says;
  };
  // A refused call is reported at "/0/call" as a whole, whereas the findings above name a member
  // such as "/1/call/component". 'Chaptr' is refused here as an unknown type; 'Chapter' on
  // '/Camera' gets past the reader and fails only against the project.
  const Refused refused[] = {
      {R"({"time": 1, "key": {"held": "p"}})", "/0/key/held", "unknown member \"held\""},
      {R"({"time": 1, "key": {"down": "spacebar"}})", "/0/key/down", "unknown key \"spacebar\""},
      {R"({"time": 2, "controller": {"controller": "right", "button": "start", "down": true}})",
       "/0/controller/button", "unknown controller button \"start\""},
      {R"({"time": 2, "controller": {"controller": "left", "axis": "Trigger", "value": 1}})", "/0/controller/axis",
       "unknown controller axis \"Trigger\""},
      {R"({"time": 4, "call": {"object": "/Root/INTRO", "component": "Chapter", "method": "quit"}})",
       "/0/call", "has no operation 'quit'"},
      {R"({"time": 4, "call": {"object": "/Root", "component": "Chaptr", "method": "Pause"}})", "/0/call",
       "unknown component type 'Chaptr'"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.event);
    const std::string file = scratch.write("refused.json", std::string("[") + r.event + "]").string();
    const ZoqRun bad = runZoq({"check", "--input", file}, scratch.path());
    EXPECT_EQ(bad.exitCode, 3);
    // ASSERT ends the whole test here, remaining rows included, and prints the output that had too
    // many or too few lines.
    ASSERT_EQ(splitLines(bad.out).size(), 1u) << bad.out;
    EXPECT_THAT(bad.out, HasSubstr(file + ":" + r.place));
    EXPECT_THAT(bad.out, HasSubstr(r.says));
  }
}

// One copy with one warning goes through three runs, so any difference between them comes from the
// options alone.
TEST(ZoqCheck, StrictFailsOnWarningsAndJsonListsTheFindings) {
  ScratchDir scratch;
  // Resume takes no argument, so the added 1 is ignored with a warning and no error arises.
  const std::filesystem::path copy =
      brokenDemo(scratch.path() / "demo", {{"scenes/main.json", R"("method": "Resume"})", R"("method": "Resume", "arg": 1})"}});
  const ZoqRun lenient = runZoq({"check", copy.string()}, scratch.path());
  EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
  EXPECT_EQ(splitLines(lenient.out).size(), 1u);
  const ZoqRun strict = runZoq({"check", copy.string(), "--strict"}, scratch.path());
  EXPECT_EQ(strict.exitCode, 3);
  // --strict must change the status and add the summary on the error stream, but leave the list of
  // findings as it was.
  EXPECT_EQ(strict.out, lenient.out);
  EXPECT_THAT(strict.err, HasSubstr("zoq: check: 0 errors, 1 warning"));

  // Without --strict again: the output format has no influence on the status, and the warning
  // still gives 0.
  const ZoqRun json = runZoq({"check", copy.string(), "--format", "json"}, scratch.path());
  EXPECT_EQ(json.exitCode, 0);
  const JsonDocument document = JsonDocument::parse(json.out, "check output");
  ReadContext c("check output");
  // Starts at a value no count can have, so output without a "warnings" member fails the
  // comparison with 1 below.
  std::int64_t warnings = -1;
  std::vector<std::string> places;
  // Members are picked by name as they come, so neither their order nor further members in the
  // output matter to this test.
  json::readObject(c, document.root(), [&](std::string_view key, const JsonElement& value) {
    if (key == "warnings") warnings = json::readInt(c, value);
    if (key != "findings") return;
    json::readArray(
        c, value, [](std::size_t) {},
        [&](std::size_t, const JsonElement& finding) {
          json::readObject(c, finding, [&](std::string_view member, const JsonElement& v) {
            if (member == "place") places.push_back(json::readString(c, v));
          });
        });
  });
  EXPECT_EQ(warnings, 1);
  // In JSON the place is the pointer alone, without the "scenes/main.json:" that leads the text
  // form. Comparing the whole list also proves that there is just one finding.
  EXPECT_THAT(places, ElementsAreArray({"/objects/2/components/2/reactions/3/events/1/arg"}));
}

} // namespace
} // namespace zoq::testing

namespace zoq::testing {
namespace {

// Ties the two commands together: a place given by the check must lead to the same event that the
// log of a run names.
TEST(ZoqCheck, WhatTheCheckFindsARunReportsAtTheSamePlace) {
  ScratchDir scratch;
  const std::filesystem::path copy =
      brokenDemo(scratch.path() / "demo", {{"scenes/main.json", R"("arg": "Scenarios/Day")", R"("arg": "Scenarios/Dya")"}});
  // A scenario that cannot be loaded from a cue is an error the story goes on from: --strict makes
  // the run fail on it, and the log names the call that asked for it.
  const ZoqRun run = runZoq({"run", copy.string(), "--strict"}, scratch.path());
  // A strict run that met an error ends with 4, not with the 3 that the check uses for its
  // findings.
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_THAT(run.out, ::testing::HasSubstr("error   scenes/main.json:/objects/2/components/2/reactions/0/events/0: "
                                            "Resources/Scenarios/Dya/mapconfig: "));
  const ZoqRun check = runZoq({"check", copy.string()}, scratch.path());
  // The check points one level deeper than the run: to the "arg" inside event 0, where the log
  // stops at the event itself. Matching the start of the output also requires this to be the first
  // finding.
  EXPECT_THAT(check.out, ::testing::StartsWith("scenes/main.json:/objects/2/components/2/reactions/0/events/0/arg: "));
}

} // namespace
} // namespace zoq::testing
