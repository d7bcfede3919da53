// The command line: usage and help made from the command table, zoq's own wording for mistakes, the
// README's command block and docs/reference.md kept current, and `zoq run --strict`.

#include "zoq_process.hpp"

#include "command_definitions.hpp"
#include "types_command.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/game/game.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zoq::testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Runs zoq through runZoq and compares its exit code and output with text built in this process
// from app::commandDefinitions(), so the table and the program cannot drift apart unnoticed. Exit
// code 0 means success, 2 a mistake on the command line and 4 a strict run that logged an error.
// Two tests hold checked-in documents against freshly generated text, and the last one runs the
// generated completion script in a real bash. The tests share no state: those that need files make
// their own ScratchDir.
TEST(CommandLine, UsageAndHelpListEveryCommandAndOption) {
  const ZoqRun alone = runZoq({});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_THAT(alone.out, IsEmpty());
  const ZoqRun help = runZoq({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(alone.err, help.out) << "zoq alone prints the usage";
  for (const app::CommandDef& command : app::commandDefinitions()) {
    SCOPED_TRACE(std::string(command.name));
    // The general help is only expected to carry the usage line of one-word commands; a name with
    // a space in it is checked through its own --help below.
    if (command.name.find(' ') == std::string_view::npos) {
      EXPECT_THAT(help.out, HasSubstr(app::usageLine(command)));
    }
    std::vector<std::string> args;
    std::string words(command.name);
    // Splits the name at its spaces, since each word must be its own argument. For "bindings save"
    // the first space is at 8, so "bindings" is pushed and the search resumes at 9; no space
    // follows, so the rest is pushed and npos ends the loop.
    for (std::size_t at = 0; at != std::string::npos;) {
      const std::size_t space = words.find(' ', at);
      args.push_back(words.substr(at, space == std::string::npos ? space : space - at));
      at = space == std::string::npos ? space : space + 1;
    }
    args.push_back("--help");
    const ZoqRun own = runZoq(args);
    EXPECT_EQ(own.exitCode, 0) << own.err;
    // The newline makes the usage line the whole first line, so trailing extra text fails.
    EXPECT_THAT(own.out, StartsWith("Usage: " + app::usageLine(command) + "\n"));
    for (const app::OptionDef& option : command.options) EXPECT_THAT(own.out, HasSubstr(std::string(option.name)));
  }
  // A value shows what it takes, not the parser's type names.
  const ZoqRun run = runZoq({"run", "--help"});
  // The space after N matters: without it a longer placeholder that merely begins with N would
  // pass.
  EXPECT_THAT(run.out, AllOf(HasSubstr("--seed N "), Not(HasSubstr("TEXT")), Not(HasSubstr("FLOAT"))));
}

TEST(CommandLine, ReadmeShowsEveryCommand) {
  const std::string readme = readFile(std::filesystem::path(ZOQ_SOURCE_DIR) / "README.md");
  // Both fences are part of the match, so an extra line inside the README block fails as surely as
  // a missing one.
  EXPECT_THAT(readme, HasSubstr("```\n" + app::commandBlock() + "```\n"))
      << "the README's command block is stale: run scripts/gen-reference.sh";
}

TEST(CommandLine, ReferenceIsCurrent) {
  // The reference is generated from this process's reflection tables, so the types must be
  // registered before referenceDocument() is called.
  registerEngineTypes();
  game::registerGameTypes();
  const std::string reference = readFile(std::filesystem::path(ZOQ_SOURCE_DIR) / "docs" / "reference.md");
  // Comparing inside EXPECT_TRUE keeps a failure from printing both documents in full.
  EXPECT_TRUE(reference == app::referenceDocument())
      << "docs/reference.md does not match the reflection tables: run scripts/gen-reference.sh";
}

TEST(CommandLine, TypesDescribesFieldsDefaultsAndOperations) {
  // The short name is enough to find the type, while the heading gives the qualified one.
  const ZoqRun text = runZoq({"types", "Chapter"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_THAT(text.out, AllOf(StartsWith("## zoq::game::Chapter\n"), HasSubstr("component, based on zoq::Behaviour"),
                              HasSubstr("| `EpisodeIndex` | enum (INTRO, EP_01, EP_02, EP_03) | `\"INTRO\"` |"),
                              HasSubstr("| `Resume` |  |")));
  const ZoqRun json = runZoq({"types", "zoq::LogMessage", "--format", "json"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_THAT(json.out, AllOf(HasSubstr("\"name\": \"zoq::LogMessage\""), HasSubstr("\"name\": \"Info\""),
                              HasSubstr("\"argument\": \"string\"")));
  const ZoqRun unknown = runZoq({"types", "NoSuchType"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_THAT(unknown.err, HasSubstr("no type named 'NoSuchType'"));
}

/// A project whose one event list calls an operation that does not exist, then quits.
std::filesystem::path brokenCallProject(const ScratchDir& scratch) {
  scratch.write("broken-call/project.json", R"({"scenes": ["scenes/S.json"]})");
  // The order here fixes the place the strict test expects: DelayedEvent is component 2 and the
  // bad call is entry 0 of its list, giving /objects/0/components/2/onElapsed/0. The Quit entry
  // after it ends the run, which also shows that a failed call does not stop the rest of the list.
  scratch.write("broken-call/scenes/S.json", R"({"objects": [{"name": "Probe", "components": [
    {"type": "LogMessage"}, {"type": "QuitApplication"},
    {"type": "DelayedEvent", "delay": 0.1, "onElapsed": [
      {"target": "/Probe", "component": "LogMessage", "method": "Resum"},
      {"target": "/Probe", "component": "QuitApplication", "method": "Quit"}]}]}]})");
  return scratch.path() / "broken-call";
}

TEST(CommandLine, StrictRunsFailWhenAnErrorWasLoggedAndEventListErrorsNameTheirPlace) {
  ScratchDir scratch;
  const std::string project = brokenCallProject(scratch).string();
  const ZoqRun plain = runZoq({"run", project});
  // Without --strict a logged error leaves the exit code at 0.
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  const std::vector<LogLine> log = parseTextLog(plain.out);
  // Must stop the test on failure, because log[0] is read next.
  ASSERT_EQ(log.size(), 1u) << plain.out;
  EXPECT_EQ(log[0].level, "error");
  EXPECT_THAT(log[0].message, StartsWith("scenes/S.json:/objects/0/components/2/onElapsed/0: "));
  EXPECT_THAT(log[0].message, HasSubstr("'Resum'"));

  const ZoqRun strict = runZoq({"run", project, "--strict"});
  EXPECT_EQ(strict.exitCode, 4);
  // --strict may change only the exit code and stderr; the log itself stays identical.
  EXPECT_EQ(strict.out, plain.out);
  EXPECT_THAT(strict.err, HasSubstr("zoq: --strict: the run logged 1 error"));

  const ZoqRun clean = runZoq({"run", "--strict"});
  EXPECT_EQ(clean.exitCode, 0) << "the demo logs no error";
}

} // namespace
} // namespace zoq::testing

namespace zoq::testing {
namespace {

TEST(CommandLine, ManPageAndCompletionComeFromTheCommandTable) {
  const std::string man = app::manPage("9.9");
  EXPECT_THAT(man, StartsWith(".TH ZOQ 1 "));
  // The page writes each hyphen as a backslash and a hyphen, so the expected names need the same
  // escaping before the search.
  const auto roff = [](std::string_view text) {
    std::string escaped;
    for (char ch : text) escaped += ch == '-' ? std::string("\\-") : std::string(1, ch);
    return escaped;
  };
  for (const app::CommandDef& command : app::commandDefinitions()) {
    EXPECT_THAT(man, HasSubstr(".SS zoq " + roff(command.name)));
    for (const app::OptionDef& option : command.options) EXPECT_THAT(man, HasSubstr(".B " + roff(option.name)));
  }

  ScratchDir scratch;
  const std::filesystem::path script = scratch.write("zoq.bash", app::bashCompletion());
  // Plays the part of bash on a Tab press: sets COMP_WORDS and COMP_CWORD, calls _zoq and prints
  // COMPREPLY joined by spaces. The && chain turns a failure at any step into a non-zero status,
  // and stderr goes to the same file so that the failure message shows it.
  const auto complete = [&](const std::string& words, int index) {
    const std::filesystem::path out = scratch.path() / "reply.txt";
    const std::string command = "bash -c 'source " + script.string() + " && COMP_WORDS=(" + words +
                                ") && COMP_CWORD=" + std::to_string(index) + " && _zoq && echo ${COMPREPLY[*]}' > " +
                                out.string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(out);
    return readFile(out);
  };
  // The index counts zoq itself as word 0, so 1 points at "ch".
  EXPECT_EQ(complete("zoq ch", 1), "check\n");
  EXPECT_EQ(complete("zoq run --lo", 2), "--locale --log\n");
  EXPECT_EQ(complete("zoq check --format ''", 3), "text json\n");
  // Completes the second word of a two-word command; the next check then expects an option of that
  // operation.
  EXPECT_EQ(complete("zoq bindings sa", 2), "save\n");
  EXPECT_EQ(complete("zoq bindings save --dr", 3), "--dry-run\n");
}

} // namespace
} // namespace zoq::testing
