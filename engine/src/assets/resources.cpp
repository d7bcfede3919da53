// Loading assets by resource path, and releasing the ones nothing uses any more.

#include "zoq/engine/assets/resources.hpp"

#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/render/materials.hpp"
#include "zoq/engine/render/render_state.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/world.hpp"

#include "render/rendering_internal.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zoq {

ZOQ_DEFINE_TYPE(TextAsset, "zoq::TextAsset") { t.field<&TextAsset::text>("text"); }

namespace {

namespace fs = std::filesystem;

enum class FileKind : std::uint8_t { Text, Image, Material, Data };

struct Ending {
  std::string_view text;
  FileKind kind;
};

// Every file ending a resource path may stand for, in the order they are tried.
constexpr std::array<Ending, 13> kEndings{{
    {".txt", FileKind::Text},
    {".json", FileKind::Text},
    {".bytes", FileKind::Text},
    {".csv", FileKind::Text},
    {".xml", FileKind::Text},
    {".yaml", FileKind::Text},
    {".png", FileKind::Image},
    {".jpg", FileKind::Image},
    {".jpeg", FileKind::Image},
    {".tga", FileKind::Image},
    {".exr", FileKind::Image},
    {".mat.json", FileKind::Material},
    {".json", FileKind::Data},
}};

/// Whether a file of this kind can give an asset of `type` (or of a type derived from it).
bool kindServes(FileKind kind, const TypeInfo& type) {
  switch (kind) {
  case FileKind::Text: return TextAsset::staticType().isA(type);
  case FileKind::Image: return Texture::staticType().isA(type);
  case FileKind::Material: return Material::staticType().isA(type);
  case FileKind::Data: return !type.isA(TextAsset::staticType()); // text assets are read as text
  }
  return false;
}

class ResourceState final : public WorldExtension {
public:
  explicit ResourceState(World& world) { detail::installUsageTracer(world); }
  Project* project = nullptr;
};

[[noreturn]] void refuse(std::string_view path, const std::string& reason) {
  throw Error("resource path '" + std::string(path) + "' is refused: " + reason);
}

/// Refuses paths that could leave Resources/ whatever the folder holds.
void checkPathText(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) refuse(path, "it contains a NUL character");
  const fs::path p{std::string(path)};
  if (p.is_absolute() || p.has_root_directory() || p.has_root_name()) refuse(path, "it is absolute");
  for (const fs::path& part : p) {
    if (part == "..") refuse(path, "it leaves the Resources folder");
  }
}

std::string readFileText(const fs::path& file, const std::string& displayName) {
  // One sized read: scenario files are megabytes, and a character-by-character copy costs more than
  // parsing them. The spare capacity lets a JSON parser read the text in place.
  std::string text;
  std::size_t size = 0;
  switch (readWholeFile(file, text, 64, size)) {
  case FileReadResult::Done: break;
  case FileReadResult::TooLarge:
    throw ContentError(displayName, "", "the file is larger than the 256 MB a content file may be");
  case FileReadResult::CannotOpen:
  case FileReadResult::CannotRead: throw ContentError(displayName, "", "cannot read the file");
  }
  text.resize(size);
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF) {
    text.erase(0, 3);
  }
  return text;
}

std::unique_ptr<Object> readTextAsset(Project&, World&, const fs::path& file, const std::string& displayName) {
  auto asset = std::make_unique<TextAsset>();
  asset->text = readFileText(file, displayName);
  asset->setName(file.stem().string());
  return asset;
}

/// What a JSON file declares itself to be.
struct DeclaredType {
  bool isDataAsset = false;       // it has a "type" member
  const TypeInfo* type = nullptr; // null when that member names no known type
};

DeclaredType peekDeclaredType(const fs::path& file, const std::string& key) {
  const JsonDocument document = JsonDocument::load(file, key);
  DeclaredType declared;
  if (json::kindOf(document.root()) != json::Kind::Object) return declared;
  ReadContext context(key);
  json::withMember(context, document.root(), "type", [&](const JsonElement& value) {
    declared.isDataAsset = true;
    if (json::kindOf(value) == json::Kind::String)
      declared.type = TypeRegistry::find(json::readStringView(context, value));
  });
  return declared;
}

/// Loads a project asset file as a resource: it, and every asset it pulls in that was not loaded
/// yet, are released once nothing uses them.
Object* loadAsResource(World& world, Project& project, const std::string& key, const TypeInfo& type) {
  const std::size_t before = world.assets().all().size();
  Object* loaded = project.loadAsset(world, key, type);
  const auto& all = world.assets().all();
  for (std::size_t i = before; i < all.size(); ++i) {
    if (auto* asset = objectCast<Asset>(all[i])) asset->setResource(true);
  }
  return loaded;
}

