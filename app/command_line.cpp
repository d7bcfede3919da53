/*
 * Turns the words of the command line into checked options for one zoq command and then runs that
 * command. parseCommandLine builds a CLI11 parser from the command table, lets it sort the words
 * into a Given per command, and picks the innermost command that was named. Values then reads that
 * Given as text, and the convert functions turn it into typed options. Problems are thrown as
 * UsageError from any of these steps and end in one handler, which prints the message with a hint
 * and sets the usage exit code. runCommand hands the one filled member of the result to its
 * runner.
 */
#include "command_line.hpp"

#include "check_command.hpp"
#include "command_definitions.hpp"
#include "run_report.hpp"
#include "runner.hpp"
#include "types_command.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <system_error>

#ifndef ZOQ_VERSION
// Must be a string literal: it is pasted between other literals in the `--version` printf.
#define ZOQ_VERSION "0.0.0"
#endif

namespace zoq::app {
namespace {

// Both ends are allowed, so `--fps 1` and `--fps 1000` pass.
constexpr double kMinFps = 1.0;
constexpr double kMaxFps = 1000.0;

/// A mistake on the command line, in zoq's own words.
struct UsageError {
  // Without the "zoq: " prefix or a final newline; the handler in parseCommandLine adds both.
  std::string message;
};

// Throws unless the value is finite and not below the minimum. Finiteness has to be tested because
// std::from_chars also reads "inf" and "nan". With minimum 0 not included, 0 gives "--max-seconds:
// 0 is not a positive number of seconds".
void requireFinite(double value, const char* option, double minimum, bool minimumIncluded) {
  if (!std::isfinite(value) || value < minimum || (!minimumIncluded && value == minimum)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: %g is not a %s number of seconds", option, value,
                  minimumIncluded ? "non-negative" : "positive");
    throw UsageError{text};
  }
}

bool isDirectory(const std::filesystem::path& path) {
  // The error_code overload makes a missing or unreadable path answer false instead of throwing.
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

} // namespace

// Follows the link that Linux keeps to the running program. On failure the path is empty, which
// defaultProjectFolder takes as "no installed demo to look for".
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
    // The macro is a path relative to the folder of the binary. The ".." parts are folded as text
    // only: with /usr/bin/zoq, "../share/demo" would become /usr/share/demo.
    const std::filesystem::path installed = (executable.parent_path() / ZOQ_DEMO_FROM_BINDIR).lexically_normal();
    if (isDirectory(installed)) return installed;
  }
#endif
#ifdef ZOQ_DEMO_DIR
  if (isDirectory(ZOQ_DEMO_DIR)) return ZOQ_DEMO_DIR;
#endif
  // An empty path means that no demo was found; Values::project turns that into a usage error.
  return {};
}

std::filesystem::path defaultProjectFolder() { return defaultProjectFolder(executablePath()); }

namespace {

/// What the command line gave one command, as text, before conversion.
struct Given {
  // One slot per argument in the command table; an argument that was not given stays an empty
  // string.
  std::vector<std::string> arguments;
  // Every option that takes a value has an entry, given or not, so presence means a non-empty
  // list, not a found key. std::less<> allows look-ups by string_view without building a string.
  std::map<std::string, std::vector<std::string>, std::less<>> values;
  // How many times each flag was given; 0 when it was not.
  std::map<std::string, int, std::less<>> flags;
  int help = 0;
};

std::string helpHint(const CommandDef* command) {
  return command == nullptr ? "Run 'zoq --help' for the commands."
                            : "Run 'zoq " + std::string(command->name) + " --help' for the options.";
}

std::string joined(const std::vector<std::string_view>& words) {
  std::string text;
  for (std::string_view word : words) text += (text.empty() ? "" : ", ") + std::string(word);
  return text;
}

/// Converts the text values of one command, in zoq's words.
class Values {
public:
  // Keeps references only, so the command and the Given must outlive this object.
  Values(const CommandDef& command, const Given& given) : command_(command), given_(given) {}

