/*
 * Reads JSON documents through simdjson and writes JSON text, with errors that name a file and a
 * place. A JsonDocument borrows a parser from a shared pool, parses into it and gives it back when
 * destroyed, so its elements must not outlive it. The reading helpers convert one element at a
 * time and fail through the ReadContext, whose open scopes spell out the JSON pointer. When
 * simdjson rejects a text, a second scanner goes over it to find the line and column. JsonWriter
 * keeps a stack of open objects and arrays, from which it decides on commas, indentation and which
 * short arrays fit on one line.
 */
#include "zoq/engine/reflect/json.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <type_traits>

namespace zoq {

// ---------------------------------------------------------------------------------------------
// Errors.

namespace {

// Joins the parts that are present, as in "a.json: /objects/0: expected a bool, found null". An
// empty file or place leaves no stray separator behind.
std::string composeError(const std::string& file, const std::string& place, const std::string& message) {
  std::string text;
  if (!file.empty()) text += file + ": ";
  if (!place.empty()) text += place + ": ";
  text += message;
  return text;
}

} // namespace

// The base class is initialised before the members, so the full text is composed from file and
// place before they are moved from.
ContentError::ContentError(std::string file, std::string place, const std::string& message)
    : std::runtime_error(composeError(file, place, message)), file_(std::move(file)), place_(std::move(place)),
      message_(message) {}

// ---------------------------------------------------------------------------------------------
// Read context.

ReadContext::ReadContext(std::string file, ReferenceResolver* resolver) : file_(std::move(file)), resolver_(resolver) {
  segments_.reserve(32); // deeper than most content, so reading seldom grows it
}

// The pointer is put together only when asked for, so a successful read pays for pushing and
// popping segments and not for building text. The key "a/b" followed by index 2 gives "/a~1b/2",
// and the root gives an empty text.
std::string ReadContext::place() const {
  std::string pointer;
  for (const Segment& part : segments_) {
    if (part.isIndex) {
      pointer += '/';
      pointer += std::to_string(part.index);
      continue;
    }
    const std::string_view segment = part.key;
    pointer += '/';
    // JSON pointer escaping: "~" is "~0" and "/" is "~1".
    for (char c : segment) {
      if (c == '~') pointer += "~0";
      else if (c == '/') pointer += "~1";
      else pointer += c;
    }
  }
  return pointer;
}

// Always throws. Callers rely on that: several go on without a return or a break after calling it.
void ReadContext::fail(const std::string& message) const { throw ContentError(file_, place(), message); }


// ---------------------------------------------------------------------------------------------
// Locating syntax errors.
//
// simdjson's DOM parser says what went wrong but not where. Only when it fails, this scanner walks
// the text again with the same grammar and limits and stops at the first fault, so the message can
// give a line and a column an author can go to.

namespace {

// The same limit simdjson applies by default, so the scanner stops at the level where the parser
// gave up.
constexpr std::size_t kMaxDepth = simdjson::DEFAULT_MAX_DEPTH;

// What the scanner found: a byte offset into the text and a message. The depth flag keeps a
// nesting fault apart from malformed text, since throwSyntaxError words the two differently.
struct SyntaxFault {
  bool found = false;
  std::size_t offset = 0;
  std::string detail;
  bool depth = false;
};

/// Length of the valid UTF-8 sequence starting at `s[i]` (a byte >= 0x80), or 0 when it is invalid.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  std::size_t length = 0;
  // The allowed range of the second byte. Some lead bytes narrow it: after 0xE0 it starts at 0xA0,
  // because anything lower would encode a character that fits in two bytes.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;        // overlong
    else if (c == 0xED) high = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;        // overlong
    else if (c == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and this test has to come before the
  // reads of the bytes that follow.
  if (i + length > s.size()) return 0;
  const unsigned char second = byte(i + 1);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return length;
}

// Walks a text by the JSON grammar without building values. A stack of open brackets takes the
// place of recursion, so deep nesting costs heap and not call stack. The token methods advance i_
// on success, or record fault_ and return false.
class SyntaxScanner {
public:
  explicit SyntaxScanner(std::string_view text) : s_(text) {}

