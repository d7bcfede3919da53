#pragma once
// Scenario components: the per-kind components through which records change their target objects
// (`LSS_GameObject`, `LSS_Light`, `LSS_LensFlare`), and the list of scene materials a scenario may
// overwrite (`LSS_Material`).
//
// Each per-kind component can also capture its object's live settings as a record
// (`GetComponentInfo()`) and put that record into a scenario (`UpdateComponentInfos()`), which is
// how a scenario file is made from a scene.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/materials.hpp"
#include "zoq/game/lighting_scenarios/lss_models.hpp"

#include <variant>
#include <vector>

namespace zoq {
class Light;
class LensFlare;
class GameObject;
} // namespace zoq

namespace zoq::game {
class LSS_FrontEnd;
}

namespace zoq::game::LSS_Components {

/// A record captured from a live component, or none.
using ComponentInfo = std::variant<std::monostate, GameObjectModel, LightModel, FlareModel>;

class LSS_ComponentBase : public Behaviour {
  ZOQ_OBJECT(LSS_ComponentBase, Behaviour)
public:
  /// Calls `GetComponentInfo()`.
  void awake() override;

  /// The object's settings as a record. This version logs the warning "Attempted to run a
  /// non-overridden (empty) superclass: <type>" and returns none.
  virtual ComponentInfo GetComponentInfo();
  /// Puts `GetComponentInfo()` into the matching array of `lightingScenariosModels`: replaces the
  /// record with the same unique id, or, when there is none and `insert` is set, appends one (making
  /// the array when it is absent). Returns the record's index, or -1 when nothing was written. This
  /// version logs the same warning as `GetComponentInfo()` and returns -1.
  virtual int UpdateComponentInfos(LightingScenarioModel& lightingScenariosModels, bool insert);

  /// The `LSS_FrontEnd` on `LSS_UID::managerInstance`, or null.
  [[nodiscard]] LSS_FrontEnd* GetScenariosManager() const;
  /// Destroys this component at once.
  void DestroyLightingScenarioComponent();

protected:
  void warnNotOverridden() const;
};

/// Applies `GameObjectModel` records: the object's active state.
class LSS_GameObject final : public LSS_ComponentBase {
  ZOQ_OBJECT(LSS_GameObject, LSS_ComponentBase)
public:
  /// Its own object.
  [[nodiscard]] GameObject* component() const;
  void SetComponentInfo(const GameObjectModel& info);

  ComponentInfo GetComponentInfo() override;
  int UpdateComponentInfos(LightingScenarioModel& lightingScenariosModels, bool insert) override;
};

/// Applies `LightModel` records to the object's light.
class LSS_Light final : public LSS_ComponentBase {
  ZOQ_OBJECT(LSS_Light, LSS_ComponentBase)
public:
  /// The object's light, or null.
  [[nodiscard]] Light* component() const;
  /// Sets enabled, intensity, range, shadow type, shadow strength and colour, in that order.
  /// Throws Error when the object has no light.
  void SetComponentInfo(const LightModel& info);
  static void Apply(const LightModel& info, Light& light);

  ComponentInfo GetComponentInfo() override;
  int UpdateComponentInfos(LightingScenarioModel& lightingScenariosModels, bool insert) override;
};

/// Applies `FlareModel` records to the object's lens flare.
class LSS_LensFlare final : public LSS_ComponentBase {
  ZOQ_OBJECT(LSS_LensFlare, LSS_ComponentBase)
public:
  /// The object's lens flare, or null.
  [[nodiscard]] LensFlare* component() const;
  /// Sets enabled, colour, brightness and fade speed, in that order. Throws Error when the object
  /// has no lens flare.
  void SetComponentInfo(const FlareModel& info);
  static void Apply(const FlareModel& info, LensFlare& flare);

  ComponentInfo GetComponentInfo() override;
  int UpdateComponentInfos(LightingScenarioModel& lightingScenariosModels, bool insert) override;
};

/// The scene materials a scenario's `materials` may overwrite (on the loader's own object).
class LSS_Material final : public Behaviour {
  ZOQ_OBJECT(LSS_Material, Behaviour)
public:
  /// Empty slots are allowed; a new list holds one.
  std::vector<Handle<Material>> materials{Handle<Material>()};
};

} // namespace zoq::game::LSS_Components
