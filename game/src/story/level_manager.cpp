#include "zoq/game/story/level_manager.hpp"

#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace zoq::game {

ZOQ_DEFINE_TYPE(LevelManager, "zoq::game::LevelManager") {
  t.method<&LevelManager::Init>("Init");
  t.method<&LevelManager::Clean>("Clean");
  t.method<&LevelManager::UnloadLevel>("UnloadLevel");
}

bool LevelManager::SameID(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

namespace {

/// A loaded scene of this name. The build list resolves scene names without regard to case, so a
/// level asked for as "Forest" may have loaded the scene file "forest".
Scene* loadedScene(const SceneManager& scenes, std::string_view name) {
  if (Scene* exact = scenes.sceneByName(name)) return exact;
  for (Scene* scene : scenes.loadedScenes())
    if (LevelManager::SameID(scene->sceneName(), name)) return scene;
  return nullptr;
}

} // namespace

void LevelManager::Init() {
  if (m_initialized) return;
  m_initialized = true;
  m_levels.clear();
  m_levelConfigurations.clear();
  const Handle<LevelManager> self(this);
  m_unloadedSubscription = gameObject().world().scenes().onSceneUnloaded([self](Scene& scene) {
    if (LevelManager* manager = self.get()) manager->OnSceneUnloaded(scene);
  });
}

void LevelManager::Clean() {
  stopAllRoutines();
  ++m_generation;
  m_initialized = false;
  m_isLoading = false;
  m_levels.clear();
  m_levelConfigurations.clear();
  m_operation.reset();
  m_currentLevelConfig.reset();
  if (m_unloadedSubscription != 0) {
    gameObject().world().scenes().unsubscribe(m_unloadedSubscription);
    m_unloadedSubscription = 0;
  }
}

void LevelManager::onDestroy() { Clean(); }

bool LevelManager::RequireInit(const char* operation, const std::string& ID) const {
  if (m_initialized) return true;
  log::warning(std::string("LevelManager.") + operation + "(\"" + ID + "\") ignored: Init has not run");
  return false;
}

bool LevelManager::IsLevelLoaded(const std::string& ID) const {
  return std::any_of(m_levels.begin(), m_levels.end(), [&](const std::string& level) { return SameID(level, ID); });
}

bool LevelManager::IsLevelLoadedOrLoading(const std::string& ID) const {
  if (IsLevelLoaded(ID)) return true;
  return m_isLoading && m_currentLevelConfig.has_value() && SameID(m_currentLevelConfig->ID, ID);
}

void LevelManager::LoadLevel(const std::string& ID, LoadSceneMode mode) {
  if (!RequireInit("LoadLevel", ID)) return;
  if (IsLevelLoadedOrLoading(ID)) return;
  m_levelConfigurations.emplace_back(ID, mode);
  if (!m_isLoading) StartNext();
}

std::shared_ptr<AsyncOperation> LevelManager::UnloadLevel(const std::string& ID) {
  if (!RequireInit("UnloadLevel", ID)) return nullptr;
  const auto found =
      std::find_if(m_levels.begin(), m_levels.end(), [&](const std::string& level) { return SameID(level, ID); });
  if (found == m_levels.end()) return nullptr;
  // The scene goes by the name it was loaded under, whatever case the caller used.
  const std::string loadedAs = *found;
  m_levels.erase(found);
  SceneManager& scenes = gameObject().world().scenes();
  std::shared_ptr<AsyncOperation> unload = scenes.unloadSceneAsync(loadedAs);
  // Queued behind the unload, so the level's assets are no longer in use when it runs.
  scenes.unloadUnusedAssets();
  return unload;
}

void LevelManager::StartNext() {
  if (m_levelConfigurations.empty()) return;
  startRoutine(LoadRoutine());
}

Routine LevelManager::LoadRoutine() {
  const std::uint64_t generation = m_generation;
  m_isLoading = true;
  m_currentLevelConfig = m_levelConfigurations.front();
  const std::string ID = m_currentLevelConfig->ID;
  SceneManager& scenes = gameObject().world().scenes();

  // A level queued twice while an earlier entry of it had not started yet: the earlier entry has
  // loaded it by now, and loading the scene a second time would put its content in twice.
  const bool alreadyLoaded = IsLevelLoaded(ID);
  if (!alreadyLoaded) {
    m_operation = scenes.loadSceneAsync(ID, m_currentLevelConfig->mode);
    if (m_operation) m_operation->allowSceneActivation = true;
  }
  if (m_operation) {
    // The first test is made in this frame: a load never finishes in the frame it starts.
    while (!m_operation->isDone()) co_await EndOfFrame{};
  } else {
    // Refused by the engine (not in the scene list), or loaded by an earlier entry: reported at the
    // end of the frame like a finished load, never from inside LoadLevel.
    co_await EndOfFrame{};
  }

  if (alreadyLoaded) {
    OnLevelLoaded.Invoke(ID);
  } else if (m_operation && loadedScene(scenes, ID) != nullptr) {
    m_levels.push_back(ID);
    OnLevelLoaded.Invoke(ID);
  } else {
    OnLoadLevelFailed.Invoke(ID);
  }
  if (generation != m_generation) co_return; // cleaned up from inside the event

  m_levelConfigurations.erase(m_levelConfigurations.begin());
  m_currentLevelConfig.reset();
  m_operation.reset();
  m_isLoading = false;
  StartNext();
}

void LevelManager::OnSceneUnloaded(const Scene& scene) {
  if (!m_initialized) return;
  // Another loaded copy of the scene keeps the level.
  if (loadedScene(gameObject().world().scenes(), scene.sceneName()) != nullptr) return;
  std::erase_if(m_levels, [&](const std::string& id) { return SameID(id, scene.sceneName()); });
}

} // namespace zoq::game
