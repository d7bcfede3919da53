#pragma once
// Unique ids of the scene objects a lighting scenario addresses, and the process-wide registry that
// maps each id to its component.
//
// An `LSS_UID` registers itself when it is loaded; `LSS_FrontEndBase::RegisterAllUIDs()` registers
// every one held in memory, those on inactive objects too, so scenario records reach objects that
// have never been active. Registration never replaces a live entry: of two components with one id,
// the first to register is the one addressed.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/object.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {
class GameObject;
}

namespace zoq::game {

class LSS_UID;

/// Id → `LSS_UID`. A component destroyed before it was ever loaded gets no destroy hook, yet must
/// not keep its id from the object that carries it next (the same scene loaded again): its entry
/// goes when the component does, and an entry whose component is gone would read as absent.
///
/// A flat hash table (open addressing, linear probing, at most two thirds full): a scenario's first
/// apply looks up tens of thousands of ids, none of them in cache, and each look-up here is one
/// read of the table and one of the key.
class UniqueIdRegistry {
public:
  /// The live component registered under `id`, or null.
  [[nodiscard]] LSS_UID* find(std::string_view id) const;
  /// What `find` returns for each of `ids`, into `found` (as long as `ids`). The look-ups are made
  /// side by side, so that their reads of the table, the keys and the components overlap rather
  /// than wait on one another; the components found are asked for ahead as well.
  void findAll(std::span<const std::string_view> ids, std::span<LSS_UID*> found) const;
  [[nodiscard]] bool ContainsKey(std::string_view id) const { return find(id) != nullptr; }
  /// The direct lookup. Throws Error when `id` has no live entry.
  [[nodiscard]] LSS_UID& at(std::string_view id) const;

  /// Registers `uid` under `id` unless a live entry exists. True when it did.
  bool add(std::string_view id, LSS_UID& uid);
  /// Removes the entry under `id`, whichever component it maps to. True when there was one.
  bool remove(std::string_view id);

  /// Entries, live or not.
  [[nodiscard]] std::size_t size() const { return size_; }
  /// Forgets every entry (for tests, and hosts that start a new run in the same process).
  void clear();
  /// Makes room for `count` entries in all.
  void reserve(std::size_t count);

  /// Goes up whenever an id's entry stops meaning what it meant (removed, or a dead entry
  /// replaced). Adding an id that had no entry leaves it alone: no earlier look-up changes.
  [[nodiscard]] std::uint64_t mappingVersion() const { return mappingVersion_; }

private:
  /// One cache line: an id of up to `kInline` characters (a GUID's text is 36) is compared without
  /// another read; a longer one lives on the heap.
  struct alignas(64) Entry {
    static constexpr std::size_t kInline = 36;
    std::size_t hash = 0; // 0: the entry is free
    Handle<LSS_UID> uid;
    std::unique_ptr<char[]> longKey; // set when the id is longer than kInline
    std::uint32_t size = 0;
    char shortKey[kInline] = {};

    [[nodiscard]] std::string_view key() const noexcept {
      return {longKey ? longKey.get() : shortKey, size};
    }
    void setKey(std::string_view id);
  };
  /// Never 0, which marks a free entry.
  [[nodiscard]] static std::size_t hashOf(std::string_view id) noexcept;
  [[nodiscard]] std::size_t home(std::size_t hash) const noexcept { return hash & (entries_.size() - 1); }
  /// Where `id` is, or the free entry where it would go (the table must not be empty).
  [[nodiscard]] std::size_t slotOf(std::string_view id, std::size_t hash) const;
  void rehash(std::size_t capacity);
  void eraseAt(std::size_t at);

  std::vector<Entry> entries_; // a power of two long, or empty
  std::size_t size_ = 0;
  std::uint64_t mappingVersion_ = 1;
};

class LSS_UID final : public Behaviour {
  ZOQ_OBJECT(LSS_UID, Behaviour)
public:
  LSS_UID();
  ~LSS_UID() override;

  /// The object's id, assigned when the scene is authored. Nothing at run time changes it.
  std::string m_uniqueId;
  /// Authoring search tags; nothing at run time reads them.
  [[nodiscard]] const std::vector<std::string>& searchTags() const { return m_searchTags; }

  /// Every registered id. Lives for the whole process and spans scene loads; never destroyed, so
  /// that a world kept until exit by a static object can still unregister its ids.
  static inline UniqueIdRegistry& allGuids = *new UniqueIdRegistry;
  /// The object carrying the scenario manager (`LSS_FrontEnd`), once one has set it.
  static inline Handle<GameObject> managerInstance;

  /// Registers `m_uniqueId` → this unless the id has a live entry; returns `m_uniqueId` either way.
  /// (It never makes an id.)
  const std::string& GenerateUniqueID();
  /// True when `GenerateUniqueID()` would change nothing: it has run, and no registry entry has
  /// changed meaning since (so this id still has its live entry).
  [[nodiscard]] bool isKnownRegistered() const { return m_checkedVersion == allGuids.mappingVersion(); }
  /// The same as `GenerateUniqueID()`.
  const std::string& uniqueId() { return GenerateUniqueID(); }
  /// Sets `managerInstance` to this object when it carries an `LSS_FrontEnd`.
  void SetManagerInstanceID();
  /// True when this object carries at least one scenario component (`LSS_ComponentBase`).
  [[nodiscard]] bool ObjectHasScenariosComponents() const;
  /// One frame from now, destroys this component if its object carries scenario components.
  void DestroyLightingScenarioComponent();

  /// Registers, then `SetManagerInstanceID()`; that runs again after every scene load.
  void awake() override;
  /// Removes the registry entry under `m_uniqueId`.
  void onDestroy() override;

  /// Bookkeeping for `LSS_FrontEndBase::RegisterAllUIDs()`: components made and destroyed so far.
  [[nodiscard]] static std::uint64_t createdCount() { return s_created; }
  [[nodiscard]] static std::uint64_t destroyedCount() { return s_destroyed; }
  /// Components made and not yet taken by a registration pass of their world, in the order they
  /// were made: the pass looks at these alone while no registry entry has changed meaning since it
  /// last ran, instead of at every id in memory.
  [[nodiscard]] static std::vector<Handle<LSS_UID>>& recentlyMade() { return s_made; }

  /// Order in which loaded components follow scene loads (0 before loading and after destruction).
  [[nodiscard]] std::uint64_t sceneLoadOrder() const { return m_sceneLoadOrder; }

private:
  Routine DestroyAfterAFrame();

  std::vector<std::string> m_searchTags;
  std::uint64_t m_sceneLoadOrder = 0;
  std::uint64_t m_checkedVersion = 0; // registry mapping version when GenerateUniqueID last ran
  bool m_destroyHookRan = false;
  static inline std::uint64_t s_created = 0;
  static inline std::vector<Handle<LSS_UID>>& s_made = *new std::vector<Handle<LSS_UID>>; // never destroyed
  static inline std::uint64_t s_destroyed = 0;
  static inline std::uint64_t s_nextSceneLoadOrder = 1;
};

} // namespace zoq::game
