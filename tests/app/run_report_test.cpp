// `zoq run --report`: the page's data against the run's own log and snapshots, the page as a real
// browser renders it, and the limits that keep long runs' pages usable.

#include "run_report.hpp"
#include "zoq_process.hpp"

#include "zoq/engine/reflect/json.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

std::string demo() { return std::string(ZOQ_SOURCE_DIR) + "/content/demo"; }

/// The run data embedded in a report page.
std::string reportData(const std::string& page) {
  // The tag is matched literally, so its attributes and their order in the page must stay as
  // written here. A page without it gives an empty string.
  const std::string open = R"(<script id="run-data" type="application/json">)";
  const std::size_t from = page.find(open);
  if (from == std::string::npos) return {};
  const std::size_t start = from + open.size();
  // The data ends at the first closing tag, so the embedded JSON must not contain that text
  // itself, not even inside a logged message.
  return page.substr(start, page.find("</script>", start) - start);
}

// The parts of a page's embedded data that the tests compare, read once in the constructor. Spans,
// ticks and series keep the page's order; for plot points and log lines only the counts are kept.
struct ReportView {
  struct Span {
    std::string lane, label, kind;
    double start = 0, end = 0;
  };
  struct Series {
    std::string name;
    std::optional<double> first, last;
    std::size_t points = 0;
  };
  // -1 stays in place when the summary lacks the member, so a missing value cannot pass for exit
  // status 0 or a run of no frames.
  std::int64_t exitStatus = -1;
  std::int64_t frames = -1;
  std::string failure;
  std::vector<Span> spans;
  std::vector<std::string> ticks;
  std::vector<Series> series;
  std::size_t logLines = 0;

  explicit ReportView(const std::string& page) {
    const JsonDocument document = JsonDocument::parse(reportData(page), "report data");
    ReadContext c("report data");
    // A series may have null as its first or last value; that becomes an empty optional, which
    // stays distinct from a real 0.
    auto optionalNumber = [&](const JsonElement& e) -> std::optional<double> {
      if (json::isNull(e)) return std::nullopt;
      return json::readNumber(c, e);
    };
    json::readObject(c, document.root(), [&](std::string_view key, const JsonElement& value) {
      if (key == "summary") {
        json::readObject(c, value, [&](std::string_view k, const JsonElement& v) {
          if (k == "exitStatus") exitStatus = json::readInt(c, v);
          if (k == "frames") frames = json::readInt(c, v);
          if (k == "failure") failure = json::readString(c, v);
        });
      } else if (key == "spans") {
        // readArray takes two callbacks: one gets the element count and makes room, the other gets
        // each index with its element. The resize has to come first because the second callback
        // writes to spans[i].
        json::readArray(
            c, value, [&](std::size_t n) { spans.resize(n); },
            [&](std::size_t i, const JsonElement& item) {
              // A span is an array, not an object, so its fields are known by position: lane,
              // label, kind, start, end. A change of that order in the page's data must be made
              // here too.
              json::readArray(
                  c, item, [](std::size_t) {},
                  [&](std::size_t j, const JsonElement& field) {
                    Span& span = spans[i];
                    if (j == 0) span.lane = json::readString(c, field);
                    if (j == 1) span.label = json::readString(c, field);
                    if (j == 2) span.kind = json::readString(c, field);
                    if (j == 3) span.start = json::readNumber(c, field);
                    if (j == 4) span.end = json::readNumber(c, field);
                  });
            });
      } else if (key == "ticks") {
        json::readArray(
            c, value, [&](std::size_t n) { ticks.resize(n); },
            [&](std::size_t i, const JsonElement& item) {
              json::readArray(
                  c, item, [](std::size_t) {},
                  [&](std::size_t j, const JsonElement& field) {
                    // Only the second field of a tick, its label, is kept; the tests compare the
                    // number of ticks and need no more.
                    if (j == 1) ticks[i] = json::readString(c, field);
                  });
            });
      } else if (key == "series") {
        json::readArray(
            c, value, [&](std::size_t n) { series.resize(n); },
            [&](std::size_t i, const JsonElement& item) {
              json::readObject(c, item, [&](std::string_view k, const JsonElement& v) {
                if (k == "name") series[i].name = json::readString(c, v);
                if (k == "first") series[i].first = optionalNumber(v);
                if (k == "last") series[i].last = optionalNumber(v);
                // The count of points is enough for the size limits, so the second callback
                // ignores the points themselves.
                if (k == "points")
                  json::readArray(
                      c, v, [&](std::size_t n) { series[i].points = n; }, [](std::size_t, const JsonElement&) {});
              });
            });
      } else if (key == "log") {
        json::readArray(
            c, value, [&](std::size_t n) { logLines = n; }, [](std::size_t, const JsonElement&) {});
      }
    });
  }