  SyntaxFault run() {
    // What may come next. The two OrClose states for a key and a value exist only right after an
    // opening bracket, where an empty object or array may close at once.
    enum class Expect { Value, ValueOrClose, KeyOrClose, Key, Colon, CommaOrClose, End };
    Expect expect = Expect::Value;
    // The opening brackets not yet closed, innermost last. It is empty only before the first value
    // and after the document's value is complete.
    std::vector<char> open;
    while (true) {
      skipSpace();
      if (i_ >= s_.size()) {
        if (expect == Expect::End) return {};
        // With nothing open and a value still awaited, no value was ever begun, so the text holds
        // only white space or nothing.
        if (open.empty()) return fault(i_, "the document is empty");
        return fault(i_, open.back() == '{' ? "the document ends inside an object"
                                            : "the document ends inside an array");
      }
      const char c = s_[i_];
      switch (expect) {
      case Expect::End:
        return fault(i_, "unexpected text after the end of the document");
      case Expect::Colon:
        if (c != ':') return fault(i_, "expected ':' after a member name");
        ++i_;
        expect = Expect::Value;
        continue;
      case Expect::CommaOrClose: {
        const char close = open.back() == '{' ? '}' : ']';
        if (c == ',') {
          ++i_;
          // After a comma a closing bracket is no longer accepted, which is how a trailing comma
          // is caught: in "[1,]" the fault is at the bracket, with "expected a value".
          expect = open.back() == '{' ? Expect::Key : Expect::Value;
        } else if (c == close) {
          ++i_;
          open.pop_back();
          expect = open.empty() ? Expect::End : Expect::CommaOrClose;
        } else {
          return fault(i_, open.back() == '{' ? "expected ',' or '}' after an object member"
                                              : "expected ',' or ']' after an array element");
        }
        continue;
      }
      case Expect::KeyOrClose:
        if (c == '}') {
          ++i_;
          open.pop_back();
          expect = open.empty() ? Expect::End : Expect::CommaOrClose;
          continue;
        }
        [[fallthrough]];
      case Expect::Key:
        if (c != '"') return fault(i_, "expected a member name in double quotes");
        if (!string()) return fault_;
        expect = Expect::Colon;
        continue;
      case Expect::ValueOrClose:
        if (c == ']') {
          ++i_;
          open.pop_back();
          expect = open.empty() ? Expect::End : Expect::CommaOrClose;
          continue;
        }
        [[fallthrough]];
      case Expect::Value:
        break;
      }

      // A value.
      if (c == '{' || c == '[') {
        // Tested before the push, so the stack never grows beyond kMaxDepth and the fault points
        // at the bracket that would exceed it.
        if (open.size() + 1 > kMaxDepth) {
          SyntaxFault deep = fault(i_, "nesting too deep (more than " + std::to_string(kMaxDepth) + " levels)");
          deep.depth = true;
          return deep;
        }
        open.push_back(c);
        ++i_;
        expect = c == '{' ? Expect::KeyOrClose : Expect::ValueOrClose;
        continue;
      }
      bool ok = false;
      if (c == '"') ok = string();
      else if (c == 't') ok = literal("true");
      else if (c == 'f') ok = literal("false");
      else if (c == 'n') ok = literal("null");
      else if (c == '-' || (c >= '0' && c <= '9')) ok = number();
      else if (static_cast<unsigned char>(c) >= 0x80 && utf8SequenceLength(s_, i_) == 0)
        return fault(i_, "invalid UTF-8");
      else return fault(i_, "expected a value");
      if (!ok) return fault_;
      // A complete scalar ends the document when nothing is open; otherwise a comma or the
      // matching bracket must follow.
      expect = open.empty() ? Expect::End : Expect::CommaOrClose;
    }
  }

private:
  SyntaxFault fault(std::size_t at, std::string detail) {
    fault_ = SyntaxFault{true, at, std::move(detail), false};
    return fault_;
  }
  // Lets the token methods record a fault and return false in one statement. run() then returns
  // the recorded fault_.
  bool fail(std::size_t at, std::string detail) {
    fault(at, std::move(detail));
    return false;
  }

  void skipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }

  // A word or number has to end here, so "truex" and "12ab" are refused as a whole. The end of the
  // text counts as a delimiter, which allows a document that is a lone number.
  [[nodiscard]] bool atDelimiter() const {
    if (i_ >= s_.size()) return true;
    const char c = s_[i_];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ']' || c == '}' || c == ':';
  }

  bool literal(std::string_view word) {
    const std::size_t start = i_;
    if (s_.substr(i_, word.size()) != word) return fail(start, "unknown word (expected a value)");
    i_ += word.size();
    if (!atDelimiter()) return fail(start, "unknown word (expected a value)");
    return true;
  }

  [[nodiscard]] bool digit() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }

  // Follows the JSON number grammar: optional minus, digits without a leading zero, then optional
  // fraction and exponent. Faults are placed at the number's first character, not at the digit
  // that broke the rule.
  bool number() {
    const std::size_t start = i_;
    bool integral = true;
    if (s_[i_] == '-') ++i_;
    if (!digit()) return fail(start, "malformed number");
    if (s_[i_] == '0') {
      ++i_;
      // A zero may only stand alone before a fraction or an exponent: "0.5" is accepted and "012"
      // is not.
      if (digit()) return fail(start, "malformed number (leading zero)");
    } else {
      while (digit()) ++i_;
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      integral = false;
      ++i_;
      if (!digit()) return fail(start, "malformed number");
      while (digit()) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      integral = false;
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digit()) return fail(start, "malformed number");
      while (digit()) ++i_;
    }
    if (!atDelimiter()) return fail(start, "malformed number");

