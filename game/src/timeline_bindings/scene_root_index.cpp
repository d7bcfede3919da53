#include "zoq/game/timeline_bindings/scene_root_index.hpp"

#include "zoq/engine/game_object.hpp"
#include "zoq/engine/scene.hpp"
#include "zoq/engine/transform.hpp"

#include <algorithm>

namespace zoq::game {

SceneRootIndex::SceneRootIndex(World& world) : world_(world) {
  // The world tears its extensions down while its scene manager still stands, so the destructor
  // can unsubscribe.
  loadedSubscription_ = world.scenes().onSceneLoaded([this](Scene&, LoadSceneMode) { dirty_ = true; });
  unloadedSubscription_ = world.scenes().onSceneUnloaded([this](Scene&) { dirty_ = true; });
}

SceneRootIndex::~SceneRootIndex() {
  world_.scenes().unsubscribe(loadedSubscription_);
  world_.scenes().unsubscribe(unloadedSubscription_);
}

void SceneRootIndex::checkSceneList() {
  const std::span<Scene* const> loaded = world_.scenes().loadedScenes();
  if (!dirty_ && loaded.size() == scenes_.size()) return;
  dirty_ = false;

  // Scenes still loaded keep their root tables.
  std::vector<std::unique_ptr<SceneRoots>> next;
  next.reserve(loaded.size());
  for (Scene* scene : loaded) {
    const auto kept = std::find_if(scenes_.begin(), scenes_.end(), [&](const std::unique_ptr<SceneRoots>& e) {
      return e && e->scene == scene && e->sceneId == scene->instanceId();
    });
    if (kept != scenes_.end()) {
      next.push_back(std::move(*kept));
    } else {
      auto entry = std::make_unique<SceneRoots>();
      entry->scene = scene;
      entry->sceneId = scene->instanceId();
      next.push_back(std::move(entry));
    }
  }
  scenes_ = std::move(next);
  scenesByName_.clear();
  for (std::size_t i = 0; i < scenes_.size(); ++i) scenesByName_[scenes_[i]->scene->sceneName()].push_back(i);
}

bool SceneRootIndex::rootsCurrent(const SceneRoots& entry) const {
  const std::span<GameObject* const> roots = entry.scene->roots();
  if (!entry.built || roots.size() != entry.rootCount) return false;
  if (roots.empty()) return true;
  // Both are live roots, so reading their ids is safe; a new object at a freed address has a new id.
  return roots.front() == entry.first && roots.front()->instanceId() == entry.firstId && roots.back() == entry.last &&
         roots.back()->instanceId() == entry.lastId;
}

void SceneRootIndex::build(SceneRoots& entry) {
  const std::span<GameObject* const> roots = entry.scene->roots();
  entry.built = true;
  entry.rootCount = roots.size();
  entry.first = roots.empty() ? nullptr : roots.front();
  entry.firstId = roots.empty() ? 0 : roots.front()->instanceId();
  entry.last = roots.empty() ? nullptr : roots.back();
  entry.lastId = roots.empty() ? 0 : roots.back()->instanceId();
  entry.byName.clear();
  entry.byName.reserve(roots.size());
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const Root root{i, roots[i], roots[i]->instanceId()};
    auto [it, added] = entry.byName.try_emplace(roots[i]->name(), Roots{root, {}});
    if (!added) it->second.more.push_back(root);
  }
  ++builds_;
}

GameObject* SceneRootIndex::findUnderRoots(std::string_view sceneName, std::string_view rootName,
                                           FunctionRef<GameObject*(GameObject& root)> match) {
  checkSceneList();
  const auto named = scenesByName_.find(sceneName);
  if (named == scenesByName_.end()) return nullptr;
  const std::span<Scene* const> loaded = world_.scenes().loadedScenes();

  for (const std::size_t index : named->second) {
    SceneRoots& entry = *scenes_[index];
    if (index >= loaded.size() || loaded[index] != entry.scene || entry.scene->instanceId() != entry.sceneId) {
      // The list changed without a notice (the scene manager was cleared): start over once.
      dirty_ = true;
      checkSceneList();
      return findUnderRoots(sceneName, rootName, match);
    }
    if (!rootsCurrent(entry)) build(entry);

    for (int attempt = 0; attempt < 2; ++attempt) {
      const auto candidates = entry.byName.find(rootName);
      if (candidates == entry.byName.end()) break;
      const Roots& roots = candidates->second;
      GameObject* first = live(entry, roots.first, rootName);
      const bool current = first != nullptr && std::all_of(roots.more.begin(), roots.more.end(), [&](const Root& r) {
                             return live(entry, r, rootName) != nullptr;
                           });
      if (!current) {
        build(entry); // a root was renamed or moved behind the table's back
        continue;
      }
      if (GameObject* found = match(*first)) return found;
      for (const Root& r : roots.more)
        if (GameObject* found = match(*live(entry, r, rootName))) return found;
      break;
    }
  }
  return nullptr;
}

GameObject* SceneRootIndex::live(const SceneRoots& entry, const Root& root, std::string_view name) {
  const std::span<GameObject* const> roots = entry.scene->roots();
  // Only a pointer read from the live list is followed; the id tells a new object at a freed address.
  if (root.index >= roots.size() || roots[root.index] != root.object) return nullptr;
  GameObject* object = roots[root.index];
  if (object->instanceId() != root.id || object->name() != name) return nullptr;
  return object;
}

void SceneRootIndex::refresh(std::string_view sceneName) {
  dirty_ = true;
  checkSceneList();
  const auto named = scenesByName_.find(sceneName);
  if (named == scenesByName_.end()) return;
  for (const std::size_t index : named->second) build(*scenes_[index]);
}

} // namespace zoq::game
