#pragma once
// The `zoq` commands and their options, as data. The parser, the help texts, the man page, the bash
// completion and the README's command block are all made from this one table, so they cannot drift
// apart (docs/command-line.md).

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zoq::app {

/// What an option or an argument takes; decides its conversion and how completion offers it.
enum class ValueKind { Flag, Integer, Unsigned, Number, Text, File, Folder, Choice };

struct OptionDef {
  std::string_view name;  // "--seconds"
  std::string_view value; // "S"; empty for a flag
  ValueKind kind;
  std::string_view help;
  std::vector<std::string_view> choices = {};
  bool repeatable = false;
  /// Takes comma-separated lists ("1,2.5") besides repeating.
  bool commaList = false;
  bool required = false;
};

struct ArgumentDef {
  std::string_view name; // "PROJECT"
  ValueKind kind;
  std::string_view help;
  bool required = false;
};

struct CommandDef {
  /// "run", or "bindings save" for an operation of a command.
  std::string_view name;
  std::string_view summary;
  std::vector<ArgumentDef> arguments = {};
  std::vector<OptionDef> options = {};
  /// Pairs of options that exclude each other.
  std::vector<std::pair<std::string_view, std::string_view>> excludes = {};
  /// A command made of operations ("bindings"): it takes none of its own options.
  bool hasOperations = false;
};

/// Every command, in the order the help lists them; operations follow their command.
std::span<const CommandDef> commandDefinitions();
const CommandDef* findCommand(std::string_view name);
/// The operations of a command with operations ("bindings" → "bindings save", ...).
std::vector<const CommandDef*> operationsOf(const CommandDef& command);
const OptionDef* findOption(const CommandDef& command, std::string_view name);

/// "zoq run [PROJECT] [options]".
std::string usageLine(const CommandDef& command);
/// `zoq --help` and `zoq` alone.
std::string overviewHelp();
/// `zoq COMMAND --help`.
std::string commandHelp(const CommandDef& command);
/// The exit statuses, shared by the help, the man page and docs/command-line.md.
std::string exitStatusText();

/// A man page (roff) of every command.
std::string manPage(std::string_view version);
/// A bash completion script for `zoq`.
std::string bashCompletion();
/// The command block of the README: every command with its options.
std::string commandBlock();

} // namespace zoq::app
