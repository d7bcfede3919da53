#include "zoq/game/lighting_scenarios/lss_uid.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/prefetch.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/lighting_scenarios/lss_components.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace zoq::game {

ZOQ_DEFINE_TYPE(LSS_UID, "zoq::game::LSS_UID") {
  t.field<&LSS_UID::m_uniqueId>("m_uniqueId");
  t.field<&LSS_UID::m_searchTags>("m_searchTags");
  t.method<&LSS_UID::SetManagerInstanceID>("SetManagerInstanceID");
  t.method<&LSS_UID::DestroyLightingScenarioComponent>("DestroyLightingScenarioComponent");
}

// --- Registry -------------------------------------------------------------------------------

std::size_t UniqueIdRegistry::hashOf(std::string_view id) noexcept {
  const std::size_t hash = std::hash<std::string_view>{}(id);
  return hash != 0 ? hash : 1;
}

void UniqueIdRegistry::Entry::setKey(std::string_view id) {
  if (id.size() > std::numeric_limits<std::uint32_t>::max()) throw Error("A unique ID is too long to register");
  size = static_cast<std::uint32_t>(id.size());
  if (id.size() <= kInline) {
    longKey.reset();
    std::copy(id.begin(), id.end(), shortKey);
  } else {
    longKey = std::make_unique_for_overwrite<char[]>(id.size());
    std::copy(id.begin(), id.end(), longKey.get());
  }
}

std::size_t UniqueIdRegistry::slotOf(std::string_view id, std::size_t hash) const {
  const std::size_t mask = entries_.size() - 1;
  std::size_t at = home(hash);
  while (entries_[at].hash != 0 && (entries_[at].hash != hash || entries_[at].key() != id)) at = (at + 1) & mask;
  return at;
}

LSS_UID* UniqueIdRegistry::find(std::string_view id) const {
  if (size_ == 0) return nullptr;
  const Entry& entry = entries_[slotOf(id, hashOf(id))];
  return entry.hash != 0 ? entry.uid.get() : nullptr;
}

void UniqueIdRegistry::findAll(std::span<const std::string_view> ids, std::span<LSS_UID*> found) const {
  if (found.size() != ids.size()) throw Error("UniqueIdRegistry::findAll: one answer per id is needed");
  std::fill(found.begin(), found.end(), nullptr);
  if (size_ == 0) return;
  // A few ids at a time, each step over all of them before the next begins, asking early for what
  // the next step reads: the entry, then its key and the component's handle, then the component.
  constexpr std::size_t group = 16;
  std::array<std::size_t, group> hashes{};
  std::array<std::size_t, group> slots{};
  const std::size_t mask = entries_.size() - 1;
  for (std::size_t begin = 0; begin < ids.size(); begin += group) {
    const std::size_t count = std::min(group, ids.size() - begin);
    for (std::size_t i = 0; i < count; ++i) {
      hashes[i] = hashOf(ids[begin + i]);
      __builtin_prefetch(&entries_[home(hashes[i])]);
    }
    // The first entry of the hash; its key is compared once it has arrived.
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t at = home(hashes[i]);
      while (entries_[at].hash != 0 && entries_[at].hash != hashes[i]) at = (at + 1) & mask;
      slots[i] = at;
      const Entry& entry = entries_[at];
      if (entry.hash == 0) continue;
      if (entry.longKey) __builtin_prefetch(entry.longKey.get());
      entry.uid.prefetch();
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view id = ids[begin + i];
      const Entry& candidate = entries_[slots[i]];
      if (candidate.hash == 0) continue;
      // Two ids sharing a hash: the slow way.
      const Entry& entry = candidate.key() == id ? candidate : entries_[slotOf(id, hashes[i])];
      if (entry.hash == 0) continue;
      LSS_UID* uid = entry.uid.get();
      found[begin + i] = uid;
      prefetchObject(uid);
    }
  }
}

LSS_UID& UniqueIdRegistry::at(std::string_view id) const {
  LSS_UID* uid = find(id);
  if (uid == nullptr) throw Error("The unique ID '" + std::string(id) + "' is not registered");
  return *uid;
}

bool UniqueIdRegistry::add(std::string_view id, LSS_UID& uid) {
  if ((size_ + 1) * 3 > entries_.size() * 2) rehash(std::max<std::size_t>(64, entries_.size() * 2));
  const std::size_t hash = hashOf(id);
  Entry& entry = entries_[slotOf(id, hash)];
  if (entry.hash == 0) {
    entry.hash = hash;
    entry.uid = Handle<LSS_UID>(&uid);
    entry.setKey(id);
    ++size_;
    return true;
  }
  if (entry.uid) return false;
  entry.uid = Handle<LSS_UID>(&uid);
  ++mappingVersion_;
  return true;
}

bool UniqueIdRegistry::remove(std::string_view id) {
  if (size_ == 0) return false;
  const std::size_t at = slotOf(id, hashOf(id));
  if (entries_[at].hash == 0) return false;
  eraseAt(at);
  ++mappingVersion_;
  return true;
}

