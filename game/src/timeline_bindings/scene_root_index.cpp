#include "zoq/game/timeline_bindings/scene_root_index.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/scene.hpp"

#include <algorithm>
#include <array>
#include <bit>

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

const std::vector<std::size_t>* SceneRootIndex::scenesNamed(std::string_view sceneName) {
  checkSceneList();
  const auto named = scenesByName_.find(sceneName);
  return named != scenesByName_.end() ? &named->second : nullptr;
}

SceneRootIndex::SceneRoots* SceneRootIndex::current(std::size_t index) {
  const std::span<Scene* const> loaded = world_.scenes().loadedScenes();
  SceneRoots& entry = *scenes_[index];
  // The list changes without a notice when the scene manager is cleared; a new scene may then stand
  // at a freed scene's address, but not with its id.
  if (index >= loaded.size() || loaded[index] != entry.scene || entry.scene->instanceId() != entry.sceneId) {
    dirty_ = true;
    return nullptr;
  }
  if (!entry.built || entry.version != entry.scene->rootsVersion()) build(entry);
  return &entry;
}

void SceneRootIndex::build(SceneRoots& entry) {
  const std::span<GameObject* const> roots = entry.scene->roots();
  entry.built = true;
  entry.version = entry.scene->rootsVersion();
  // At most two thirds full, so that a probe stays short.
  entry.slots.assign(std::bit_ceil(roots.size() + roots.size() / 2 + 1), Slot{});

  // Count the roots of each name, then lay each name's roots out together, in root order.
  std::vector<std::size_t> slotOf(roots.size());
  const StringHash hashOf;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const std::string& name = roots[i]->name();
    const std::size_t hash = hashOf(name);
    std::size_t at = home(entry, hash);
    while (entry.slots[at].first != nullptr && (entry.slots[at].hash != hash || entry.slots[at].first->name() != name))
      at = (at + 1) & (entry.slots.size() - 1);
    Slot& slot = entry.slots[at];
    if (slot.first == nullptr) slot = Slot{hash, roots[i], 0, 0};
    ++slot.count;
    slotOf[i] = at;
  }
  std::size_t next = 0;
  for (Slot& slot : entry.slots) {
    slot.begin = next;
    next += slot.count;
    slot.count = 0;
  }
  entry.named.resize(roots.size());
  for (std::size_t i = 0; i < roots.size(); ++i) {
    Slot& slot = entry.slots[slotOf[i]];
    entry.named[slot.begin + slot.count++] = roots[i];
  }
  ++builds_;
}

const SceneRootIndex::Slot* SceneRootIndex::probe(const SceneRoots& entry, std::size_t at, std::size_t hash,
                                                  std::string_view name) {
  for (;; at = (at + 1) & (entry.slots.size() - 1)) {
    const Slot& slot = entry.slots[at];
    if (slot.first == nullptr) return nullptr;
    if (slot.hash == hash && slot.first->name() == name) return &slot;
  }
}

GameObject* SceneRootIndex::findUnderRoots(std::string_view sceneName, std::string_view rootName,
                                           FunctionRef<GameObject*(GameObject& root)> match) {
  const std::vector<std::size_t>* scenes = scenesNamed(sceneName);
  if (scenes == nullptr) return nullptr;
  const std::size_t hash = StringHash{}(rootName);
  for (const std::size_t index : *scenes) {
    const SceneRoots* entry = current(index);
    if (entry == nullptr) return findUnderRoots(sceneName, rootName, match); // the list is rebuilt once
    const Slot* slot = probe(*entry, home(*entry, hash), hash, rootName);
    if (slot == nullptr) continue;
    for (std::size_t i = 0; i < slot->count; ++i)
      if (GameObject* found = match(*entry->named[slot->begin + i])) return found;
  }
  return nullptr;
}

void SceneRootIndex::firstRoots(std::span<const RootQuery> queries, std::span<GameObject*> roots) {
  // A few queries at a time, each step over all of them before the next begins, asking early for
  // what the next step reads (the home slot, then the root itself): the reads of scattered memory
  // then arrive together instead of one after the other.
  constexpr std::size_t group = 16;
  struct Pending {
    const SceneRoots* entry = nullptr; // the first loaded scene of the name; null: none
    std::size_t hash = 0;
  };
  std::array<Pending, group> pending;
  for (std::size_t begin = 0; begin < queries.size(); begin += group) {
    const std::size_t count = std::min(group, queries.size() - begin);
    for (std::size_t i = 0; i < count; ++i) {
      const RootQuery& query = queries[begin + i];
      pending[i] = Pending{};
      const std::vector<std::size_t>* scenes = scenesNamed(query.sceneName);
      if (scenes == nullptr) continue;
      const SceneRoots* entry = current(scenes->front());
      if (entry == nullptr) return firstRoots(queries, roots); // the scene list changed without a notice
      pending[i] = Pending{entry, StringHash{}(query.rootName)};
      __builtin_prefetch(&entry->slots[home(*entry, pending[i].hash)]);
    }
    // The first slot of the hash; its name is checked once the root has arrived.
    for (std::size_t i = 0; i < count; ++i) {
      GameObject*& root = roots[begin + i];
      root = nullptr;
      const Pending& p = pending[i];
      if (p.entry == nullptr) continue;
      const std::size_t mask = p.entry->slots.size() - 1;
      for (std::size_t at = home(*p.entry, p.hash);; at = (at + 1) & mask) {
        const Slot& slot = p.entry->slots[at];
        if (slot.first == nullptr || slot.hash == p.hash) {
          root = slot.first;
          break;
        }
      }
      if (root != nullptr) __builtin_prefetch(root);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const RootQuery& query = queries[begin + i];
      GameObject*& root = roots[begin + i];
      if (pending[i].entry == nullptr || (root != nullptr && root->name() == query.rootName)) continue;
      // Not in the first scene of the name (later scenes of that name are rare), or two names that
      // share a hash.
      root = findUnderRoots(query.sceneName, query.rootName, [](GameObject& r) { return &r; });
    }
  }
}

} // namespace zoq::game