// --- Usage tracing --------------------------------------------------------------------------

/// Records every object a reflected field refers to. Writing fields is how references are seen;
/// to keep the walk cheap, each type's fields are sorted once into what can lead to a reference
/// (followed through the value shapes: references read directly, lists, records and owned objects
/// entered) and plain values (skipped). A value of any other kind is written to a scratch writer,
/// so whatever it refers to is still seen.
class ReferenceRecorder final : public ReferenceWriter {
public:
  ReferenceRecorder(std::unordered_set<const Object*>& inUse, std::vector<const Object*>& pending)
      : inUse_(inUse), pending_(pending) {}

  std::string referenceText(const Object& object) override {
    reach(&object);
    return {};
  }
  void reach(const Object* object) {
    if (object != nullptr && inUse_.insert(object).second) pending_.push_back(object);
  }
  void trace(const Object& object) { walkFields(object.type(), &object); }

private:
  enum class Step : std::uint8_t { Skip, Reference, List, Record, Owned, Write };
  struct FieldStep {
    const FieldInfo* field;
    Step step;
  };
  /// A type's fields that can lead to a reference, in writing order (empty: none can).
  using Plan = std::vector<FieldStep>;

  static bool isPlainKind(std::string_view kind) {
    static constexpr std::array<std::string_view, 13> kPlain{
        "bool",    "int",   "float", "string",     "enum",  "vector",         "quaternion",
        "color",   "color32", "curve", "layer mask", "sphericalHarmonics", "optionalString"};
    return std::find(kPlain.begin(), kPlain.end(), kind) != kPlain.end();
  }

  static Step stepOf(const ValueCodec& codec) {
    const ValueShape& shape = codec.shape;
    const std::string_view kind = codec.kind;
    if (shape.item == nullptr && shape.type == nullptr && shape.object == nullptr && isPlainKind(kind))
      return Step::Skip;
    if (kind == "reference" && shape.object != nullptr) return Step::Reference;
    if (kind == "list" && shape.item != nullptr && shape.size != nullptr && shape.at != nullptr)
      return stepOf(*shape.item()) == Step::Skip ? Step::Skip : Step::List;
    if (kind == "record" && shape.type != nullptr) return leadsAnywhere(shape.type()) ? Step::Record : Step::Skip;
    if (kind == "object" && shape.object != nullptr) return Step::Owned;
    return Step::Write;
  }

  // Process-wide like the type tables they mirror, and never destroyed with them.
  static std::unordered_map<const TypeInfo*, Plan>& plans() {
    static auto& table = *new std::unordered_map<const TypeInfo*, Plan>();
    return table;
  }
  static std::vector<const TypeInfo*>& making() {
    static auto& types = *new std::vector<const TypeInfo*>();
    return types;
  }

  /// Whether a record of `type` may hold a reference. A record that holds itself (through a
  /// list) is asked about while its plan is being made: it counts as leading somewhere.
  static bool leadsAnywhere(const TypeInfo& type) {
    if (std::find(making().begin(), making().end(), &type) != making().end()) return true;
    return !plan(type).empty();
  }

  static const Plan& plan(const TypeInfo& type) {
    if (auto it = plans().find(&type); it != plans().end()) return it->second;
    making().push_back(&type);
    Plan steps;
    type.forEachField([&](const FieldInfo& field) {
      if (const Step step = stepOf(*field.codec); step != Step::Skip) steps.push_back({&field, step});
    });
    making().pop_back();
    return plans().emplace(&type, std::move(steps)).first->second;
  }

  void walkFields(const TypeInfo& type, const void* instance) {
    void* self = const_cast<void*>(instance); // field access goes through a mutable pointer; only read
    for (const FieldStep& s : plan(type)) walkValue(*s.field->codec, s.step, s.field->access(self));
  }

  void walkValue(const ValueCodec& codec, Step step, const void* value) {
    const ValueShape& shape = codec.shape;
    switch (step) {
    case Step::Skip: return;
    case Step::Reference: reach(shape.object(value)); return;
    case Step::List: {
      const ValueCodec& item = *shape.item();
      const Step itemStep = stepOf(item);
      const std::size_t count = shape.size(value);
      for (std::size_t i = 0; i < count; ++i) walkValue(item, itemStep, shape.at(value, i));
      return;
    }
    case Step::Record: walkFields(shape.type(), value); return;
    case Step::Owned:
      if (const Object* owned = shape.object(value)) walkFields(owned->type(), owned);
      return;
    case Step::Write: {
      JsonWriter writer(false);
      WriteContext context{this};
      writer.beginArray();
      codec.write(context, writer, value);
      writer.endArray();
      return;
    }
    }
  }

