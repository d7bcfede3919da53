// A command line is read the same way whether only the command it starts with is set up (no later
// word names a command) or every command is (a later word does, and may switch to that command).

#include "zoq_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zoq::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(CommandWords, LaterWordsNamingCommandsAreReadAsBefore) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out; // a part of stdout ("" for none expected)
    std::string err; // a part of stderr ("" for an empty one)
  };
  const Case cases[] = {
      // Only `run` is set up for these.
      {{"run", "--frames", "1"}, 0, "info", ""},
      {{"run", "--frames", "2", "--bogus"}, 2, "", "zoq: unknown option --bogus"},
      {{"run", "--frames", "2", "extra"}, 2, "", "zoq: PROJECT: no folder at extra"},
      {{"run", "--frames"}, 2, "", "--frames needs a value"},
      // A later word names a command or an operation: everything is set up, as it always was.
      {{"run", "types"}, 0, "## zoq::", ""},
      {{"run", "--locale", "check", "--frames", "2"}, 2, "", "--locale check: the project has no such locale"},
      {{"bindings", "save", "run"}, 2, "", "zoq: PROJECT is required"},
      {{"bindings", "list"}, 2, "", "zoq: PROJECT is required"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const ZoqRun r = runZoq(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (!c.out.empty()) {
      EXPECT_THAT(r.out, HasSubstr(c.out));
    }
    if (c.err.empty()) {
      EXPECT_THAT(r.err, IsEmpty());
    } else {
      EXPECT_THAT(r.err, HasSubstr(c.err));
    }
  }
}

} // namespace
} // namespace zoq::testing
