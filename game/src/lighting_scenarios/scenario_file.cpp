// Reading scenario files straight into the records.
//
// A scenario file is large and almost all numbers (a few megabytes of probe coefficients and
// lightmap placements), and it is read while the story plays, so it is parsed with a parser kept
// for the purpose and walked directly into the records, not through the reflection tables: that
// walk (the place kept as text at every step, a type-erased codec for every value) measured more
// than the parse itself. The type checks are the ones the reflected reader makes (same messages,
// same places); unlike it, this reader skips members it does not know or that are written twice,
// since scenario files come from tools that may be newer than the build. The place is made into
// text only for a message.

#include "zoq/game/lighting_scenarios/scenario_file.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/reflect/json.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end_base.hpp"

#include "scenario_cache.hpp"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

namespace zoq::game {

namespace {

namespace dom = simdjson::dom;

std::string formatNumber(double d) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d);
  return std::string(buffer.data(), result.ptr);
}

class ScenarioReader {
public:
  /// Warnings go to `warnings` when given (a read off the main thread logs nothing), else to the log.
  ScenarioReader(const std::string& file, std::vector<std::string>* warnings) : file_(file), warnings_(warnings) {}

  LightingScenarioModel read(dom::element root) {
    LightingScenarioModel model;
    static constexpr std::array<std::string_view, 12> kNames{
        "uid",         "lightmapsMode",   "lightmaps",     "lightmapsDir", "lightmapsShadow", "materials",
        "lightProbes", "gameObjectInfos", "rendererInfos", "terrainInfos", "flareInfos",      "lightInfos"};
    readMembers(root, kNames, LightingScenarioModel::staticType().name(), [&](std::size_t index, dom::element value) {
      switch (index) {
      case 0: readString(value, model.uid); break;
      case 1: model.lightmapsMode = readInt(value); break;
      case 2:
        readOptionalArray(value, model.lightmaps, [&](dom::element v, std::string& s) { readString(v, s); });
        break;
      case 3:
        readOptionalArray(value, model.lightmapsDir, [&](dom::element v, std::string& s) { readString(v, s); });
        break;
      case 4:
        readOptionalArray(value, model.lightmapsShadow, [&](dom::element v, std::string& s) { readString(v, s); });
        break;
      case 5:
        readOptionalArray(value, model.materials, [&](dom::element v, std::string& s) { readString(v, s); });
        break;
      case 6:
        readOptionalArray(value, model.lightProbes,
                          [&](dom::element v, SphericalHarmonicsModel& r) { readProbe(v, r); });
        break;
      case 7:
        readOptionalArray(value, model.gameObjectInfos, [&](dom::element v, GameObjectModel& r) { readRecord(v, r); });
        break;
      case 8:
        readOptionalArray(value, model.rendererInfos, [&](dom::element v, RendererModel& r) { readRecord(v, r); });
        break;
      case 9:
        readOptionalArray(value, model.terrainInfos, [&](dom::element v, TerrainModel& r) { readRecord(v, r); });
        break;
      case 10:
        readOptionalArray(value, model.flareInfos, [&](dom::element v, FlareModel& r) { readRecord(v, r); });
        break;
      default:
        readOptionalArray(value, model.lightInfos, [&](dom::element v, LightModel& r) { readRecord(v, r); });
        break;
      }
    });
    return model;
  }

private:
  // --- places: kept as views and indexes, and made into a JSON pointer only for a message ---

  struct Segment {
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;
  };

  void push(std::string_view key) {
    if (depth_ < path_.size()) path_[depth_] = Segment{key, 0, false};
    ++depth_;
  }
  void push(std::size_t index) {
    if (depth_ < path_.size()) path_[depth_] = Segment{{}, index, true};
    ++depth_;
  }
  void pop() { --depth_; }