  [[nodiscard]] bool flag(std::string_view name) const {
    const auto it = given_.flags.find(name);
    return it != given_.flags.end() && it->second > 0;
  }
  [[nodiscard]] bool has(std::string_view name) const {
    const auto it = given_.values.find(name);
    return it != given_.values.end() && !it->second.empty();
  }
  /// The text of an option given at most once.
  [[nodiscard]] std::optional<std::string> text(std::string_view name) const {
    const auto it = given_.values.find(name);
    if (it == given_.values.end() || it->second.empty()) return std::nullopt;
    // CLI11 is told to keep every occurrence, so a repeated single-value option is noticed only
    // here. Options that may repeat are read with all() or numbers() instead.
    if (it->second.size() > 1) throw UsageError{std::string(name) + " is given more than once"};
    return it->second.front();
  }
  [[nodiscard]] std::vector<std::string> all(std::string_view name) const {
    const auto it = given_.values.find(name);
    return it == given_.values.end() ? std::vector<std::string>{} : it->second;
  }
  [[nodiscard]] std::optional<double> number(std::string_view name) const {
    const std::optional<std::string> value = text(name);
    if (!value) return std::nullopt;
    return toNumber(name, *value);
  }
  [[nodiscard]] std::vector<double> numbers(std::string_view name) const {
    std::vector<double> result;
    for (const std::string& value : all(name)) result.push_back(toNumber(name, value));
    return result;
  }
  template <class I>
  [[nodiscard]] std::optional<I> integer(std::string_view name, const char* what) const {
    const std::optional<std::string> value = text(name);
    if (!value) return std::nullopt;
    I result{};
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), result);
    if (value->empty() || error != std::errc() || end != value->data() + value->size())
      throw UsageError{std::string(name) + ": '" + *value + "' is not " + what};
    return result;
  }
  // Compares the text exactly with the choices in the command table, so callers need to handle
  // only the listed words.
  [[nodiscard]] std::optional<std::string> choice(std::string_view name) const {
    const std::optional<std::string> value = text(name);
    const OptionDef* option = findOption(command_, name);
    if (value && option != nullptr &&
        std::find(option->choices.begin(), option->choices.end(), *value) == option->choices.end())
      throw UsageError{std::string(name) + ": '" + *value + "' is not one of " + joined(option->choices)};
    return value;
  }
  [[nodiscard]] std::optional<std::filesystem::path> file(std::string_view name) const {
    const std::optional<std::string> value = text(name);
    if (!value) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_regular_file(*value, error))
      throw UsageError{std::string(name) + ": no file at " + *value};
    return std::filesystem::path(*value);
  }
  /// A positional argument, by its place.
  [[nodiscard]] std::string argument(std::size_t index) const {
    return index < given_.arguments.size() ? given_.arguments[index] : std::string();
  }
  /// PROJECT: the folder given, or the bundled demo.
  [[nodiscard]] std::filesystem::path project(std::size_t index) const {
    const std::string given = argument(index);
    // An argument given as an empty string counts as not given and also leads to the demo.
    if (given.empty()) {
      std::filesystem::path folder = defaultProjectFolder();
      if (folder.empty()) throw UsageError{"no PROJECT given and the bundled demo is not installed"};
      return folder;
    }
    if (!isDirectory(given)) throw UsageError{"PROJECT: no folder at " + given};
    return given;
  }

private:
  static double toNumber(std::string_view name, const std::string& value) {
    double result = 0.0;
    const char* begin = value.data();
    // std::from_chars does not accept a leading plus, so it is skipped: "+1.5" reads as 1.5. "inf"
    // and "nan" do pass, which is why callers check for finite values.
    if (!value.empty() && value.front() == '+') ++begin;
    const auto [end, error] = std::from_chars(begin, value.data() + value.size(), result);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
      throw UsageError{std::string(name) + ": '" + value + "' is not a number"};
    return result;
  }

  const CommandDef& command_;
  const Given& given_;
};

