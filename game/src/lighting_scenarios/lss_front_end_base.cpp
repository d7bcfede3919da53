#include "zoq/game/lighting_scenarios/lss_front_end_base.hpp"

#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/assets/resources.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"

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

std::shared_ptr<CachedScenario> loadCachedScenario(World& world, std::string_view jsonFileName,
                                                   const std::string& folder) {
  const std::string resourcePath =
      LSS_FrontEndBase::JoinResourcePath(folder, LSS_FrontEndBase::CutExtension(jsonFileName));
  ScenarioCache& cache = ScenarioCache::of(world);
  if (auto cached = cache.find(resourcePath, folder)) return cached;

  const std::size_t held = world.assets().all().size();
  auto* text = Resources::load<TextAsset>(world, resourcePath); // refuses paths leaving Resources/
  if (text == nullptr) {
    throw ScenarioFileError("Resources/" + resourcePath, "",
                            "no lighting scenario here: the resource path '" + resourcePath + "' names no text file");
  }
  // Read just now (not held from before): its text is the file as it is, and once parsed it is
  // not needed any more.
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
  if (!fresh) return entry; // a text someone else holds may be older than the file: not kept
  Resources::unloadAsset(world, text);

  // Only a file whose identity is known can be recognised unchanged later.
  if (Project* project = Resources::project(world)) {
    if (auto identity = FileIdentity::of(project->folder() / entry->fileName)) {
      entry->identity = std::move(*identity);
      cache.put(entry);
    }
  }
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