    const std::string_view text = s_.substr(start, i_ - start);
    if (integral) {
      // simdjson keeps integers exact: they must fit a 64-bit integer (signed, or unsigned when positive).
      bool fits = false;
      // The sign picks the type, so 18446744073709551615 still fits as unsigned, while
      // 18446744073709551616 and -9223372036854775809 are too large.
      if (text.front() == '-') {
        std::int64_t v = 0;
        fits = std::from_chars(text.data(), text.data() + text.size(), v).ec == std::errc{};
      } else {
        std::uint64_t v = 0;
        fits = std::from_chars(text.data(), text.data() + text.size(), v).ec == std::errc{};
      }
      if (!fits) return fail(start, "integer " + std::string(text) + " is too large");
    } else {
      // strtod needs a terminating null, which a view into the middle of the text does not have. A
      // number such as 1e999 becomes infinite and is refused.
      const std::string copy(text);
      const double v = std::strtod(copy.c_str(), nullptr);
      if (!std::isfinite(v)) return fail(start, "number " + copy + " is out of range (not finite)");
    }
    return true;
  }

  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  /// Reads \uXXXX at i_ (pointing at the backslash); -1 when malformed.
  long unicodeEscape() {
    // Six characters have to be left before any is read. string() also calls this for the second
    // half of a surrogate pair, where the text may hold something other than an escape.
    if (i_ + 6 > s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') return -1;
    long value = 0;
    for (std::size_t k = 2; k < 6; ++k) {
      const int h = hexValue(s_[i_ + k]);
      if (h < 0) return -1;
      value = value * 16 + h;
    }
    return value;
  }

  // Scans from the opening quote to just past the closing one. An unclosed string is reported at
  // its opening quote, other faults at the offending character.
  bool string() {
    const std::size_t start = i_;
    ++i_; // opening quote
    while (true) {
      if (i_ >= s_.size()) return fail(start, "a string is not closed");
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c == '\\') {
        if (i_ + 1 >= s_.size()) return fail(start, "a string is not closed");
        const char e = s_[i_ + 1];
        if (e == 'u') {
          const long unit = unicodeEscape();
          if (unit < 0) return fail(i_, "malformed \\u escape");
          // A low surrogate is valid only after a high one. Pairs are consumed together below, so
          // one met here stands alone.
          if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(i_, "lone low surrogate in a \\u escape");
          const std::size_t escapeStart = i_;
          i_ += 6;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long second = unicodeEscape();
            if (second < 0xDC00 || second > 0xDFFF) return fail(escapeStart, "lone high surrogate in a \\u escape");
            i_ += 6;
          }
          continue;
        }
        if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't')
          return fail(i_, "unknown escape sequence in a string");
        i_ += 2;
        continue;
      }
      if (c < 0x20) return fail(i_, "control character in a string (it must be escaped)");
      if (c >= 0x80) {
        const std::size_t length = utf8SequenceLength(s_, i_);
        if (length == 0) return fail(i_, "invalid UTF-8 in a string");
        // Steps over the whole character, so its continuation bytes are not examined as characters
        // of their own.
        i_ += length;
        continue;
      }
      ++i_;
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  SyntaxFault fault_;
};

