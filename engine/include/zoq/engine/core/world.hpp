#pragma once
// The world: every engine object of a run, the subsystems, and the frame loop.
//
// Frame order (docs/frame-order.md):
//   1. input is sampled; focus and suspend notifications are delivered
//   2. scene operations progress; a finished load activates its scene
//   3. start() of components that have not had it
//   4. update()
//   5. routines resume (next frame, timed, until, operation) and delayed calls fire
//   6. frame systems: audio play heads, then timeline players, advance by the frame time; then
//      the trigger volumes are tested (onTriggerEnter / onTriggerExit)
//   7. lateUpdate()
//   8. onGUI() (the immediate-mode overlay)
//   9. end of frame: end-of-frame waits resume, deferred destroys happen; the localization package
//      makes its settings when they are missing and a scene loaded in this frame
//
// One world is current at a time (the one most recently constructed and not yet destroyed); the
// static-style helpers (GameObject::create, log::info, ...) use it.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/input/input.hpp"
#include "zoq/engine/localization/localization.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/random.hpp"
#include "zoq/engine/core/routine.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/time.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zoq {

/// Engine code that runs in a fixed phase of every frame (the timeline players, for example).
class FrameSystem {
public:
  virtual ~FrameSystem() = default;
  virtual void runFrame(World& world) = 0;
};

enum class FramePhase : std::uint8_t { Audio, Timelines, Physics, Overlay };

/// Per-world state of an engine facility (the timeline system, the render state, ...), created on
/// first use by `World::extension<T>()` and destroyed with the world, after every object.
class WorldExtension {
public:
  virtual ~WorldExtension() = default;
};

/// Per-frame hook lists, grouped by component type: one list per overridden hook, holding each
/// type's components together (in type registration order, then enable order), so a pass makes
/// the same virtual call many times in a row.
class UpdateLists {
public:
  enum List : std::uint8_t { Update = 0, LateUpdate = 1, GUI = 2 };
  void add(Component& component);
  void remove(Component& component);
  /// Calls `call` for every registered component (components join once they have started).
  /// Components added during the pass wait for the next frame; removed ones are skipped. An
  /// exception from one call goes to `failed` (with the component, or null when it is gone) and the pass goes on with the next component; a
  /// ContentError ends the pass and propagates. One handler covers the whole pass, so the loop
  /// itself is a plain run of virtual calls.
  template <class F, class OnError>
  void run(List list, F&& call, OnError&& failed) {
    auto& groups = groups_[list];
    const std::vector<std::uint32_t>& used = used_[list];
    running_[list] = true;
    const std::size_t groupCount = groups.size();
    // Only the groups that ever held a component are visited (most types never have one), in
    // type order; the next one is looked up afresh, as a call may start a new group.
    const auto after = [&](std::size_t group) -> std::size_t {
      const auto it = std::upper_bound(used.begin(), used.end(), group);
      return it == used.end() ? groupCount : std::min<std::size_t>(*it, groupCount);
    };
    std::size_t g = used.empty() ? groupCount : std::min<std::size_t>(used.front(), groupCount);
    std::size_t i = 0;
    // The component that threw, read again from the list: null when it destroyed itself first.
    const auto thrower = [&]() -> Component* { return g < groupCount ? groups[g].items[i] : nullptr; };
    for (;;) {
      try {
        for (; g < groupCount; g = after(g), i = 0) {
          const std::size_t n = groups[g].items.size();
          for (; i < n; ++i) {
            // Components are scattered on the heap: ask for the ones a few calls ahead so that
            // their reads overlap the calls before them.
            if (i + kPrefetchAhead < n) prefetchComponent(groups[g].items[i + kPrefetchAhead]);
            Component* c = groups[g].items[i]; // re-read: the pass may add groups or remove items
            if (c != nullptr) call(*c);
          }
        }
        break;
      } catch (const ContentError&) {
        running_[list] = false;
        throw;
      } catch (const std::exception& e) {
        failed(thrower(), &e);
      } catch (...) {
        failed(thrower(), nullptr);
      }
      ++i; // resume after the component that threw
    }
    running_[list] = false;
    compact(list);
  }
  [[nodiscard]] std::size_t size(List list) const;

private:
  static constexpr std::size_t kPrefetchAhead = 8;
  /// The first lines of a component, where its own hook state sits (null is a no-op).
  static void prefetchComponent(const Component* c) noexcept {
    const char* bytes = reinterpret_cast<const char*>(c);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + 128);
  }
  struct Group {
    std::vector<Component*> items;
    std::size_t holes = 0;
    bool used = false; // listed in `used_`
  };
  void compact(List list);
  void compactGroup(List list, Group& group);
  std::array<std::vector<Group>, 3> groups_; // indexed by type index
  std::array<std::vector<std::uint32_t>, 3> used_; // indices of the groups that ever held one, ascending
  std::array<bool, 3> running_{};
};

