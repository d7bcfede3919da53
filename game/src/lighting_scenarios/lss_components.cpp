/*
 * Captures the state of game objects, lights and lens flares as records of a lighting scenario,
 * and writes such records back onto them. On capture, UpdateComponentInfos calls GetComponentInfo,
 * which pairs the id of the object's LSS_UID with the live values, and the helpers then merge that
 * record into the matching list of the model. On restore, SetComponentInfo goes the other way. The
 * id is the merge key, so an object without an LSS_UID yields no record.
 */
#include "zoq/game/lighting_scenarios/lss_components.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"

#include <algorithm>

namespace zoq::game::LSS_Components {

ZOQ_DEFINE_TYPE(LSS_ComponentBase, "zoq::game::LSS_Components::LSS_ComponentBase") {
  t.method<&LSS_ComponentBase::DestroyLightingScenarioComponent>("DestroyLightingScenarioComponent");
}
ZOQ_DEFINE_TYPE(LSS_GameObject, "zoq::game::LSS_Components::LSS_GameObject") {}
ZOQ_DEFINE_TYPE(LSS_Light, "zoq::game::LSS_Components::LSS_Light") {}
ZOQ_DEFINE_TYPE(LSS_LensFlare, "zoq::game::LSS_Components::LSS_LensFlare") {}
// Carries only a list. PrepareMaterials in the front end takes the first entry whose name equals a
// scenario's material name, so slot order decides between materials that share a name.
ZOQ_DEFINE_TYPE(LSS_Material, "zoq::game::LSS_Components::LSS_Material") {
  t.field<&LSS_Material::materials>("materials");
}

namespace {

/// The id of the `LSS_UID` on `object`, or null when it has none.
const std::string* idOf(const GameObject& object) {
  const auto* uid = object.getComponent<LSS_UID>();
  return uid == nullptr ? nullptr : &uid->m_uniqueId;
}

/// Replaces the record with the same id in `records`, or appends it when `insert` is set.
template <class R>
int upsert(std::optional<std::vector<R>>& records, R record, bool insert) {
  if (records) {
    // Linear scan by id; if the list already holds duplicates, only the first is replaced. With
    // ids A and B stored, a record for B returns 1; one for C returns 2 with insert set and -1
    // without.
    const auto it =
        std::find_if(records->begin(), records->end(), [&](const R& r) { return r.uniqueId == record.uniqueId; });
    if (it != records->end()) {
      *it = std::move(record);
      return static_cast<int>(it - records->begin());
    }
  }
  if (!insert) return -1;
  // The list is created only once there is something to store, so a refused insert leaves an
  // absent list absent, which the front end tells apart from an empty one.
  if (!records) records.emplace();
  records->push_back(std::move(record));
  return static_cast<int>(records->size() - 1);
}

template <class R>
int updateFrom(ComponentInfo info, std::optional<std::vector<R>>& records, bool insert) {
  // An empty info, or one holding another record type, gives null here and becomes -1 with the
  // list untouched, even when insert is set.
  R* record = std::get_if<R>(&info);
  return record == nullptr ? -1 : upsert(records, std::move(*record), insert);
}

} // namespace

// --- LSS_ComponentBase ------------------------------------------------------------------------

void LSS_ComponentBase::awake() { (void)GetComponentInfo(); }

void LSS_ComponentBase::warnNotOverridden() const {
  gameObject().world().log().warning("Attempted to run a non-overridden (empty) superclass: " + type().name());
}

// awake calls this and drops the result, so a component type without an override logs the warning
// as soon as it awakes.
ComponentInfo LSS_ComponentBase::GetComponentInfo() {
  warnNotOverridden();
  return {};
}

int LSS_ComponentBase::UpdateComponentInfos(LightingScenarioModel&, bool) {
  warnNotOverridden();
  return -1;
}

// Null both when no manager object is set and when that object has no LSS_FrontEnd, so callers
// must check.
LSS_FrontEnd* LSS_ComponentBase::GetScenariosManager() const {
  const GameObject* manager = LSS_UID::managerInstance.get();
  return manager == nullptr ? nullptr : manager->getComponent<LSS_FrontEnd>();
}

// Destroys the component, not its game object; a caller must not use its pointer afterwards.
void LSS_ComponentBase::DestroyLightingScenarioComponent() { gameObject().world().destroyImmediate(this); }

// --- LSS_GameObject ---------------------------------------------------------------------------

GameObject* LSS_GameObject::component() const { return &gameObject(); }

// Activating an object can run hooks of its components, and content errors from those pass through
// to the caller.
void LSS_GameObject::SetComponentInfo(const GameObjectModel& info) { gameObject().setActive(info.enabled); }

ComponentInfo LSS_GameObject::GetComponentInfo() {
  const std::string* id = idOf(gameObject());
  if (id == nullptr) return {};
  GameObjectModel record;
  record.uniqueId = *id;
  // The object's own flag, the counterpart of setActive, so an inactive parent is not recorded as
  // this object being disabled.
  record.enabled = gameObject().activeSelf();
  return record;
}

int LSS_GameObject::UpdateComponentInfos(LightingScenarioModel& lightingScenariosModels, bool insert) {
  return updateFrom(GetComponentInfo(), lightingScenariosModels.gameObjectInfos, insert);
}

// --- LSS_Light --------------------------------------------------------------------------------

Light* LSS_Light::component() const { return gameObject().getComponent<Light>(); }

// Covers the same six values that GetComponentInfo reads; a value added to only one of them would
// be lost between capture and restore.
void LSS_Light::Apply(const LightModel& info, Light& light) {
  light.setEnabled(info.enabled);
  light.intensity = info.intensity;
  light.range = info.range;
  light.shadows = static_cast<LightShadows>(info.shadows);
  light.shadowStrength = info.shadowStrength;
  light.color = info.color.ToColor();
}

// Stricter than capture: a missing Light throws here, while GetComponentInfo just returns an empty
// info.
void LSS_Light::SetComponentInfo(const LightModel& info) {
  Light* light = component();
  if (light == nullptr) throw Error("'" + gameObject().name() + "' has no Light for its LSS_Light");
  Apply(info, *light);
}

ComponentInfo LSS_Light::GetComponentInfo() {
  const std::string* id = idOf(gameObject());
  const Light* light = component();
  if (id == nullptr || light == nullptr) return {};
  LightModel record;
  record.uniqueId = *id;
  record.enabled = light->enabled();
  record.intensity = light->intensity;
  record.range = light->range;
  record.shadowStrength = light->shadowStrength;
  // Stored as the enum's number and cast back in Apply, so renumbering LightShadows would change
  // the meaning of saved scenarios.
  record.shadows = static_cast<int>(light->shadows);
  record.color = {light->color.r, light->color.g, light->color.b, light->color.a};
  return record;
}

int LSS_Light::UpdateComponentInfos(LightingScenarioModel& lightingScenariosModels, bool insert) {
  return updateFrom(GetComponentInfo(), lightingScenariosModels.lightInfos, insert);
}

// --- LSS_LensFlare ----------------------------------------------------------------------------

LensFlare* LSS_LensFlare::component() const { return gameObject().getComponent<LensFlare>(); }

void LSS_LensFlare::Apply(const FlareModel& info, LensFlare& flare) {
  flare.setEnabled(info.enabled);
  flare.color = info.color.ToColor();
  flare.brightness = info.brightness;
  flare.fadeSpeed = info.fadeSpeed;
}

void LSS_LensFlare::SetComponentInfo(const FlareModel& info) {
  LensFlare* flare = component();
  if (flare == nullptr) throw Error("'" + gameObject().name() + "' has no LensFlare for its LSS_LensFlare");
  Apply(info, *flare);
}

ComponentInfo LSS_LensFlare::GetComponentInfo() {
  const std::string* id = idOf(gameObject());
  const LensFlare* flare = component();
  // Needs both the id and the flare; lacking either, UpdateComponentInfos returns -1.
  if (id == nullptr || flare == nullptr) return {};
  FlareModel record;
  record.uniqueId = *id;
  record.enabled = flare->enabled();
  // Filled by position, so the order red, green, blue, alpha must match the member order of the
  // record's color.
  record.color = {flare->color.r, flare->color.g, flare->color.b, flare->color.a};
  record.brightness = flare->brightness;
  record.fadeSpeed = flare->fadeSpeed;
  return record;
}

int LSS_LensFlare::UpdateComponentInfos(LightingScenarioModel& lightingScenariosModels, bool insert) {
  return updateFrom(GetComponentInfo(), lightingScenariosModels.flareInfos, insert);
}

} // namespace zoq::game::LSS_Components
