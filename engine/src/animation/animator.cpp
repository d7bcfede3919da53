/*
 * Keeps named, typed parameter values for an animator, set up from the parameter list of its
 * controller. Reads and writes first go through refresh, which rebuilds the value list when the
 * controller has changed, so callers need no set-up call of their own. Typed access then goes
 * through find, which matches name and kind and warns when either is wrong. A value is held as a
 * double whatever its kind, and each successful write raises setCount_.
 */
#include "zoq/engine/animation/animator.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/world.hpp"

#include <cmath>
#include <set>

namespace zoq {

ZOQ_DEFINE_RECORD(AnimatorController::Parameter, "zoq::AnimatorController::Parameter") {
  t.field<&AnimatorController::Parameter::name>("name");
  t.field<&AnimatorController::Parameter::type>("type");
  t.field<&AnimatorController::Parameter::defaultValue>("default");
}

ZOQ_DEFINE_TYPE(AnimatorController, "zoq::AnimatorController") {
  t.field<&AnimatorController::parameters>("parameters");
}

ZOQ_DEFINE_RECORD(Animator::Value, "zoq::Animator::Value") {
  t.field<&Animator::Value::name>("name");
  t.field<&Animator::Value::type>("type");
  t.field<&Animator::Value::value>("value");
}

ZOQ_DEFINE_TYPE(Animator, "zoq::Animator") {
  t.field<&Animator::runtimeAnimatorController>("runtimeAnimatorController");
  t.field<&Animator::parameters_>("parameters");
}

ZOQ_DEFINE_TYPE(StateMachineBehaviour, "zoq::StateMachineBehaviour") {}

ZOQ_DEFINE_TYPE(LipSyncBlendShapeBlending, "zoq::LipSyncBlendShapeBlending") {}

AnimatorController& AnimatorController::add(std::string name, AnimatorControllerParameterType type,
                                            double defaultValue) {
  parameters.push_back(Parameter{std::move(name), type, defaultValue});
  return *this;
}

void AnimatorController::validateContent(ReadContext& context) {
  ReadContext::Scope list(context, "parameters");
  // The set holds views into the parameter names, so the list must not change during the loop.
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    ReadContext::Scope item(context, i);
    const Parameter& p = parameters[i];
    if (p.name.empty()) context.fail("an animator parameter needs a name");
    if (!seen.insert(p.name).second) context.fail("animator parameter '" + p.name + "' is declared twice");
    if (!std::isfinite(p.defaultValue)) context.fail("the default of '" + p.name + "' is not a finite number");
    // Int defaults are held as doubles: 2.5 truncates to 2 and is refused, while -3.0 passes.
    if (p.type == AnimatorControllerParameterType::Int && std::trunc(p.defaultValue) != p.defaultValue)
      context.fail("the default of integer parameter '" + p.name + "' is not a whole number");
  }
}

namespace {
const char* kindName(AnimatorControllerParameterType type) {
  switch (type) {
  case AnimatorControllerParameterType::Float: return "Float";
  case AnimatorControllerParameterType::Int: return "Int";
  case AnimatorControllerParameterType::Bool: return "Bool";
  case AnimatorControllerParameterType::Trigger: return "Trigger";
  }
  return "?";
}

// A trigger starts unset whatever its default, and a bool becomes exactly 0 or 1, so a bool
// default of 0.25 starts as 1.
double startingValue(const AnimatorController::Parameter& p) {
  switch (p.type) {
  case AnimatorControllerParameterType::Trigger: return 0.0;
  case AnimatorControllerParameterType::Bool: return p.defaultValue != 0.0 ? 1.0 : 0.0;
  default: return p.defaultValue;
  }
}
} // namespace

void Animator::awake() { refresh(); }

// Compares instance ids, with 0 standing for no controller. A rebuild discards the values set so
// far. Parameters added to the same controller after a build are not picked up, since its id stays
// the same.
void Animator::refresh() {
  const AnimatorController* controller = runtimeAnimatorController.get();
  const std::int32_t id = controller != nullptr ? controller->instanceId() : 0;
  if (id == builtFrom_) return;
  // Recorded before the null return, so losing the controller empties the list once and later
  // calls return early.
  builtFrom_ = id;
  parameters_.clear();
  if (controller == nullptr) return;
  parameters_.reserve(controller->parameters.size());
  for (const AnimatorController::Parameter& p : controller->parameters)
    parameters_.push_back(Value{p.name, p.type, startingValue(p)});
}

// The pointer leads into parameters_ and must not be kept past the next refresh, which may rebuild
// the list. The first entry with the name decides: if its type differs, the search ends with a
// warning and null.
Animator::Value* Animator::find(std::string_view name, AnimatorControllerParameterType type, const char* kind) {
  refresh();
  for (Value& v : parameters_) {
    if (v.name != name) continue;
    if (v.type == type) return &v;
    log::warning("Animator on " + gameObject().path() + ": parameter '" + std::string(name) + "' is a " +
                 kindName(v.type) + ", not a " + kind);
    return nullptr;
  }
  log::warning("Animator on " + gameObject().path() + ": parameter '" + std::string(name) + "' does not exist");
  return nullptr;
}

// Matches the name whatever the type and logs no warning, so it suits a test before typed access.
bool Animator::hasParameter(std::string_view name) {
  refresh();
  for (const Value& v : parameters_)
    if (v.name == name) return true;
  return false;
}

const std::vector<Animator::Value>& Animator::values() {
  refresh();
  return parameters_;
}

bool Animator::getBool(std::string_view name) {
  const Value* v = find(name, AnimatorControllerParameterType::Bool, "Bool");
  return v != nullptr && v->value != 0.0;
}

// A failed lookup changes nothing, while setCount_ rises even when the new value equals the old
// one.
void Animator::setBool(std::string_view name, bool value) {
  if (Value* v = find(name, AnimatorControllerParameterType::Bool, "Bool")) {
    v->value = value ? 1.0 : 0.0;
    ++setCount_;
  }
}

float Animator::getFloat(std::string_view name) {
  const Value* v = find(name, AnimatorControllerParameterType::Float, "Float");
  return v != nullptr ? static_cast<float>(v->value) : 0.0f;
}

void Animator::setFloat(std::string_view name, float value) {
  if (Value* v = find(name, AnimatorControllerParameterType::Float, "Float")) {
    v->value = value;
    ++setCount_;
  }
}

int Animator::getInteger(std::string_view name) {
  const Value* v = find(name, AnimatorControllerParameterType::Int, "Int");
  return v != nullptr ? static_cast<int>(v->value) : 0;
}

void Animator::setInteger(std::string_view name, int value) {
  if (Value* v = find(name, AnimatorControllerParameterType::Int, "Int")) {
    v->value = value;
    ++setCount_;
  }
}

// The value stays 1 until resetTrigger or a rebuild by refresh; getTrigger does not clear it.
void Animator::setTrigger(std::string_view name) {
  if (Value* v = find(name, AnimatorControllerParameterType::Trigger, "Trigger")) {
    v->value = 1.0;
    ++setCount_;
  }
}

void Animator::resetTrigger(std::string_view name) {
  if (Value* v = find(name, AnimatorControllerParameterType::Trigger, "Trigger")) {
    v->value = 0.0;
    ++setCount_;
  }
}

bool Animator::getTrigger(std::string_view name) {
  const Value* v = find(name, AnimatorControllerParameterType::Trigger, "Trigger");
  return v != nullptr && v->value != 0.0;
}

} // namespace zoq