  // Returns copies of the spans of one kind, in page order, so that they can be matched by index
  // against the log.
  [[nodiscard]] std::vector<Span> of(const std::string& kind) const {
    std::vector<Span> out;
    std::copy_if(spans.begin(), spans.end(), std::back_inserter(out), [&](const Span& s) { return s.kind == kind; });
    return out;
  }
  // The pointer leads into `series` and is good only while this view lives. Null means that the
  // page has no series of that exact name.
  [[nodiscard]] const Series* find(const std::string& name) const {
    for (const Series& s : series)
      if (s.name == name) return &s;
    return nullptr;
  }
};

/// Time and message of each JSON-lines record.
std::vector<std::pair<double, std::string>> jsonlRecords(const std::string& out) {
  std::vector<std::pair<double, std::string>> records;
  for (const std::string& line : splitLines(out)) {
    const JsonDocument document = JsonDocument::parse(line, "log line");
    ReadContext c("log line");
    // A record without a time keeps -1, which no step's start time should match.
    double time = -1;
    std::string message;
    json::readObject(c, document.root(), [&](std::string_view key, const JsonElement& value) {
      if (key == "time") time = json::readNumber(c, value);
      if (key == "message") message = json::readString(c, value);
    });
    records.emplace_back(time, message);
  }
  return records;
}

/// Reads a snapshot's loaded scene names and one global shader float.
struct SnapshotFacts {
  std::vector<std::string> scenes;
  // Empty when the snapshot does not hold the value, which lets a test look for the first snapshot
  // that does.
  std::optional<double> lerp;
};

// Follows two paths through the snapshot: the name of each entry in `scenes`, and
// globalShaderProperties, floats, _lerpControl. Other members are passed over, so snapshots can
// grow without a change here.
SnapshotFacts snapshotFacts(const std::filesystem::path& file) {
  const JsonDocument document = JsonDocument::parse(readFile(file), file.string());
  ReadContext c("snapshot");
  SnapshotFacts facts;
  json::readObject(c, document.root(), [&](std::string_view key, const JsonElement& value) {
    if (key == "scenes") {
      json::readArray(
          c, value, [](std::size_t) {},
          [&](std::size_t, const JsonElement& scene) {
            json::withMember(c, scene, "name", [&](const JsonElement& name) {
              facts.scenes.push_back(json::readString(c, name));
            });
          });
    } else if (key == "globalShaderProperties") {
      json::withMember(c, value, "floats", [&](const JsonElement& floats) {
        json::withMember(c, floats, "_lerpControl",
                         [&](const JsonElement& lerp) { facts.lerp = json::readNumber(c, lerp); });
      });
    }
  });
  return facts;
}

/// Headless Chromium on PATH (or named by ZOQ_CHROMIUM).
std::string findChromium() {
  // A non-empty ZOQ_CHROMIUM wins and is returned unchecked; a wrong path shows up later as a
  // failed command in render().
  if (const char* named = std::getenv("ZOQ_CHROMIUM"); named != nullptr && *named != '\0') return named;
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    // Takes one folder off the front per turn: "/usr/bin:/bin" gives "/usr/bin" and leaves "/bin".
    // The last folder has no colon, so substr up to npos takes it whole and the rest becomes
    // empty, which ends the loop.
    const std::size_t colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    // Both names are tried in a folder before the next folder, so the order of PATH counts for
    // more than the order of names.
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path candidate = std::filesystem::path(folder) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return {};
}

struct Rendered {
  // Stays -1 when no browser was started, so a caller that asserts 0 stops there.
  int status = -1;
  std::string dom;
  std::string console;
};