  [[nodiscard]] std::string place() const {
    std::string pointer;
    for (std::size_t i = 0; i < depth_ && i < path_.size(); ++i) {
      pointer += '/';
      if (path_[i].isIndex) {
        pointer += std::to_string(path_[i].index);
        continue;
      }
      for (const char c : path_[i].key) {
        if (c == '~')
          pointer += "~0";
        else if (c == '/')
          pointer += "~1";
        else
          pointer += c;
      }
    }
    return pointer;
  }

  [[noreturn]] void fail(const std::string& message) const { throw ScenarioFileError(file_, place(), message); }

  /// Reports a member skipped at the current place, once per kind of record and member name for the
  /// whole file (a member of a record kind repeats in every record).
  void skip(const std::string& typeName, std::string_view key, const std::string& message) {
    for (const auto& [type, name] : skipped_)
      if (type == typeName && name == key) return;
    skipped_.emplace_back(typeName, std::string(key));
    std::string line = file_ + ": " + place() + ": " + message;
    if (warnings_ != nullptr)
      warnings_->push_back(std::move(line));
    else
      log::warning(line);
  }

  static json::Kind kindOf(dom::element value) {
    switch (value.type()) {
    case dom::element_type::ARRAY: return json::Kind::Array;
    case dom::element_type::OBJECT: return json::Kind::Object;
    case dom::element_type::INT64:
    case dom::element_type::UINT64: return json::Kind::Int;
    case dom::element_type::DOUBLE: return json::Kind::Number;
    case dom::element_type::STRING: return json::Kind::String;
    case dom::element_type::BOOL: return json::Kind::Bool;
    case dom::element_type::NULL_VALUE: return json::Kind::Null;
    }
    return json::Kind::Null;
  }

  [[noreturn]] void failKind(json::Kind expected, dom::element value) const {
    fail(std::string("expected ") + json::kindName(expected) + ", found " + json::kindName(kindOf(value)));
  }

  // --- values ---