std::string lineAndColumn(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t k = 0; k < offset; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) { // count characters, not UTF-8 continuation bytes
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Runs only after the parser has failed, so the second pass costs nothing for valid files. The
// text must be the one the parser was given, without byte order mark, for the position to agree
// with the fault.
[[noreturn]] void throwSyntaxError(std::string_view text, const std::string& file, simdjson::error_code error) {
  SyntaxFault fault = SyntaxScanner(text).run();
  if (error == simdjson::DEPTH_ERROR) {
    throw ContentError(file, fault.found ? lineAndColumn(text, fault.offset) : std::string(),
                       fault.found && fault.depth ? fault.detail
                                                  : "nesting too deep (more than " + std::to_string(kMaxDepth) +
                                                        " levels)");
  }
  // These are failures of memory or capacity and say nothing about the text, so no position is
  // given even if the scanner found a fault.
  if (error == simdjson::MEMALLOC || error == simdjson::CAPACITY) {
    throw ContentError(file, "", std::string("cannot parse: ") + simdjson::error_message(error));
  }
  if (fault.found) {
    if (fault.depth) throw ContentError(file, lineAndColumn(text, fault.offset), fault.detail);
    throw ContentError(file, lineAndColumn(text, fault.offset), "malformed JSON: " + fault.detail);
  }
  // The scanner found nothing wrong, so only the parser's own message is left to report, without a
  // place.
  throw ContentError(file, "", std::string("malformed JSON: ") + simdjson::error_message(error));
}

// Drops the three bytes of a UTF-8 byte order mark from the view. Columns are then counted from
// the first real character.
std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Documents.

namespace {

/// A parser and a buffer for file bytes, both kept at their largest size between documents: a
/// parser's first document of a size costs its allocation and the page faults of touching it,
/// several times the parse itself for a large scene.
struct ParserSlot {
  simdjson::dom::parser parser;
  std::string bytes;
};

/// Parsers not in use, shared by every thread (a document may be read on any thread). Never
/// destroyed, like the engine's other process-wide tables: a document may outlive static objects.
class ParserPool {
public:
  // Hands out the slot returned last, or makes a new one when none is free. The allocation happens
  // outside the lock, so other threads do not wait for it.
  std::unique_ptr<ParserSlot> take() {
    {
      const std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<ParserSlot> slot = std::move(free_.back());
        free_.pop_back();
        return slot;
      }
    }
    return std::make_unique<ParserSlot>();
  }
  // Takes ownership. A slot that is not put back into the list is freed when the parameter is
  // destroyed.
  void give(std::unique_ptr<ParserSlot> slot) {
    // A huge document's buffers are not worth keeping for the next one.
    if (slot->parser.capacity() > kKeepCapacity) return;
    // Here only the byte buffer is too big. Swapping with an empty string releases its memory,
    // which clear() would not do, and the parser is still kept.
    if (slot->bytes.capacity() > kKeepCapacity) std::string().swap(slot->bytes);
    const std::lock_guard lock(mutex_);
    // At most kKeep idle slots are stored. More documents may be open at once; their extra slots
    // are freed instead of pooled.
    if (free_.size() < kKeep) free_.push_back(std::move(slot));
  }

private:
  static constexpr std::size_t kKeep = 4;                       // documents open at once, nested
  static constexpr std::size_t kKeepCapacity = std::size_t{64} << 20;
  std::mutex mutex_;
  std::vector<std::unique_ptr<ParserSlot>> free_;
};

ParserPool& parserPool() {
  static ParserPool& pool = *new ParserPool;
  return pool;
}

} // namespace

// Holds a document's parser together with the root element, which refers to memory inside that
// parser. Each document therefore needs a slot of its own, and parsing again in the same slot
// invalidates the earlier elements.
struct JsonDocument::Impl {
  std::unique_ptr<ParserSlot> slot = parserPool().take();
  simdjson::dom::element root;
  std::string file;

  Impl() = default;
  // A copy would have a root pointing into another document's parser, so copying is ruled out.
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    // From here on the slot may serve another document, on any thread, and elements or string
    // views taken from this one are no longer valid.
    if (slot) parserPool().give(std::move(slot));
  }

  /// Parses `bytes`, which need no room after them (the parser copies them into its own).
  void parse(std::string_view bytes, const std::string& name) {
    file = name;
    bytes = withoutByteOrderMark(bytes);
    // The last argument tells simdjson to copy the text into a padded buffer, because the caller's
    // bytes may end right at the end of their memory.
    if (const simdjson::error_code error = slot->parser.parse(bytes.data(), bytes.size(), true).get(root);
        error != simdjson::SUCCESS) {
      throwSyntaxError(bytes, file, error);
    }
  }

  /// Parses the slot's own bytes in place: the buffer has the parser's padding after them.
  void parseOwnBytes(std::size_t size, const std::string& name) {
    file = name;
    std::string_view bytes(slot->bytes.data(), size);
    bytes = withoutByteOrderMark(bytes);
    // No copy is made this time. Skipping a byte order mark moves only the start of the view, so
    // the padding after its end is still in place.
    if (const simdjson::error_code error = slot->parser.parse(bytes.data(), bytes.size(), false).get(root);
        error != simdjson::SUCCESS) {
      throwSyntaxError(bytes, file, error);
    }
  }
};

// Parses "null" so that even a default document has a valid root to ask for its kind. parse() and
// load() start from such a document and replace its content.
JsonDocument::JsonDocument() : impl_(std::make_unique<Impl>()) { impl_->parse("null", {}); }
// The destructor and the moves are defined here because unique_ptr needs the complete Impl to
// delete it.
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

// The file name is not opened; it only serves as the file named in errors.
JsonDocument JsonDocument::parse(std::string_view text, const std::string& file) {
  JsonDocument document;
  document.impl_->parse(text, file);
  return document;
}

// Checks the path first, so that a missing file and a directory get messages of their own. The
// display name, when given, replaces the path in errors.
JsonDocument JsonDocument::load(const std::filesystem::path& path, const std::string& displayName) {
  const std::string name = displayName.empty() ? path.string() : displayName;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) throw ContentError(name, "", "file not found");
  if (!std::filesystem::is_regular_file(status)) throw ContentError(name, "", "not a regular file");
  JsonDocument document;
  // The file is read straight into the slot's buffer, with simdjson's padding as spare room, so
  // that parseOwnBytes can work without another copy.
  std::string& bytes = document.impl_->slot->bytes;
  std::size_t size = 0;
  switch (readWholeFile(path, bytes, simdjson::SIMDJSON_PADDING, size)) {
  case FileReadResult::Done: break;
  case FileReadResult::CannotOpen: throw ContentError(name, "", "cannot open the file");
  case FileReadResult::CannotRead: throw ContentError(name, "", "cannot read the file");
  case FileReadResult::TooLarge: throw ContentError(name, "", "the file is larger than the 256 MB a content file may be");
  }
  document.impl_->parseOwnBytes(size, name);
  return document;
}