// Options that were not given keep the defaults of RunOptions. The first problem found is thrown,
// so the order here decides which of several mistakes is reported.
RunOptions convertRun(const Values& v) {
  RunOptions options;
  options.project = v.project(0);
  if (const auto seconds = v.number("--seconds")) {
    requireFinite(*seconds, "--seconds", 0.0, true);
    options.seconds = *seconds;
  }
  if (const auto frames = v.integer<std::int64_t>("--frames", "an integer")) {
    if (*frames < 0) throw UsageError{"--frames: " + std::to_string(*frames) + " is negative"};
    options.frames = *frames;
  }
  if (const auto cap = v.number("--max-seconds")) options.maxSeconds = *cap;
  // Checks the value that will be used, whether it came from the command line or is the default.
  requireFinite(options.maxSeconds, "--max-seconds", 0.0, false);
  if (const auto fps = v.number("--fps")) options.fps = *fps;
  // NaN compares false with both bounds, so it needs the isfinite test to be refused.
  if (!std::isfinite(options.fps) || options.fps < kMinFps || options.fps > kMaxFps) {
    char text[128];
    std::snprintf(text, sizeof text, "--fps: %g is outside %g..%g", options.fps, kMinFps, kMaxFps);
    throw UsageError{text};
  }
  options.input = v.file("--input");
  if (const auto seed = v.integer<std::uint64_t>("--seed", "an unsigned 64-bit integer")) options.seed = *seed;
  options.locale = v.text("--locale");
  options.headset = v.flag("--headset");
  // choice() has already refused unknown words, so anything other than "jsonl" is text here.
  options.log = v.choice("--log").value_or("text") == "jsonl" ? LogFormat::Jsonl : LogFormat::Text;
  // "1,2.5" arrives as two values, since the parser splits at the commas before this point.
  options.snapshotAt = v.numbers("--snapshot-at");
  for (double t : options.snapshotAt) requireFinite(t, "--snapshot-at", 0.0, true);
  const std::string snapshotDir = v.text("--snapshot-dir").value_or(".");
  options.snapshotDir = snapshotDir.empty() ? std::filesystem::path(".") : std::filesystem::path(snapshotDir);
  options.strict = v.flag("--strict");
  options.runtime = v.text("--runtime");
  if (const auto report = v.text("--report")) options.report = *report;
  options.reportSeries = v.all("--report-series");
  options.reportWallTime = v.flag("--report-wall-time");
  // Has to come after all three report options are read; the series and the wall time mean nothing
  // without a report to put them in.
  if (!options.report && (!options.reportSeries.empty() || options.reportWallTime))
    throw UsageError{"--report-series and --report-wall-time go with --report"};
  for (const std::string& series : options.reportSeries) {
    // Parsed here only to reject a malformed series before the run starts; the options keep the
    // text.
    if (!SeriesRequest::parse(series))
      throw UsageError{"--report-series: " + series + " is not of the form /Object/Path:Component.field"};
  }
  return options;
}

CheckOptions convertCheck(const Values& v) {
  CheckOptions options;
  options.project = v.project(0);
  options.format = v.choice("--format").value_or("text") == "json" ? OutputFormat::Json : OutputFormat::Text;
  options.strict = v.flag("--strict");
  options.input = v.file("--input");
  return options;
}

TypesOptions convertTypes(const Values& v) {
  TypesOptions options;
  options.name = v.argument(0);
  options.format = v.choice("--format").value_or("text") == "json" ? OutputFormat::Json : OutputFormat::Text;
  return options;
}

BindingsOptions convertBindings(const CommandDef& command, const Values& v) {
  BindingsOptions options;
  // Keeps the word after the space: in "bindings save" the space is at index 8, so the text from
  // index 9 is "save".
  const std::string_view operation = command.name.substr(command.name.find(' ') + 1);
  for (BindingsOperation kind : {BindingsOperation::Save, BindingsOperation::UpdateNames, BindingsOperation::ResetNames,
                                 BindingsOperation::Convert, BindingsOperation::RemoveAll, BindingsOperation::List})
    if (operation == bindingsOperationName(kind)) options.operation = kind;
  // Without this test project(0) would fall back to the bundled demo, and the operation would work
  // on that instead of a project the user named.
  if (v.argument(0).empty()) throw UsageError{"PROJECT is required"};
  options.project = v.project(0);
  options.scene = v.text("--scene").value_or("");
  options.player = v.text("--player").value_or("");
  options.load = v.all("--load");
  options.bind = v.all("--bind");
  options.unbind = v.all("--unbind");
  // The flag is negative and the option positive, so resolving is on unless `--no-resolve` is
  // given.
  options.resolve = !v.flag("--no-resolve");
  options.resetNames = v.flag("--reset-names");
  options.force = v.flag("--force");
  options.dryRun = v.flag("--dry-run");
  return options;
}