/// The page's DOM after its scripts ran, and what the browser printed meanwhile.
Rendered render(const std::filesystem::path& page, const ScratchDir& scratch) {
  Rendered rendered;
  const std::string chromium = findChromium();
  if (chromium.empty()) {
    // ADD_FAILURE records the failure but does not leave the function, hence the return with the
    // status still at -1.
    ADD_FAILURE() << "headless Chromium was not found on PATH (Debian package chromium; or set ZOQ_CHROMIUM)";
    return rendered;
  }
  // The profile lies in the scratch folder, so the browser starts without a user's settings and
  // its files go away with the test.
  const std::filesystem::path profile = scratch.path() / "profile";
  const std::filesystem::path dom = scratch.path() / "dom.html";
  const std::filesystem::path console = scratch.path() / "console.txt";
  // The flags keep the browser off the network; a browser running as root needs --no-sandbox.
  std::string command = "'" + chromium + "' --headless --disable-gpu --disable-quic --no-first-run" +
                        " --disable-background-networking --disable-component-update --disable-sync" +
                        " --enable-logging=stderr --v=0 --virtual-time-budget=5000" +
                        " --user-data-dir='" + profile.string() + "'";
  if (::geteuid() == 0) command += " --no-sandbox";
  // The paths stand in single quotes for the shell, so spaces are fine but a path with a single
  // quote would break the command. The DOM goes to stdout and the browser's log to stderr, each
  // into its own file.
  command += " --dump-dom 'file://" + page.string() + "' > '" + dom.string() + "' 2> '" + console.string() + "'";
  // system() waits for the browser, so both files are complete when they are read. It returns a
  // wait status, not a plain exit code; 0 means a normal exit with 0.
  rendered.status = std::system(command.c_str());
  rendered.dom = readFile(dom);
  rendered.console = readFile(console);
  return rendered;
}

std::vector<std::string> attributeValues(const std::string& dom, const std::string& element, const std::string& cls,
                                         const std::string& attribute) {
  std::vector<std::string> values;
  // `element` and `cls` go into the regex as they are, so a caller can pass a pattern. The class
  // is matched as a prefix: "bar kind-step" also accepts a class attribute with more text after
  // it.
  const std::regex tag("<" + element + " [^>]*class=\"" + cls + "[^\"]*\"[^>]*>");
  const std::regex value(attribute + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::string text = it->str();
    std::smatch found;
    // A tag without the attribute adds nothing, so the size of the result counts only elements
    // that carry it.
    if (std::regex_search(text, found, value)) values.push_back(found[1]);
  }
  return values;
}