void UniqueIdRegistry::eraseAt(std::size_t at) {
  // Later entries of the probe sequence move back into the hole, so that no look-up stops early at
  // it and the table needs no markers for removed entries.
  const std::size_t mask = entries_.size() - 1;
  std::size_t hole = at;
  for (std::size_t next = (hole + 1) & mask; entries_[next].hash != 0; next = (next + 1) & mask) {
    const std::size_t wanted = home(entries_[next].hash);
    // The entry stays when its home lies cyclically within (hole, next].
    const bool stays = hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
    if (stays) continue;
    entries_[hole] = std::move(entries_[next]);
    hole = next;
  }
  entries_[hole] = Entry{};
  --size_;
}

void UniqueIdRegistry::rehash(std::size_t capacity) {
  std::vector<Entry> old = std::exchange(entries_, std::vector<Entry>(std::bit_ceil(capacity)));
  for (Entry& entry : old) {
    if (entry.hash == 0) continue;
    std::size_t at = home(entry.hash);
    while (entries_[at].hash != 0) at = (at + 1) & (entries_.size() - 1);
    entries_[at] = std::move(entry);
  }
}

void UniqueIdRegistry::reserve(std::size_t count) {
  const std::size_t needed = count + count / 2 + 1; // at most two thirds full
  if (needed > entries_.size()) rehash(std::max<std::size_t>(64, needed));
}

void UniqueIdRegistry::clear() {
  entries_.clear();
  size_ = 0;
  ++mappingVersion_;
}

// --- Manager object -------------------------------------------------------------------------

namespace {

/// Every loaded `LSS_UID` runs `SetManagerInstanceID()` after each scene load, in the order they
/// were loaded, so the last one on a manager's object wins. One subscription per world does the
/// same: only the few objects carrying a manager are looked at, instead of every id in the scenes.
class ManagerInstanceTracker final : public WorldExtension {
public:
  explicit ManagerInstanceTracker(World& world) : world_(world) {
    subscription_ = world.scenes().onSceneLoaded([this](Scene&, LoadSceneMode) { refresh(); });
  }
  ~ManagerInstanceTracker() override { world_.scenes().unsubscribe(subscription_); }
  ManagerInstanceTracker(const ManagerInstanceTracker&) = delete;
  ManagerInstanceTracker& operator=(const ManagerInstanceTracker&) = delete;

private:
  void refresh() {
    managers_.clear();
    world_.findObjectsOfTypeAll(LSS_FrontEnd::staticType(), managers_);
    GameObject* latest = nullptr;
    std::uint64_t latestOrder = 0;
    for (Object* object : managers_) {
      GameObject& owner = static_cast<LSS_FrontEnd*>(object)->gameObject();
      uids_.clear();
      owner.getComponents(uids_);
      for (const LSS_UID* uid : uids_) {
        if (uid->sceneLoadOrder() > latestOrder) {
          latestOrder = uid->sceneLoadOrder();
          latest = &owner;
        }
      }
    }
    if (latest != nullptr) LSS_UID::managerInstance = latest;
  }

  World& world_;
  int subscription_ = 0;
  std::vector<Object*> managers_;
  std::vector<LSS_UID*> uids_;
};

} // namespace

// --- LSS_UID --------------------------------------------------------------------------------

LSS_UID::LSS_UID() {
  ++s_created;
  // A world that never runs a registration pass leaves its components here: those gone are dropped
  // whenever the list has doubled, so it stays within twice the live ones.
  static std::size_t pruneAt = 1024;
  if (s_made.size() >= pruneAt) {
    std::erase_if(s_made, [](const Handle<LSS_UID>& uid) { return !uid; });
    pruneAt = std::max<std::size_t>(1024, s_made.size() * 2);
  }
  s_made.emplace_back(this);
}

LSS_UID::~LSS_UID() {
  ++s_destroyed;
  // Loaded components leave through onDestroy; this is for those that never were.
  if (!m_destroyHookRan && m_checkedVersion != 0 && allGuids.find(m_uniqueId) == this) allGuids.remove(m_uniqueId);
}

const std::string& LSS_UID::GenerateUniqueID() {
  allGuids.add(m_uniqueId, *this);
  m_checkedVersion = allGuids.mappingVersion();
  return m_uniqueId;
}

void LSS_UID::SetManagerInstanceID() {
  if (gameObject().getComponent<LSS_FrontEnd>() != nullptr) managerInstance = &gameObject();
}

bool LSS_UID::ObjectHasScenariosComponents() const {
  return gameObject().getComponent<LSS_Components::LSS_ComponentBase>() != nullptr;
}

void LSS_UID::DestroyLightingScenarioComponent() { startRoutine(DestroyAfterAFrame()); }

Routine LSS_UID::DestroyAfterAFrame() {
  co_await NextFrame{};
  if (ObjectHasScenariosComponents()) gameObject().world().destroyImmediate(this);
}

void LSS_UID::awake() {
  GenerateUniqueID();
  SetManagerInstanceID();
  m_sceneLoadOrder = s_nextSceneLoadOrder++;
  (void)gameObject().world().extension<ManagerInstanceTracker>();
}

void LSS_UID::onDestroy() {
  m_destroyHookRan = true;
  m_sceneLoadOrder = 0;
  allGuids.remove(m_uniqueId);
}

} // namespace zoq::game
