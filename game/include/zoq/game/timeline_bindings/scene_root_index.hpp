#pragma once
// Loaded scenes by name, and each loaded scene's root objects by name, so that a binding record
// finds its root without scanning every root of every scene. One index per world.
//
// The scene list is rebuilt when a scene loads or unloads (and whenever the number of loaded scenes
// differs from the one it was built from); a scene keeps its root table across other scenes' loads.
// The engine sends no notice when a scene's roots change, so a root table checks, before it answers,
// that the scene still has the root count and the first and last roots it was built from (any added
// root is appended, so this catches creation, instantiation, destruction and re-parenting), and that
// each root it offers still stands at the same place in the scene's root list (so a reordering that
// matters is seen too) and still carries that name.
// What those checks can't see is a root renamed to a wanted name while the scene's root list stays
// as it was; `refresh` rebuilds the tables of a scene name, and the record look-up calls it before
// it reports an object as missing. Only a renamed root standing before another root of that name
// that also holds the path can then be passed over.

#include "zoq/engine/function_ref.hpp"
#include "zoq/engine/object.hpp"
#include "zoq/engine/world.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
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
  /// Rebuilds the scene list, and the root tables of the loaded scenes named `sceneName`.
  void refresh(std::string_view sceneName);
  /// How many root tables were built so far (tests and benchmarks read it).
  [[nodiscard]] std::size_t builds() const { return builds_; }

private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  template <class V>
  using NameMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

  /// A root as the table saw it: where it stood in the scene's root list, and who it was.
  struct Root {
    std::size_t index = 0;
    const GameObject* object = nullptr; // compared with the live root list before any use
    std::int32_t id = 0;
  };
  /// The roots of one name, in root order; most names have one, kept inline.
  struct Roots {
    Root first;
    std::vector<Root> more;
  };

  struct SceneRoots {
    Scene* scene = nullptr;   // compared with the live scene list before any use
    std::int32_t sceneId = 0; // instance ids are never reused, addresses may be
    bool built = false;
    std::size_t rootCount = 0;
    const GameObject* first = nullptr;
    std::int32_t firstId = 0;
    const GameObject* last = nullptr;
    std::int32_t lastId = 0;
    NameMap<Roots> byName;
  };

  void checkSceneList();
  [[nodiscard]] bool rootsCurrent(const SceneRoots& entry) const;
  /// The live root `root` stands for, or null when the scene's roots moved since the table was built.
  [[nodiscard]] static GameObject* live(const SceneRoots& entry, const Root& root, std::string_view name);
  void build(SceneRoots& entry);

  World& world_;
  std::vector<std::unique_ptr<SceneRoots>> scenes_; // in the scene manager's order
  NameMap<std::vector<std::size_t>> scenesByName_;  // indexes into scenes_
  bool dirty_ = true;
  int loadedSubscription_ = 0;
  int unloadedSubscription_ = 0;
  std::size_t builds_ = 0;
};

} // namespace zoq::game