struct WorldSettings {
  double fixedDeltaTime = 1.0 / 72.0;
  std::uint64_t seed = 0;
};

class World {
public:
  explicit World(WorldSettings settings = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& current();
  static World* currentOrNull();

  // Subsystems.
  SceneManager& scenes() { return scenes_; }
  AssetDatabase& assets() { return assets_; }
  Log& log() { return log_; }
  Input& input() { return input_; }
  Headset& headset() { return headset_; }
  Random& random() { return random_; }
  Localization& localization() { return localization_; }
  [[nodiscard]] const Time& time() const { return time_; }
  void setTimeScale(float scale) { time_.timeScale = scale < 0.0f ? 0.0f : scale; }
  [[nodiscard]] double fixedDeltaTime() const { return settings_.fixedDeltaTime; }
  void setFixedDeltaTime(double step) { settings_.fixedDeltaTime = step; }

  /// The world's instance of an extension type, created on first use as `T(World&)`.
  template <class T>
  T& extension() {
    static const char key = 0; // one address per extension type
    for (auto& [k, e] : extensions_)
      if (k == &key) return static_cast<T&>(*e);
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    extensions_.emplace_back(&key, std::move(owned));
    return ref;
  }

  // The frame loop.
  void step();
  void addFrameSystem(FramePhase phase, FrameSystem* system);
  void removeFrameSystem(FrameSystem* system);
  /// Focus and suspension changes, delivered at the start of the next frame.
  void setApplicationFocus(bool hasFocus);
  void setApplicationPaused(bool paused);
  [[nodiscard]] bool hasFocus() const { return focus_; }
  void quit() { quitRequested_ = true; }

  // Layers (named in the project; 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water",
  // 5 "UI" unless the project says otherwise).
  /// Layer index of a name, or -1.
  [[nodiscard]] int nameToLayer(std::string_view name) const;
  [[nodiscard]] const std::string& layerToName(int layer) const;
  void setLayerNames(const std::array<std::string, 32>& names) { layerNames_ = names; }
  [[nodiscard]] bool quitRequested() const { return quitRequested_; }

  // Objects.
  /// New object at the root of `scene` (the active scene when null).
  GameObject* createGameObject(std::string name, Scene* scene = nullptr);
  /// New object built as part of content (a scene being loaded or a template): no hooks run.
  GameObject* createDetached(std::string name, Scene* scene, bool asTemplate);
  /// The same, with room made for `components` components besides the transform (a reader that
  /// knows how many follow makes each object's lists once).
  GameObject* createDetached(std::string name, Scene* scene, bool asTemplate, std::size_t components);
  /// Clones an object and its children with their components and fields; references inside the
  /// clone point to the clone's own objects. The clone goes under `parent` or to the active scene.
  GameObject* instantiate(const GameObject& original, Transform* parent = nullptr);
  /// Destroys at the end of the frame (after `delay` seconds of game time when positive).
  void destroy(Object* object, double delay = 0.0);
  void destroyImmediate(Object* object);
  /// Moves a root object (or the root of its hierarchy) to the kept-alive scene.
  void dontDestroyOnLoad(GameObject* object);

  // Finding.
  /// Active object by name, or by path "/Root/Child" (leading "/" is optional for a path with more
  /// than one level).
  [[nodiscard]] GameObject* find(std::string_view nameOrPath) const;
  /// First component of the type (or a derived type) on an object of a loaded scene.
  [[nodiscard]] Component* findObjectOfType(const TypeInfo& type, bool includeInactive = false) const;
  template <class T>
  [[nodiscard]] T* findObjectOfType(bool includeInactive = false) const {
    return static_cast<T*>(findObjectOfType(T::staticType(), includeInactive));
  }
  void findObjectsOfType(const TypeInfo& type, std::vector<Component*>& out, bool includeInactive = false) const;
  template <class T>
  void findObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    std::vector<Component*> found;
    findObjectsOfType(T::staticType(), found, includeInactive);
    for (Component* c : found) out.push_back(static_cast<T*>(c));
  }
  /// Every object of the type held in memory: inactive ones, templates and assets included.
  void findObjectsOfTypeAll(const TypeInfo& type, std::vector<Object*>& out) const;

