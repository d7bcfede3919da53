#include "runner.hpp"

#include "input_script.hpp"
#include "run_output.hpp"

#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/engine.hpp"
#include "zoq/engine/reflect/snapshot.hpp"
#include "zoq/game/game.hpp"

#include <unistd.h>

#include <algorithm>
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

void selectStartupLocale(World& world, const ProjectSettings& settings, const std::optional<std::string>& requested) {
  Localization& localization = world.localization();
  localization.setLocales(settings.locales);
  if (requested)
    localization.select(*requested); // checked against the project before the world was made
  else if (!settings.startupLocale.empty())
    localization.select(settings.startupLocale);
}

int run(const RunOptions& options, LogPrinter& printer, Progress& progress) {
  const double fps = options.fps;

  InputSchedule schedule;
  if (options.input) {
    if (!std::ifstream(*options.input))
      throw RunFault{kExitUsage, "zoq: --input " + options.input->string() + ": cannot read it"};
    schedule = InputSchedule(loadInputScript(*options.input), fps);
  }

  // The project outlives the world, which refers to it as its scene source.
  const std::unique_ptr<Project> project = Project::open(options.project);
  if (options.locale) {
    Localization check;
    check.setLocales(project->settings().locales);
    if (!check.select(*options.locale)) {
      throw RunFault{kExitUsage, "zoq: --locale " + *options.locale + ": the project has no such locale (locales: " +
                                     listLocales(project->settings().locales) + ")"};
    }
  }
  const std::vector<PlannedSnapshot> snapshots = planSnapshots(options.snapshotAt, fps);
  if (!snapshots.empty()) prepareSnapshotFolder(options.snapshotDir);

  WorldSettings settings;
  settings.fixedDeltaTime = 1.0 / fps;
  settings.seed = options.seed;
  World world(settings);
  world.log().addSink([&printer](const LogRecord& record) { printer.write(record); });

  project->install(world);
  project->validate(world);
  selectStartupLocale(world, project->settings(), options.locale);
  if (options.headset) world.headset().setPresent(true);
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
  return kExitOk;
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

  auto fail = [&](int code, const std::string& message) {
    const bool logWritten = printer.flush();
    progress.hide();
    std::fprintf(stderr, "%s\n", message.c_str());
    if (!logWritten && message != printer.failureText()) std::fprintf(stderr, "%s\n", printer.failureText().c_str());
    return code;
  };
  try {
    const int code = run(options, printer, progress);
    if (!printer.flush()) return fail(kExitFailure, printer.failureText());
    return code;
  } catch (const ContentError& e) {
    return fail(kExitContent, contentErrorText(e));
  } catch (const RunFault& e) {
    return fail(e.exitCode, e.message);
  } catch (const std::exception& e) {
    return fail(kExitFailure, std::string("zoq: the run failed: ") + e.what());
  }
}

} // namespace zoq::app
