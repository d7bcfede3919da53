#pragma once
// Animation controllers: the parameters a controller asset declares, and the animator component
// that holds their values for one object. See docs/animator.md.
//
// The state machine that reads the parameters (states, transitions, clips) is content made in the
// editor and is not run here: an animator is the set of named values that game code sets and reads.
//
//   Animator* animator = getComponent<Animator>();
//   animator->setBool("walk", true);
//   animator->setTrigger("ANM");
//
// A name the controller does not declare, or a call of the wrong kind for the parameter ("setBool"
// on a float), changes nothing and logs a warning:
//   "Animator on /Fly: parameter 'walkk' does not exist"
//   "Animator on /Fly: parameter 'speed' is a Float, not a Bool"

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/component.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {

enum class AnimatorControllerParameterType : std::uint8_t { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
ZOQ_ENUM_NAMES(AnimatorControllerParameterType, {AnimatorControllerParameterType::Float, "Float"},
               {AnimatorControllerParameterType::Int, "Int"}, {AnimatorControllerParameterType::Bool, "Bool"},
               {AnimatorControllerParameterType::Trigger, "Trigger"})

/// A controller asset: the parameters its state machine reads.
///
/// File: {"type": "zoq::AnimatorController",
///        "parameters": [{"name": "walk", "type": "Bool"}, {"name": "speed", "type": "Float", "default": 1}]}
class AnimatorController final : public Asset {
  ZOQ_OBJECT(AnimatorController, Asset)
public:
  struct Parameter {
    ZOQ_RECORD(Parameter)
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Bool;
    /// Starting value: a number for floats and integers, 0 or 1 for booleans (triggers start clear).
    double defaultValue = 0.0;
  };
  std::vector<Parameter> parameters;

  /// Adds a parameter (for controllers made in code); returns *this.
  AnimatorController& add(std::string name, AnimatorControllerParameterType type, double defaultValue = 0.0);

  /// Names are non-empty and unique, defaults finite (integers whole).
  void validateContent(ReadContext& context) override;
};

/// The animation controller of one object: the current value of each of its controller's
/// parameters. The values start from the controller's defaults when the animator first sees that
/// controller (when it wakes, or at the first call after the controller is changed).
class Animator final : public Behaviour {
  ZOQ_OBJECT(Animator, Behaviour)
public:
  /// One parameter's current value, as snapshots show it: a float or integer as a number, a
  /// boolean or trigger as 0 or 1.
  struct Value {
    ZOQ_RECORD(Value)
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Bool;
    double value = 0.0;
  };

  Handle<AnimatorController> runtimeAnimatorController;

  [[nodiscard]] bool getBool(std::string_view name);
  void setBool(std::string_view name, bool value);
  [[nodiscard]] float getFloat(std::string_view name);
  void setFloat(std::string_view name, float value);
  [[nodiscard]] int getInteger(std::string_view name);
  void setInteger(std::string_view name, int value);
  /// Sets a trigger: it stays set until reset (the state machine that would consume it is content).
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  /// Whether the trigger is set (false, with the warning, for an unknown name).
  [[nodiscard]] bool getTrigger(std::string_view name);

  /// The controller declares a parameter of that name (no warning).
  [[nodiscard]] bool hasParameter(std::string_view name);
  /// Every parameter with its current value, in the controller's order.
  [[nodiscard]] const std::vector<Value>& values();
  /// How many times a parameter's value was set (a changed or unchanged value alike).
  [[nodiscard]] std::uint64_t setCount() const { return setCount_; }

  void awake() override;

private:
  void refresh();
  Value* find(std::string_view name, AnimatorControllerParameterType type, const char* kind);

  /// The values, persisted as "parameters" so snapshots show them.
  std::vector<Value> parameters_;
  // The controller the values were built from, by instance id (never reused within a world, so a
  // new controller at a freed address is still seen as another one); 0 for none.
  std::int32_t builtFrom_ = 0;
  std::uint64_t setCount_ = 0;
};

/// Base of the behaviours content attaches to a state of a controller's state machine. The state
/// machine is content and is not run, so these are data only: they are declared, read and written.
class StateMachineBehaviour : public Object {
  ZOQ_OBJECT(StateMachineBehaviour, Object)
};

/// The lip-sync package's advanced blend-shape blending component: it would blend a face's
/// visemes into its skinned mesh's blend shapes. Here it is a marker that content may carry and
/// tools may remove.
class LipSyncBlendShapeBlending final : public Behaviour {
  ZOQ_OBJECT(LipSyncBlendShapeBlending, Behaviour)
};

} // namespace zoq