// Reads a file into a buffer that may be reused. On success size is the number of bytes read,
// while out may be longer and hold old data beyond the zeroed spare bytes, so callers must go by
// size and not by out.size().
FileReadResult readWholeFile(const std::filesystem::path& path, std::string& out, std::size_t spare,
                             std::size_t& size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileReadResult::CannotOpen;
  // Closes the descriptor on each return path below, including the failures.
  struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size < 0) return FileReadResult::CannotRead;
  // Refused before anything is read: a content file past the limit would cost its size in memory.
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxContentFileBytes) return FileReadResult::TooLarge;
  size = static_cast<std::size_t>(info.st_size);
  // Grown without being cleared: the bytes are read over whatever the buffer held.
  if (out.size() < size + spare) out.resize(size + spare);
  std::size_t done = 0;
  // read may deliver fewer bytes than asked for, so the loop goes on until the expected size is
  // reached. Bytes appended to the file after fstat are not read.
  while (done < size) {
    const ssize_t got = ::read(fd, out.data() + done, size - done);
    // A signal interrupted the call before any data arrived; that is no failure, so the read is
    // tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileReadResult::CannotRead;
    if (got == 0) break; // the file got shorter since fstat
    done += static_cast<std::size_t>(got);
  }
  // Set again from what was really read, which is less when the file shrank meanwhile.
  size = done;
  // The buffer may still hold text of a longer, earlier file, so the spare bytes right after the
  // content are cleared.
  std::fill_n(out.data() + size, std::min(spare, out.size() - size), '\0');
  return FileReadResult::Done;
}

// The reference points into the Impl on the heap, so it survives moving the document but not
// destroying it.
const JsonElement& JsonDocument::root() const { return impl_->root; }
const std::string& JsonDocument::file() const { return impl_->file; }

// ---------------------------------------------------------------------------------------------
// Reading helpers.

namespace json {

namespace {

[[noreturn]] void failKind(ReadContext& context, Kind expected, const JsonElement& value) {
  context.fail(std::string("expected ") + kindName(expected) + ", found " + kindName(kindOf(value)));
}

// Gives the shortest text that reads back as the same double, so messages show 2.5 rather than a
// long expansion.
std::string formatNumber(double d) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d);
  return std::string(buffer.data(), result.ptr);
}

} // namespace

// Both integer types of simdjson count as Int, including values too large for a signed integer.
// Those are turned down only when readInt is asked for the value.
Kind kindOf(const JsonElement& value) {
  switch (value.type()) {
  case simdjson::dom::element_type::ARRAY: return Kind::Array;
  case simdjson::dom::element_type::OBJECT: return Kind::Object;
  case simdjson::dom::element_type::INT64:
  case simdjson::dom::element_type::UINT64: return Kind::Int;
  case simdjson::dom::element_type::DOUBLE: return Kind::Number;
  case simdjson::dom::element_type::STRING: return Kind::String;
  case simdjson::dom::element_type::BOOL: return Kind::Bool;
  case simdjson::dom::element_type::NULL_VALUE: return Kind::Null;
  }
  return Kind::Null;
}

const char* kindName(Kind kind) {
  switch (kind) {
  case Kind::Null: return "null";
  case Kind::Bool: return "a bool";
  case Kind::Int: return "an integer";
  case Kind::Number: return "a number";
  case Kind::String: return "a string";
  case Kind::Array: return "an array";
  case Kind::Object: return "an object";
  }
  return "a value";
}

bool readBool(ReadContext& context, const JsonElement& value) {
  bool b = false;
  if (value.get_bool().get(b) != simdjson::SUCCESS) failKind(context, Kind::Bool, value);
  return b;
}

