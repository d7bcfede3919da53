#pragma once
// JSON reading and writing used by content loading, snapshots and reflection.
//
// Reading goes through simdjson, but its header stays out of ours: the DOM element type is only
// forward-declared, and every access is one of the helpers below, which also keep track of where
// in the file the reader is so that errors can name the place.

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/function_ref.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace simdjson::dom {
class element;
} // namespace simdjson::dom

namespace zoq {

using JsonElement = simdjson::dom::element;

class Object;
class GameObject;
class TypeInfo;

/// Resolves references while content is read. Implemented by the content loader.
class ReferenceResolver {
public:
  virtual ~ReferenceResolver() = default;
  /// Object at a scene path ("/Root/Child"), or null.
  virtual GameObject* findObject(std::string_view path) = 0;
  /// Asset at a project-relative path, loaded on first use. Throws ContentError when it is missing.
  virtual Object* loadAsset(std::string_view path, const TypeInfo& expected) = 0;
};

/// Where a reader is: the file and the JSON pointer of the current value.
class ReadContext {
public:
  ReadContext(std::string file, ReferenceResolver* resolver = nullptr);

  [[nodiscard]] const std::string& file() const { return file_; }
  [[nodiscard]] ReferenceResolver* resolver() const { return resolver_; }
  void setResolver(ReferenceResolver* resolver) { resolver_ = resolver; }

  /// JSON pointer of the value being read, "" for the document itself.
  [[nodiscard]] std::string place() const;

  /// Throws a ContentError for the current place.
  [[noreturn]] void fail(const std::string& message) const;

  /// The key's text is not copied: it must outlive the push (a member name of the document being
  /// read, or a literal).
  void push(std::string_view key) { segments_.push_back(Segment{key, 0, false}); }
  void push(std::size_t index) { segments_.push_back(Segment{{}, index, true}); }
  void pop() { segments_.pop_back(); }

  /// Reading limited to plain values, which a scene reader uses to read each component while the
  /// file's objects are still being made: a reader about to resolve a reference that is not null,
  /// or to make an object a field owns, asks `deferObjects` first and, told to, leaves the value
  /// empty. The scene reader then reads the whole value again once every object exists.
  void setValuesOnly(bool valuesOnly) {
    valuesOnly_ = valuesOnly;
    deferred_ = false;
  }
  /// True when what the caller is about to find or make must wait; remembered until the next
  /// setValuesOnly.
  bool deferObjects() {
    if (!valuesOnly_) return false;
    deferred_ = true;
    return true;
  }
  /// Whether anything was left for later since reading was limited.
  [[nodiscard]] bool deferredObjects() const { return deferred_; }

  /// Keeps the current place for the lifetime of the scope.
  class Scope {
  public:
    Scope(ReadContext& context, std::string_view key) : context_(context) { context_.push(key); }
    Scope(ReadContext& context, std::size_t index) : context_(context) { context_.push(index); }
    ~Scope() { context_.pop(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    ReadContext& context_;
  };

private:
  std::string file_;
  ReferenceResolver* resolver_;
  // The place as the keys and indexes it is made of: a key is kept as a view of the caller's text
  // (a member name in the parsed document, or a literal), which outlives the scope that pushed it,
  // so nothing is copied until an error makes the place into text.
  struct Segment {
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;
  };
  std::vector<Segment> segments_;
  bool valuesOnly_ = false;
  bool deferred_ = false;
};

/// Largest content file read (JSON files, text assets, scenario files): past it the file is refused
/// as a content error before it is read (docs/limits.md).
inline constexpr std::uintmax_t kMaxContentFileBytes = std::uintmax_t{256} << 20;

/// TooLarge: the file is past kMaxContentFileBytes (nothing is read).
enum class FileReadResult { Done, CannotOpen, CannotRead, TooLarge };

/// Reads a whole file with one sized read into `out`, which is grown (never shrunk) to the
/// file's size plus `spare` bytes; the file's bytes are `out[0, size)`, followed by `spare` zero
/// bytes (room a JSON parser reads past the end). Every content file is read this way.
FileReadResult readWholeFile(const std::filesystem::path& path, std::string& out, std::size_t spare,
                             std::size_t& size);

/// A parsed JSON document. Owns the parser (taken from a pool of parsers kept at their working
/// size, and given back when the document goes) and the bytes it points into.
class JsonDocument {
public:
  JsonDocument();
  ~JsonDocument();
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;