TEST(RunReport, TheDemosPageMatchesItsLogAndSnapshotsAndRendersWithoutErrors) {
  ScratchDir scratch;
  std::vector<std::string> args = {"run", demo(), "--log", "jsonl", "--report", "report.html", "--snapshot-dir", "."};
  // Twenty snapshots a quarter of a second apart, from 0.25 to 5 seconds of the run.
  for (int i = 1; i <= 20; ++i) args.insert(args.end(), {"--snapshot-at", std::to_string(i * 0.25)});
  const ZoqRun run = runZoq(args, scratch.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string page = readFile(scratch.path() / "report.html");
  const ReportView report(page);
  EXPECT_EQ(report.exitStatus, 0);

  // Steps: one bar per step the chapters logged as started, at that record's time.
  std::vector<double> stepTimes;
  for (const auto& [time, message] : jsonlRecords(run.out))
    if (message.starts_with("[Chapter] ExecuteNextChapter - ")) stepTimes.push_back(time);
  const std::vector<ReportView::Span> steps = report.of("step");
  // The sizes must agree before the loop, which reads both lists with the same index.
  ASSERT_EQ(steps.size(), stepTimes.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Four decimals put the logged time at most 0.00005 from the true one: 12/72 is logged as
    // 0.1667, about 0.00003 off.
    EXPECT_NEAR(steps[i].start, stepTimes[i], 5e-5) << steps[i].lane; // the log rounds to 0.1 ms
    EXPECT_GE(steps[i].end, steps[i].start) << steps[i].lane;
  }

  // Scenes: every scene a snapshot saw loaded has a bar, and no other scene has one.
  std::set<std::string> snapshotScenes;
  std::vector<SnapshotFacts> snapshots;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
    if (entry.path().filename().string().starts_with("snapshot-")) files.push_back(entry.path());
  // Directory order is unspecified, and sorting by name would put snapshot-180 before snapshot-90.
  // Dropping the nine characters of "snapshot-" leaves a number to compare, so the first and last
  // snapshots below really are the earliest and the latest.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return std::stoi(a.stem().string().substr(9)) < std::stoi(b.stem().string().substr(9));
  });
  ASSERT_GT(files.size(), 10u);
  for (const auto& file : files) {
    snapshots.push_back(snapshotFacts(file));
    snapshotScenes.insert(snapshots.back().scenes.begin(), snapshots.back().scenes.end());
  }
  // A set, because a scene with more than one bar should still count once when compared with the
  // snapshots.
  std::set<std::string> barScenes;
  for (const ReportView::Span& span : report.of("scene")) barScenes.insert(span.label);
  EXPECT_EQ(barScenes, snapshotScenes);

  // The lightmap blend: first value as the first snapshot that has it, last as the last snapshot.
  const ReportView::Series* blend = report.find("shader _lerpControl");
  ASSERT_NE(blend, nullptr);
  // The test is whether the optional holds a value, so a blend of exactly 0 counts as seen.
  const auto firstSeen = std::find_if(snapshots.begin(), snapshots.end(), [](const auto& s) { return s.lerp; });
  ASSERT_NE(firstSeen, snapshots.end());
  ASSERT_TRUE(blend->first && blend->last);
  EXPECT_DOUBLE_EQ(*blend->first, *firstSeen->lerp);
  EXPECT_DOUBLE_EQ(*blend->last, *snapshots.back().lerp);
  // Without movement the two comparisons above would also pass if the page mixed up first and
  // last.
  EXPECT_NE(*blend->first, *blend->last) << "the demo's blend should move";

  // The page as a browser shows it: no script error, every bar, tick and plot drawn.
  const Rendered rendered = render(scratch.path() / "report.html", scratch);
  ASSERT_EQ(rendered.status, 0) << rendered.console;
  EXPECT_NE(rendered.dom.find("data-rendered=\"1\""), std::string::npos) << "the page's script did not finish";
  EXPECT_NE(rendered.dom.find("data-errors=\"0\""), std::string::npos) << rendered.console;
  EXPECT_EQ(rendered.console.find("Uncaught"), std::string::npos) << rendered.console;
  // With logging sent to stderr, the browser marks each console message of the page with this
  // text, so even a plain warning fails the test.
  EXPECT_EQ(rendered.console.find(":CONSOLE("), std::string::npos) << rendered.console;
  // The browser's elements are counted against the embedded data, so a bar that the script failed
  // to draw shows up as a smaller number.
  EXPECT_EQ(attributeValues(rendered.dom, "rect", "bar kind-step", "data-start").size(), steps.size());
  EXPECT_EQ(attributeValues(rendered.dom, "rect", "bar kind-scene", "data-label").size(), report.of("scene").size());
  EXPECT_EQ(attributeValues(rendered.dom, "line", "tick", "data-label").size(), report.ticks.size());
  // Guards the count above, which would also hold if both sides were 0.
  EXPECT_FALSE(report.ticks.empty());
  const std::vector<std::string> plotted = attributeValues(rendered.dom, "path", "series", "data-name");
  EXPECT_EQ(plotted.size(), report.series.size());
  EXPECT_NE(std::find(plotted.begin(), plotted.end(), "shader _lerpControl"), plotted.end());
  // The class argument is used as a pattern here: it closes the class attribute, skips over `d`
  // and pins data-name, so only this one path matches. It relies on the attributes standing in the
  // order class, d, data-name.
  const std::vector<std::string> lasts = attributeValues(rendered.dom, "path", "series\" d=\"[^\"]*\" data-name=\"shader _lerpControl", "data-last");
  ASSERT_EQ(lasts.size(), 1u);
  EXPECT_DOUBLE_EQ(std::stod(lasts[0]), *blend->last);
  const std::size_t rows = attributeValues(rendered.dom, "tr", "log-line", "data-time").size();
  EXPECT_EQ(rows, report.logLines);
  EXPECT_GT(rows, 0u);
}

