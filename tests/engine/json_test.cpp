// JSON documents, the reading helpers with their error places, and the deterministic writer.

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/reflect/json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace zoq::testing {
namespace {

using ::testing::HasSubstr;

// The three parts are joined with ": ". An empty place is left out together with its separator, so
// no doubled colon appears.
TEST(ContentErrorText, NamesTheFileThePlaceAndTheMessage) {
  EXPECT_STREQ(ContentError("scenes/Main.json", "/objects/0/name", "expected a string").what(),
               "scenes/Main.json: /objects/0/name: expected a string");
  const ContentError noPlace("project.json", "", "file not found");
  EXPECT_STREQ(noPlace.what(), "project.json: file not found");
  EXPECT_EQ(noPlace.file(), "project.json");
  EXPECT_EQ(noPlace.place(), "");
  EXPECT_EQ(noPlace.message(), "file not found");
}

TEST(ReadContextPlace, IsAJsonPointerWithEscapedKeys) {
  ReadContext context("a.json");
  EXPECT_EQ(context.place(), "");
  {
    // Each scope adds one step to the place while it lives. As in JSON Pointer, "~" is written
    // "~0" and "/" is written "~1", so a slash inside a key can't be mistaken for a step.
    ReadContext::Scope first(context, "a/b");
    ReadContext::Scope second(context, "m~n");
    // An index, added as a plain decimal step.
    ReadContext::Scope third(context, std::size_t{3});
    EXPECT_EQ(context.place(), "/a~1b/m~0n/3");
  }
  // The scopes end in reverse order and each takes its own step off again, which leaves the place
  // empty.
  EXPECT_EQ(context.place(), "");
}

// --- Syntax errors -------------------------------------------------------------------------------

struct SyntaxCase {
  // Becomes part of the test's name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  // A std::string rather than a literal, because the nesting case builds its text at run time.
  std::string text;
  // For syntax errors the place is a line and column, both counted from 1, and not a JSON pointer.
  const char* place;
  const char* message;
};

class SyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxErrors, NameTheLineAndColumnOfTheFault) {
  const SyntaxCase& c = GetParam();
  try {
    (void)JsonDocument::parse(c.text, "broken.json");
    // Without this a text that parses would pass the test, since the checks are all in the catch
    // block.
    FAIL() << "parsed without error";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), "broken.json");
    EXPECT_EQ(e.place(), c.place);
    EXPECT_EQ(e.message(), c.message);
  }
}