  /// Parses `text`; a syntax error throws ContentError naming `file` and the line and column.
  static JsonDocument parse(std::string_view text, const std::string& file);
  /// Reads and parses a file. `displayName` is used in errors (defaults to the path).
  static JsonDocument load(const std::filesystem::path& path, const std::string& displayName = {});

  [[nodiscard]] const JsonElement& root() const;
  [[nodiscard]] const std::string& file() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace json {

enum class Kind { Null, Bool, Int, Number, String, Array, Object };

Kind kindOf(const JsonElement& value);
/// The kind as it reads in a message: "null", "a bool", "an integer", "a number", "a string", ...
const char* kindName(Kind kind);

bool readBool(ReadContext& context, const JsonElement& value);
std::int64_t readInt(ReadContext& context, const JsonElement& value);
/// Any JSON number; fails when it is not finite.
double readNumber(ReadContext& context, const JsonElement& value);
/// A number that fits a float and is finite.
float readFloat(ReadContext& context, const JsonElement& value);
std::string readString(ReadContext& context, const JsonElement& value);
std::string_view readStringView(ReadContext& context, const JsonElement& value);
bool isNull(const JsonElement& value);

/// `readObject` without its check for members written twice: for callers that tell members apart
/// more cheaply themselves (and refuse a second copy with the same message).
void readMembers(ReadContext& context, const JsonElement& value,
                 FunctionRef<void(std::string_view, const JsonElement&)> field);
/// Refuses `key` as a member written twice, at the current place.
[[noreturn]] void failWrittenTwice(ReadContext& context, std::string_view key);

/// An array of `minimum` to `capacity` numbers, each a float as readFloat reads it, into `out`;
/// returns the count. `badSize` is called with the count when it is out of range, and must throw.
std::size_t readFloats(ReadContext& context, const JsonElement& value, float* out, std::size_t minimum,
                       std::size_t capacity, FunctionRef<void(std::size_t)> badSize);

/// Calls `sized` with the element count, then `item` for each element (with the place pushed).
void readArray(ReadContext& context, const JsonElement& value, FunctionRef<void(std::size_t)> sized,
               FunctionRef<void(std::size_t, const JsonElement&)> item);
/// Calls `field` for each member in file order (with the place pushed).
void readObject(ReadContext& context, const JsonElement& value,
                FunctionRef<void(std::string_view, const JsonElement&)> field);
/// Member `key` of an object, or nullptr-like absent (returns false).
bool member(ReadContext& context, const JsonElement& object, std::string_view key, JsonElement& out);
/// Calls `found` with member `key` of an object, with its place pushed; false when it is absent.
/// (Usable without simdjson's header, unlike `member`.)
bool withMember(ReadContext& context, const JsonElement& object, std::string_view key,
                FunctionRef<void(const JsonElement&)> found);
void requireObject(ReadContext& context, const JsonElement& value);

} // namespace json

/// Deterministic JSON writer: fixed key order (as written), shortest round-trip numbers (a float is
/// written as a float: 0.1f is "0.1"), null for a non-finite number, two-space indentation when
/// pretty, with short arrays of plain values on one line.
class JsonWriter {
public:
  explicit JsonWriter(bool pretty = true);

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view name);
  void value(bool b);
  void value(std::int64_t i);
  void value(int i) { value(static_cast<std::int64_t>(i)); }
  void value(std::uint32_t i) { value(static_cast<std::int64_t>(i)); }
  void value(double d);
  void value(float f);
  void value(std::string_view s);
  void value(const char* s) { value(std::string_view(s)); }
  void null();
  /// Splices an already-encoded JSON value.
  void raw(std::string_view encoded);

  [[nodiscard]] const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

  /// The text of a JSON string literal for `s`, without the surrounding quotes.
  static std::string escape(std::string_view s);

private:
  void beforeValue();
  void newline();

  struct Open {
    std::size_t start; // offset of the opening bracket in out_
    bool first;        // nothing written inside yet
    bool nested;       // holds an object or an array
  };
  std::string out_;
  std::vector<Open> open_; // one per open container
  bool pretty_;
  bool afterKey_ = false;
};

/// Maps objects to the text written for references (scene paths, asset paths).
class ReferenceWriter {
public:
  virtual ~ReferenceWriter() = default;
  virtual std::string referenceText(const Object& object) = 0;
};

struct WriteContext {
  ReferenceWriter* references = nullptr;
};

} // namespace zoq
