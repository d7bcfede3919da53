#include "zoq/game/lighting_scenarios/lss_front_end_base.hpp"

#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/assets/resources.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"
#include "zoq/game/lighting_scenarios/scenario_preparation.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/reflect/json.hpp"

#include "scenario_cache.hpp"

#include <algorithm>
#include <system_error>

namespace zoq::game {

ZOQ_DEFINE_TYPE(LSS_FrontEndBase, "zoq::game::LSS_FrontEndBase") {
  t.field<&LSS_FrontEndBase::m_resourceStorageFolder>("m_resourceStorageFolder");
  t.field<&LSS_FrontEndBase::m_isVerbose>("m_isVerbose");
  t.method<&LSS_FrontEndBase::PreloadScenario>("PreloadScenario");
}

namespace detail {

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& path) {
  std::error_code ec;
  FileIdentity identity;
  identity.path = path;
  identity.size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  identity.modified = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return identity;
}

std::shared_ptr<CachedScenario> ScenarioCache::find(std::string_view resourcePath, std::string_view folder) {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
    return entry->resourcePath == resourcePath && entry->folder == folder;
  });
  if (it == entries_.end()) return nullptr;
  const std::optional<FileIdentity> now = FileIdentity::of((*it)->identity.path);
  if (!now || *now != (*it)->identity) {
    entries_.erase(it);
    return nullptr;
  }
  (*it)->lastUse = ++clock_;
  return *it;
}

bool ScenarioCache::holds(std::string_view resourcePath, std::string_view folder) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const auto& entry) { return entry->resourcePath == resourcePath && entry->folder == folder; });
}