/// The command to set up alone, when the first word names one and no other word names any command
/// or operation: CLI11 makes every option of every command it is given, which was most of the time
/// a short run spent reading its command line. Otherwise "" (every command is set up, and a word
/// that names another command is read as it always was).
std::string_view onlyCommandNamed(int argc, const char* const* argv) {
  // `zoq run demo` gives "run", while `zoq run check` gives "" because "check" names a command.
  // `zoq bindings save P` also gives "", as "save" is a word of an operation. The result points
  // into argv.
  if (argc < 2) return {};
  const std::string_view first = argv[1];
  bool known = false;
  for (const CommandDef& command : commandDefinitions()) {
    // The space test keeps one quoted word such as "bindings save" from passing as a command,
    // although the table has that name.
    known = known || (command.name == first && first.find(' ') == std::string_view::npos);
    std::string_view rest = command.name;
    for (;;) { // each word of "run", "bindings save", ...
      const std::size_t space = rest.find(' ');
      const std::string_view word = rest.substr(0, space);
      for (int i = 2; i < argc; ++i)
        if (word == argv[i]) return {};
      if (space == std::string_view::npos) break;
      rest.remove_prefix(space + 1);
    }
  }
  return known ? first : std::string_view();
}

/// The option name in front of CLI11's "NAME: ..." messages.
std::string optionOf(const std::string& message) {
  // A message such as "--fps: ..." gives "--fps".
  const std::size_t colon = message.find(':');
  return colon == std::string::npos ? std::string() : message.substr(0, colon);
}

} // namespace

