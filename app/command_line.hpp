#pragma once
// The `zoq` command line (docs/command-line.md, docs/authoring.md).

#include "bindings_command.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zoq::app {

/// Exit codes of `zoq`.
enum ExitCode : int {
  kExitOk = 0,
  /// The run could not finish for another reason (a snapshot could not be written, an internal fault).
  kExitFailure = 1,
  /// Bad command line: unknown option, bad value, unreadable file named on the command line.
  kExitUsage = 2,
  /// Bad content: the project or the input script (one message on stderr naming file and place);
  /// `zoq check` found errors.
  kExitContent = 3,
  /// `zoq run --strict`: the run completed, but an error was logged.
  kExitErrorLogged = 4,
};

enum class LogFormat { Text, Jsonl };

struct RunOptions {
  std::filesystem::path project;
  /// Run length; at most one is set. Neither: until the story quits, capped at `maxSeconds`.
  std::optional<double> seconds;
  std::optional<std::int64_t> frames;
  double maxSeconds = 600.0;
  double fps = 72.0;
  std::optional<std::filesystem::path> input;
  std::uint64_t seed = 0;
  std::optional<std::string> locale;
  bool headset = false;
  /// The headset runtime's name ("OpenVR", ...); unset keeps the project's.
  std::optional<std::string> runtime;
  LogFormat log = LogFormat::Text;
  std::vector<double> snapshotAt;
  std::filesystem::path snapshotDir = ".";
  /// `--report FILE.html`: the run's report page (docs/report.md).
  std::optional<std::filesystem::path> report;
  /// `--report-series /Path:Component.field` (repeatable): more values to plot.
  std::vector<std::string> reportSeries;
  /// `--report-wall-time`: show the wall time in the report (it then differs from run to run).
  bool reportWallTime = false;
  /// Exit with kExitErrorLogged when the run logged an error.
  bool strict = false;
};

enum class OutputFormat { Text, Json };

struct CheckOptions {
  std::filesystem::path project;
  OutputFormat format = OutputFormat::Text;
  /// Warnings fail the check too.
  bool strict = false;
  std::optional<std::filesystem::path> input;
};

struct TypesOptions {
  /// One type by full or unique short name; empty for every type.
  std::string name;
  OutputFormat format = OutputFormat::Text;
};

/// What the command line asks for: a run, an authoring operation, or an exit code right away
/// (help, version, usage errors; their text is already printed).
struct CommandLine {
  std::optional<RunOptions> run;
  std::optional<BindingsOptions> bindings;
  std::optional<CheckOptions> check;
  std::optional<TypesOptions> types;
  bool schema = false;
  int exitCode = kExitOk;
};

/// Parses `zoq` arguments (argv[0] included). Help goes to stdout, errors to stderr.
CommandLine parseCommandLine(int argc, const char* const* argv);

/// The bundled demo project: the installed copy found from the running executable
/// (`<bin>/../share/zoq/demo` in a standard layout) when it exists, else the source tree's copy of
/// a build tree; empty when there is neither.
std::filesystem::path defaultProjectFolder();
/// The same for an executable at `executable` (empty: only the source tree is tried).
std::filesystem::path defaultProjectFolder(const std::filesystem::path& executable);
/// The running program's path, or empty when the system does not say.
std::filesystem::path executablePath();

/// The whole command: parses and runs. Returns the process exit code.
int runCommand(int argc, const char* const* argv);

} // namespace zoq::app
