#include "runner.hpp"

#include "input_script.hpp"
#include "run_output.hpp"
#include "run_report.hpp"

#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/engine.hpp"
#include "zoq/engine/reflect/snapshot.hpp"
#include "zoq/game/game.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace zoq::app {
namespace {

/// Ends the run with an exit code and one message on stderr.
struct RunFault {
  int exitCode;
  std::string message;
};

std::string listLocales(const std::vector<std::string>& locales) {
  if (locales.empty()) return "none";
  std::string text;
  for (const std::string& locale : locales) {
    if (!text.empty()) text += ", ";
    text += locale;
  }
  return text;
}

/// Frames a run of `seconds` lasts: up to the first frame whose time is at or past it.
std::int64_t framesFor(double seconds, double fps) { return seconds <= 0.0 ? 0 : frameAtTime(seconds, fps); }

struct PlannedSnapshot {
  std::int64_t frame;
  double requested; // the first requested time that falls on this frame
};

std::vector<PlannedSnapshot> planSnapshots(const std::vector<double>& times, double fps) {
  std::vector<PlannedSnapshot> plan;
  plan.reserve(times.size());
  for (double t : times) plan.push_back({frameAtTime(t, fps), t});
  std::stable_sort(plan.begin(), plan.end(),
                   [](const PlannedSnapshot& a, const PlannedSnapshot& b) { return a.frame < b.frame; });
  plan.erase(std::unique(plan.begin(), plan.end(),
                         [](const PlannedSnapshot& a, const PlannedSnapshot& b) { return a.frame == b.frame; }),
             plan.end());
  return plan;
}

void prepareSnapshotFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) {
    throw RunFault{kExitUsage, "zoq: --snapshot-dir " + folder.string() + ": cannot use it as a folder" +
                                   (error ? " (" + error.message() + ")" : std::string())};
  }
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) throw RunFault{kExitFailure, "zoq: cannot write " + path.string()};
}

/// The package's start-up choice: the `--locale` option, else the project's start-up locale (the
/// package falls back to its first locale). The choice is made when the package creates its
/// settings, at the end of the first frame (docs/localization.md).
void chooseStartupLocale(World& world, const ProjectSettings& settings, const std::optional<std::string>& requested) {
  Localization& localization = world.localization();
  if (!requested) return; // the project's start-up locale is set by Project::install
  Locale* locale = localization.find(*requested);
  if (locale == nullptr) {
    throw RunFault{kExitUsage, "zoq: --locale " + *requested + ": the project has no such locale (locales: " +
                                   listLocales(settings.locales) + ")"};
  }
  localization.setStartupLocale(locale);
}

/// How far a run got, for its report.
struct RunReached {
  std::int64_t frames = 0;
  double time = 0.0;
};

/// Detaches the report's recorder before the world it watches goes away, however the run ends.
struct RecorderAttachment {
  RunRecorder* recorder;
  ~RecorderAttachment() {
    if (recorder != nullptr) recorder->detach();
  }
};

int run(const RunOptions& options, LogPrinter& printer, Progress& progress, RunRecorder* recorder,
        RunReached& reached) {
  const double fps = options.fps;

  InputSchedule schedule;
  if (options.input) {
    if (!std::ifstream(*options.input))
      throw RunFault{kExitUsage, "zoq: --input " + options.input->string() + ": cannot read it"};
    schedule = InputSchedule(loadInputScript(*options.input), fps);
  }

  // The project outlives the world, which refers to it as its scene source.
  const std::unique_ptr<Project> project = Project::open(options.project);
  const std::vector<PlannedSnapshot> snapshots = planSnapshots(options.snapshotAt, fps);
  if (!snapshots.empty()) prepareSnapshotFolder(options.snapshotDir);

  WorldSettings settings;
  settings.fixedDeltaTime = 1.0 / fps;
  settings.seed = options.seed;
  World world(settings);
  std::int64_t errorsLogged = 0;
  world.log().addSink([&printer, &errorsLogged](const LogRecord& record) {
    if (record.level == LogLevel::Error) ++errorsLogged;
    printer.write(record);
  });
  if (recorder != nullptr) recorder->attach(world);
  const RecorderAttachment attachment{recorder};

  project->install(world);
  project->installLocales(world);
  chooseStartupLocale(world, project->settings(), options.locale);
  project->validate(world);
  if (options.headset) world.headset().setPresent(true);
  if (options.runtime) world.headset().setRuntimeName(*options.runtime);
  project->start(world);

  const bool untilQuit = !options.seconds && !options.frames;
  const std::int64_t lastFrame =
      options.frames ? *options.frames : framesFor(options.seconds ? *options.seconds : options.maxSeconds, fps);

  std::size_t nextSnapshot = 0;
  std::int64_t frame = 0;
  while (frame < lastFrame && !world.quitRequested()) {
    ++frame;
    schedule.apply(world, frame, EventPhase::BeforeStep);
    world.step();
    schedule.apply(world, frame, EventPhase::AfterStep);
    reached = {frame, world.time().time};
    if (recorder != nullptr) recorder->sampleFrame(frame, world.time().time);
    while (nextSnapshot < snapshots.size() && snapshots[nextSnapshot].frame <= frame) {
      writeFile(options.snapshotDir / snapshotFileName(frame), writeSnapshot(world));
      ++nextSnapshot;
    }
    // A crash loses at most the frame being run; a log that cannot be written ends the run.
    if (!printer.flush()) throw RunFault{kExitFailure, printer.failureText()};
    progress.frameDone(frame, world.time().unscaledTime, lastFrame);
  }

  if (!printer.flush()) throw RunFault{kExitFailure, printer.failureText()};
  progress.hide();
  if (untilQuit && !world.quitRequested()) {
    std::fprintf(stderr, "zoq: the story did not quit within %g s of simulated time; stopped there (--max-seconds)\n",
                 options.maxSeconds);
  }
  for (; nextSnapshot < snapshots.size(); ++nextSnapshot) {
    std::fprintf(stderr, "zoq: no snapshot at %g s: the run ended at frame %lld\n", snapshots[nextSnapshot].requested,
                 static_cast<long long>(frame));
  }
  if (options.strict && errorsLogged > 0) {
    std::fprintf(stderr, "zoq: --strict: the run logged %lld error%s\n", static_cast<long long>(errorsLogged),
                 errorsLogged == 1 ? "" : "s");
    return kExitErrorLogged;
  }
  return kExitOk;
}