bool ScenarioCache::putAt(std::shared_ptr<CachedScenario> entry, std::uint64_t use) {
  std::erase_if(entries_,
                [&](const auto& e) { return e->resourcePath == entry->resourcePath && e->folder == entry->folder; });
  if (entries_.size() >= kCapacity) {
    const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                         [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
    if ((*oldest)->lastUse > use) return false; // it would have been the one to go
    entries_.erase(oldest);
  }
  entry->lastUse = use;
  entries_.push_back(std::move(entry));
  return true;
}

void ScenarioCache::put(std::shared_ptr<CachedScenario> entry) {
  std::erase_if(entries_,
                [&](const auto& e) { return e->resourcePath == entry->resourcePath && e->folder == entry->folder; });
  if (entries_.size() >= kCapacity) {
    const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                         [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
    entries_.erase(oldest);
  }
  entry->lastUse = ++clock_;
  entries_.push_back(std::move(entry));
}

} // namespace detail

namespace {

/// What the last full registration pass of a world saw. While no `LSS_UID` has been made or
/// destroyed and no registry entry has changed, every id held in memory still has its entry, and
/// a new pass would change nothing.
class RegistrationPass final : public WorldExtension {
public:
  explicit RegistrationPass(World&) {}
  bool done = false;
  std::uint64_t created = 0;
  std::uint64_t destroyed = 0;
  std::uint64_t mappingVersion = 0;
  std::vector<Object*> scratch;
};

} // namespace

std::string_view LSS_FrontEndBase::CutExtension(std::string_view f) {
  const std::size_t slash = f.find_last_of('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = f.find_last_of('.');
  if (dot == std::string_view::npos || dot < start || dot + 1 == f.size()) return f;
  return f.substr(0, dot);
}

std::string LSS_FrontEndBase::JoinResourcePath(std::string_view folder, std::string_view name) {
  if (name.empty()) return std::string(folder);
  if (folder.empty() || name.front() == '/') return std::string(name);
  std::string path(folder);
  if (path.back() != '/') path += '/';
  path.append(name);
  return path;
}

std::string LSS_FrontEndBase::GetJsonResourcePath(std::string_view f) const {
  return JoinResourcePath(m_resourceStorageFolder, CutExtension(f));
}

std::shared_ptr<const LightingScenarioModel> LSS_FrontEndBase::LoadJsonFile() {
  return LoadCachedScenario(m_resourceStorageFolder)->model;
}

void LSS_FrontEndBase::PreloadScenario(const std::string& folder) {
  if (const char* reason = detail::resourcePathRefusal(folder)) {
    throw Error("The lighting scenario '" + folder + "' is refused: " + reason);
  }
  (void)LoadCachedScenario(folder);
}

namespace detail {

std::optional<ScenarioSource> locateScenarioFile(World& world, std::string_view jsonFileName,
                                                 const std::string& folder) {
  Project* project = Resources::project(world);
  if (project == nullptr) return std::nullopt;
  std::string resourcePath = LSS_FrontEndBase::JoinResourcePath(folder, LSS_FrontEndBase::CutExtension(jsonFileName));
  if (resourcePathRefusal(resourcePath) != nullptr) return std::nullopt;
  const std::string normal = std::filesystem::path(resourcePath).lexically_normal().generic_string();
  if (normal.empty() || normal == "." || normal.back() == '/') return std::nullopt;
  // The endings of text files, in the order Resources::load tries them for a text asset.
  for (const char* ending : {".txt", ".json", ".bytes", ".csv", ".xml", ".yaml"}) {
    const std::string relative = normal + ending;
    bool regular = false;
    std::filesystem::path file;
    try {
      file = project->resolveResourceFile(relative, "", "", regular);
    } catch (const ContentError&) {
      return std::nullopt; // refused: the load says why
    }
    if (!regular) continue;
    std::string key = "Resources/" + relative;
    if (const Object* held = world.assets().find(key)) {
      if (held->type().isA(TextAsset::staticType())) return std::nullopt; // the load uses the text held
      continue;
    }
    ScenarioSource source;
    source.resourcePath = std::move(resourcePath);
    source.folder = folder;
    source.identity = project->folder() / key;
    source.fileName = std::move(key);
    source.file = std::move(file);
    return source;
  }
  return std::nullopt;
}

std::shared_ptr<CachedScenario> readScenarioFile(const ScenarioSource& source) {
  auto entry = std::make_shared<CachedScenario>();
  entry->resourcePath = source.resourcePath;
  entry->folder = source.folder;
  entry->fileName = source.fileName;
  // Taken before the read: a file changed while it is read no longer matches, and is read again.
  if (auto identity = FileIdentity::of(source.identity)) entry->identity = std::move(*identity);
  std::string text;
  std::size_t size = 0;
  switch (readWholeFile(source.file, text, 64, size)) {
  case FileReadResult::Done: break;
  case FileReadResult::TooLarge:
    throw ContentError(source.fileName, "", "the file is larger than the 256 MB a content file may be");
  case FileReadResult::CannotOpen:
  case FileReadResult::CannotRead: throw ContentError(source.fileName, "", "cannot read the file");
  }
  entry->model = std::make_shared<const LightingScenarioModel>(
      readScenario(std::string_view(text.data(), size), entry->fileName, text.size() - size, entry->readWarnings));
  validateScenario(*entry->model, source.folder, entry->fileName);
  return entry;
}

void logReadWarnings(CachedScenario& scenario) {
  for (const std::string& line : scenario.readWarnings) log::warning(line);
  scenario.readWarnings.clear();
  scenario.readWarnings.shrink_to_fit();
}

std::shared_ptr<CachedScenario> loadCachedScenario(World& world, std::string_view jsonFileName,
                                                   const std::string& folder) {
  const std::string resourcePath =
      LSS_FrontEndBase::JoinResourcePath(folder, LSS_FrontEndBase::CutExtension(jsonFileName));
  ScenarioCache& cache = ScenarioCache::of(world);
  if (auto cached = cache.find(resourcePath, folder)) {
    logReadWarnings(*cached);
    return cached;
  }
  // Being read for a preparation: its result, when it has one, is what this read would give.
  if (auto prepared = ScenarioPreparation::of(world).takeRead(resourcePath, folder)) {
    logReadWarnings(*prepared);
    return prepared;
  }

  if (const std::optional<ScenarioSource> source = locateScenarioFile(world, jsonFileName, folder)) {
    // The file itself, read as a preparation reads it, so that the two give the same.
    std::shared_ptr<CachedScenario> entry = readScenarioFile(*source);
    logReadWarnings(*entry);
    // Only a file whose identity is known can be recognised unchanged later.
    if (!entry->identity.path.empty()) cache.put(entry);
    return entry;
  }

  // A text asset the world holds (which may be older than the file, so the result is not kept), or
  // no file: Resources says which, and refuses a path that leaves Resources/.
  const std::size_t held = world.assets().all().size();
  auto* text = Resources::load<TextAsset>(world, resourcePath);
  if (text == nullptr) {
    throw ScenarioFileError("Resources/" + resourcePath, "",
                            "no lighting scenario here: the resource path '" + resourcePath + "' names no text file");
  }
  // Loaded just now after all: not held on for this.
  const bool fresh = world.assets().all().size() > held;
  auto entry = std::make_shared<CachedScenario>();
  entry->resourcePath = resourcePath;
  entry->folder = folder;
  entry->fileName = world.assets().pathOf(*text);
  if (entry->fileName.empty()) entry->fileName = "Resources/" + resourcePath;
  try {
    entry->model = std::make_shared<const LightingScenarioModel>(
        readScenario(text->text, entry->fileName, text->text.capacity() - text->text.size()));
    validateScenario(*entry->model, folder, entry->fileName);
  } catch (...) {
    if (fresh) Resources::unloadAsset(world, text);
    throw;
  }
  if (fresh) Resources::unloadAsset(world, text);
  return entry;
}

} // namespace detail

std::shared_ptr<detail::CachedScenario> LSS_FrontEndBase::LoadCachedScenario(const std::string& folder) {
  return detail::loadCachedScenario(gameObject().world(), m_jsonFileName, folder);
}

void LSS_FrontEndBase::RegisterAllUIDs() {
  World& world = gameObject().world();
  auto& pass = world.extension<RegistrationPass>();
  if (pass.done && pass.created == LSS_UID::createdCount() && pass.destroyed == LSS_UID::destroyedCount() &&
      pass.mappingVersion == LSS_UID::allGuids.mappingVersion()) {
    return;
  }
  std::vector<Handle<LSS_UID>>& made = LSS_UID::recentlyMade();
  const auto inThisWorld = [&](const LSS_UID& uid) {
    const GameObject* owner = uid.attachedTo();
    return owner != nullptr && &owner->world() == &world;
  };
  if (pass.done && pass.mappingVersion == LSS_UID::allGuids.mappingVersion()) {
    // Every id the last pass saw is still registered as it left it: only those made since can need
    // registering (ids loaded with their scene registered themselves and need no look-up).
    for (const Handle<LSS_UID>& entry : made) {
      LSS_UID* uid = entry.get();
      if (uid != nullptr && inThisWorld(*uid) && !uid->isKnownRegistered()) uid->GenerateUniqueID();
    }
  } else {
    pass.scratch.clear();
    world.findObjectsOfTypeAll(LSS_UID::staticType(), pass.scratch);
    LSS_UID::allGuids.reserve(std::max(LSS_UID::allGuids.size(), pass.scratch.size()));
    for (Object* object : pass.scratch) {
      auto* uid = static_cast<LSS_UID*>(object);
      if (!uid->isKnownRegistered()) uid->GenerateUniqueID();
    }
    pass.scratch.clear();
  }
  // This world's are taken; those of other worlds wait for their own pass.
  std::erase_if(made, [&](const Handle<LSS_UID>& entry) {
    const LSS_UID* uid = entry.get();
    return uid == nullptr || inThisWorld(*uid);
  });
  pass.done = true;
  pass.created = LSS_UID::createdCount();
  pass.destroyed = LSS_UID::destroyedCount();
  pass.mappingVersion = LSS_UID::allGuids.mappingVersion();
}

const std::string& LSS_FrontEndBase::GetUniqueID(GameObject& go) const {
  auto* uid = go.getComponent<LSS_UID>();
  if (uid == nullptr) throw Error("'" + go.name() + "' has no LSS_UID, so it has no unique ID");
  return uid->GenerateUniqueID();
}

} // namespace zoq::game
