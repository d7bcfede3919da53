// The content loader: project settings, scene files, object templates and data assets.

#include "zoq/engine/reflect/content.hpp"

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/error.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/assets/resources.hpp"
#include "zoq/engine/timeline/timeline.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace zoq {

namespace fs = std::filesystem;

namespace {

/// Deepest object hierarchy a content file may describe (a root is level 1).
constexpr std::size_t kMaxHierarchyDepth = 256;

std::string lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

/// True when `path` is `base` or lies below it (both normalised and absolute).
bool isWithin(const fs::path& path, const fs::path& base) {
  auto p = path.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++p) {
    if (b->empty()) continue; // trailing separator of the base
    if (p == path.end() || *p != *b) return false;
  }
  return true;
}

struct Confined {
  fs::path full;   // absolute, lexically normal
  std::string key; // relative to the base, generic form ("scenes/Main.json")
  // The file itself, links not followed: known when its folder was (not_found for a missing file),
  // `none` when it was not looked at.
  fs::file_status status{fs::file_type::none};
};

/// Where `path` really is, links followed. A link to a file that does not exist is followed too
/// (the standard resolution stops at it), so that such a link leading out is seen as leading out.
fs::path realLocation(fs::path path, std::error_code& ec) {
  for (int hops = 0; hops < 40; ++hops) {
    fs::path real = fs::weakly_canonical(path, ec);
    if (ec) return {};
    std::error_code ignored;
    if (!fs::is_symlink(fs::symlink_status(real, ignored))) return real;
    const fs::path target = fs::read_symlink(real, ec);
    if (ec) return {};
    path = target.is_absolute() ? target : real.parent_path() / target;
  }
  ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return {};
}

/// Whether the confined path names a regular file (a link is followed).
bool isRegularFile(const Confined& path) {
  if (path.status.type() != fs::file_type::none) return fs::is_regular_file(path.status);
  std::error_code ec;
  return fs::is_regular_file(path.full, ec);
}

/// True when `text` is a relative path already in its normal form: parts joined by single '/',
/// none empty, "." or "..", no NUL (so it is its own key).
bool isNormalRelative(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (part.find('\0') != std::string_view::npos) return false;
    if (end == text.size()) return true;
    start = end + 1;
  }
}

} // namespace

/// Real locations of the folders of a project, each found once: confining a file in a known folder
/// then costs one look at the file itself instead of a walk along every part of its path. Only
/// folders that exist are kept; the folders of a project are taken not to change into links (or
/// back) while it is open (docs/resources.md).
class FolderLocations {
public:
  /// The real location of `folder` (absolute, lexically normal), or null when it does not exist
  /// or can't be resolved (the caller then resolves the whole path, as for any other).
  const fs::path* realOf(const fs::path& folder) {
    const std::lock_guard lock(mutex_);
    if (auto it = known_.find(folder.native()); it != known_.end()) return &it->second;
    std::error_code ec;
    fs::path real = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(real, ec)) return nullptr;
    // Node-based map: the address stays valid as other folders are added.
    return &known_.emplace(folder.native(), std::move(real)).first->second;
  }

private:
  std::mutex mutex_;
  std::unordered_map<std::string, fs::path> known_;
};