  // Scene activation (used by the scene manager).
  void activateScene(Scene& scene);
  void destroySceneObjects(Scene& scene);

  // Routines (see Component::startRoutine).
  RoutineId startRoutine(Component& owner, Routine routine);
  void stopRoutine(RoutineId id);
  void stopRoutines(const Component& owner);
  [[nodiscard]] std::size_t routineCount() const;
  void invokeAfter(Component& owner, double delay, std::function<void()> call);
  void cancelInvokes(const Component& owner);

  // Component bookkeeping (used by GameObject and Component).
  void componentAdded(Component& component);
  void componentEnabledChanged(Component& component);
  void destroyComponentNow(Component& component);
  void setActiveNow(GameObject& object, bool active);

  [[nodiscard]] const UpdateLists& updateLists() const { return lists_; }

private:
  struct RoutineEntry;
  struct DelayedCall;
  struct PendingDestroy;

  void deliverNotifications();
  void runStarts();
  void runRoutines(bool endOfFrame);
  void runDelayedCalls();
  void runDeferredDestroys();
  void callHook(Component& component, void (*hook)(Component&), const char* name);
  void enableComponent(Component& component);
  void disableComponent(Component& component);
  void refreshActive(GameObject& object, bool parentActive, std::vector<GameObject*>& becameActive,
                     std::vector<GameObject*>& becameInactive);
  void wakeObjects(std::span<GameObject* const> objects);
  void destroyGameObjectNow(GameObject& object);
  void resumeRoutine(RoutineEntry& entry);
  void forgetRoutine(const RoutineEntry& entry);
  void releaseObject(GameObject& object);
  void releaseComponent(Component& component);
  void compactTypeIndex();

  // First member: ids restart before the world makes any object of its own (the kept-alive scene).
  struct InstanceIdReset {
    InstanceIdReset() { Object::resetInstanceIds(); }
  } idReset_;
  WorldSettings settings_;
  World* previous_ = nullptr;
  Log log_;
  Time time_;
  Random random_;
  Localization localization_;
  Input input_;
  Headset headset_;
  AssetDatabase assets_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::vector<Component*>> byType_; // every live component, by exact type index
  UpdateLists lists_;
  std::vector<Handle<Component>> pendingStarts_;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::vector<DelayedCall> delayed_;
  // Who owns what is scheduled, so stopping a component's routines or delayed calls does not read
  // every one of them (a scene unload stops those of every component it destroys).
  std::unordered_map<const Component*, std::vector<RoutineEntry*>> routinesByOwner_;
  std::unordered_map<const Component*, std::uint32_t> delayedByOwner_;
  std::vector<PendingDestroy> pendingDestroys_;
  std::vector<std::pair<FramePhase, FrameSystem*>> systems_;
  std::vector<std::pair<bool, bool>> notifications_; // (isFocus, value)
  std::array<std::string, 32> layerNames_;
  std::vector<std::pair<const void*, std::unique_ptr<WorldExtension>>> extensions_;
  std::uint64_t nextRoutineId_ = 1;
  double scaledSteps_ = 0.0;
  bool focus_ = true;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool typeHoles_ = false;
  SceneManager scenes_; // last: its destructor runs first and still sees the world's parts
};

} // namespace zoq
