/*
 * Checks a project's content, and an input script if one is given, without running the story.
 * checkProject gathers findings from opening the project, reading the script, installing the
 * locales and running the ContentChecker; runCheck prints them as lines or JSON and derives the
 * exit code. Content errors become findings, so one does not hide the next, while other exceptions
 * end the check as a failure.
 */
#include "check_command.hpp"

#include "input_script_check.hpp"

#include "zoq/engine/core/world.hpp"
#include "zoq/engine/engine.hpp"
#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/reflect/content_check.hpp"
#include "zoq/game/content_checks.hpp"
#include "zoq/game/game.hpp"

#include <algorithm>
#include <memory>

namespace zoq::app {
namespace {

std::vector<Finding> checkProject(const CheckOptions& options) {
  std::vector<Finding> findings;
  std::unique_ptr<Project> project;
  try {
    project = Project::open(options.project);
  } catch (const ContentError& e) {
    findings.push_back(Finding{e.file(), e.place(), FindingLevel::Error, e.message()});
  }
  std::vector<InputEvent> events;
  std::string script;
  bool scriptRead = false;
  // Read even if the project did not open, so that both problems are reported in one run.
  if (options.input) {
    script = options.input->string();
    try {
      events = loadInputScript(*options.input);
      scriptRead = true;
    } catch (const ContentError& e) {
      findings.push_back(Finding{e.file(), e.place(), FindingLevel::Error, e.message()});
    }
  }
  // The remaining checks need a project, so the findings so far are the result.
  if (!project) return findings;

  World world(WorldSettings{});
  project->install(world);
  try {
    project->installLocales(world);
  } catch (const ContentError& e) {
    findings.push_back(Finding{e.file(), e.place(), FindingLevel::Error, e.message()});
  }
  ContentChecker checker(*project, world);
  checker.run();
  if (scriptRead) {
    // Compares the events with what the checker knows of the project, hence after its run. A
    // script that could not be read already has its finding.
    std::vector<Finding> input = checkInputEvents(events, script, checker);
    findings.insert(findings.end(), input.begin(), input.end());
  }
  std::vector<Finding> content = checker.findings();
  findings.insert(findings.end(), content.begin(), content.end());
  // Groups findings by file. Being stable, the sort keeps the order in which those of one file
  // were found.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.file < b.file; });
  return findings;
}

std::string findingLine(const Finding& finding) {
  std::string line = finding.file;
  // A finding about a whole file has no place and gets no second colon.
  if (!finding.place.empty()) line += ":" + finding.place;
  return line + ": " + findingLevelName(finding.level) + ": " + finding.message + "\n";
}

std::string findingsJson(const std::vector<Finding>& findings, std::size_t errors, std::size_t warnings) {
  JsonWriter w;
  w.beginObject();
  w.key("errors");
  w.value(static_cast<std::int64_t>(errors));
  w.key("warnings");
  w.value(static_cast<std::int64_t>(warnings));
  w.key("findings");
  w.beginArray();
  for (const Finding& finding : findings) {
    w.beginObject();
    w.key("file");
    w.value(finding.file);
    w.key("place");
    w.value(finding.place);
    w.key("level");
    w.value(findingLevelName(finding.level));
    w.key("message");
    w.value(finding.message);
    w.endObject();
  }
  w.endArray();
  w.endObject();
  return w.take() + "\n";
}

} // namespace

int runCheck(const CheckOptions& options, std::FILE* out, std::FILE* err) {
  registerEngineTypes();
  game::registerGameTypes();
  game::registerContentChecks();
  std::vector<Finding> findings;
  try {
    findings = checkProject(options);
  } catch (const std::exception& e) {
    std::fprintf(err, "zoq: the check failed: %s\n", e.what());
    return kExitFailure;
  }
  const auto errors = static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.level == FindingLevel::Error; }));
  // Whatever is not an error counts as a warning.
  const std::size_t warnings = findings.size() - errors;
  if (options.format == OutputFormat::Json) {
    std::fputs(findingsJson(findings, errors, warnings).c_str(), out);
  } else {
    for (const Finding& finding : findings) std::fputs(findingLine(finding).c_str(), out);
  }
  std::fflush(out);
  if (errors > 0 || (options.strict && warnings > 0)) {
    // The totals go to err, so that JSON on out can still be parsed.
    std::fprintf(err, "zoq: check: %zu error%s, %zu warning%s\n", errors, errors == 1 ? "" : "s", warnings,
                 warnings == 1 ? "" : "s");
    return kExitContent;
  }
  return kExitOk;
}

} // namespace zoq::app