namespace {

/// Resolves `relative` below `base` (whose real location is `realBase`) or throws a ContentError
/// naming `file` and `place`: absolute paths, ".." and links that lead out are refused. With
/// `folders`, the file's folder is resolved once for every file in it.
Confined confine(const fs::path& base, const fs::path& realBase, std::string_view relative, const std::string& file,
                 const std::string& place, const char* folderName, FolderLocations* folders = nullptr) {
  const std::string text(relative);
  if (text.empty()) throw ContentError(file, place, "empty path");
  if (text.find('\0') != std::string::npos) throw ContentError(file, place, "path contains a NUL character");
  const fs::path path(text);
  if (path.is_absolute() || path.has_root_directory() || path.has_root_name()) {
    throw ContentError(file, place,
                       "absolute path '" + text + "' is not allowed: paths are relative to the " + folderName);
  }
  for (const fs::path& part : path) {
    if (part == "..") throw ContentError(file, place, "path '" + text + "' leaves the " + std::string(folderName));
  }
  const fs::path normal = path.lexically_normal();
  std::string key = normal.generic_string();
  while (!key.empty() && key.back() == '/') key.pop_back();
  if (key.empty() || key == ".") throw ContentError(file, place, "path '" + text + "' names the " + std::string(folderName) + " itself");

  const fs::path full = (base / normal).lexically_normal();
  // Links are followed: wherever the file really is must still be inside the folder.
  std::error_code ec;
  fs::path real;
  fs::file_status status{fs::file_type::none};
  const fs::path* realFolder = nullptr;
  if (folders != nullptr && full.has_filename()) realFolder = folders->realOf(full.parent_path());
  if (realFolder != nullptr) {
    status = fs::symlink_status(full, ec);
    if (fs::is_symlink(status) || (ec && status.type() != fs::file_type::not_found)) {
      // A link (even one to a missing file) is followed all the way, as below.
      realFolder = nullptr;
      status = fs::file_status{fs::file_type::none};
    } else {
      real = *realFolder / full.filename();
    }
  }
  if (realFolder == nullptr) {
    real = realLocation(full, ec);
    if (ec) throw ContentError(file, place, "cannot resolve path '" + text + "': " + ec.message());
  }
  if (!isWithin(real, realBase)) {
    throw ContentError(file, place,
                       "path '" + text + "' leads outside the " + std::string(folderName) + " (through a link)");
  }
  return Confined{full, std::move(key), status};
}

std::map<std::string, AssetReader, std::less<>>& assetReaders() {
  // Never destroyed, as every process-wide table a world reaches (objects may outlive statics).
  static auto& readers = *new std::map<std::string, AssetReader, std::less<>>;
  return readers;
}

/// The reader of the longest registered ending of the file's name, compared without case.
AssetReader readerFor(const fs::path& file) {
  const std::string name = lowercase(file.filename().string());
  AssetReader best = nullptr;
  std::size_t bestLength = 0;
  for (const auto& [ending, reader] : assetReaders()) {
    if (ending.size() > bestLength && name.size() >= ending.size() &&
        name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
      best = reader;
      bestLength = ending.size();
    }
  }
  return best;
}

std::array<std::string, 32> defaultLayers() {
  std::array<std::string, 32> layers{};
  layers[0] = "Default";
  layers[1] = "TransparentFX";
  layers[2] = "Ignore Raycast";
  layers[4] = "Water";
  layers[5] = "UI";
  return layers;
}

bool sameBits(const Quaternion& a, const Quaternion& b) {
  return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
         std::memcmp(&a.z, &b.z, sizeof(float)) == 0 && std::memcmp(&a.w, &b.w, sizeof(float)) == 0;
}

// ---------------------------------------------------------------------------------------------
// Parts of assets: objects an asset owns that references may name as "<asset path>#<pointer>",
// the pointer being where the part stands in the asset's file ("timelines/intro.json#/tracks/2").
// A track is named by its place, not its name: names are what tools rewrite, and several tracks
// may share one for a while.

constexpr std::string_view kTracksPointer = "/tracks/";

Object* findAssetPart(Object& asset, std::string_view pointer) {
  auto* timeline = objectCast<TimelineAsset>(&asset);
  if (timeline == nullptr || !pointer.starts_with(kTracksPointer)) return nullptr;
  const std::string_view digits = pointer.substr(kTracksPointer.size());
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return nullptr;
  if (digits.size() > 1 && digits.front() == '0') return nullptr; // one spelling per part
  return index < timeline->tracks.size() ? timeline->tracks[index].get() : nullptr;
}

/// "<path>#<pointer>" of an object some loaded asset owns, or "".
std::string assetPartReference(World& world, const Object& part) {
  if (!part.type().isA(TrackAsset::staticType())) return {};
  for (Object* asset : world.assets().all()) {
    const auto* timeline = objectCast<TimelineAsset>(asset);
    if (timeline == nullptr) continue;
    for (std::size_t i = 0; i < timeline->tracks.size(); ++i) {
      if (timeline->tracks[i].get() == &part) {
        return timeline->path() + "#" + std::string(kTracksPointer) + std::to_string(i);
      }
    }
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Object trees (scene files and templates).
//
// A file is read in two passes: the first creates every object and component, the second reads
// the fields, so a reference may name an object that comes later in the file.

class ObjectReader final : public ReferenceResolver {
public:
  ObjectReader(Project& project, World& world, std::string file, Scene* scene, bool asTemplate)
      : project_(project), world_(world), context_(std::move(file), this), scene_(scene), asTemplate_(asTemplate) {}

  ReadContext& context() { return context_; }
  [[nodiscard]] GameObject* firstObject() const { return built_.empty() ? nullptr : built_.front().object; }

  /// A scene file: {"objects": [...]}.
  void readScene(const JsonElement& root) {
    rootKey_ = "objects";
    json::readObject(context_, root, [&](std::string_view key, const JsonElement& value) {
      if (key != "objects") context_.fail("unknown member '" + std::string(key) + "' of a scene file");
      json::readArray(
          context_, value, [](std::size_t) {},
          [&](std::size_t i, const JsonElement& object) { create(object, nullptr, kNoParent, i, 1); });
    });
    readDeferred();
  }

  /// The object of a template file's "template" member (its place pushed). `created` runs once
  /// every object is made, before anything that may refer to them is read.
  GameObject* readTemplate(const JsonElement& object, FunctionRef<void(GameObject&)> created) {
    rootKey_ = {};
    GameObject* root = create(object, nullptr, kNoParent, 0, 1);
    created(*root);
    readDeferred();
    return root;
  }

  GameObject* findObject(std::string_view path) override {
    if (scene_ == nullptr && !asTemplate_) {
      context_.fail("a data asset can't refer to the scene object '" + std::string(path) + "'");
    }
    if (!pathsMade_) makePaths();
    auto it = paths_.find(path);
    return it == paths_.end() ? nullptr : it->second;
  }

  Object* loadAsset(std::string_view path, const TypeInfo& expected) override {
    return project_.loadAsset(world_, path, expected, context_.file(), context_.place());
  }

private:
  static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
  static constexpr std::string_view kTypeMember[] = {"type"};

  struct Built {
    GameObject* object;
    std::size_t parent;         // index in built_, kNoParent for a root
    std::size_t ordinal;        // its index in the parent's "children" (or the file's "objects")
    std::size_t firstComponent; // its components are components_[firstComponent, + componentCount)
    std::size_t componentCount;
  };

  /// What is left for once every object exists, kept in the file's order.
  struct Deferred {
    enum class Kind : std::uint8_t { Activate, Deactivate, Fields };
    Kind kind;
    std::size_t built;
    std::size_t component; // its index in the object's "components"
    JsonElement value;
  };

  // The file is read in one walk. Objects, their components and every plain value (transforms,
  // layers, tags, component fields that are numbers, texts, vectors, null references...) are made
  // and read on the way. What may refer to other objects (a reference that is not null, an object a
  // field owns) can only be read once they all exist: such a component is read again, whole, after
  // the walk, and so is the "active" state, whose hooks must find the scene complete. A component
  // type found to need that once in a file is not tried early again in that file.
  GameObject* create(const JsonElement& value, GameObject* parent, std::size_t parentIndex, std::size_t ordinal,
                     std::size_t depth) {
    json::requireObject(context_, value);
    // The name is needed before the object is made and the component count to size it; the other
    // members are then taken in the file's order, and the first unknown member is refused where
    // it stands in that order.
    enum class Member : std::uint8_t { Active, Layer, Tag, Transform, Components, Children, Unknown };
    struct Pending {
      Member what;
      std::string_view key;
      JsonElement value;
    };
    std::array<Pending, 8> pending{}; // each known member at most once, then at most one unknown
    std::size_t pendingCount = 0;
    std::string_view name;
    bool named = false;
    std::size_t componentCount = 0;
    json::readObject(context_, value, [&](std::string_view key, const JsonElement& member) {
      if (key == "name") {
        name = json::readStringView(context_, member);
        named = true;
        return;
      }
      if (pendingCount > 0 && pending[pendingCount - 1].what == Member::Unknown) return;
      const Member what = key == "active"       ? Member::Active
                          : key == "layer"      ? Member::Layer
                          : key == "tag"        ? Member::Tag
                          : key == "transform"  ? Member::Transform
                          : key == "components" ? Member::Components
                          : key == "children"   ? Member::Children
                                                : Member::Unknown;
      if (what == Member::Components) {
        simdjson::dom::array list;
        if (member.get_array().get(list) == simdjson::SUCCESS) componentCount = list.size();
      }
      pending[pendingCount++] = Pending{what, key, member};
    });
    if (!named) context_.fail("a scene object needs a \"name\"");

    GameObject* object =
        world_.createDetached(std::string(name), parent == nullptr ? scene_ : nullptr, asTemplate_, componentCount);
    if (parent != nullptr) object->transform().setParent(&parent->transform(), false);
    const std::size_t index = built_.size();
    built_.push_back(Built{object, parentIndex, ordinal, components_.size(), 0});

    for (std::size_t p = 0; p < pendingCount; ++p) {
      const Pending& item = pending[p];
      ReadContext::Scope scope(context_, item.key);
      switch (item.what) {
      case Member::Active: {
        const bool active = json::readBool(context_, item.value);
        using Kind = Deferred::Kind;
        deferred_.push_back(Deferred{active ? Kind::Activate : Kind::Deactivate, index, 0, item.value});
        break;
      }
      case Member::Layer: object->setLayer(readLayer(item.value)); break;
      case Member::Tag: object->setTag(json::readString(context_, item.value)); break;
      case Member::Transform: readTransform(object->transform(), item.value); break;
      case Member::Components:
        built_[index].firstComponent = components_.size(); // read in one run: no child comes between
        json::readArray(
            context_, item.value, [](std::size_t) {},
            [&](std::size_t i, const JsonElement& component) {
              Component* made = addComponent(*object, component);
              components_.push_back(made);
              ++built_[index].componentCount;
              readComponent(*made, index, i, component);
            });
        break;
      case Member::Children:
        json::readArray(
            context_, item.value, [](std::size_t) {},
            [&](std::size_t i, const JsonElement& child) {
              if (depth + 1 > kMaxHierarchyDepth) {
                context_.fail("object hierarchy deeper than " + std::to_string(kMaxHierarchyDepth) + " levels");
              }
              create(child, object, index, i, depth + 1);
            });
        break;
      case Member::Unknown: context_.fail("unknown member '" + std::string(item.key) + "' of a scene object");
      }
    }
    return object;
  }

  /// Reads a component's fields now if they are all plain values, else leaves it for readDeferred.
  void readComponent(Component& component, std::size_t built, std::size_t ordinal, const JsonElement& value) {
    const TypeInfo& type = component.type();
    const std::size_t bit = type.index();
    if (bit >= needsObjects_.size() || !needsObjects_[bit]) {
      struct ValuesOnly {
        explicit ValuesOnly(ReadContext& c) : context(c) { context.setValuesOnly(true); }
        ~ValuesOnly() { context.setValuesOnly(false); }
        ValuesOnly(const ValuesOnly&) = delete;
        ValuesOnly& operator=(const ValuesOnly&) = delete;
        ReadContext& context;
      };
      {
        const ValuesOnly limit(context_);
        readFields(context_, value, type, static_cast<Object*>(&component), kTypeMember);
        if (!context_.deferredObjects()) return;
      }
      if (bit >= needsObjects_.size()) needsObjects_.resize(bit + 1, false);
      needsObjects_[bit] = true;
    }
    deferred_.push_back(Deferred{Deferred::Kind::Fields, built, ordinal, value});
  }

  /// Everything create() left for later, in file order, with each item's place made again.
  void readDeferred() {
    for (const Deferred& item : deferred_) {
      const Built& built = built_[item.built];
      if (item.kind != Deferred::Kind::Fields) {
        built.object->setActive(item.kind == Deferred::Kind::Activate);
        continue;
      }
      const ObjectPlace place(*this, item.built);
      const ReadContext::Scope list(context_, std::string_view("components"));
      const ReadContext::Scope at(context_, item.component);
      Component* component = components_[built.firstComponent + item.component];
      readFields(context_, item.value, component->type(), static_cast<Object*>(component), kTypeMember);
    }
    deferred_.clear();
  }

  /// Pushes the place of a made object ("/objects/3/children/1", or below a template's root) for
  /// its lifetime.
  class ObjectPlace {
  public:
    ObjectPlace(ObjectReader& reader, std::size_t built) : context_(reader.context_) {
      std::array<std::size_t, kMaxHierarchyDepth> chain{};
      std::size_t length = 0;
      for (std::size_t i = built; i != kNoParent && length < chain.size(); i = reader.built_[i].parent) chain[length++] = i;
      for (std::size_t k = length; k-- > 0;) {
        const Built& b = reader.built_[chain[k]];
        if (b.parent == kNoParent) {
          if (reader.rootKey_.empty()) continue; // a template's root: its place is the caller's
          push(reader.rootKey_);
        } else {
          push("children");
        }
        context_.push(b.ordinal);
        ++pushed_;
      }
    }
    ~ObjectPlace() {
      for (std::size_t i = 0; i < pushed_; ++i) context_.pop();
    }
    ObjectPlace(const ObjectPlace&) = delete;
    ObjectPlace& operator=(const ObjectPlace&) = delete;

  private:
    void push(std::string_view key) {
      context_.push(key);
      ++pushed_;
    }
    ReadContext& context_;
    std::size_t pushed_ = 0;
  };

  /// The scene path of every object made, for references by path: made on the first look-up,
  /// once every object exists (most files never look one up).
  void makePaths() {
    pathsMade_ = true;
    std::vector<std::string> pathOf(built_.size());
    for (std::size_t i = 0; i < built_.size(); ++i) {
      const Built& b = built_[i];
      pathOf[i] = (b.parent == kNoParent ? std::string() : pathOf[b.parent]) + "/" + b.object->name();
      paths_.try_emplace(pathOf[i], b.object); // the first of same-named siblings answers the path
    }
  }

  Component* addComponent(GameObject& object, const JsonElement& value) {
    json::requireObject(context_, value);
    Component* component = nullptr;
    const bool typed = json::withMember(context_, value, "type", [&](const JsonElement& typeValue) {
      const std::string_view typeName = json::readStringView(context_, typeValue);
      const TypeInfo* type = findType(typeName);
      if (type == nullptr) context_.fail("unknown component type '" + std::string(typeName) + "'");
      if (!type->isComponent()) context_.fail("'" + type->name() + "' is not a component type");
      if (type == &Transform::staticType()) {
        context_.fail("the transform is written in the object's \"transform\" member, not as a component");
      }
      if (!type->creatable()) context_.fail("'" + type->name() + "' is abstract and can't be added");
      component = object.addComponent(*type);
      if (component == nullptr) context_.fail("can't add a " + type->name() + " to '" + object.name() + "'");
    });
    if (!typed) context_.fail("a component needs a \"type\"");
    return component;
  }

  /// `TypeRegistry::find`, remembering the last few names asked for: a scene names a handful of
  /// component types many times.
  const TypeInfo* findType(std::string_view name) {
    for (const RecentType& recent : recentTypes_)
      if (recent.type != nullptr && recent.name == name) return recent.type;
    const TypeInfo* type = TypeRegistry::find(name);
    if (type != nullptr) recentTypes_[nextRecent_++ % recentTypes_.size()] = RecentType{std::string(name), type};
    return type;
  }

  int readLayer(const JsonElement& value) {
    if (json::kindOf(value) == json::Kind::String) {
      const std::string_view name = json::readStringView(context_, value);
      const auto& layers = project_.settings().layers;
      for (std::size_t i = 0; i < layers.size(); ++i)
        if (!layers[i].empty() && layers[i] == name) return static_cast<int>(i);
      context_.fail("unknown layer '" + std::string(name) + "'");
    }
    if (json::kindOf(value) != json::Kind::Int && json::kindOf(value) != json::Kind::Number) {
      context_.fail(std::string("expected a layer number or name, found ") + json::kindName(json::kindOf(value)));
    }
    const std::int64_t layer = json::readInt(context_, value);
    if (layer < 0 || layer > 31) context_.fail("layer " + std::to_string(layer) + " is out of range (0 to 31)");
    return static_cast<int>(layer);
  }

  void readTransform(Transform& transform, const JsonElement& value) {
    json::readObject(context_, value, [&](std::string_view key, const JsonElement& member) {
      if (key == "position") {
        Vector3 v{};
        detail::readVector(context_, member, &v[0], 3, 3);
        transform.setLocalPosition(v);
      } else if (key == "rotation") {
        // Euler degrees [x, y, z], or a quaternion [x, y, z, w] as writeScene writes one that
        // Euler angles can't reproduce exactly.
        float r[4]{0.0f, 0.0f, 0.0f, 1.0f};
        const std::size_t count = json::readFloats(context_, member, r, 3, 4, [&](std::size_t n) {
          context_.fail("expected 3 Euler angles or 4 quaternion numbers, found " + std::to_string(n));
        });
        if (count == 3) {
          transform.setLocalRotation(math::euler(Vector3{r[0], r[1], r[2]}));
        } else {
          const Quaternion q(r[3], r[0], r[1], r[2]);
          const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
          if (std::fabs(length - 1.0f) > 1e-3f) context_.fail("a rotation quaternion must have length 1");
          transform.setLocalRotation(q);
        }
      } else if (key == "scale") {
        Vector3 v{};
        detail::readVector(context_, member, &v[0], 3, 3);
        transform.setLocalScale(v);
      } else {
        context_.fail("unknown member '" + std::string(key) + "' of a transform (it has position, rotation, scale)");
      }
    });
  }

  Project& project_;
  World& world_;
  ReadContext context_;
  Scene* scene_;
  bool asTemplate_;
  std::vector<Built> built_; // in file order, parents before children
  std::vector<Component*> components_; // of every object, in file order
  struct RecentType {
    std::string name;
    const TypeInfo* type = nullptr;
  };
  std::array<RecentType, 8> recentTypes_{};
  std::size_t nextRecent_ = 0;
  std::vector<Deferred> deferred_;
  std::vector<bool> needsObjects_; // by type index: a component of the type referred to objects
  std::string_view rootKey_;       // the member holding the roots: "objects", none for a template
  std::map<std::string, GameObject*, std::less<>> paths_;
  bool pathsMade_ = false;
};

// ---------------------------------------------------------------------------------------------
// Writing scenes.

class SceneReferences final : public ReferenceWriter {
public:
  explicit SceneReferences(World* world) : world_(world) {}

  std::string referenceText(const Object& object) override {
    if (object.type().isA(GameObject::staticType())) return objectText(static_cast<const GameObject&>(object));
    if (object.type().isComponent()) return objectText(static_cast<const Component&>(object).gameObject());
    if (world_ != nullptr) {
      if (std::string path = world_->assets().pathOf(object); !path.empty()) return path;
      if (std::string part = assetPartReference(*world_, object); !part.empty()) return part;
    }
    return object.name();
  }

private:
  std::string objectText(const GameObject& object) {
    if (object.isTemplate() && world_ != nullptr) {
      if (std::string path = world_->assets().pathOf(object); !path.empty()) return path;
    }
    return object.path();
  }

  World* world_;
};

void writeRotation(JsonWriter& writer, const Quaternion& q) {
  // Euler angles are what authors write, but they don't always give the same quaternion back:
  // write the shortest angles that do, or else the quaternion itself.
  const Vector3 euler = math::eulerAngles(q);
  for (int decimals = 0; decimals <= 6; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    Vector3 candidate{};
    for (int i = 0; i < 3; ++i) {
      candidate[i] = static_cast<float>(std::round(static_cast<double>(euler[i]) * scale) / scale) + 0.0f;
      if (candidate[i] >= 360.0f) candidate[i] -= 360.0f;
    }
    if (sameBits(math::euler(candidate), q)) {
      detail::writeVector(writer, &candidate[0], 3);
      return;
    }
  }
  const float xyzw[4]{q.x, q.y, q.z, q.w};
  detail::writeVector(writer, xyzw, 4);
}

void writeObject(WriteContext& context, JsonWriter& writer, const GameObject& object) {
  writer.beginObject();
  writer.key("name");
  writer.value(object.name());
  if (!object.activeSelf()) {
    writer.key("active");
    writer.value(false);
  }
  if (object.layer() != 0) {
    writer.key("layer");
    writer.value(object.layer());
  }
  if (object.tag() != "Untagged") {
    writer.key("tag");
    writer.value(object.tag());
  }

  const Transform& transform = object.transform();
  const bool moved = transform.localPosition() != Vector3{0.0f, 0.0f, 0.0f};
  const bool turned = !sameBits(transform.localRotation(), math::identity());
  const bool scaled = transform.localScale() != Vector3{1.0f, 1.0f, 1.0f};
  if (moved || turned || scaled) {
    writer.key("transform");
    writer.beginObject();
    if (moved) {
      writer.key("position");
      detail::writeVector(writer, &transform.localPosition()[0], 3);
    }
    if (turned) {
      writer.key("rotation");
      writeRotation(writer, transform.localRotation());
    }
    if (scaled) {
      writer.key("scale");
      detail::writeVector(writer, &transform.localScale()[0], 3);
    }
    writer.endObject();
  }

  if (object.components().size() > 1) {
    writer.key("components");
    writer.beginArray();
    for (const auto& component : object.components()) {
      if (component.get() == &transform) continue;
      writer.beginObject();
      writer.key("type");
      writer.value(component->type().name());
      writeFields(context, writer, component->type(), static_cast<const Object*>(component.get()));
      writer.endObject();
    }
    writer.endArray();
  }

  if (transform.childCount() > 0) {
    writer.key("children");
    writer.beginArray();
    for (const Transform* child : transform.children()) writeObject(context, writer, child->gameObject());
    writer.endArray();
  }
  writer.endObject();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Project.

struct Project::Impl {
  // Assets being read, by project-relative path: a reference back to one of them (a template that
  // names itself, two assets that name each other) gets the object being read.
  std::map<std::string, Object*, std::less<>> loading;
  FolderLocations folders;
};

Project::Project(fs::path folder) : impl_(std::make_unique<Impl>()), folder_(std::move(folder)) {}
Project::~Project() = default;

std::unique_ptr<Project> Project::open(const fs::path& folder) {
  std::error_code ec;
  const fs::path real = fs::canonical(fs::absolute(folder, ec), ec);
  if (ec || !fs::is_directory(real, ec)) throw ContentError(folder.string(), "", "project folder not found");

  std::unique_ptr<Project> project(new Project(real));
  ProjectSettings& settings = project->settings_;
  settings.name = real.filename().string();
  settings.layers = defaultLayers();

  const std::string file = "project.json";
  const JsonDocument document = JsonDocument::load(real / file, file);
  ReadContext context(file);
  bool hasScenes = false;
  std::string startScene;
  json::readObject(context, document.root(), [&](std::string_view key, const JsonElement& value) {
    if (key == "name") {
      settings.name = json::readString(context, value);
    } else if (key == "scenes") {
      hasScenes = true;
      json::readArray(
          context, value, [&](std::size_t n) { settings.scenes.reserve(n); },
          [&](std::size_t, const JsonElement& item) {
            const std::string_view path = json::readStringView(context, item);
            const Confined scene =
                confine(real, real, path, file, context.place(), "project folder", &project->impl_->folders);
            if (!isRegularFile(scene)) context.fail("scene file not found: " + scene.key);
            BuildScene entry{scene.full.stem().string(), scene.key};
            for (const BuildScene& other : settings.scenes) {
              if (equalsIgnoringCase(other.name, entry.name)) {
                context.fail("two scenes are named '" + entry.name + "' (scene names are compared without case)");
              }
            }
            settings.scenes.push_back(std::move(entry));
          });
    } else if (key == "startScene") {
      startScene = json::readString(context, value);
    } else if (key == "locales") {
      Codec<std::vector<std::string>>::read(context, value, settings.locales);
    } else if (key == "startupLocale") {
      settings.startupLocale = json::readString(context, value);
    } else if (key == "layers") {
      json::readObject(context, value, [&](std::string_view index, const JsonElement& name) {
        int layer = -1;
        const auto result = std::from_chars(index.data(), index.data() + index.size(), layer);
        if (result.ec != std::errc{} || result.ptr != index.data() + index.size() || layer < 0 || layer > 31) {
          context.fail("a layer is named by its number, 0 to 31");
        }
        settings.layers[static_cast<std::size_t>(layer)] = json::readString(context, name);
      });
    } else if (key == "tags") {
      Codec<std::vector<std::string>>::read(context, value, settings.tags);
    } else if (key == "headset") {
      json::readObject(context, value, [&](std::string_view member, const JsonElement& item) {
        if (member == "present") {
          settings.headset.present = json::readBool(context, item);
        } else if (member == "runtimeName") {
          settings.headset.runtimeName = json::readString(context, item);
        } else if (member == "eyeTextureResolutionScale") {
          const float scale = json::readFloat(context, item);
          if (!(scale > 0.0f)) context.fail("the eye texture resolution scale must be greater than 0");
          settings.headset.eyeTextureResolutionScale = scale;
        } else {
          context.fail("unknown member '" + std::string(member) + "' of the headset settings");
        }
      });
    } else {
      context.fail("unknown member '" + std::string(key) + "' of project.json");
    }
  });

  if (!hasScenes) context.fail("project.json needs a \"scenes\" list");
  if (settings.scenes.empty()) {
    ReadContext::Scope scope(context, "scenes");
    context.fail("the project lists no scenes");
  }
  if (startScene.empty()) {
    settings.startScene = settings.scenes.front().name;
  } else {
    const auto it = std::find_if(settings.scenes.begin(), settings.scenes.end(),
                                 [&](const BuildScene& s) { return equalsIgnoringCase(s.name, startScene); });
    if (it == settings.scenes.end()) {
      ReadContext::Scope scope(context, "startScene");
      context.fail("no scene named '" + startScene + "' in the scene list");
    }
    settings.startScene = it->name;
  }
  return project;
}

fs::path Project::resolve(std::string_view relative, const std::string& file, const std::string& place) const {
  return confine(folder_, folder_, relative, file, place, "project folder", &impl_->folders).full;
}

fs::path Project::resolveResource(std::string_view relative, const std::string& file, const std::string& place) const {
  bool exists = false;
  return resolveResourceFile(relative, file, place, exists);
}

fs::path Project::resolveResourceFile(std::string_view relative, const std::string& file, const std::string& place,
                                      bool& regular) const {
  const fs::path resources = folder_ / "Resources";
  const fs::path* known = impl_->folders.realOf(resources);
  std::error_code ec;
  const fs::path real = known != nullptr ? *known : fs::weakly_canonical(resources, ec);
  if (ec || !isWithin(real, folder_)) {
    throw ContentError(file, place, "the Resources folder leads outside the project folder (through a link)");
  }
  Confined confined = confine(resources, real, relative, file, place, "Resources folder", &impl_->folders);
  regular = isRegularFile(confined);
  return std::move(confined.full);
}

void Project::install(World& world) {
  world.scenes().setBuildList(settings_.scenes);
  world.scenes().setSource(this);
  world.setLayerNames(settings_.layers);
  Resources::setProject(world, this);
  Headset& headset = world.headset();
  headset.setPresent(settings_.headset.present);
  headset.setRuntimeName(settings_.headset.runtimeName);
  headset.setEyeTextureResolutionScale(settings_.headset.eyeTextureResolutionScale);
}

void Project::installLocales(World& world) {
  // An entry is a locale asset's path when it names a JSON file, else a bare code the package
  // makes a locale for. Codes must be distinct: a code names one locale on the command line.
  Localization& localization = world.localization();
  std::vector<Locale*> locales;
  locales.reserve(settings_.locales.size());
  for (std::size_t i = 0; i < settings_.locales.size(); ++i) {
    const std::string& entry = settings_.locales[i];
    const std::string place = "/locales/" + std::to_string(i);
    Locale* locale = nullptr;
    if (lowercase(fs::path(entry).extension().string()) == ".json") {
      locale = static_cast<Locale*>(loadAsset(world, entry, Locale::staticType(), "project.json", place));
    } else {
      ReadContext context("project.json");
      ReadContext::Scope scope(context, "locales");
      ReadContext::Scope item(context, i);
      if (entry.empty() || entry.find_first_of("/\\.") != std::string::npos)
        context.fail("a locale is a code (\"fr\") or the path of a locale file (\"locales/fr.json\")");
      locale = localization.makeLocale(entry);
    }
    for (const Locale* other : locales) {
      if (equalsIgnoringCase(other->code, locale->code))
        throw ContentError("project.json", place, "two locales have the code '" + locale->code + "'");
    }
    locales.push_back(locale);
  }
  localization.setLocales(std::move(locales));
  Locale* startup = nullptr;
  if (!settings_.startupLocale.empty()) {
    startup = localization.find(settings_.startupLocale);
    if (startup == nullptr)
      throw ContentError("project.json", "/startupLocale",
                         "the project lists no locale '" + settings_.startupLocale + "'");
  }
  localization.setStartupLocale(startup);
}

void Project::validate(World& world) {
  for (std::size_t i = 0; i < settings_.scenes.size(); ++i) {
    const BuildScene& entry = settings_.scenes[i];
    Scene scratch(entry.name, entry.path, static_cast<int>(i));
    try {
      buildScene(entry, scratch, world);
    } catch (...) {
      world.destroySceneObjects(scratch);
      throw;
    }
    world.destroySceneObjects(scratch);
  }
}

void Project::start(World& world) { world.scenes().loadScene(settings_.startScene, LoadSceneMode::Single); }

namespace {

/// The asset narrowed to what the referring field holds: a component field that names a template
/// takes the first component of its type on the template's root.
Object* narrowAsset(Object* asset, const TypeInfo& expected, const std::string& key, const std::string& file,
                    const std::string& place) {
  if (expected.isComponent() && asset->type().isA(GameObject::staticType())) {
    Component* component = static_cast<GameObject*>(asset)->getComponent(expected);
    if (component == nullptr) {
      throw ContentError(file, place, "the template '" + key + "' has no " + expected.name() + " on its root object");
    }
    return component;
  }
  if (!asset->type().isA(expected)) {
    throw ContentError(file, place, "'" + key + "' is a " + asset->type().name() + ", not a " + expected.name());
  }
  return asset;
}

} // namespace

Object* Project::loadAsset(World& world, std::string_view path, const TypeInfo& expected, const std::string& file,
                           const std::string& place) {
  if (const std::size_t hash = path.find('#'); hash != std::string_view::npos) {
    Object* owner = loadAsset(world, path.substr(0, hash), Object::staticType(), file, place);
    const std::string_view pointer = path.substr(hash + 1);
    Object* part = findAssetPart(*owner, pointer);
    if (part == nullptr) {
      throw ContentError(file, place,
                         "'" + std::string(path.substr(0, hash)) + "' has no part at '" + std::string(pointer) + "'");
    }
    if (!part->type().isA(expected)) {
      throw ContentError(file, place,
                         "'" + std::string(path) + "' is a " + part->type().name() + ", not a " + expected.name());
    }
    return part;
  }
  // A path already in its normal form names its key as it stands: an asset loaded before is found
  // without looking at the folder again (nothing is read from the path).
  if (isNormalRelative(path)) {
    if (Object* found = world.assets().find(path)) return narrowAsset(found, expected, std::string(path), file, place);
  }
  const Confined asset = confine(folder_, folder_, path, file, place, "project folder", &impl_->folders);
  if (Object* found = world.assets().find(asset.key)) return narrowAsset(found, expected, asset.key, file, place);
  if (auto it = impl_->loading.find(asset.key); it != impl_->loading.end()) {
    return narrowAsset(it->second, expected, asset.key, file, place);
  }
  if (!isRegularFile(asset)) throw ContentError(file, place, "file not found: " + asset.key);

  struct LoadingEntry {
    Impl& impl;
    std::string key;
    ~LoadingEntry() { impl.loading.erase(key); }
  };

  if (AssetReader reader = readerFor(asset.full)) {
    std::unique_ptr<Object> made = reader(*this, world, asset.full, asset.key);
    if (made == nullptr) throw ContentError(asset.key, "", "the file could not be read");
    Object* added = world.assets().add(asset.key, std::move(made));
    return narrowAsset(added, expected, asset.key, file, place);
  }

  const JsonDocument document = JsonDocument::load(asset.full, asset.key);
  ReadContext probe(asset.key);
  json::requireObject(probe, document.root());

  GameObject* templateRoot = nullptr;
  const bool isTemplate = json::withMember(probe, document.root(), "template", [](const JsonElement&) {});
  if (isTemplate) {
    json::readObject(probe, document.root(), [&](std::string_view key, const JsonElement&) {
      if (key != "template") probe.fail("unknown member '" + std::string(key) + "' of a template file");
    });
    LoadingEntry entry{*impl_, asset.key};
    ObjectReader reader(*this, world, asset.key, nullptr, true);
    try {
      json::withMember(reader.context(), document.root(), "template", [&](const JsonElement& object) {
        templateRoot =
            reader.readTemplate(object, [&](GameObject& made) { impl_->loading.emplace(asset.key, &made); });
      });
    } catch (...) {
      // Nothing may keep a half-read template; handles to it read as empty once it is gone.
      world.destroyImmediate(reader.firstObject());
      throw;
    }
    world.assets().addReference(asset.key, templateRoot);
    return narrowAsset(templateRoot, expected, asset.key, file, place);
  }

  const TypeInfo* type = nullptr;
  const bool typed = json::withMember(probe, document.root(), "type", [&](const JsonElement& typeValue) {
    const std::string_view typeName = json::readStringView(probe, typeValue);
    type = TypeRegistry::find(typeName);
    if (type == nullptr) probe.fail("unknown asset type '" + std::string(typeName) + "'");
    if (!type->isAsset()) probe.fail("'" + type->name() + "' is not an asset type");
    if (!type->creatable()) probe.fail("'" + type->name() + "' is abstract and can't be made");
  });
  if (!typed) probe.fail("an asset file needs a \"type\" member (or a \"template\")");
  std::unique_ptr<Object> made = type->create();
  LoadingEntry entry{*impl_, asset.key};
  impl_->loading.emplace(asset.key, made.get());
  ObjectReader resolver(*this, world, asset.key, nullptr, false);
  static constexpr std::string_view kIgnored[] = {"type"};
  readFields(resolver.context(), document.root(), *type, made.get(), kIgnored);
  auto* madeAsset = static_cast<Asset*>(made.get());
  madeAsset->setPath(asset.key);
  // An asset is known by its file's name ("intro" for timelines/intro.json), as clips are.
  madeAsset->setName(asset.full.stem().string());
  // Checks that span fields (a timeline's clips against each other) come once every field is read;
  // the context stands at the document root, so the asset names the member at fault itself.
  madeAsset->validateContent(resolver.context());
  Object* added = world.assets().add(asset.key, std::move(made));
  return narrowAsset(added, expected, asset.key, file, place);
}

void Project::buildScene(const BuildScene& entry, Scene& scene, World& world) {
  const Confined file = confine(folder_, folder_, entry.path, "project.json", "", "project folder", &impl_->folders);
  if (!isRegularFile(file)) throw ContentError(file.key, "", "scene file not found");
  const JsonDocument document = JsonDocument::load(file.full, file.key);
  ObjectReader reader(*this, world, file.key, &scene, false);
  reader.readScene(document.root());
}

std::string Project::relativeName(const fs::path& path) const {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) real = path.lexically_normal();
  if (isWithin(real, folder_)) {
    const fs::path relative = real.lexically_relative(folder_);
    if (!relative.empty() && relative != ".") return relative.generic_string();
  }
  return path.string();
}

void registerAssetReader(std::string ending, AssetReader reader) {
  assetReaders()[lowercase(ending)] = reader;
}

std::string writeScene(const Scene& scene) {
  World* world = nullptr;
  if (!scene.roots().empty()) world = &scene.roots().front()->world();
  else world = World::currentOrNull();
  SceneReferences references(world);
  WriteContext context{&references};
  JsonWriter writer(true);
  writer.beginObject();
  writer.key("objects");
  writer.beginArray();
  for (const GameObject* root : scene.roots()) writeObject(context, writer, *root);
  writer.endArray();
  writer.endObject();
  std::string text = writer.take();
  text += '\n';
  return text;
}

std::string writeAsset(const Object& asset) {
  const auto* data = objectCast<Asset>(const_cast<Object*>(&asset));
  if (data == nullptr) throw Error("'" + asset.type().name() + "' is not an asset type: only data assets are written");
  if (!data->path().empty() && readerFor(fs::path(data->path())) != nullptr) {
    throw Error("'" + data->path() + "' is read by a file reader of its own and can't be written as a data asset");
  }
  SceneReferences references(World::currentOrNull());
  WriteContext context{&references};
  JsonWriter writer(true);
  writer.beginObject();
  writer.key("type");
  writer.value(asset.type().name());
  writeFields(context, writer, asset.type(), &asset);
  writer.endObject();
  std::string text = writer.take();
  text += '\n';
  return text;
}

} // namespace zoq
