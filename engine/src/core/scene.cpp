/*
 * Keeps the scenes of a world and works through a queue of load, unload and asset-release
 * operations. The request methods only queue an operation; progress() steps the one at the front,
 * so scenes change there and not inside the request. A load is built by startLoad, enters loaded_
 * in activate and ends in finish, which runs the completion callbacks. scenes_ owns the scenes,
 * while loaded_ and active_ only point at them.
 */
#include "zoq/engine/core/scene.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>
#include <cctype>

namespace zoq {

ZOQ_DEFINE_TYPE(Scene, "zoq::Scene") {}

Scene::Scene(std::string name, std::string path, int buildIndex)
    : Object(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex) {}

// Beside the scene's other root bookkeeping: renaming a root changes its scene's root version.
void GameObject::renamed() {
  // The null tests cover an object that has no scene or transform yet.
  if (scene_ != nullptr && transform_ != nullptr && transform_->parent() == nullptr) scene_->rootsChanged();
}

namespace {
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, so each char goes through
           // unsigned char first.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
} // namespace

SceneManager::SceneManager(World& world) : world_(world) {
  scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad", "", -1));
  // This scene is left out of loaded_, so sceneAt, sceneByName and setActiveScene do not reach it.
  keptAlive_ = scenes_.back().get();
  keptAlive_->loaded_ = true;
}

SceneManager::~SceneManager() = default;

void SceneManager::setBuildList(std::vector<BuildScene> scenes) { buildList_ = std::move(scenes); }

int SceneManager::buildIndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i].name == name) return static_cast<int>(i);
  // Runs only when no entry matches exactly: with Menu at 0 and menu at 1, asking for menu gives
  // 1, and MENU gives 0.
  for (std::size_t i = 0; i < buildList_.size(); ++i)
    if (equalsIgnoreCase(buildList_[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(std::string_view name, LoadSceneMode mode) {
  const int index = buildIndexOf(name);
  if (index < 0) {
    world_.log().error("Scene '" + std::string(name) +
                       "' couldn't be loaded because it is not in the project's scene list");
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  op->kind_ = AsyncOperation::Kind::Load;
  op->mode_ = mode;
  op->buildIndex_ = index;
  operations_.push_back(op);
  return op;
}

void SceneManager::loadScene(std::string_view name, LoadSceneMode mode) {
  const int index = buildIndexOf(name);
  if (index < 0) {
    world_.log().error("Scene '" + std::string(name) +
                       "' couldn't be loaded because it is not in the project's scene list");
    return;
  }
  auto op = std::make_shared<AsyncOperation>();
  op->kind_ = AsyncOperation::Kind::Load;
  op->mode_ = mode;
  op->buildIndex_ = index;
  op->framesLeft_ = -1; // synchronous: build and activate as soon as it is reached
  // Ahead of asynchronous loads that have not started building.
  auto it = std::find_if(operations_.begin(), operations_.end(), [](const auto& o) { return !o->started_; });
  // A load that is already building keeps its place at the front, and this one waits until it has
  // activated.
  operations_.insert(it, op);
}

std::shared_ptr<AsyncOperation> SceneManager::unloadSceneAsync(Scene* scene) {
  if (scene == nullptr || !scene->isLoaded() || scene == keptAlive_ ||
      std::find(loaded_.begin(), loaded_.end(), scene) == loaded_.end()) {
    world_.log().warning("Scene to unload is not loaded");
    return nullptr;
  }
  if (loaded_.size() <= 1) {
    world_.log().warning("Unloading the last loaded scene '" + scene->name() + "' is not supported");
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  op->kind_ = AsyncOperation::Kind::Unload;
  // Held as a handle because the scene may be gone before the operation reaches the front; step
  // then finds null and has nothing to unload.
  op->scene_ = Handle<Scene>(scene);
  operations_.push_back(op);
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::unloadSceneAsync(std::string_view name) {
  Scene* scene = sceneByName(name);
  if (scene == nullptr) {
    for (Scene* s : loaded_) {
      if (equalsIgnoreCase(s->name(), name)) {
        scene = s;
        break;
      }
    }
  }
  if (scene == nullptr) {
    world_.log().warning("Scene '" + std::string(name) + "' can't be unloaded: it is not loaded");
    return nullptr;
  }
  return unloadSceneAsync(scene);
}

Scene& SceneManager::createLoadedScene(std::string name) {
  return createLoadedScene(BuildScene{std::move(name), ""}, -1);
}

Scene& SceneManager::createLoadedScene(const BuildScene& entry, int buildIndex) {
  scenes_.push_back(std::make_unique<Scene>(entry.name, entry.path, buildIndex));
  Scene* scene = scenes_.back().get();
  scene->loaded_ = true;
  loaded_.push_back(scene);
  // The first scene becomes active without a call to the active-scene subscribers.
  if (active_ == nullptr) active_ = scene;
  return *scene;
}

std::shared_ptr<AsyncOperation> SceneManager::unloadUnusedAssets() {
  auto op = std::make_shared<AsyncOperation>();
  op->kind_ = AsyncOperation::Kind::ReleaseAssets;
  operations_.push_back(op);
  return op;
}

Scene* SceneManager::activeScene() const { return active_; }

bool SceneManager::setActiveScene(Scene* scene) {
  if (scene == nullptr || std::find(loaded_.begin(), loaded_.end(), scene) == loaded_.end()) return false;
  if (scene == active_) return true;
  Scene* previous = active_;
  active_ = scene;
  // The loop walks a copy, so a callback may subscribe or unsubscribe; one that is removed
  // meanwhile still gets this call.
  const auto subscribers = activeSubscribers_;
  for (const auto& s : subscribers) s.callback(previous, scene);
  return true;
}

Scene* SceneManager::sceneAt(int index) const {
  if (index < 0 || index >= sceneCount()) return nullptr;
  return loaded_[static_cast<std::size_t>(index)];
}

Scene* SceneManager::sceneByName(std::string_view name) const {
  for (Scene* s : loaded_)
    if (s->name() == name) return s;
  return nullptr;
}

int SceneManager::onSceneLoaded(std::function<void(Scene&, LoadSceneMode)> callback) {
  loadedSubscribers_.push_back({nextSubscriber_, std::move(callback)});
  return nextSubscriber_++;
}
int SceneManager::onSceneUnloaded(std::function<void(Scene&)> callback) {
  unloadedSubscribers_.push_back({nextSubscriber_, std::move(callback)});
  return nextSubscriber_++;
}
int SceneManager::onActiveSceneChanged(std::function<void(Scene*, Scene*)> callback) {
  activeSubscribers_.push_back({nextSubscriber_, std::move(callback)});
  return nextSubscriber_++;
}
// The three lists share one id counter, so an id matches in at most one of them and the caller
// need not say which.
void SceneManager::unsubscribe(int id) {
  std::erase_if(loadedSubscribers_, [id](const auto& s) { return s.id == id; });
  std::erase_if(unloadedSubscribers_, [id](const auto& s) { return s.id == id; });
  std::erase_if(activeSubscribers_, [id](const auto& s) { return s.id == id; });
}

void SceneManager::progress() {
  // One operation at a time, in request order; at most one scene activates per frame.
  while (!operations_.empty()) {
    // Shares ownership, so the operation outlives its removal from the queue and can still be
    // passed to finish.
    std::shared_ptr<AsyncOperation> op = operations_.front();
    if (!step(*op)) break;
    operations_.erase(operations_.begin());
    finish(*op);
    if (op->kind_ == AsyncOperation::Kind::Load) break;
  }
}

bool SceneManager::step(AsyncOperation& op) {
  switch (op.kind_) {
  case AsyncOperation::Kind::Unload:
    if (Scene* scene = op.scene_.get(); scene != nullptr && scene->isLoaded()) {
      // Checked again because the count may have changed since the request: with two scenes
      // loaded, an unload can be queued for each, and the second would remove the last one.
      if (loaded_.size() <= 1) {
        world_.log().warning("Unloading the last loaded scene '" + scene->name() + "' is not supported");
      } else {
        unload(*scene);
      }
    }
    return true;
  case AsyncOperation::Kind::ReleaseAssets:
    world_.assets().releaseResources();
    return true;
  case AsyncOperation::Kind::Load:
    break;
  }
  if (!op.started_) {
    startLoad(op);
    if (op.framesLeft_ >= 0) return false; // asynchronous: activation waits for a later frame
  } else if (op.framesLeft_ > 0) {
    // With loadFrames_ at 3, the starting call leaves 2, the next lowers it to 1, and the third
    // reaches 0 and may activate.
    --op.framesLeft_;
  }
  // A synchronous load holds -1, which passes both tests, so it activates in the call that built
  // it, whatever allowSceneActivation says.
  if (op.framesLeft_ > 0) return false;
  if (op.framesLeft_ == 0 && !op.allowSceneActivation) return false;
  activate(op);
  return true;
}

void SceneManager::startLoad(AsyncOperation& op) {
  op.started_ = true;
  const BuildScene& entry = buildList_.at(static_cast<std::size_t>(op.buildIndex_));
  scenes_.push_back(std::make_unique<Scene>(entry.name, entry.path, op.buildIndex_));
  Scene* scene = scenes_.back().get();
  op.scene_ = Handle<Scene>(scene);
  if (source_ != nullptr) {
    try {
      source_->buildScene(entry, *scene, world_);
    } catch (...) {
      // A failed build must not leave a half-built scene in scenes_. The objects go first because
      // they refer to the scene, and the exception then travels on to the caller of progress().
      world_.destroySceneObjects(*scene);
      std::erase_if(scenes_, [scene](const auto& s) { return s.get() == scene; });
      throw;
    }
  }
  if (op.framesLeft_ >= 0) op.framesLeft_ = loadFrames_ - 1;
  // Marks a scene that is built but not active; finish raises the value to 1.
  op.progress_ = 0.9f;
}

void SceneManager::activate(AsyncOperation& op) {
  Scene* scene = op.scene_.get();
  // If the scene was destroyed while waiting, nothing activates, yet step still reports the
  // operation as complete.
  if (scene == nullptr) return;
  if (op.mode_ == LoadSceneMode::Single) {
    // Copied because unload erases from loaded_ during the loop. The new scene is not in loaded_
    // yet, so it is not unloaded with the others.
    const std::vector<Scene*> previous = loaded_;
    for (Scene* s : previous) unload(*s);
  }
  scene->loaded_ = true;
  loaded_.push_back(scene);
  if (active_ == nullptr || op.mode_ == LoadSceneMode::Single) {
    // After a Single load this is normally null, since unload has already cleared active_ along
    // with the old scenes.
    Scene* previous = active_;
    active_ = scene;
    const auto subscribers = activeSubscribers_;
    for (const auto& s : subscribers) s.callback(previous, scene);
  }
  // Active-scene subscribers have run by now; the scene-loaded subscribers follow only after the
  // world has activated the scene.
  world_.activateScene(*scene);
  if (!op.scene_) return; // a load-time hook destroyed it
  const auto subscribers = loadedSubscribers_;
  for (const auto& s : subscribers) s.callback(*scene, op.mode_);
}

void SceneManager::unload(Scene& scene) {
  world_.destroySceneObjects(scene);
  scene.loaded_ = false;
  std::erase(loaded_, &scene);
  // Needs the erase above to come first, so that front() is a scene that stays loaded.
  if (active_ == &scene) active_ = loaded_.empty() ? nullptr : loaded_.front();
  const auto subscribers = unloadedSubscribers_;
  // The callbacks get a scene that is still alive but already out of loaded_; the erase below
  // destroys it, so they must not keep the reference.
  for (const auto& s : subscribers) s.callback(scene);
  std::erase_if(scenes_, [&scene](const auto& s) { return s.get() == &scene; });
}

void SceneManager::finish(AsyncOperation& op) {
  op.done_ = true;
  op.progress_ = 1.0f;
  // Moved out first so that a callback can add to op.completed without disturbing this loop; what
  // it adds is not called here.
  const auto callbacks = std::move(op.completed);
  op.completed.clear();
  for (const auto& callback : callbacks) callback(op);
}

void SceneManager::clear() {
  // Pending operations are dropped without finish, so their completion callbacks do not run.
  operations_.clear();
  // Walks scenes_ and not loaded_, to cover the kept-alive scene and scenes that were built but
  // not yet activated.
  for (auto& scene : scenes_) world_.destroySceneObjects(*scene);
  loaded_.clear();
  active_ = nullptr;
  // Keep the kept-alive scene object: objects made during shutdown still need a home.
  std::erase_if(scenes_, [this](const auto& s) { return s.get() != keptAlive_; });
}

} // namespace zoq
