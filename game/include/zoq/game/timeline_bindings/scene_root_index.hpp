#pragma once
// Loaded scenes by name, and each loaded scene's root objects by name, so that a binding record
// finds its root without scanning every root of every scene. One index per world.
//
// The scene list is rebuilt when a scene loads or unloads (and whenever the live list no longer
// matches the one it was built from); a scene keeps its root table across other scenes' loads. A
// root table is current while its scene's root version reads as it did when the table was built:
// the engine changes that version with every root added, removed, moved or renamed, so one number
// tells whether the table still holds, and a current table is trusted as it stands.
//
// A root table is a flat hash table of root names; each entry lists the roots of its name in root
// order. The look-up of a root costs one probe of that table whatever the number of roots.

#include "zoq/engine/core/function_ref.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/core/world.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zoq {
class GameObject;
class Scene;
} // namespace zoq

namespace zoq::game {

class SceneRootIndex final : public WorldExtension {
public:
  explicit SceneRootIndex(World& world);
  ~SceneRootIndex() override;
  SceneRootIndex(const SceneRootIndex&) = delete;
  SceneRootIndex& operator=(const SceneRootIndex&) = delete;

  static SceneRootIndex& of(World& world) { return world.extension<SceneRootIndex>(); }

  /// Offers `match` every root named `rootName` of every loaded scene named `sceneName`, in the scene
  /// manager's order and then in root order, and returns its first non-null answer (or null).
  /// `match` must not change the scenes or their roots.
  GameObject* findUnderRoots(std::string_view sceneName, std::string_view rootName,
                             FunctionRef<GameObject*(GameObject& root)> match);

  struct RootQuery {
    std::string_view sceneName;
    std::string_view rootName;
  };
  /// For every query, the first root `findUnderRoots` would offer (null when it would offer none).
  /// The queries are looked up side by side, so that their reads of the tables overlap rather than
  /// wait on one another.
  void firstRoots(std::span<const RootQuery> queries, std::span<GameObject*> roots);

  /// How many root tables were built so far (tests and benchmarks read it).
  [[nodiscard]] std::size_t builds() const { return builds_; }

private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };

  /// The roots of one name: `first`, and all of them (first included) at `named[begin, begin + count)`.
  struct Slot {
    std::size_t hash = 0;
    GameObject* first = nullptr; // null: the slot is free
    std::size_t begin = 0;
    std::size_t count = 0;
  };

  struct SceneRoots {
    Scene* scene = nullptr;   // compared with the live scene list before any use
    std::int32_t sceneId = 0; // instance ids are never reused, addresses may be
    bool built = false;
    std::uint64_t version = 0; // the scene's root version when the table was built
    std::vector<Slot> slots;   // open addressing, linear probing; a power of two long
    std::vector<GameObject*> named;
  };

  void checkSceneList();
  /// The scenes named `sceneName` (indexes into `scenes_`), with the scene list made current first.
  [[nodiscard]] const std::vector<std::size_t>* scenesNamed(std::string_view sceneName);
  /// The entry at `index`, its table made current; null when the scene list changed without a notice.
  SceneRoots* current(std::size_t index);
  void build(SceneRoots& entry);
  /// Where the probe for `hash` starts.
  [[nodiscard]] static std::size_t home(const SceneRoots& entry, std::size_t hash) {
    return hash & (entry.slots.size() - 1);
  }
  /// The slot listing the roots named `name`, probing from `at`; null when none is named so.
  [[nodiscard]] static const Slot* probe(const SceneRoots& entry, std::size_t at, std::size_t hash,
                                         std::string_view name);

  World& world_;
  std::vector<std::unique_ptr<SceneRoots>> scenes_; // in the scene manager's order
  std::unordered_map<std::string, std::vector<std::size_t>, StringHash, std::equal_to<>> scenesByName_;
  bool dirty_ = true;
  int loadedSubscription_ = 0;
  int unloadedSubscription_ = 0;
  std::size_t builds_ = 0;
};

} // namespace zoq::game