  void readString(dom::element value, std::string& out) const {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) failKind(json::Kind::String, value);
    out.assign(text);
  }

  bool readBool(dom::element value) const {
    bool b = false;
    if (value.get_bool().get(b) != simdjson::SUCCESS) failKind(json::Kind::Bool, value);
    return b;
  }

  int readInt(dom::element value) const {
    std::int64_t i = 0;
    switch (value.type()) {
    case dom::element_type::INT64: i = value.get_int64().value_unsafe(); break;
    case dom::element_type::UINT64:
      fail("integer " + std::to_string(value.get_uint64().value_unsafe()) + " is out of range");
    case dom::element_type::DOUBLE: {
      // 3.0 or 1e3 name an integer exactly; 2.5 does not.
      const double d = value.get_double().value_unsafe();
      if (std::trunc(d) != d) fail("expected an integer, found " + formatNumber(d));
      if (d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        fail("integer " + formatNumber(d) + " is out of range");
      i = static_cast<std::int64_t>(d);
      break;
    }
    default: failKind(json::Kind::Int, value);
    }
    if (!std::in_range<int>(i)) fail("integer " + std::to_string(i) + " is out of range");
    return static_cast<int>(i);
  }

  float readFloat(dom::element value) const {
    double d = 0.0;
    switch (value.type()) {
    case dom::element_type::DOUBLE: d = value.get_double().value_unsafe(); break;
    case dom::element_type::INT64: d = static_cast<double>(value.get_int64().value_unsafe()); break;
    case dom::element_type::UINT64: d = static_cast<double>(value.get_uint64().value_unsafe()); break;
    default: failKind(json::Kind::Number, value);
    }
    // Anything that rounds to the largest float is in range (the shortest text of FLT_MAX is itself
    // a little above it): the limit is half a float step past FLT_MAX.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
    if (!(std::fabs(d) < kLimit)) fail("number " + formatNumber(d) + " is out of range for a float");
    return static_cast<float>(d);
  }

  // --- containers ---

  /// Reads each member of an object: `read(index, value)` for a member named `names[index]`.
  template <std::size_t N, class Read>
  void readMembers(dom::element value, const std::array<std::string_view, N>& names, const std::string& typeName,
                   Read&& read) {
    static_assert(N <= 32);
    dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS) failKind(json::Kind::Object, value);
    std::uint32_t seen = 0;
    std::size_t expected = 0;
    for (const dom::key_value_pair member : object) {
      // Files list members in record order, so the one after the last is tried first.
      std::size_t index = N;
      if (expected < N && member.key == names[expected]) {
        index = expected;
      } else {
        for (std::size_t i = 0; i < N; ++i) {
          if (member.key == names[i]) {
            index = i;
            break;
          }
        }
      }
      push(member.key);
      // A file written by a newer tool may carry members this reader does not know, or write one
      // twice: such members are skipped, so that the lighting still switches.
      if (index == N) {
        skip(typeName, member.key, "unknown member '" + std::string(member.key) + "' of " + typeName + " skipped");
        pop();
        continue;
      }
      if ((seen & (1u << index)) != 0) {
        skip(typeName, member.key, "member '" + std::string(member.key) + "' written again skipped; the first counts");
        pop();
        continue;
      }
      seen |= 1u << index;
      read(index, member.value);
      pop();
      expected = index + 1;
    }
  }

  template <class T, class ReadItem>
  void readArray(dom::element value, std::vector<T>& out, ReadItem&& readItem) {
    dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS) failKind(json::Kind::Array, value);
    out.clear();
    out.resize(array.size());
    std::size_t index = 0;
    for (const dom::element item : array) {
      push(index);
      readItem(item, out[index]);
      pop();
      ++index;
    }
  }

  template <class T, class ReadItem>
  void readOptionalArray(dom::element value, std::optional<std::vector<T>>& out, ReadItem&& readItem) {
    if (value.is_null()) {
      out.reset();
      return;
    }
    out.emplace();
    readArray(value, *out, std::forward<ReadItem>(readItem));
  }

  // --- records ---

  void readVector4(dom::element value, Vector4Model& out) {
    static constexpr std::array<std::string_view, 4> kNames{"x", "y", "z", "w"};
    readMembers(value, kNames, Vector4Model::staticType().name(), [&](std::size_t index, dom::element v) {
      const float f = readFloat(v);
      switch (index) {
      case 0: out.x = f; break;
      case 1: out.y = f; break;
      case 2: out.z = f; break;
      default: out.w = f; break;
      }
    });
  }

  void readProbe(dom::element value, SphericalHarmonicsModel& out) {
    static constexpr std::array<std::string_view, 1> kNames{"coefficients"};
    readMembers(value, kNames, SphericalHarmonicsModel::staticType().name(), [&](std::size_t, dom::element v) {
      readArray(v, out.coefficients, [&](dom::element item, float& f) { f = readFloat(item); });
    });
  }

  void readRecord(dom::element value, GameObjectModel& out) {
    static constexpr std::array<std::string_view, 2> kNames{"uniqueId", "enabled"};
    readMembers(value, kNames, GameObjectModel::staticType().name(), [&](std::size_t index, dom::element v) {
      if (index == 0)
        readString(v, out.uniqueId);
      else
        out.enabled = readBool(v);
    });
  }

  void readRecord(dom::element value, RendererModel& out) {
    static constexpr std::array<std::string_view, 3> kNames{"uniqueId", "lightmapIndex", "lightmapOffsetScale"};
    readMembers(value, kNames, RendererModel::staticType().name(), [&](std::size_t index, dom::element v) {
      if (index == 0)
        readString(v, out.uniqueId);
      else if (index == 1)
        out.lightmapIndex = readInt(v);
      else
        readVector4(v, out.lightmapOffsetScale);
    });
  }

  void readRecord(dom::element value, TerrainModel& out) {
    static constexpr std::array<std::string_view, 3> kNames{"uniqueId", "lightmapIndex", "lightmapScaleOffset"};
    readMembers(value, kNames, TerrainModel::staticType().name(), [&](std::size_t index, dom::element v) {
      if (index == 0)
        readString(v, out.uniqueId);
      else if (index == 1)
        out.lightmapIndex = readInt(v);
      else
        readVector4(v, out.lightmapScaleOffset);
    });
  }

  void readRecord(dom::element value, FlareModel& out) {
    static constexpr std::array<std::string_view, 5> kNames{"uniqueId", "enabled", "color", "brightness", "fadeSpeed"};
    readMembers(value, kNames, FlareModel::staticType().name(), [&](std::size_t index, dom::element v) {
      switch (index) {
      case 0: readString(v, out.uniqueId); break;
      case 1: out.enabled = readBool(v); break;
      case 2: readVector4(v, out.color); break;
      case 3: out.brightness = readFloat(v); break;
      default: out.fadeSpeed = readFloat(v); break;
      }
    });
  }

  void readRecord(dom::element value, LightModel& out) {
    static constexpr std::array<std::string_view, 7> kNames{"uniqueId",       "enabled", "intensity", "range",
                                                            "shadowStrength", "shadows", "color"};
    readMembers(value, kNames, LightModel::staticType().name(), [&](std::size_t index, dom::element v) {
      switch (index) {
      case 0: readString(v, out.uniqueId); break;
      case 1: out.enabled = readBool(v); break;
      case 2: out.intensity = readFloat(v); break;
      case 3: out.range = readFloat(v); break;
      case 4: out.shadowStrength = readFloat(v); break;
      case 5: {
        // A shadow type this build does not know (a newer tool's) is read like a member left out.
        const int shadows = readInt(v);
        if (shadows < 0 || shadows > 2) {
          skip(LightModel::staticType().name(), "shadows value",
               "shadows " + std::to_string(shadows) +
                   " is not a shadow type (0 none, 1 hard, 2 soft), skipped; the record's default stays");
          break;
        }
        out.shadows = shadows;
        break;
      }
      default: readVector4(v, out.color); break;
      }
    });
  }

  const std::string& file_;
  std::vector<std::string>* warnings_;
  std::vector<std::pair<std::string, std::string>> skipped_;
  std::array<Segment, 8> path_{};
  std::size_t depth_ = 0;
};

