#include "command_line.hpp"

#include "run_report.hpp"
#include "runner.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#ifndef ZOQ_VERSION
#define ZOQ_VERSION "0.0.0"
#endif

namespace zoq::app {
namespace {

constexpr double kMinFps = 1.0;
constexpr double kMaxFps = 1000.0;

/// A bad option value found after CLI11 accepted its syntax.
struct UsageError {
  std::string message;
};

void requireFinite(double value, const char* option, double minimum, bool minimumIncluded) {
  if (!std::isfinite(value) || value < minimum || (!minimumIncluded && value == minimum)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: %g is not a %s number of seconds", option, value,
                  minimumIncluded ? "non-negative" : "positive");
    throw UsageError{text};
  }
}

bool isDirectory(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

} // namespace

std::filesystem::path executablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path;
}

std::filesystem::path defaultProjectFolder(const std::filesystem::path& executable) {
#ifdef ZOQ_DEMO_FROM_BINDIR
  // An installed program's own demo comes first: a build tree's copy of the sources may still be
  // there, but it belongs to whatever the tree holds now, not to this install.
  if (!executable.empty()) {
    const std::filesystem::path installed = (executable.parent_path() / ZOQ_DEMO_FROM_BINDIR).lexically_normal();
    if (isDirectory(installed)) return installed;
  }
#endif
#ifdef ZOQ_DEMO_DIR
  if (isDirectory(ZOQ_DEMO_DIR)) return ZOQ_DEMO_DIR;
#endif
  return {};
}