// Accepts integers and doubles with a whole value: 1e3 gives 1000, and 2.5 fails.
std::int64_t readInt(ReadContext& context, const JsonElement& value) {
  switch (value.type()) {
  case simdjson::dom::element_type::INT64: return value.get_int64().value_unsafe();
  case simdjson::dom::element_type::UINT64:
    // simdjson uses the unsigned type only for integers above the signed maximum, so a value that
    // arrives here cannot fit. fail throws, so control does not run into the next case.
    context.fail("integer " + std::to_string(value.get_uint64().value_unsafe()) + " is out of range");
  case simdjson::dom::element_type::DOUBLE: {
    // 3.0 or 1e3 name an integer exactly; 2.5 does not.
    const double d = value.get_double().value_unsafe();
    if (std::trunc(d) != d) context.fail("expected an integer, found " + formatNumber(d));
    // The limit is 2 to the power 63. Its negative still fits and is allowed, while the positive
    // value is one too many, hence the two different comparisons. The test must precede the cast,
    // which is undefined out of range.
    if (d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
      context.fail("integer " + formatNumber(d) + " is out of range");
    return static_cast<std::int64_t>(d);
  }
  default: failKind(context, Kind::Int, value);
  }
}

// Accepts integers as well as doubles. Integers beyond 2 to the power 53 may be rounded to the
// nearest double.
double readNumber(ReadContext& context, const JsonElement& value) {
  double d = 0.0;
  switch (value.type()) {
  case simdjson::dom::element_type::INT64: d = static_cast<double>(value.get_int64().value_unsafe()); break;
  case simdjson::dom::element_type::UINT64: d = static_cast<double>(value.get_uint64().value_unsafe()); break;
  case simdjson::dom::element_type::DOUBLE: d = value.get_double().value_unsafe(); break;
  default: failKind(context, Kind::Number, value);
  }
  if (!std::isfinite(d)) context.fail("expected a finite number");
  return d;
}

float readFloat(ReadContext& context, const JsonElement& value) {
  const double d = readNumber(context, value);
  // Anything that rounds to the largest float is in range: the shortest text of FLT_MAX,
  // "3.4028235e+38", is itself a little above it. The limit is half a float step past FLT_MAX.
  constexpr double kLimit = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
  // A value exactly on the limit would round to infinity, so it is refused as well. 3.4028235e38
  // passes and 1e39 does not; very small values round towards zero without an error.
  if (std::fabs(d) >= kLimit) {
    context.fail("number " + formatNumber(d) + " is out of range for a float");
  }
  return static_cast<float>(d);
}

std::string readString(ReadContext& context, const JsonElement& value) {
  return std::string(readStringView(context, value));
}

// The view points into the document's memory and is valid only as long as the document is.
// readString makes a copy for callers that keep the text.
std::string_view readStringView(ReadContext& context, const JsonElement& value) {
  std::string_view s;
  if (value.get_string().get(s) != simdjson::SUCCESS) failKind(context, Kind::String, value);
  return s;
}

bool isNull(const JsonElement& value) { return value.is_null(); }

// Calls sized once with the element count before the first item, even for an empty array, so a
// caller can prepare its storage. Items then follow in document order.
void readArray(ReadContext& context, const JsonElement& value, FunctionRef<void(std::size_t)> sized,
               FunctionRef<void(std::size_t, const JsonElement&)> item) {
  simdjson::dom::array array;
  if (value.get_array().get(array) != simdjson::SUCCESS) failKind(context, Kind::Array, value);
  sized(array.size());
  std::size_t index = 0;
  for (const simdjson::dom::element element : array) {
    // The scope adds the index to the context's place for this one round, so a failure inside item
    // names the exact element.
    ReadContext::Scope scope(context, index);
    item(index, element);
    ++index;
  }
}

void readObject(ReadContext& context, const JsonElement& value,
                FunctionRef<void(std::string_view, const JsonElement&)> field) {
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) failKind(context, Kind::Object, value);

  // A member written twice would silently lose one of its values: refuse it. Objects are small,
  // so a pairwise check as the members are read is cheapest up to a few dozen members (each key is
  // read once, and a large file's keys are far apart in memory); beyond that a sorted copy of the
  // keys is checked first. Either way the read stops at the second of the two.
  const std::size_t count = object.size();
  constexpr std::size_t kPairwise = 24;
  if (count <= kPairwise) {
    // Keys are compared whole only when their lengths and first and last characters agree.
    const auto tagOf = [](std::string_view key) -> std::uint32_t {
      if (key.empty()) return 0;
      // Puts length, first and last character into separate bits. For "name" that is 4, 0x6E and
      // 0x65, giving 0x46E65. Different tags prove the keys different; equal tags still need the
      // full comparison.
      return (static_cast<std::uint32_t>(key.size()) << 16) ^
             (static_cast<std::uint32_t>(static_cast<unsigned char>(key.front())) << 8) ^
             static_cast<unsigned char>(key.back());
    };
    // Left unset on purpose: only the first n entries are read, and clearing them would cost
    // more than the check itself on the many small objects of a scene.
    std::array<const char*, kPairwise> starts; // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::array<std::size_t, kPairwise> sizes;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::array<std::uint32_t, kPairwise> tags; // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::size_t n = 0;
    for (const simdjson::dom::key_value_pair member : object) {
      const std::string_view key = member.key;
      const std::uint32_t tag = tagOf(key);
      // Pushed before the comparison, so the error for a repeated member already carries its key
      // in the place.
      ReadContext::Scope scope(context, key);
      for (std::size_t k = 0; k < n; ++k)
        if (tags[k] == tag && sizes[k] == key.size() && std::string_view(starts[k], key.size()) == key) {
          failWrittenTwice(context, key);
        }
      tags[n] = tag;
      sizes[n] = key.size();
      starts[n++] = key.data();
      // Members are handed on while the check is still running, so field has already seen the
      // earlier members when a later one turns out to be a repeat.
      field(key, member.value);
    }
    return;
  }

  std::vector<std::string_view> keys;
  keys.reserve(count);
  for (const simdjson::dom::key_value_pair member : object) keys.push_back(member.key);
  std::sort(keys.begin(), keys.end());
  // Sorting brings equal keys next to each other. On this path duplicates are found before field
  // is called for the first time.
  if (auto it = std::adjacent_find(keys.begin(), keys.end()); it != keys.end()) {
    const std::string_view duplicate = *it;
    bool seen = false;
    // Goes through the members in document order to fail at the second occurrence, with the key
    // pushed as part of the place.
    for (const simdjson::dom::key_value_pair member : object) {
      if (member.key != duplicate) continue;
      if (seen) {
        ReadContext::Scope scope(context, member.key);
        failWrittenTwice(context, duplicate);
      }
      seen = true;
    }
  }
  for (const simdjson::dom::key_value_pair member : object) {
    ReadContext::Scope scope(context, member.key);
    field(member.key, member.value);
  }
}