/// One parser per thread, kept: its buffers are sized for the largest file read so far, and
/// making them again for every scenario switch costs about as much as a parse.
dom::parser& threadParser() {
  thread_local dom::parser parser;
  return parser;
}

/// Parses `text` (in place when `room` bytes past its end may be read) and reads it.
LightingScenarioModel parseAndRead(std::string_view text, std::size_t room, const std::string& file,
                                   std::vector<std::string>* warnings) {
  dom::element root;
  const bool inPlace = room >= simdjson::SIMDJSON_PADDING;
  if (const auto error = threadParser().parse(text.data(), text.size(), !inPlace).get(root)) {
    try {
      (void)JsonDocument::parse(text, file); // names the line and column of the fault
    } catch (const ContentError& e) {
      throw ScenarioFileError(e);
    }
    throw ScenarioFileError(file, "", std::string("malformed JSON: ") + simdjson::error_message(error));
  }
  return ScenarioReader(file, warnings).read(root);
}

std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// --- validation ---

constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::size_t kMaxPathBytes = 4000; // below PATH_MAX with room for the project folder
constexpr std::size_t kLongestImageEnding = 5; // ".jpeg"
constexpr std::size_t kMaterialEnding = 9;     // ".mat.json"

/// Whether every part of a resource path, the last with its file ending, fits a file name.
bool fitsFileSystem(const std::string& path, std::size_t ending) {
  if (path.size() + ending > kMaxPathBytes) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    const bool last = end == std::string::npos;
    if (last) end = path.size();
    if (end - start + (last ? ending : 0) > kMaxFileNameBytes) return false;
    start = end + 1;
  }
  return true;
}

