/*
 * Holds the command line's definition as one table and derives from it the usage lines, help
 * texts, man page and bash completion, so that these agree with each other. An operation such as
 * "bindings save" is a table entry of its own, told apart by the space in its name; its group
 * "bindings" has no options and is marked as having operations. The generators walk the table in
 * order and mostly skip operations at the top level, showing them under their group. A new command
 * or option is therefore added in table() alone, unless it needs other text.
 */
#include "command_definitions.hpp"

#include <algorithm>

namespace zoq::app {
namespace {

using V = ValueKind;

// Built on the first call and not changed afterwards. findCommand, operationsOf and findOption
// hand out pointers into it, which stay valid for that reason. The entries hold views of string
// literals, so text built at run time must not be put in.
const std::vector<CommandDef>& table() {
  static const std::vector<CommandDef> commands = [] {
    std::vector<CommandDef> c;
    c.push_back({"run",
                 "Play a story headlessly, as fast as possible",
                 {{"PROJECT", V::Folder, "Project folder (default: the bundled demo)"}},
                 {
                     {"--seconds", "S", V::Number, "Run until the first frame at or past S seconds"},
                     {"--frames", "N", V::Integer, "Run N frames"},
                     {"--max-seconds", "M", V::Number,
                      "Without --seconds or --frames: stop after M seconds if the story has not quit (default 600)"},
                     {"--fps", "F", V::Number, "Fixed frame rate, 1 to 1000 (default 72)"},
                     {"--input", "FILE", V::File, "Timed input script (JSON)"},
                     {"--seed", "N", V::Unsigned, "Random seed, an unsigned 64-bit integer (default 0)"},
                     {"--locale", "CODE", V::Text, "Locale selected at start-up"},
                     {"--headset", "", V::Flag, "A headset is present"},
                     {"--runtime", "NAME", V::Text,
                      "Name of the loaded headset runtime (default: the project's, or Headless)"},
                     {"--log", "FORMAT", V::Choice, "Log format on stdout: text (default) or jsonl", {"text", "jsonl"}},
                     {"--snapshot-at", "T", V::Number,
                      "Write snapshot-<frame>.json after the first frame at or past T seconds (repeatable, T1,T2,...)",
                      {}, true, true},
                     {"--snapshot-dir", "DIR", V::Folder, "Folder for snapshot files (default: the current folder)"},
                     {"--strict", "", V::Flag, "Exit with status 4 when an error was logged"},
                     {"--report", "FILE", V::Text, "Write the run's report, one self-contained HTML page, to FILE"},
                     {"--report-series", "SPEC", V::Text,
                      "With --report: also plot a reflected field, /Object/Path:Component.field (repeatable)", {},
                      true},
                     {"--report-wall-time", "", V::Flag,
                      "With --report: show the wall time (the page then differs from run to run)"},
                 },
                 {{"--seconds", "--frames"}, {"--max-seconds", "--seconds"}, {"--max-seconds", "--frames"}}});
    c.push_back({"check",
                 "Check a project's content without running it",
                 {{"PROJECT", V::Folder, "Project folder (default: the bundled demo)"}},
                 {
                     {"--format", "FORMAT", V::Choice, "Findings as text lines (default) or as JSON", {"text", "json"}},
                     {"--strict", "", V::Flag, "Warnings fail the check too"},
                     {"--input", "FILE", V::File, "Also check this input script against the project"},
                 }});
    c.push_back({"types",
                 "Describe the reflected types: fields, defaults and operations",
                 {{"NAME", V::Text, "One type, by full or unique short name (default: every type)"}},
                 {{"--format", "FORMAT", V::Choice, "Text (default) or JSON", {"text", "json"}}}});
    c.push_back({"schema", "Write a JSON Schema of the content format to stdout", {}, {}});
    // The group entry. The final true marks it as having operations, which are added below as
    // entries of their own.
    c.push_back({"bindings", "Save and update a timeline's track bindings in a project's files", {}, {}, {}, true});
    struct Operation {
      std::string_view name;
      std::string_view summary;
      bool bind, resolve, resetNames, force, dryRun;
    };
    // The flags follow the order of the struct: bind, resolve, resetNames, force, dryRun.
    // "bindings save" has all but force, so it gets --bind, --unbind, --no-resolve, --reset-names
    // and --dry-run. "bindings list" has resolve alone, since it writes nothing.
    const Operation operations[] = {
        {"bindings save", "Name the tracks, then save a record and a marker for every bound track", true, true, true,
         false, true},
        {"bindings update-names", "Name every track that has no name of the timeline's scheme yet", false, false,
         false, false, true},
        {"bindings reset-names", "Name every track NONE and start the counter again at 0", false, false, false, true,
         true},
        {"bindings convert", "Bind unbound tracks from the markers in the loaded scenes, then save", true, true,
         false, false, true},
        {"bindings remove-all", "Remove every binding marker from the loaded scenes", false, false, false, false,
         true},
        {"bindings list", "Print the tracks, the records, the scenes they depend on and the markers", false, true,
         false, false, false},
    };
    for (const Operation& op : operations) {
      // The final true makes PROJECT required, unlike in run and check, which fall back on the
      // bundled demo.
      CommandDef command{op.name, op.summary, {{"PROJECT", V::Folder, "Project folder", true}}, {}};
      // The last of the three flags makes the option required, as for --player. usageLine shows
      // the first operation's required options for the whole group, so the operations have to
      // share them.
      command.options.push_back(
          {"--scene", "SCENE", V::Text, "Scene holding the timeline player, by name", {}, false, false, true});
      command.options.push_back({"--player", "/Path", V::Text, "Path of the player's object in that scene (/Timeline)",
                                 {}, false, false, true});
      command.options.push_back({"--load", "SCENE", V::Text, "Another scene to load, by name (repeatable)", {}, true});
      // Binding and unbinding come as a pair, for the operations that save records.
      if (op.bind) {
        command.options.push_back({"--bind", "TRACK=SCENE:/Path", V::Text,
                                   "Bind a track (by name, or /tracks/N) to that object, or to its component of the "
                                   "type the track drives (repeatable)",
                                   {},
                                   true});
        command.options.push_back({"--unbind", "TRACK", V::Text, "Leave a track unbound (repeatable)", {}, true});
      }
      if (op.resolve)
        command.options.push_back(
            {"--no-resolve", "", V::Flag, "Do not bind the tracks from their saved records first"});
      if (op.resetNames)
        command.options.push_back({"--reset-names", "", V::Flag, "Name every track anew, from 0, before saving"});
      if (op.force)
        command.options.push_back({"--force", "", V::Flag,
                                   "Reset although records of the tracks' current names would then match no track"});
      if (op.dryRun)
        command.options.push_back({"--dry-run", "", V::Flag, "Print the files that would change; write nothing"});
      c.push_back(std::move(command));
    }
    return c;
  }();
  return commands;
}

// A space in the name is what marks an operation, so a plain command must not contain one.
bool isOperation(const CommandDef& command) { return command.name.find(' ') != std::string_view::npos; }

// Cuts off the group: in "bindings save" the space is at 8, which leaves "save". A name without a
// space is returned whole.
std::string_view operationName(const CommandDef& command) {
  const std::size_t space = command.name.find(' ');
  return space == std::string_view::npos ? command.name : command.name.substr(space + 1);
}

// Gives "--fps F" for an option with a value and "--strict" for a flag, whose value is empty.
std::string optionSynopsis(const OptionDef& option) {
  std::string text(option.name);
  if (!option.value.empty()) text += " " + std::string(option.value);
  return text;
}

/// Two columns: `left` padded to `width`, then `right` (on the next line when `left` is too long).
void appendColumns(std::string& out, std::string_view indent, const std::string& left, std::string_view right,
                   std::size_t width) {
  out += indent;
  out += left;
  // At least two spaces must separate the columns. With width 24, "--max-seconds M" has 15
  // characters and gets 9 spaces; "--bind TRACK=SCENE:/Path" has 24, so its help starts on the
  // next line after indent plus 24 spaces. The test also keeps the subtraction below from wrapping
  // around.
  if (left.size() + 2 > width) {
    out += "\n";
    out.append(indent.size() + width, ' ');
  } else {
    out.append(width - left.size(), ' ');
  }
  out += right;
  out += "\n";
}

// Makes plain text fit for a man page: a backslash becomes "\e", and "-" becomes "\-", which
// prints as a real minus sign that can be copied. Text that already holds roff commands must not
// pass through here, or they would be printed as they are.
std::string roffEscape(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\\')
      out += "\\e";
    else if (ch == '-')
      out += "\\-";
    else
      out += ch;
  }
  // A line starting with "." or "'" would be read as a roff request; "\&" prints nothing and
  // prevents that. Just the start of the text is guarded, so later lines of a longer text must not
  // begin with either. Those of exitStatusText begin with spaces.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

} // namespace

std::span<const CommandDef> commandDefinitions() { return table(); }

// Needs the full name, "bindings save" for an operation. An unknown name gives null, which the
// caller has to test.
const CommandDef* findCommand(std::string_view name) {
  for (const CommandDef& command : table())
    if (command.name == name) return &command;
  return nullptr;
}

std::vector<const CommandDef*> operationsOf(const CommandDef& command) {
  std::vector<const CommandDef*> result;
  // The space at the end keeps the group itself out, as well as commands whose names merely begin
  // with the same letters.
  const std::string prefix = std::string(command.name) + " ";
  for (const CommandDef& other : table())
    if (other.name.starts_with(prefix)) result.push_back(&other);
  return result;
}

// Compares the whole name including its dashes and gives null for an option the command lacks.
// "--help" is not in the table, so it is not found here either.
const OptionDef* findOption(const CommandDef& command, std::string_view name) {
  for (const OptionDef& option : command.options)
    if (option.name == name) return &option;
  return nullptr;
}

// Builds the one-line synopsis used by the help, the man page and commandBlock: "zoq run [PROJECT]
// [options]", or "zoq schema" when there is nothing to add. Required options are spelled out and
// the others are summed up as "[options]".
std::string usageLine(const CommandDef& command) {
  std::string text = "zoq " + std::string(command.name);
  if (command.hasOperations) {
    text += " OPERATION";
    const std::vector<const CommandDef*> operations = operationsOf(command);
    if (!operations.empty()) {
      // The first operation stands for the group: "zoq bindings OPERATION PROJECT --scene SCENE
      // --player /Path [options]".
      const CommandDef& first = *operations.front();
      for (const ArgumentDef& argument : first.arguments) text += " " + std::string(argument.name);
      for (const OptionDef& option : first.options)
        if (option.required) text += " " + optionSynopsis(option);
    }
    return text + " [options]";
  }
  for (const ArgumentDef& argument : command.arguments)
    text += argument.required ? " " + std::string(argument.name) : " [" + std::string(argument.name) + "]";
  for (const OptionDef& option : command.options)
    if (option.required) text += " " + optionSynopsis(option);
  // Adds "[options]" just when there is an option that may be left out, as the required ones are
  // already in the line.
  if (std::any_of(command.options.begin(), command.options.end(), [](const OptionDef& o) { return !o.required; }))
    text += " [options]";
  return text;
}

// Written by hand, not drawn from the exit code constants, so a change to those has to be repeated
// here. The man page prints it with its line breaks, and the leading spaces also protect the lines
// there.
std::string exitStatusText() {
  return "  0  success (a run completed, a check found no errors, help and version)\n"
         "  1  another failure (a file could not be written, an internal fault)\n"
         "  2  usage error (unknown command or option, bad value, missing file or folder)\n"
         "  3  content error in the project or the input script; `zoq check` found errors\n"
         "  4  `zoq run --strict`: the run completed but logged an error\n";
}

// The general help. Operations are left out of both lists, as their group's own help names them.
std::string overviewHelp() {
  std::string out = "zoq plays an interactive story headlessly, checks its content, and edits its timeline bindings.\n\n"
                    "Usage:\n";
  for (const CommandDef& command : table())
    if (!isOperation(command)) out += "  " + usageLine(command) + "\n";
  out += "  zoq --version\n\nCommands:\n";
  for (const CommandDef& command : table())
    if (!isOperation(command)) appendColumns(out, "  ", std::string(command.name), command.summary, 12);
  out += "\nRun 'zoq COMMAND --help' for the options of a command.\n";
  return out;
}

std::string commandHelp(const CommandDef& command) {
  std::string out = "Usage: " + usageLine(command) + "\n\n" + std::string(command.summary) + ".\n";
  // A group's help lists its operations and stops here, since arguments and options belong to the
  // operations.
  if (command.hasOperations) {
    out += "\nOperations:\n";
    for (const CommandDef* operation : operationsOf(command))
      appendColumns(out, "  ", std::string(operationName(*operation)), operation->summary, 16);
    out += "\nRun 'zoq " + std::string(command.name) + " OPERATION --help' for the options of an operation.\n";
    return out;
  }
  if (!command.arguments.empty()) {
    out += "\nArguments:\n";
    for (const ArgumentDef& argument : command.arguments)
      appendColumns(out, "  ", std::string(argument.name), argument.help, 24);
  }
  // Printed even for a command without options, because the help option below is accepted but not
  // part of the table.
  out += "\nOptions:\n";
  for (const OptionDef& option : command.options) appendColumns(out, "  ", optionSynopsis(option), option.help, 24);
  appendColumns(out, "  ", "-h, --help", "Print this help", 24);
  return out;
}

// A compact reference of the commands with their options, in narrower columns than the help. For a
// group it lists the operations without their options.
std::string commandBlock() {
  std::string out;
  for (const CommandDef& command : table()) {
    if (isOperation(command)) continue;
    out += usageLine(command) + "\n";
    if (command.hasOperations) {
      for (const CommandDef* operation : operationsOf(command)) {
        appendColumns(out, "  ", std::string(operationName(*operation)), operation->summary, 18);
      }
      continue;
    }
    // Required options are left out because the usage line above already shows them.
    for (const OptionDef& option : command.options)
      if (!option.required) appendColumns(out, "  ", optionSynopsis(option), option.help, 18);
  }
  out += "zoq --version\n";
  return out;
}

// Writes the page in roff. Text from the table goes through roffEscape, while the fixed strings
// carry their escapes already and are added directly.
std::string manPage(std::string_view version) {
  std::string out = ".TH ZOQ 1 \"\" \"zoq " + std::string(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\nzoq \\- play, check and describe an interactive story headlessly\n";
  out += ".SH SYNOPSIS\n";
  for (const CommandDef& command : table())
    if (!isOperation(command)) out += ".B " + roffEscape(usageLine(command)) + "\n.br\n";
  out += ".B zoq \\-\\-version\n";
  out += ".SH DESCRIPTION\n"
         "zoq runs the game logic of a story headlessly with a fixed frame step, checks a project's content, "
         "describes the reflected types and edits timeline bindings. Every command takes \\fB\\-\\-help\\fR.\n";
  out += ".SH COMMANDS\n";
  // Unlike the synopsis, this loop includes the operations, each with a section of its own, so
  // their options are documented as well.
  for (const CommandDef& command : table()) {
    out += ".SS " + roffEscape(usageLine(command)) + "\n" + roffEscape(command.summary) + ".\n";
    for (const ArgumentDef& argument : command.arguments)
      out += ".TP\n.I " + roffEscape(argument.name) + "\n" + roffEscape(argument.help) + "\n";
    for (const OptionDef& option : command.options) {
      out += ".TP\n.B " + roffEscape(option.name);
      // The value is set in italics after the bold name: --fps with value F gives .B \-\-fps "
      // \fIF\fR". The quotes keep the leading space as part of the argument.
      if (!option.value.empty()) out += " \" \\fI" + roffEscape(option.value) + "\\fR\"";
      out += "\n" + roffEscape(option.help) + "\n";
    }
  }
  // Filling is switched off around the exit codes, or roff would run the lines together into a
  // paragraph.
  out += ".SH EXIT STATUS\n.nf\n" + roffEscape(exitStatusText()) + ".fi\n";
  out += ".SH FILES\nThe bundled demo project is installed in \\fIshare/zoq/demo\\fR; the documentation in "
         "\\fIshare/doc/zoq\\fR.\n";
  return out;
}

// Writes a shell function that chooses by position: word 1 completes a command, and later words go
// by the command's own branch. For bindings, from word 3 on, the key becomes both words, such as
// "bindings save", to match the operation's label in the case statement.
std::string bashCompletion() {
  std::string out = "# bash completion for zoq\n_zoq() {\n"
                    "  local cur prev command\n"
                    "  cur=${COMP_WORDS[COMP_CWORD]}\n"
                    "  prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                    "  command=${COMP_WORDS[1]}\n"
                    "  if ((COMP_CWORD > 2)) && [[ $command == bindings ]]; then command=\"bindings ${COMP_WORDS[2]}\"; fi\n"
                    "  if ((COMP_CWORD == 1)); then\n"
                    "    COMPREPLY=($(compgen -W \"";
  std::string names;
  for (const CommandDef& command : table())
    if (!isOperation(command)) names += std::string(command.name) + " ";
  out += names + "--help --version\" -- \"$cur\"))\n    return\n  fi\n";
  out += "  case $command in\n";
  for (const CommandDef& command : table()) {
    // The label is quoted because an operation's name contains a space.
    out += "  \"" + std::string(command.name) + "\")\n";
    // A group's branch is used at word 2, where it offers the operations; beyond that the key
    // already names the operation.
    if (command.hasOperations) {
      std::string words;
      for (const CommandDef* operation : operationsOf(command)) words += std::string(operationName(*operation)) + " ";
      out += "    if ((COMP_CWORD == 2)); then COMPREPLY=($(compgen -W \"" + words + "--help\" -- \"$cur\")); fi\n";
      out += "    ;;\n";
      continue;
    }
    // Looks at the word before the cursor. After an option that takes a value, just that value is
    // completed, and the function returns before offering options or folders.
    out += "    case $prev in\n";
    for (const OptionDef& option : command.options) {
      // A flag takes no value, so the word after it is completed like any other.
      if (option.kind == V::Flag) continue;
      out += "    " + std::string(option.name) + ") ";
      if (option.kind == V::Choice) {
        std::string words;
        for (std::string_view choice : option.choices) words += std::string(choice) + " ";
        out += "COMPREPLY=($(compgen -W \"" + words + "\" -- \"$cur\"))";
      } else if (option.kind == V::File) {
        out += "COMPREPLY=($(compgen -f -- \"$cur\"))";
      } else if (option.kind == V::Folder) {
        out += "COMPREPLY=($(compgen -d -- \"$cur\"))";
      } else {
        // Numbers and free text have nothing to suggest, so the reply is emptied.
        out += "COMPREPLY=()";
      }
      out += "; return ;;\n";
    }
    out += "    esac\n";
    std::string words;
    for (const OptionDef& option : command.options) words += std::string(option.name) + " ";
    // Opens a shell "if" that one of the two endings below must close. "--help" is added by hand,
    // as in the help text, because it is not in the table.
    out += "    if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"" + words + "--help\" -- \"$cur\"))\n";
    // Folders are offered where the first argument is one, as PROJECT is. For types, whose
    // argument is a name, and schema, which has none, a word without a leading dash gets no
    // suggestion.
    const bool folderArgument = !command.arguments.empty() && command.arguments.front().kind == V::Folder;
    out += folderArgument ? "    else COMPREPLY=($(compgen -d -- \"$cur\")); fi\n" : "    fi\n";
    out += "    ;;\n";
  }
  out += "  esac\n}\ncomplete -F _zoq zoq\n";
  return out;
}

} // namespace zoq::app