/// The run's options as a command line, without the report's own file (so that the page does not
/// depend on where it is written).
std::string describeRun(const RunOptions& o) {
  std::string text = "zoq run " + o.project.string();
  char number[64];
  if (o.seconds) {
    std::snprintf(number, sizeof number, " --seconds %g", *o.seconds);
    text += number;
  }
  if (o.frames) text += " --frames " + std::to_string(*o.frames);
  std::snprintf(number, sizeof number, " --fps %g --seed %llu", o.fps, static_cast<unsigned long long>(o.seed));
  text += number;
  if (o.input) text += " --input " + o.input->string();
  if (o.locale) text += " --locale " + *o.locale;
  if (o.headset) text += " --headset";
  for (const std::string& series : o.reportSeries) text += " --report-series " + series;
  return text;
}

} // namespace

std::string snapshotFileName(std::int64_t frame) { return "snapshot-" + std::to_string(frame) + ".json"; }

int runStory(const RunOptions& options) {
  registerEngineTypes();
  game::registerGameTypes();

  const bool logOnTerminal = isatty(fileno(stdout)) != 0;
  // A log going to a file or a pipe is buffered in large blocks and handed over at the end of each
  // frame; a terminal keeps its line buffering.
  if (!logOnTerminal) std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{1} << 16);
  Progress progress(stderr, logOnTerminal);
  LogPrinter printer(stdout, options.log, &progress);

  std::unique_ptr<RunRecorder> recorder;
  if (options.report) {
    std::vector<SeriesRequest> requests;
    for (const std::string& text : options.reportSeries) requests.push_back(*SeriesRequest::parse(text));
    recorder = std::make_unique<RunRecorder>(std::move(requests));
  }
  const auto started = std::chrono::steady_clock::now();
  RunReached reached;
  std::string failure;

  auto fail = [&](int code, const std::string& message) {
    const bool logWritten = printer.flush();
    progress.hide();
    std::fprintf(stderr, "%s\n", message.c_str());
    failure = message;
    if (!logWritten && message != printer.failureText()) std::fprintf(stderr, "%s\n", printer.failureText().c_str());
    return code;
  };
  int code = kExitOk;
  try {
    code = run(options, printer, progress, recorder.get(), reached);
    if (!printer.flush()) code = fail(kExitFailure, printer.failureText());
  } catch (const ContentError& e) {
    code = fail(kExitContent, contentErrorText(e));
  } catch (const RunFault& e) {
    code = fail(e.exitCode, e.message);
  } catch (const std::exception& e) {
    code = fail(kExitFailure, std::string("zoq: the run failed: ") + e.what());
  }
  if (recorder) {
    // Written whatever the outcome: a failed run's page shows what happened up to the failure.
    ReportSummary summary;
    summary.project = options.project.string();
    summary.commandLine = describeRun(options);
    summary.frames = reached.frames;
    summary.simulatedSeconds = reached.time;
    if (options.reportWallTime)
      summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    summary.exitStatus = code;
    summary.failure = failure;
    try {
      writeFile(*options.report, recorder->page(summary));
    } catch (const RunFault& e) {
      std::fprintf(stderr, "%s\n", e.message.c_str());
      if (code == kExitOk) code = e.exitCode;
    }
  }
  return code;
}

} // namespace zoq::app