// Columns point at the offending character: in {"a": 1,} that is the closing brace, the ninth. A
// bad literal, a bad number or an unclosed string is reported where it begins, and a text that
// ends too early just past its last character, so the five characters of [1, 2 give column 6.
// Columns count characters: the two-byte é is one, which puts the x at 7 and not 8.
// 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    Json, SyntaxErrors,
    ::testing::Values(
        SyntaxCase{"TrailingCommaInObject", R"({"a": 1,})", "line 1, column 9",
                   "malformed JSON: expected a member name in double quotes"},
        SyntaxCase{"MissingCommaOnALaterLine", "{\n  \"a\": 1\n  \"b\": 2\n}", "line 3, column 3",
                   "malformed JSON: expected ',' or '}' after an object member"},
        SyntaxCase{"MissingCommaInArray", "[1 2]", "line 1, column 4",
                   "malformed JSON: expected ',' or ']' after an array element"},
        SyntaxCase{"UnclosedArray", "[1, 2", "line 1, column 6", "malformed JSON: the document ends inside an array"},
        SyntaxCase{"Empty", "  \n ", "line 2, column 2", "malformed JSON: the document is empty"},
        SyntaxCase{"MissingColon", R"({"a" 1})", "line 1, column 6", "malformed JSON: expected ':' after a member name"},
        SyntaxCase{"MisspeltLiteral", R"({"a": tru})", "line 1, column 7", "malformed JSON: unknown word (expected a value)"},
        SyntaxCase{"NaNIsNotJson", R"({"a": NaN})", "line 1, column 7", "malformed JSON: expected a value"},
        SyntaxCase{"LeadingZero", "[01]", "line 1, column 2", "malformed JSON: malformed number (leading zero)"},
        SyntaxCase{"InfiniteNumber", R"({"a": 1e400})", "line 1, column 7",
                   "malformed JSON: number 1e400 is out of range (not finite)"},
        SyntaxCase{"NegativeInfiniteNumber", "[-1e999]", "line 1, column 2",
                   "malformed JSON: number -1e999 is out of range (not finite)"},
        SyntaxCase{"IntegerBeyond64Bits", "[18446744073709551616]", "line 1, column 2",
                   "malformed JSON: integer 18446744073709551616 is too large"},
        SyntaxCase{"InvalidUtf8", "[\"caf\xC3\"]", "line 1, column 6", "malformed JSON: invalid UTF-8 in a string"},
        SyntaxCase{"ColumnsCountCharactersNotBytes", "[\"\xC3\xA9\", x]", "line 1, column 7",
                   "malformed JSON: expected a value"},
        SyntaxCase{"RawTabInString", "{\"a\": \"x\ty\"}", "line 1, column 9",
                   "malformed JSON: control character in a string (it must be escaped)"},
        SyntaxCase{"UnclosedString", R"({"a": "abc)", "line 1, column 7", "malformed JSON: a string is not closed"},
        SyntaxCase{"UnknownEscape", R"(["\x"])", "line 1, column 3", "malformed JSON: unknown escape sequence in a string"},
        SyntaxCase{"TextAfterTheDocument", R"({"a": 1} x)", "line 1, column 10",
                   "malformed JSON: unexpected text after the end of the document"},
        SyntaxCase{"NestingTooDeep", std::string(1025, '[') + std::string(1025, ']'), "line 1, column 1025",
                   "nesting too deep (more than 1024 levels)"}),
    [](const ::testing::TestParamInfo<SyntaxCase>& p) { return std::string(p.param.name); });

TEST(JsonDocumentParse, AcceptsTheDeepestNestingAllowedAndAByteOrderMark) {
  // Together with the case of 1025 brackets above, this pins the limit from both sides: 1024
  // levels parse, one more does not.
  EXPECT_NO_THROW((void)JsonDocument::parse(std::string(1024, '[') + std::string(1024, ']'), "deep.json"));
  // The three leading bytes are the UTF-8 byte order mark, which must be skipped and not taken for
  // an unexpected character.
  const JsonDocument document = JsonDocument::parse("\xEF\xBB\xBF{\"a\": true}", "bom.json");
  ReadContext context("bom.json");
  // withMember returns whether the member was found. Checking it matters because the inner
  // expectation never runs if the callback is not called.
  EXPECT_TRUE(json::withMember(context, document.root(), "a",
                               [&](const JsonElement& v) { EXPECT_TRUE(json::readBool(context, v)); }));
}

// The error must carry the second argument, the display name, and not the path that was opened.
TEST(JsonDocumentLoad, AMissingFileIsAContentErrorUnderItsDisplayName) {
  try {
    (void)JsonDocument::load("/nonexistent/zoq/file.json", "scenes/file.json");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), "scenes/file.json");
    EXPECT_EQ(e.message(), "file not found");
  }
}

TEST(JsonDocumentLoad, ReadsAFileAndKeepsItsValuesAliveAfterAMove) {
  const auto path = std::filesystem::temp_directory_path() / "zoq_json_load_test.json";
  {
    // The inner scope closes the stream, so the text has reached the file before it is loaded.
    std::ofstream out(path, std::ios::binary);
    out << R"({"name": "lamp"})";
  }
  // Outlives the document it is moved from, so the reads below fail if elements still depend on
  // the one that is gone.
  JsonDocument moved;
  {
    JsonDocument loaded = JsonDocument::load(path);
    moved = std::move(loaded);
  }
  // Removed before anything is read, which shows that the values come from memory and not from the
  // file.
  std::filesystem::remove(path);
  // When no display name is given, the path itself serves as the name.
  EXPECT_EQ(moved.file(), path.string());
  ReadContext context(moved.file());
  std::string name;
  json::withMember(context, moved.root(), "name", [&](const JsonElement& v) { name = json::readString(context, v); });
  EXPECT_EQ(name, "lamp");
}