// Prints help, version and usage errors itself. For these the result has no command filled in,
// only its exit code, so a caller must look for a command before using one.
CommandLine parseCommandLine(int argc, const char* const* argv) {
  // CLI11 only splits the words: every value is taken as text and converted here, every problem is
  // reported in zoq's own words, and the help is made from the command table.
  CLI::App app{"", "zoq"};
  // Called without a name, this removes CLI11's own help flag, which would end the parse by an
  // exception. The counted flags added below take its place.
  app.set_help_flag();
  // Unknown words are collected instead of refused, so that they can be reported in zoq's words
  // further down.
  app.allow_extras();
  Given top;
  app.add_flag("-h,--help", top.help);
  int version = 0;
  app.add_flag("--version", version);

  // CLI11 writes through references into these values while parsing. Map nodes do not move when
  // more commands are added, so the references stay good.
  std::map<const CommandDef*, Given> given;
  std::map<const CommandDef*, CLI::App*> parsers;
  std::map<std::string_view, CLI::App*> byName;
  const std::string_view only = onlyCommandNamed(argc, argv);
  for (const CommandDef& command : commandDefinitions()) {
    // Keeps the named command and its operations: "bindings" also keeps "bindings save". The added
    // space stops a longer command name that merely begins with the same letters.
    if (!only.empty() && command.name != only && !command.name.starts_with(std::string(only) + " ")) continue;
    Given& mine = given[&command];
    const std::size_t space = command.name.find(' ');
    // An operation hangs under its command, which must already be in byName; at() throws if the
    // table lists an operation before its command.
    CLI::App* parent = space == std::string_view::npos ? &app : byName.at(command.name.substr(0, space));
    CLI::App* sub = parent->add_subcommand(
        std::string(space == std::string_view::npos ? command.name : command.name.substr(space + 1)), "");
    sub->set_help_flag();
    sub->allow_extras();
    sub->add_flag("-h,--help", mine.help);
    // Sized before the slots are bound below; growing the vector later would move the strings that
    // CLI11 writes to.
    mine.arguments.resize(command.arguments.size());
    for (std::size_t i = 0; i < command.arguments.size(); ++i)
      sub->add_option(std::string(command.arguments[i].name), mine.arguments[i]);
    for (const OptionDef& option : command.options) {
      const std::string name(option.name);
      if (option.kind == ValueKind::Flag) {
        sub->add_flag(name, mine.flags[name]);
        continue;
      }
      // One value per occurrence: never swallow the words after it.
      CLI::Option* added = sub->add_option(name, mine.values[name])->expected(1)->allow_extra_args(false)->take_all();
      if (option.commaList) added->delimiter(',');
    }
    parsers[&command] = sub;
    byName[command.name] = sub;
  }

  // The innermost command given, once parsed.
  const auto current = [&]() -> const CommandDef* {
    const CommandDef* found = nullptr;
    for (const auto& [command, parser] : parsers)
      if (parser->parsed() && (found == nullptr || command->name.size() > found->name.size())) found = command;
    return found;
  };

  CommandLine result;
  const CommandDef* command = nullptr;
  try {
    // The inner block turns CLI11's exceptions into UsageError so that one handler deals with both
    // kinds. ArgumentMismatch derives from ParseError and so must be caught first.
    try {
      app.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch& e) {
      throw UsageError{optionOf(e.what()) + " needs a value"};
    } catch (const CLI::ParseError& e) {
      throw UsageError{e.what()};
    }
    command = current();
    // No command was named. The version goes first, then `--help`, which also wins over unknown
    // words.
    if (command == nullptr) {
      if (version > 0) {
        std::printf("zoq " ZOQ_VERSION "\n");
        return result;
      }
      if (!app.remaining().empty() && top.help == 0) {
        const std::string word = app.remaining().front();
        throw UsageError{word.starts_with("-") ? "unknown option " + word : "unknown command '" + word + "'"};
      }
      if (top.help > 0) {
        std::fputs(overviewHelp().c_str(), stdout);
        return result;
      }
      // `zoq` alone: the usage, as for any other incomplete command line.
      std::fputs(overviewHelp().c_str(), stderr);
      // Unlike `--help`, this prints to stderr and returns the usage status, so a script notices
      // the missing command.
      result.exitCode = kExitUsage;
      return result;
    }
    const Given& mine = given.at(command);
    // Comes before the checks below, so help works on a command line that still lacks required
    // arguments.
    if (mine.help > 0) {
      std::fputs(commandHelp(*command).c_str(), stdout);
      return result;
    }
    CLI::App* parser = parsers.at(command);
    const std::vector<std::string> extras = parser->remaining();
    if (!extras.empty()) {
      const std::string& word = extras.front();
      if (word.starts_with("-")) throw UsageError{"unknown option " + word};
      throw UsageError{command->hasOperations ? "unknown operation '" + word + "'"
                                               : "unexpected argument '" + word + "'"};
    }
    // Had an operation been named, current() would have chosen it, so reaching this point means
    // that none was.
    if (command->hasOperations) {
      std::string names;
      for (const CommandDef* operation : operationsOf(*command))
        names += (names.empty() ? "" : ", ") + std::string(operation->name.substr(operation->name.find(' ') + 1));
      throw UsageError{"'zoq " + std::string(command->name) + "' needs an operation: " + names};
    }
    for (const auto& [a, b] : command->excludes) {
      const auto has = [&](std::string_view name) {
        const auto it = mine.values.find(name);
        return it != mine.values.end() && !it->second.empty();
      };
      if (has(a) && has(b)) throw UsageError{std::string(a) + " and " + std::string(b) + " exclude each other"};
    }
    // An argument given as an empty string is treated as missing.
    for (std::size_t i = 0; i < command->arguments.size(); ++i)
      if (command->arguments[i].required && mine.arguments[i].empty())
        throw UsageError{std::string(command->arguments[i].name) + " is required"};
    for (const OptionDef& option : command->options) {
      if (!option.required) continue;
      const auto it = mine.values.find(option.name);
      if (it == mine.values.end() || it->second.empty())
        throw UsageError{std::string(option.name) + " is required"};
    }
    const Values values(*command, mine);
    // Names not matched here are converted as operations of "bindings", so a new command needs a
    // branch of its own before the last one.
    if (command->name == "run")
      result.run = convertRun(values);
    else if (command->name == "check")
      result.check = convertCheck(values);
    else if (command->name == "types")
      result.types = convertTypes(values);
    else if (command->name == "schema")
      result.schema = true;
    else
      result.bindings = convertBindings(*command, values);
  } catch (const UsageError& e) {
    // When the parse itself failed, the command was not looked up yet; asking now lets the hint
    // name the command that the parser had reached.
    if (command == nullptr) command = current();
    std::fprintf(stderr, "zoq: %s\n%s\n", e.message.c_str(), helpHint(command).c_str());
    // Starts from an empty result so that nothing from a failed command line can be run.
    result = CommandLine{};
    result.exitCode = kExitUsage;
  }
  return result;
}

int runCommand(int argc, const char* const* argv) {
  CommandLine commandLine = parseCommandLine(argc, argv);
  if (commandLine.bindings) return runBindings(*commandLine.bindings);
  if (commandLine.check) return runCheck(*commandLine.check);
  if (commandLine.types) return runTypes(*commandLine.types);
  if (commandLine.schema) return runSchema();
  // Nothing to run: help, version or a usage error was already printed, and the exit code tells
  // which status to return.
  if (!commandLine.run) return commandLine.exitCode;
  return runStory(*commandLine.run);
}

} // namespace zoq::app