void failWrittenTwice(ReadContext& context, std::string_view key) {
  context.fail("member '" + std::string(key) + "' is written twice");
}

// Fills out without a callback for each number and returns how many were written. Entries past
// that count keep their old values.
std::size_t readFloats(ReadContext& context, const JsonElement& value, float* out, std::size_t minimum,
                       std::size_t capacity, FunctionRef<void(std::size_t)> badSize) {
  simdjson::dom::array array;
  if (value.get_array().get(array) != simdjson::SUCCESS) failKind(context, Kind::Array, value);
  const std::size_t size = array.size();
  // One float is written per element below, so badSize has to leave by throwing when the size is
  // above the capacity.
  if (size < minimum || size > capacity) badSize(size);
  // The common case read inline: a number well inside a float's range. Anything else goes through
  // readFloat with its place pushed, for the same result or the same error.
  constexpr double kPlainLimit = static_cast<double>(std::numeric_limits<float>::max());
  std::size_t index = 0;
  for (const simdjson::dom::element element : array) {
    double d = 0.0;
    const auto type = element.type();
    if (type == simdjson::dom::element_type::DOUBLE) d = element.get_double().value_unsafe();
    else if (type == simdjson::dom::element_type::INT64) d = static_cast<double>(element.get_int64().value_unsafe());
    else d = kPlainLimit * 2.0;
    if (std::fabs(d) <= kPlainLimit) {
      out[index] = static_cast<float>(d);
    } else {
      ReadContext::Scope scope(context, index);
      out[index] = readFloat(context, element);
    }
    ++index;
  }
  return size;
}

// Unlike readObject this does not look for members written twice, and both would reach field. A
// caller that cares has to notice the repeat and can report it with failWrittenTwice.
void readMembers(ReadContext& context, const JsonElement& value,
                 FunctionRef<void(std::string_view, const JsonElement&)> field) {
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) failKind(context, Kind::Object, value);
  for (const simdjson::dom::key_value_pair member : object) {
    ReadContext::Scope scope(context, member.key);
    field(member.key, member.value);
  }
}

// Returns false when the key is absent, which is no error, but fails when the value is not an
// object. The key is not added to the place; withMember does that while its callback runs.
bool member(ReadContext& context, const JsonElement& object, std::string_view key, JsonElement& out) {
  simdjson::dom::object members;
  if (object.get_object().get(members) != simdjson::SUCCESS) failKind(context, Kind::Object, object);
  return members.at_key(key).get(out) == simdjson::SUCCESS;
}

bool withMember(ReadContext& context, const JsonElement& object, std::string_view key,
                FunctionRef<void(const JsonElement&)> found) {
  simdjson::dom::element value;
  if (!member(context, object, key, value)) return false;
  ReadContext::Scope scope(context, key);
  found(value);
  return true;
}

void requireObject(ReadContext& context, const JsonElement& value) {
  if (!value.is_object()) failKind(context, Kind::Object, value);
}

} // namespace json

// ---------------------------------------------------------------------------------------------
// Writing.

namespace {

// Arrays of plain values up to this width are written on one line ("[0, 1.5, 0]").
constexpr std::size_t kInlineArrayWidth = 100;

// Uses to_chars, which ignores the locale and writes the shortest text that reads back to the same
// value. A whole double such as 2.0 comes out as "2".
template <class T>
void appendNumber(std::string& out, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    // "-0" would read back as the integer 0; "-0.0" keeps the sign.
    if (value == T(0) && std::signbit(value)) {
      out += "-0.0";
      return;
    }
  }
  std::array<char, 40> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

} // namespace

JsonWriter::JsonWriter(bool pretty) : pretty_(pretty) {}

