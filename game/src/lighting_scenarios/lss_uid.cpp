#include "zoq/game/lighting_scenarios/lss_uid.hpp"

#include "zoq/engine/error.hpp"
#include "zoq/engine/game_object.hpp"
#include "zoq/engine/world.hpp"
#include "zoq/game/lighting_scenarios/lss_components.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end.hpp"

#include <vector>

namespace zoq::game {

ZOQ_DEFINE_TYPE(LSS_UID, "zoq::game::LSS_UID") {
  t.field<&LSS_UID::m_uniqueId>("m_uniqueId");
  t.field<&LSS_UID::m_searchTags>("m_searchTags");
  t.method<&LSS_UID::SetManagerInstanceID>("SetManagerInstanceID");
  t.method<&LSS_UID::DestroyLightingScenarioComponent>("DestroyLightingScenarioComponent");
}

// --- Registry -------------------------------------------------------------------------------

LSS_UID* UniqueIdRegistry::find(std::string_view id) const {
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second.get();
}

LSS_UID& UniqueIdRegistry::at(std::string_view id) const {
  LSS_UID* uid = find(id);
  if (uid == nullptr) throw Error("The unique ID '" + std::string(id) + "' is not registered");
  return *uid;
}

bool UniqueIdRegistry::add(std::string_view id, LSS_UID& uid) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) {
    entries_.emplace(std::string(id), Handle<LSS_UID>(&uid));
    return true;
  }
  if (it->second) return false;
  it->second = Handle<LSS_UID>(&uid);
  ++mappingVersion_;
  return true;
}

bool UniqueIdRegistry::remove(std::string_view id) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  ++mappingVersion_;
  return true;
}

void UniqueIdRegistry::clear() {
  entries_.clear();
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

LSS_UID::LSS_UID() { ++s_created; }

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