// --- Reading values ------------------------------------------------------------------------------

enum class Reader { Bool, Int, Number, Float, String };

struct ValueCase {
  const char* name;
  Reader reader;
  // A JSON fragment, placed as the value of the member "v".
  const char* json;
  const char* error; // "" when it reads
  // One type for every reader: a bool becomes 1 or 0 and a string its length. Not looked at when
  // an error is expected.
  double expected;
};

class ReadValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ReadValues, AcceptOrRefuseWithThePlaceOfTheValue) {
  const ValueCase& c = GetParam();
  const JsonDocument document = JsonDocument::parse(std::string(R"({"v": )") + c.json + "}", "values.json");
  ReadContext context("values.json");
  // Picks the reader for the case and turns its result into a double, so that a single comparison
  // serves them all.
  auto read = [&](const JsonElement& v) -> double {
    switch (c.reader) {
    case Reader::Bool: return json::readBool(context, v) ? 1.0 : 0.0;
    case Reader::Int: return static_cast<double>(json::readInt(context, v));
    case Reader::Number: return json::readNumber(context, v);
    case Reader::Float: return static_cast<double>(json::readFloat(context, v));
    case Reader::String: return static_cast<double>(json::readString(context, v).size());
    }
    // Each enumerator returns above; this only gives the function a value on every path.
    return 0.0;
  };
  try {
    double value = 0.0;
    json::withMember(context, document.root(), "v", [&](const JsonElement& v) { value = read(v); });
    // Reached only when the read succeeded. A case that names an error then fails here and shows
    // the value that was read.
    EXPECT_STREQ(c.error, "") << "read " << value;
    EXPECT_EQ(value, c.expected);
  } catch (const ContentError& e) {
    // The error is thrown inside the callback, while the step for "v" is still part of the place.
    EXPECT_EQ(e.place(), "/v");
    // A case that should have read but threw fails here, because its expected text is empty.
    EXPECT_EQ(e.message(), c.error);
  }
}

// An integer may be written as 3.0 or 1e3, as only its value has to be whole; 2.5 is refused.
// 18446744073709551615 is 2^64 - 1: it passes the parser but not a signed 64-bit integer. 1e39 is
// a fine double but above the largest float, about 3.4e38, so the parser accepts it and readFloat
// refuses it. Messages print the parsed number, which is why 1e300 appears as 1e+300.
INSTANTIATE_TEST_SUITE_P(
    Json, ReadValues,
    ::testing::Values(
        ValueCase{"BoolFromInteger", Reader::Bool, "1", "expected a bool, found an integer", 0},
        ValueCase{"Int", Reader::Int, "-42", "", -42},
        ValueCase{"IntFromWholeNumber", Reader::Int, "3.0", "", 3},
        ValueCase{"IntFromExponent", Reader::Int, "1e3", "", 1000},
        ValueCase{"IntFromFraction", Reader::Int, "2.5", "expected an integer, found 2.5", 0},
        ValueCase{"IntFromString", Reader::Int, "\"3\"", "expected an integer, found a string", 0},
        ValueCase{"IntBeyondSigned64", Reader::Int, "18446744073709551615",
                  "integer 18446744073709551615 is out of range", 0},
        ValueCase{"IntFromHugeNumber", Reader::Int, "1e300", "integer 1e+300 is out of range", 0},
        ValueCase{"NumberFromInteger", Reader::Number, "7", "", 7},
        ValueCase{"NumberFromArray", Reader::Number, "[1]", "expected a number, found an array", 0},
        ValueCase{"Float", Reader::Float, "0.5", "", 0.5},
        ValueCase{"FloatBeyondItsRange", Reader::Float, "1e39", "number 1e+39 is out of range for a float", 0},
        ValueCase{"FloatFromBool", Reader::Float, "true", "expected a number, found a bool", 0},
        ValueCase{"StringFromNull", Reader::String, "null", "expected a string, found null", 0},
        ValueCase{"StringFromObject", Reader::String, "{}", "expected a string, found an object", 0}),
    [](const ::testing::TestParamInfo<ValueCase>& p) { return std::string(p.param.name); });