  std::unordered_set<const Object*>& inUse_;
  std::vector<const Object*>& pending_;
};

void traceUsage(World& world, std::unordered_set<const Object*>& inUse) {
  std::vector<const Object*> pending;
  ReferenceRecorder recorder(inUse, pending);

  // Roots: every component of every object held (scene objects, kept-alive ones, templates), the
  // assets loaded as project content, and the render state.
  std::vector<Object*> objects;
  world.findObjectsOfTypeAll(GameObject::staticType(), objects);
  for (Object* object : objects) {
    for (const auto& component : static_cast<GameObject*>(object)->components()) recorder.trace(*component);
  }
  for (Object* asset : world.assets().all()) {
    const auto* owned = objectCast<Asset>(asset);
    if (owned != nullptr && !owned->isResource()) recorder.trace(*owned);
  }
  std::vector<const Object*> held;
  RenderState& render = RenderState::of(world);
  render.collectReferences(held);
  for (const Object* object : held) recorder.reach(object);

  // Whatever is reached refers on: a material to its textures, an instance to its source's.
  while (!pending.empty()) {
    const Object* object = pending.back();
    pending.pop_back();
    const TypeKind kind = object->type().kind();
    if (kind == TypeKind::Component || kind == TypeKind::GameObject) continue; // traced as roots
    recorder.trace(*object);
  }
  render.releaseUnusedInstances(inUse);
}

} // namespace

namespace detail {
void installUsageTracer(World& world) {
  world.assets().setUsageHook([&world](std::unordered_set<const Object*>& inUse) { traceUsage(world, inUse); });
}
} // namespace detail

// --- Resources ------------------------------------------------------------------------------

void Resources::setProject(World& world, Project* project) { world.extension<ResourceState>().project = project; }

Project* Resources::project(World& world) { return world.extension<ResourceState>().project; }

Object* Resources::load(World& world, std::string_view path, const TypeInfo& type) {
  if (!type.isAsset() && &type != &Object::staticType()) {
    throw Error("Resources: '" + type.name() + "' is not an asset type, so it can't be loaded by resource path");
  }
  checkPathText(path);
  Project* project = Resources::project(world);
  if (project == nullptr) {
    throw Error("Resources: no project is installed in this world, so '" + std::string(path) + "' can't be loaded");
  }
  const std::string normal = fs::path(std::string(path)).lexically_normal().generic_string();
  if (normal.empty() || normal == "." || normal.back() == '/') return nullptr; // names no file

  for (const Ending& ending : kEndings) {
    if (!kindServes(ending.kind, type)) continue;
    const std::string relative = normal + std::string(ending.text);
    fs::path full;
    bool regular = false;
    try {
      full = project->resolveResourceFile(relative, "", "", regular);
    } catch (const ContentError& e) {
      const std::string& message = e.message();
      const bool linkOut = message.find("(through a link)") != std::string::npos &&
                           message.find("the Resources folder leads") == std::string::npos;
      refuse(path, linkOut ? "it leads outside the Resources folder (through a link)" : message);
    }
    if (!regular) continue;

    const std::string key = "Resources/" + relative;
    if (Object* existing = world.assets().find(key)) {
      if (existing->type().isA(type)) return existing;
      continue;
    }
    switch (ending.kind) {
    case FileKind::Text: {
      auto asset = std::make_unique<TextAsset>();
      asset->text = readFileText(full, key);
      asset->setName(fs::path(normal).filename().string());
      asset->setResource(true);
      return world.assets().add(key, std::move(asset));
    }
    case FileKind::Image:
    case FileKind::Material: return loadAsResource(world, *project, key, type);
    case FileKind::Data: {
      const DeclaredType declared = peekDeclaredType(full, key);
      if (!declared.isDataAsset) continue;                                 // plain JSON, not an asset
      if (declared.type != nullptr && !declared.type->isA(type)) continue; // an asset of another type
      return loadAsResource(world, *project, key, type);                   // reports an unknown type as bad content
    }
    }
  }
  return nullptr;
}

bool Resources::unloadAsset(World& world, Object* asset) {
  return asset != nullptr && world.assets().releaseResource(*asset);
}

std::shared_ptr<AsyncOperation> Resources::unloadUnusedAssets(World& world) {
  return world.scenes().unloadUnusedAssets();
}

void registerResources() {
  for (const char* ending : {".txt", ".bytes", ".csv", ".xml", ".yaml"}) registerAssetReader(ending, &readTextAsset);
}

} // namespace zoq