TEST(RunReport, TwoRunsGiveTheSameBytes) {
  ScratchDir scratch;
  const std::vector<std::string> series = {"--report-series", "/Garden/Lantern:GameObject.active"};
  // The runs differ only in the name of the page, so equal bytes also mean that the page holds
  // neither its own file name nor the time of day.
  for (const char* name : {"a.html", "b.html"}) {
    std::vector<std::string> args = {"run", demo(), "--report", name};
    args.insert(args.end(), series.begin(), series.end());
    const ZoqRun run = runZoq(args, scratch.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  const std::string a = readFile(scratch.path() / "a.html");
  EXPECT_EQ(a, readFile(scratch.path() / "b.html"));
  const ReportView report(a);
  const ReportView::Series* lantern = report.find("/Garden/Lantern:GameObject.active");
  ASSERT_NE(lantern, nullptr) << "a series asked for on the command line";
  EXPECT_GT(lantern->points, 0u);
}

TEST(RunReport, AFailedRunStillWritesThePage) {
  ScratchDir scratch;
  const ZoqRun run =
      runZoq({"run", appFixture("broken_component").string(), "--report", "report.html"}, scratch.path());
  ASSERT_EQ(run.exitCode, 3) << run.err;
  const std::string page = readFile(scratch.path() / "report.html");
  ASSERT_FALSE(page.empty());
  const ReportView report(page);
  EXPECT_EQ(report.exitStatus, 3);
  // An empty failure would be found in any text, so the search in stderr below needs this check
  // first.
  EXPECT_FALSE(report.failure.empty());
  EXPECT_NE(run.err.find(report.failure), std::string::npos) << "the page names the failure stderr gives";
}

TEST(RunReport, AnHourLongRunStaysSmall) {
  ScratchDir scratch;
  // Ten frames a second keeps the test quick; the page's limits depend on samples, not seconds.
  const ZoqRun run = runZoq({"run", appFixture("probe").string(), "--seconds", "3600", "--fps", "20",
                             "--report", "report.html", "--report-series", "/Probe:Transform.missing"},
                            scratch.path());
  // The requested series names a field called `missing` on /Probe, and the run must still end with
  // 0.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string page = readFile(scratch.path() / "report.html");
  const ReportView report(page);
  // 3600 seconds at 20 frames a second make 72000 frames.
  EXPECT_EQ(report.frames, 72000);
  for (const ReportView::Series& series : report.series)
    EXPECT_LE(series.points, app::RunRecorder::kMaxPlotPoints) << series.name;
  // 4 shifted left by 20 is 4194304 bytes.
  EXPECT_LT(page.size(), std::size_t{4} << 20) << "documented: a page stays below 4 MiB";
}

TEST(RunReport, SeriesRequestsHaveOneShape) {
  struct Case {
    const char* text;
    bool valid;
    const char* object;
    const char* component;
    const char* field;
  };
  // A request reads object:component.field. The object ends at the first colon, since "zoq::Light"
  // has colons of its own. Leaving out the object, the component or the field makes the request
  // invalid.
  const Case cases[] = {
      {"/Lighting/Sun:Light.intensity", true, "/Lighting/Sun", "Light", "intensity"},
      {"/Lighting/Sun:zoq::Light.intensity", true, "/Lighting/Sun", "zoq::Light", "intensity"},
      {"/Garden/Lantern:GameObject.active", true, "/Garden/Lantern", "GameObject", "active"},
      {"/Sun:Light", false, "", "", ""},
      {"/Sun:.intensity", false, "", "", ""},
      {"/Sun:Light.", false, "", "", ""},
      {":Light.intensity", false, "", "", ""},
      {"Light.intensity", false, "", "", ""},
  };
  for (const Case& c : cases) {
    const auto parsed = app::SeriesRequest::parse(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    // A refused request has no parts to compare.
    if (!parsed) continue;
    EXPECT_EQ(parsed->objectPath, c.object) << c.text;
    EXPECT_EQ(parsed->component, c.component) << c.text;
    EXPECT_EQ(parsed->field, c.field) << c.text;
  }
  const ZoqRun bad = runZoq({"run", demo(), "--report", "r.html", "--report-series", "Sun.intensity"});
  EXPECT_EQ(bad.exitCode, 2);
  // This request is well formed; it is refused with exit code 2 because --report is absent.
  const ZoqRun alone = runZoq({"run", demo(), "--report-series", "/Sun:Light.intensity"});
  EXPECT_EQ(alone.exitCode, 2);
}

} // namespace
} // namespace zoq::testing