std::filesystem::path defaultProjectFolder() { return defaultProjectFolder(executablePath()); }

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CLI::App app{"zoq plays an interactive story headlessly, and edits its timeline bindings.", "zoq"};
  app.set_version_flag("--version", "zoq " ZOQ_VERSION);
  app.require_subcommand(1);

  RunOptions options;
  std::string project;
  std::string input;
  std::string logFormat = "text";
  std::string snapshotDir = ".";
  std::string locale;
  double seconds = 0.0;
  std::int64_t frames = 0;

  CLI::App* run = app.add_subcommand("run", "Play a story headlessly, as fast as possible");
  run->add_option("PROJECT", project, "Project folder (default: the bundled demo)")->check(CLI::ExistingDirectory);
  auto* secondsOption = run->add_option("--seconds", seconds, "Run until the first frame at or past S seconds");
  auto* framesOption = run->add_option("--frames", frames, "Run for N frames");
  secondsOption->excludes(framesOption);
  auto* maxOption =
      run->add_option("--max-seconds", options.maxSeconds,
                      "Without --seconds or --frames: stop after M seconds if the story has not quit (default 600)");
  maxOption->excludes(secondsOption)->excludes(framesOption);
  run->add_option("--fps", options.fps, "Fixed frame rate, 1 to 1000 (default 72)");
  run->add_option("--input", input, "Timed input script (JSON)")->check(CLI::ExistingFile);
  std::string seed;
  run->add_option("--seed", seed, "Random seed, an unsigned 64-bit integer (default 0)");
  run->add_option("--locale", locale, "Locale selected at start-up");
  run->add_flag("--headset", options.headset, "A headset is present");
  std::string runtime;
  run->add_option("--runtime", runtime, "Name of the loaded headset runtime (default: the project's, or Headless)");
  run->add_option("--log", logFormat, "Log format on stdout: text (default) or jsonl")
      ->check(CLI::IsMember({"text", "jsonl"}));
  run->add_option("--snapshot-at", options.snapshotAt,
                  "Write snapshot-<frame>.json after the first frame at or past T seconds (repeatable, T1,T2,...)")
      ->expected(1)
      ->allow_extra_args(false) // one value per occurrence: never swallow PROJECT
      ->take_all()
      ->delimiter(',');
  run->add_option("--snapshot-dir", snapshotDir, "Folder for snapshot files (default: the current folder)");
  std::string report;
  run->add_option("--report", report, "Write the run's report, one self-contained HTML page, to FILE");
  run->add_option("--report-series", options.reportSeries,
                  "With --report: also plot a reflected field, /Object/Path:Component.field (repeatable)")
      ->expected(1)
      ->allow_extra_args(false)
      ->take_all();
  run->add_flag("--report-wall-time", options.reportWallTime,
                "With --report: show the wall time (the page then differs from run to run)");

  CLI::App* bindings =
      app.add_subcommand("bindings", "Save and update a timeline's track bindings in a project's files");
  bindings->require_subcommand(1);
  BindingsOptions bindingsOptions;
  std::string bindingsProject;
  bool noResolve = false;
  struct Operation {
    BindingsOperation operation;
    const char* description;
    CLI::App* command = nullptr;
  };
  Operation operations[] = {
      {BindingsOperation::Save, "Name the tracks, then save a record and a marker for every bound track"},
      {BindingsOperation::UpdateNames, "Name every track that has no name of the timeline's scheme yet"},
      {BindingsOperation::ResetNames, "Name every track NONE and start the counter again at 0"},
      {BindingsOperation::Convert, "Bind unbound tracks from the markers in the loaded scenes, then save"},
      {BindingsOperation::RemoveAll, "Remove every binding marker from the loaded scenes"},
      {BindingsOperation::List, "Print the tracks, the records, the scenes they depend on and the markers"},
  };
  for (Operation& op : operations) {
    const BindingsOperation kind = op.operation;
    CLI::App* command = bindings->add_subcommand(bindingsOperationName(kind), op.description);
    op.command = command;
    command->add_option("PROJECT", bindingsProject, "Project folder")->required()->check(CLI::ExistingDirectory);
    command->add_option("--scene", bindingsOptions.scene, "Scene holding the timeline player, by name")->required();
    command->add_option("--player", bindingsOptions.player, "Path of the player's object in that scene (/Timeline)")
        ->required();
    command->add_option("--load", bindingsOptions.load, "Another scene to load, by name (repeatable)")
        ->expected(1)
        ->allow_extra_args(false)
        ->take_all();
    if (kind == BindingsOperation::Save || kind == BindingsOperation::Convert) {
      command
          ->add_option("--bind", bindingsOptions.bind,
                       "TRACK=SCENE:/Path: bind a track (by name, or /tracks/N) to that object, or to its "
                       "component of the type the track drives (repeatable)")
          ->expected(1)
          ->allow_extra_args(false)
          ->take_all();
      command->add_option("--unbind", bindingsOptions.unbind, "Leave a track unbound (repeatable)")
          ->expected(1)
          ->allow_extra_args(false)
          ->take_all();
    }
    if (kind == BindingsOperation::Save || kind == BindingsOperation::Convert || kind == BindingsOperation::List) {
      command->add_flag("--no-resolve", noResolve, "Do not bind the tracks from their saved records first");
    }
    if (kind == BindingsOperation::Save) {
      command->add_flag("--reset-names", bindingsOptions.resetNames, "Name every track anew, from 0, before saving");
    }
    if (kind == BindingsOperation::ResetNames) {
      command->add_flag("--force", bindingsOptions.force,
                        "Reset although records of the tracks' current names would then match no track");
    }
    if (kind != BindingsOperation::List) {
      command->add_flag("--dry-run", bindingsOptions.dryRun, "Print the files that would change; write nothing");
    }
  }
  // The help hint of an error names the command that was being parsed.
  std::string help = "zoq run --help";
  const auto hintFor = [&] {
    if (bindings->parsed()) {
      help = "zoq bindings --help";
      for (const Operation& op : operations)
        if (op.command->parsed()) help = std::string("zoq bindings ") + op.command->get_name() + " --help";
    }
  };

  CommandLine result;
  try {
    app.parse(argc, argv);
    if (bindings->parsed()) {
      for (const Operation& op : operations) {
        if (!op.command->parsed()) continue;
        bindingsOptions.operation = op.operation;
      }
      bindingsOptions.resolve = !noResolve;
      bindingsOptions.project = bindingsProject;
      result.bindings = std::move(bindingsOptions);
      return result;
    }
    if (secondsOption->count() > 0) {
      requireFinite(seconds, "--seconds", 0.0, true);
      options.seconds = seconds;
    }
    if (framesOption->count() > 0) {
      if (frames < 0) throw UsageError{"--frames: " + std::to_string(frames) + " is negative"};
      options.frames = frames;
    }
    requireFinite(options.maxSeconds, "--max-seconds", 0.0, false);
    if (!std::isfinite(options.fps) || options.fps < kMinFps || options.fps > kMaxFps) {
      char text[128];
      std::snprintf(text, sizeof text, "--fps: %g is outside %g..%g", options.fps, kMinFps, kMaxFps);
      throw UsageError{text};
    }
    for (double t : options.snapshotAt) requireFinite(t, "--snapshot-at", 0.0, true);
    if (!seed.empty()) {
      // Parsed here: CLI11 lets "-1" wrap around into an unsigned value.
      const auto [end, error] = std::from_chars(seed.data(), seed.data() + seed.size(), options.seed);
      if (error != std::errc() || end != seed.data() + seed.size())
        throw UsageError{"--seed: " + seed + " is not an unsigned 64-bit integer"};
    }
    if (!input.empty()) options.input = input;
    if (!report.empty()) options.report = report;
    if (!options.report && (!options.reportSeries.empty() || options.reportWallTime))
      throw UsageError{"--report-series and --report-wall-time go with --report"};
    for (const std::string& series : options.reportSeries) {
      if (!SeriesRequest::parse(series))
        throw UsageError{"--report-series: " + series + " is not of the form /Object/Path:Component.field"};
    }
    if (!locale.empty()) options.locale = locale;
    if (!runtime.empty()) options.runtime = runtime;
    options.log = logFormat == "jsonl" ? LogFormat::Jsonl : LogFormat::Text;
    options.snapshotDir = snapshotDir.empty() ? std::filesystem::path(".") : std::filesystem::path(snapshotDir);
    if (project.empty()) {
      options.project = defaultProjectFolder();
      if (options.project.empty()) throw UsageError{"no PROJECT given and the bundled demo is not installed"};
    } else {
      options.project = project;
    }
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {
      // --help and --version.
      app.exit(e);
      result.exitCode = kExitOk;
      return result;
    }
    hintFor();
    std::fprintf(stderr, "zoq: %s\nRun '%s' for the options.\n", e.what(), help.c_str());
    result.exitCode = kExitUsage;
    return result;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "zoq: %s\nRun 'zoq run --help' for the options.\n", e.message.c_str());
    result.exitCode = kExitUsage;
    return result;
  }
  result.run = std::move(options);
  return result;
}

int runCommand(int argc, const char* const* argv) {
  CommandLine commandLine = parseCommandLine(argc, argv);
  if (commandLine.bindings) return runBindings(*commandLine.bindings);
  if (!commandLine.run) return commandLine.exitCode;
  return runStory(*commandLine.run);
}

} // namespace zoq::app