TEST(ReadObject, VisitsMembersInFileOrderWithTheirPlaces) {
  // "b" stands before "a" so that sorted order and file order differ.
  const JsonDocument document = JsonDocument::parse(R"({"b": [10, 20], "a": {"c": 1}})", "order.json");
  ReadContext context("order.json");
  std::vector<std::string> seen;
  json::readObject(context, document.root(), [&](std::string_view key, const JsonElement& value) {
    // The key is already part of the place when the callback runs, so errors raised in it are
    // located without further work by the caller.
    seen.push_back(std::string(key) + "@" + context.place());
    if (key == "b") {
      // The first callback gets the element count before any element is visited, which lets a
      // caller reserve space; the second runs once per element.
      json::readArray(
          context, value, [&](std::size_t n) { seen.push_back("size " + std::to_string(n)); },
          [&](std::size_t, const JsonElement&) { seen.push_back(context.place()); });
    }
  });
  EXPECT_THAT(seen, ::testing::ElementsAre("b@/b", "size 2", "/b/0", "/b/1", "a@/a"));
}

TEST(ReadObject, AMemberWrittenTwiceIsAnErrorAtItsSecondPlace) {
  auto errorOf = [](const std::string& text) -> std::string {
    const JsonDocument document = JsonDocument::parse(text, "twice.json");
    ReadContext context("twice.json");
    try {
      // The visitor does nothing, so the error can only come from readObject's own check.
      json::readObject(context, document.root(), [](std::string_view, const JsonElement&) {});
    } catch (const ContentError& e) {
      return std::string(e.place()) + ": " + e.message();
    }
    return "no error";
  };
  EXPECT_EQ(errorOf(R"({"a": 1, "b": 2, "a": 3})"), "/a: member 'a' is written twice");
  // Large objects take another path through the check.
  std::string large = "{";
  // Forty different keys, k0 to k39. The repeated k7 then comes last, 33 members after the first,
  // so comparing neighbours would not find it.
  for (int i = 0; i < 40; ++i) large += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  large += "\"k7\": 0}";
  EXPECT_EQ(errorOf(large), "/k7: member 'k7' is written twice");
  // Guards against a check that reports every object.
  EXPECT_EQ(errorOf(R"({"a": 1, "b": 2})"), "no error");
}

// --- Writing -------------------------------------------------------------------------------------

