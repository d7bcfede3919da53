#pragma once
// Scenes and the scene manager: the build list, asynchronous single and additive loads that finish
// over frames, asynchronous unloads, the active scene and the load/unload notifications.

#include "zoq/engine/core/object.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {

class GameObject;
class World;

enum class LoadSceneMode : std::uint8_t { Single, Additive };
ZOQ_ENUM_NAMES(LoadSceneMode, {LoadSceneMode::Single, "Single"}, {LoadSceneMode::Additive, "Additive"})

class Scene final : public Object {
  ZOQ_OBJECT(Scene, Object)
public:
  Scene(std::string name, std::string path, int buildIndex);

  /// The scene file's own name, without folder or extension.
  [[nodiscard]] const std::string& sceneName() const { return name(); }
  /// Project-relative path of the scene file.
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] int buildIndex() const { return buildIndex_; }
  [[nodiscard]] bool isLoaded() const { return loaded_; }
  [[nodiscard]] std::span<GameObject* const> roots() const { return roots_; }
  [[nodiscard]] std::size_t rootCount() const { return roots_.size(); }
  /// Changes with every change to the root list (a root added, removed or moved) and with every
  /// rename of a root: something built from the roots and their names is current while this reads as
  /// it did when it was built.
  [[nodiscard]] std::uint64_t rootsVersion() const { return rootsVersion_; }

private:
  friend class World;
  friend class SceneManager;
  friend class GameObject;
  friend class Transform;

  void addRoot(GameObject* root) {
    roots_.push_back(root);
    ++rootsVersion_;
  }
  void removeRoot(const GameObject* root) {
    // Unloading removes the roots from the back: that one is found without a search.
    if (!roots_.empty() && roots_.back() == root)
      roots_.pop_back();
    else
      std::erase(roots_, root);
    ++rootsVersion_;
  }
  /// The roots were reordered in place, or one was renamed.
  void rootsChanged() { ++rootsVersion_; }

  std::string path_;
  int buildIndex_;
  bool loaded_ = false;
  std::vector<GameObject*> roots_;
  std::uint64_t rootsVersion_ = 0;
};

/// Progress of a scene load or unload, or of releasing unused assets.
class AsyncOperation {
public:
  [[nodiscard]] bool isDone() const { return done_; }
  /// 0..1; a load waits at 0.9 while `allowSceneActivation` is false.
  [[nodiscard]] float progress() const { return progress_; }
  bool allowSceneActivation = true;
  /// Called once when the operation is done.
  std::vector<std::function<void(AsyncOperation&)>> completed;

private:
  friend class SceneManager;
  enum class Kind : std::uint8_t { Load, Unload, ReleaseAssets };
  Kind kind_ = Kind::Load;
  LoadSceneMode mode_ = LoadSceneMode::Single;
  Handle<Scene> scene_;
  int buildIndex_ = -1;
  int framesLeft_ = 0;
  float progress_ = 0.0f;
  bool done_ = false;
  bool started_ = false;
};

/// One entry of the project's scene list.
struct BuildScene {
  std::string name; // the file's own name
  std::string path; // project-relative
};

/// Builds a scene's objects from its file. Implemented by the content loader.
class SceneSource {
public:
  virtual ~SceneSource() = default;
  /// Creates the scene's objects in `scene` (not yet loaded: no hooks run). Throws ContentError.
  virtual void buildScene(const BuildScene& entry, Scene& scene, World& world) = 0;
};

class SceneManager {
public:
  explicit SceneManager(World& world);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  void setBuildList(std::vector<BuildScene> scenes);
  [[nodiscard]] std::span<const BuildScene> buildList() const { return buildList_; }
  void setSource(SceneSource* source) { source_ = source; }
  /// Index in the build list of a scene name, compared without regard to case; -1 when absent.
  [[nodiscard]] int buildIndexOf(std::string_view name) const;
  /// Frames a load spends before it can activate (at least 1).
  void setLoadFrames(int frames) { loadFrames_ = frames < 1 ? 1 : frames; }

  /// Starts loading a scene of the build list. Logs an error and returns null when the name is not
  /// in the build list.
  std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name, LoadSceneMode mode);
  /// Loads a scene during the next frame's scene phase, ahead of asynchronous loads.
  void loadScene(std::string_view name, LoadSceneMode mode);
  /// Starts unloading a loaded scene. Returns null (with a warning) when it is not loaded or is the
  /// last loaded scene.
  std::shared_ptr<AsyncOperation> unloadSceneAsync(Scene* scene);
  std::shared_ptr<AsyncOperation> unloadSceneAsync(std::string_view name);
  /// Creates an empty scene, loaded at once (it becomes the active scene when there is none).
  Scene& createLoadedScene(std::string name);
  /// The same for a scene of the build list: tools that edit scene files build its objects into it
  /// (`SceneSource::buildScene`) and leave them unactivated, so no hook runs and nothing but the
  /// tool changes them.
  Scene& createLoadedScene(const BuildScene& entry, int buildIndex);
  /// Releases assets loaded by resource path, at the next scene phase.
  std::shared_ptr<AsyncOperation> unloadUnusedAssets();

  [[nodiscard]] Scene* activeScene() const;
  bool setActiveScene(Scene* scene);
  /// Loaded scenes in load order (the kept-alive scene excluded).
  [[nodiscard]] int sceneCount() const { return static_cast<int>(loaded_.size()); }
  [[nodiscard]] Scene* sceneAt(int index) const;
  /// First loaded scene with this exact name, or null.
  [[nodiscard]] Scene* sceneByName(std::string_view name) const;
  [[nodiscard]] std::span<Scene* const> loadedScenes() const { return loaded_; }
  /// Scene of the objects kept alive across scene loads.
  [[nodiscard]] Scene& keptAliveScene() const { return *keptAlive_; }
  /// Scenes being built or waiting for activation are not loaded yet.
  [[nodiscard]] bool busy() const { return !operations_.empty(); }

  /// Subscriptions; each returns an id for `unsubscribe`.
  int onSceneLoaded(std::function<void(Scene&, LoadSceneMode)> callback);
  int onSceneUnloaded(std::function<void(Scene&)> callback);
  int onActiveSceneChanged(std::function<void(Scene*, Scene*)> callback);
  void unsubscribe(int id);

  /// The frame's scene phase: moves operations on (called by the world).
  void progress();
  /// Destroys every scene (world shutdown).
  void clear();

private:
  bool step(AsyncOperation& op);
  void startLoad(AsyncOperation& op);
  void activate(AsyncOperation& op);
  void unload(Scene& scene);
  void finish(AsyncOperation& op);

  template <class F>
  struct Subscriber {
    int id;
    F callback;
  };

  World& world_;
  SceneSource* source_ = nullptr;
  std::vector<BuildScene> buildList_;
  std::vector<std::unique_ptr<Scene>> scenes_; // every scene object, loaded or not
  std::vector<Scene*> loaded_;
  Scene* active_ = nullptr;
  Scene* keptAlive_ = nullptr;
  std::vector<std::shared_ptr<AsyncOperation>> operations_;
  std::vector<Subscriber<std::function<void(Scene&, LoadSceneMode)>>> loadedSubscribers_;
  std::vector<Subscriber<std::function<void(Scene&)>>> unloadedSubscribers_;
  std::vector<Subscriber<std::function<void(Scene*, Scene*)>>> activeSubscribers_;
  int nextSubscriber_ = 1;
  int loadFrames_ = 1;
};

} // namespace zoq
