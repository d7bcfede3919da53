// Log records as `zoq run` prints them, and the content error line.

#include "run_output.hpp"

#include <gtest/gtest.h>

namespace zoq::app {
namespace {

LogRecord record(LogLevel level, std::string message, std::int64_t frame, double time) {
  LogRecord r;
  r.level = level;
  r.message = std::move(message);
  r.frame = frame;
  r.time = time;
  return r;
}

TEST(RunOutput, TextRecords) {
  struct Case {
    LogRecord record;
    const char* text;
  };
  // The message starts after 25 characters: a six-wide frame, a nine-wide time, a seven-wide level
  // and the spaces between. 12/72 prints as 0.1667. Later lines of a message are indented by the
  // same 25, a trailing newline gives one more indented empty line, and a seven-digit frame widens
  // its column instead of being cut.
  const Case cases[] = {
      {record(LogLevel::Info, "hello", 12, 12.0 / 72.0), "    12    0.1667 info    hello\n"},
      {record(LogLevel::Warning, "", 0, 0.0), "     0    0.0000 warning \n"},
      {record(LogLevel::Error, "a\nb\n", 43200, 600.0),
       " 43200  600.0000 error   a\n                         b\n                         \n"},
      {record(LogLevel::Info, "wide", 1234567, 17146.763888), "1234567 17146.7639 info    wide\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    appendTextRecord(c.record, out);
    EXPECT_EQ(out, c.text);
  }
}

TEST(RunOutput, JsonRecordsEscapeTheMessageAndNothingElse) {
  std::string out;
  appendJsonRecord(record(LogLevel::Warning, "say \"hi\"\\\n\t\x01 caf\xC3\xA9", 3, 0.25), out);
  EXPECT_EQ(out,
            "{\"frame\": 3, \"time\": 0.2500, \"level\": \"warning\", \"message\": \"say \\\"hi\\\"\\\\\\n\\t\\u0001 "
            "caf\xC3\xA9\"}\n");
}

TEST(RunOutput, ContentErrorLines) {
  EXPECT_EQ(contentErrorText(ContentError("scenes/Main.json", "/objects/0/name", "a name is required")),
            "zoq: scenes/Main.json: /objects/0/name: a name is required");
  // An empty pointer drops its part of the line together with the separator.
  EXPECT_EQ(contentErrorText(ContentError("project.json", "", "no such file")), "zoq: project.json: no such file");
}

} // namespace
} // namespace zoq::app