TEST(JsonWriterNumbers, AreShortestRoundTripAndNonFiniteIsNull) {
  struct Case {
    std::string written;
    const char* expected;
  };
  // Being generic, it passes each value on with its own type, so 0.1f is written as a float and
  // 0.1 as a double. The same digits result because each is the shortest text that reads back as
  // that type.
  auto one = [](auto v) {
    // false selects the compact layout; the default is the indented one.
    JsonWriter w(false);
    w.value(v);
    return w.take();
  };
  const Case cases[] = {
      {one(0.1f), "0.1"},
      {one(0.1), "0.1"},
      {one(1.0f / 3.0f), "0.33333334"},
      {one(100.0f), "100"},
      {one(-2.5f), "-2.5"},
      {one(-0.0f), "-0.0"}, // "-0" would read back as the integer 0
      {one(1e21), "1e+21"},
      {one(std::numeric_limits<float>::max()), "3.4028235e+38"},
      {one(std::numeric_limits<double>::quiet_NaN()), "null"},
      {one(std::numeric_limits<float>::infinity()), "null"},
      {one(-std::numeric_limits<double>::infinity()), "null"},
      {one(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {one(7), "7"},
      {one(true), "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(JsonWriterNumbers, FloatsReadBackBitForBit) {
  // Chosen for the edges: 1e-38f and 1e-45f are subnormal, -0.0f must keep its sign, and 16777217
  // is 2^24 + 1, which a float can't hold, so it is already 16777216 here.
  const float values[] = {0.1f, 1e-38f, 1e-45f, 123456.789f, std::numeric_limits<float>::max(), -0.0f, 0.7f, 16777217.0f};
  JsonWriter w(false);
  w.beginArray();
  for (float f : values) w.value(f);
  w.endArray();
  const JsonDocument document = JsonDocument::parse(w.str(), "floats.json");
  ReadContext context("floats.json");
  std::vector<float> read;
  json::readArray(
      context, document.root(), [](std::size_t) {},
      [&](std::size_t, const JsonElement& v) { read.push_back(json::readFloat(context, v)); });
  // Must stop the test when it fails, because the loop below indexes both lists by the same
  // number.
  ASSERT_EQ(read.size(), std::size(values));
  // Compares bits and not values, since 0.0f == -0.0f would hide a lost sign.
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read[i]), std::bit_cast<std::uint32_t>(values[i])) << w.str();
  }
}

// Covers each layout in one document: short plain arrays on one line, empty containers closed at
// once, an array of objects spread over lines, and a long array with one element per line.
TEST(JsonWriterLayout, PrettyOutputIsIndentedWithShortPlainArraysOnOneLine) {
  JsonWriter w;
  w.beginObject();
  w.key("name");
  w.value("Root");
  w.key("position");
  w.beginArray();
  w.value(0.0f);
  w.value(1.5f);
  w.value(-2.0f);
  w.endArray();
  w.key("empty");
  w.beginArray();
  w.endArray();
  w.key("none");
  w.beginObject();
  w.endObject();
  w.key("children");
  w.beginArray();
  w.beginObject();
  w.key("name");
  w.value("Child");
  w.endObject();
  w.endArray();
  w.key("long");
  w.beginArray();
  // On one line these 40 four-digit numbers would take 40 * 4 + 39 * 2 = 238 characters before the
  // brackets, so the writer breaks the array up.
  for (int i = 0; i < 40; ++i) w.value(1000 + i);
  w.endArray();
  w.endObject();

  std::string longArray = "[";
  // The comma belongs to the end of the previous element's line, so the first element gets none.
  for (int i = 0; i < 40; ++i) longArray += std::string(i == 0 ? "" : ",") + "\n    " + std::to_string(1000 + i);
  longArray += "\n  ]";
  EXPECT_EQ(w.str(), "{\n"
                     "  \"name\": \"Root\",\n"
                     "  \"position\": [0, 1.5, -2],\n"
                     "  \"empty\": [],\n"
                     "  \"none\": {},\n"
                     "  \"children\": [\n"
                     "    {\n"
                     "      \"name\": \"Child\"\n"
                     "    }\n"
                     "  ],\n"
                     "  \"long\": " +
                         longArray + "\n}");
}

TEST(JsonWriterLayout, CompactOutputHasNoSpaces) {
  JsonWriter w(false);
  w.beginObject();
  w.key("a");
  w.beginArray();
  w.value(1);
  w.null();
  // The text goes in as it stands, without quotes or escaping, but still counts as an element and
  // gets its comma.
  w.raw(R"({"x":true})");
  w.endArray();
  w.key("b");
  w.value("c");
  w.endObject();
  EXPECT_EQ(w.str(), R"({"a":[1,null,{"x":true}],"b":"c"})");
}

TEST(JsonWriterEscape, EscapesQuotesControlsAndBadUtf8) {
  EXPECT_EQ(JsonWriter::escape("a\"b\\c\n\t\r\b\f\x01"), "a\\\"b\\\\c\\n\\t\\r\\b\\f\\u0001");
  EXPECT_EQ(JsonWriter::escape("caf\xC3\xA9"), "caf\xC3\xA9");
  // 0xFF can't occur in UTF-8 and is replaced by U+FFFD, the bytes EF BF BD. The output stays
  // valid, but the original byte is lost.
  EXPECT_EQ(JsonWriter::escape("bad\xFF!"), "bad\xEF\xBF\xBD!");
  // What is written parses back to the same text.
  const std::string tricky = "line\nbreak \"quoted\" \\ tab\t \x7F end";
  JsonWriter w(false);
  w.value(tricky);
  const JsonDocument document = JsonDocument::parse(w.str(), "escape.json");
  ReadContext context("escape.json");
  // The document is a bare string, so the root itself is read and no member look-up is needed.
  EXPECT_EQ(json::readString(context, document.root()), tricky);
}

} // namespace
} // namespace zoq::testing