void checkNames(const std::optional<std::vector<std::string>>& names, std::string_view member, std::string_view folder,
                bool isMaterial, const std::string& file) {
  if (!names) return;
  for (std::size_t i = 0; i < names->size(); ++i) {
    const std::string& name = (*names)[i];
    const std::string path = isMaterial
                                 ? LSS_FrontEndBase::JoinResourcePath(folder, LSS_FrontEndBase::CutExtension(name))
                                 : detail::lightmapResourcePath(folder, name);
    const char* reason = detail::resourcePathRefusal(path);
    // A name no file can have would only fail later, when the file is looked for, far from here.
    if (reason == nullptr && !fitsFileSystem(path, isMaterial ? kMaterialEnding : kLongestImageEnding))
      reason = "a name in it is longer than a file name may be (255 bytes with its ending)";
    if (reason != nullptr) {
      throw ScenarioFileError(file, "/" + std::string(member) + "/" + std::to_string(i),
                              std::string(isMaterial ? "material" : "texture") + " '" + path.substr(0, 300) +
                                  (path.size() > 300 ? "..." : "") + "' is refused: " + reason);
    }
  }
}

} // namespace

namespace detail {

/// Why `path` would leave Resources/, or null when it stays inside.
const char* resourcePathRefusal(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return "it contains a NUL character";
  const std::filesystem::path p{std::string(path)};
  if (p.is_absolute() || p.has_root_directory() || p.has_root_name()) return "it is absolute";
  for (const std::filesystem::path& part : p) {
    if (part == "..") return "it leaves the Resources folder";
  }
  return nullptr;
}

std::string lightmapResourcePath(std::string_view folder, std::string_view name) {
  // The name is used whole (a dot in it is part of the name). At the top of Resources/ there is no
  // folder to join, and a leading "/" would make the path absolute.
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  if (!folder.empty()) {
    path.append(folder);
    path += '/';
  }
  path.append(name);
  return path;
}

} // namespace detail

LightingScenarioModel readScenario(std::string_view text, const std::string& file, std::size_t spareCapacity) {
  return parseAndRead(withoutByteOrderMark(text), spareCapacity, file, nullptr);
}

LightingScenarioModel readScenario(std::string_view text, const std::string& file, std::size_t spareCapacity,
                                   std::vector<std::string>& warnings) {
  return parseAndRead(withoutByteOrderMark(text), spareCapacity, file, &warnings);
}

void validateScenario(const LightingScenarioModel& model, std::string_view folder, const std::string& file) {
  if (!model.lightmaps)
    throw ScenarioFileError(file, "", "missing member 'lightmaps': a scenario lists its lightmap slots");
  if (model.lightmapsMode != 0) {
    for (const auto& [array, name] :
         {std::pair{&model.lightmapsDir, "lightmapsDir"}, std::pair{&model.lightmapsShadow, "lightmapsShadow"}}) {
      if (!*array) {
        throw ScenarioFileError(file, "",
                                std::string("missing member '") + name + "': it is needed when lightmapsMode is not 0");
      }
    }
  }
  checkNames(model.lightmaps, "lightmaps", folder, false, file);
  if (model.lightmapsMode != 0) {
    checkNames(model.lightmapsDir, "lightmapsDir", folder, false, file);
    checkNames(model.lightmapsShadow, "lightmapsShadow", folder, false, file);
  }
  checkNames(model.materials, "materials", folder, true, file);
}

std::string writeScenario(const LightingScenarioModel& model, bool pretty) {
  JsonWriter writer(pretty);
  WriteContext context;
  Codec<LightingScenarioModel>::write(context, writer, model);
  return writer.take();
}

void clearScenarioCache(World& world) { detail::ScenarioCache::of(world).clear(); }

} // namespace zoq::game