// Indents by two spaces for each open level. The end methods remove their level first, so a
// closing bracket lines up with the line that opened it.
void JsonWriter::newline() {
  if (!pretty_) return;
  out_ += '\n';
  out_.append(2 * open_.size(), ' ');
}

// Writes the comma and line break due before a value or key. After a key neither is wanted, as the
// value continues its line. Each value must pass through here exactly once, or commas would be
// missing or doubled.
void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (open_.empty()) return;
  if (!open_.back().first) out_ += ',';
  open_.back().first = false;
  newline();
}

void JsonWriter::beginObject() {
  beforeValue();
  // Tells the enclosing array that it holds more than plain values, which keeps endArray from
  // folding it.
  if (!open_.empty()) open_.back().nested = true;
  out_ += '{';
  // Records where the bracket stands in the output, that nothing has been written inside yet, and
  // that no nested value was seen.
  open_.push_back(Open{out_.size() - 1, true, false});
}

// Needs an object to be open. An empty one is closed on the same line as "{}".
void JsonWriter::endObject() {
  const bool empty = open_.back().first;
  open_.pop_back();
  if (!empty) newline();
  out_ += '}';
}

void JsonWriter::beginArray() {
  beforeValue();
  if (!open_.empty()) open_.back().nested = true;
  out_ += '[';
  open_.push_back(Open{out_.size() - 1, true, false});
}

void JsonWriter::endArray() {
  // Copied, because the entry is popped before its fields are used.
  const Open level = open_.back();
  open_.pop_back();
  if (level.first) {
    out_ += ']';
    return;
  }
  newline();
  out_ += ']';
  if (!pretty_ || level.nested) return;
  // Only plain values inside: fold the array onto one line when it is short. Newlines in the
  // output are always the writer's own (strings escape theirs), so folding is a text rewrite.
  std::string folded;
  // Builds the one-line form beside the output, which stays untouched in case the result is too
  // wide.
  folded.reserve(out_.size() - level.start);
  for (std::size_t k = level.start; k < out_.size(); ++k) {
    if (out_[k] == '\n') {
      while (k + 1 < out_.size() && out_[k + 1] == ' ') ++k;
      // A line break after a comma becomes one space and other breaks vanish, so 1 and 2 on lines
      // of their own become "[1, 2]". The opening bracket is copied first, so folded is never
      // empty here.
      if (folded.back() == ',') folded += ' ';
      continue;
    }
    folded += out_[k];
  }
  // The width counts the brackets and what lies between them, but not the indentation or key in
  // front.
  if (folded.size() > kInlineArrayWidth) return;
  out_.resize(level.start);
  out_ += folded;
}

// The comma and line break go before the key; afterKey_ then makes the next value follow directly.
// Exactly one value has to be written after each key.
void JsonWriter::key(std::string_view name) {
  beforeValue();
  out_ += '"';
  out_ += escape(name);
  out_ += pretty_ ? "\": " : "\":";
  afterKey_ = true;
}

void JsonWriter::value(bool b) {
  beforeValue();
  out_ += b ? "true" : "false";
}

void JsonWriter::value(std::int64_t i) {
  beforeValue();
  appendNumber(out_, i);
}

void JsonWriter::value(double d) {
  // JSON has no text for infinities or NaN, so null is written instead. This comes before
  // beforeValue because null() calls it too.
  if (!std::isfinite(d)) {
    null();
    return;
  }
  beforeValue();
  appendNumber(out_, d);
}

void JsonWriter::value(float f) {
  if (!std::isfinite(f)) {
    null();
    return;
  }
  beforeValue();
  // Written from the float itself, so 0.1f reads "0.1", not "0.10000000149011612".
  appendNumber(out_, f);
}

void JsonWriter::value(std::string_view s) {
  beforeValue();
  out_ += '"';
  out_ += escape(s);
  out_ += '"';
}

void JsonWriter::null() {
  beforeValue();
  out_ += "null";
}

// Inserts text that must already be valid JSON; it is neither checked nor indented again. If it
// contains line breaks, the enclosing array is marked as nested, since folding would rewrite them.
void JsonWriter::raw(std::string_view encoded) {
  beforeValue();
  if (!open_.empty() && encoded.find('\n') != std::string_view::npos) open_.back().nested = true;
  out_ += encoded;
}

std::string JsonWriter::escape(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    default:
      if (c < 0x20) {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      } else if (c >= 0x80) {
        // Keep valid UTF-8 as it is; an invalid byte becomes U+FFFD so the output stays readable JSON.
        const std::size_t length = utf8SequenceLength(s, i);
        if (length == 0) {
          out += "\xEF\xBF\xBD";
          // Only one byte is skipped, so a valid character right after a broken one is still kept.
          ++i;
        } else {
          out.append(s.substr(i, length));
          i += length;
        }
        // This branch has already moved i past what it handled, so it must skip the increment
        // below.
        continue;
      } else {
        out += static_cast<char>(c);
      }
    }
    ++i;
  }
  return out;
}

} // namespace zoq
