#include "input_script_check.hpp"

#include "zoq/engine/core/world.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/localization/localization.hpp"
#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace zoq::app {
namespace {

// The names zoq/engine/input/input.hpp documents, beside letters, digits and "f1".."f12".
constexpr std::array<std::string_view, 19> kNamedKeys{
    "up",          "down",      "left",       "right",    "space",     "return",  "escape",
    "backspace",   "tab",       "left shift", "right shift", "left ctrl", "right ctrl", "left alt",
    "right alt",   "page up",   "page down",  "home",     "end"};
constexpr std::array<std::string_view, 8> kButtons{"Start", "One", "Two", "Three", "Four", "PrimaryIndexTrigger",
                                                   "PrimaryHandTrigger", "PrimaryThumbstick"};
constexpr std::array<std::string_view, 4> kAxes{"PrimaryIndexTrigger", "PrimaryHandTrigger", "SecondaryIndexTrigger",
                                                "SecondaryHandTrigger"};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

/// The known name that a mistyped one most likely meant, or "".
template <std::size_t N>
std::string nearest(std::string_view given, const std::array<std::string_view, N>& names) {
  const std::string wanted = lower(given);
  for (std::string_view name : names) {
    const std::string candidate = lower(name);
    if (wanted.starts_with(candidate) || candidate.starts_with(wanted)) return std::string(name);
  }
  return {};
}

std::string hint(const std::string& nearestName) {
  return nearestName.empty() ? std::string() : " (did you mean '" + nearestName + "'?)";
}

const char* argText(const CallArg& arg) {
  switch (arg.index()) {
  case 0: return "no argument";
  case 1: return "a bool";
  case 2: return "an integer";
  case 3: return "a number";
  case 4: return "a text";
  default: return "an object";
  }
}

const char* kindText(ArgKind kind) {
  switch (kind) {
  case ArgKind::None: return "no argument";
  case ArgKind::Bool: return "a bool";
  case ArgKind::Int: return "an integer";
  case ArgKind::Float: return "a number";
  case ArgKind::String: return "a text";
  case ArgKind::Object: return "an object";
  }
  return "?";
}

bool fits(ArgKind kind, const CallArg& arg) {
  switch (kind) {
  case ArgKind::None: return true;
  case ArgKind::Bool: return std::holds_alternative<bool>(arg);
  case ArgKind::Int: return std::holds_alternative<std::int64_t>(arg);
  case ArgKind::Float: return std::holds_alternative<double>(arg) || std::holds_alternative<std::int64_t>(arg);
  case ArgKind::String: return std::holds_alternative<std::string>(arg);
  case ArgKind::Object: return std::holds_alternative<ObjectArg>(arg) || std::holds_alternative<std::monostate>(arg);
  }
  return false;
}

GameObject* findAnywhere(const ContentChecker& checker, std::string_view path) {
  for (const Scene* scene : checker.scenes())
    if (GameObject* found = findInScene(*scene, path)) return found;
  return nullptr;
}

bool isGameObjectName(std::string_view name) { return name.empty() || name == "GameObject" || name == "zoq::GameObject"; }

} // namespace

bool isKnownKey(std::string_view key) {
  const std::string name = lower(key);
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) return true;
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    const std::string digits = name.substr(1);
    if (std::all_of(digits.begin(), digits.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) {
      const int n = std::stoi(digits);
      return n >= 1 && n <= 12;
    }
  }
  return std::find(kNamedKeys.begin(), kNamedKeys.end(), name) != kNamedKeys.end();
}

bool isKnownControllerButton(std::string_view button) {
  return std::find(kButtons.begin(), kButtons.end(), button) != kButtons.end();
}

bool isKnownControllerAxis(std::string_view axis) {
  return std::find(kAxes.begin(), kAxes.end(), axis) != kAxes.end();
}

std::vector<Finding> checkInputEvents(const std::vector<InputEvent>& events, const std::string& file,
                                      ContentChecker& checker) {
  std::vector<Finding> findings;
  const auto report = [&](const ContentPlace& place, FindingLevel level, std::string message) {
    findings.push_back(Finding{file, place.pointer, level, std::move(message)});
  };
  // The project's locales as the run makes them (codes and locale files alike).
  const Localization& locales = checker.world().localization();
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ContentPlace at = ContentPlace{file, ""}.at(i);
    std::visit(
        [&](const auto& action) {
          using A = std::decay_t<decltype(action)>;
          if constexpr (std::is_same_v<A, KeyEvent>) {
            if (!isKnownKey(action.key))
              report(at.at("key").at(action.down ? "down" : "up"), FindingLevel::Error,
                     "unknown key '" + action.key + "'" + hint(nearest(action.key, kNamedKeys)));
          } else if constexpr (std::is_same_v<A, ControllerButtonEvent>) {
            if (!isKnownControllerButton(action.button))
              report(at.at("controller").at("button"), FindingLevel::Error,
                     "unknown controller button '" + action.button + "'" + hint(nearest(action.button, kButtons)));
          } else if constexpr (std::is_same_v<A, ControllerAxisEvent>) {
            if (!isKnownControllerAxis(action.axis))
              report(at.at("controller").at("axis"), FindingLevel::Error,
                     "unknown controller axis '" + action.axis + "'" + hint(nearest(action.axis, kAxes)));
          } else if constexpr (std::is_same_v<A, LocaleEvent>) {
            if (locales.find(action.code) == nullptr)
              report(at.at("locale"), FindingLevel::Error, "the project has no locale '" + action.code + "'");
          } else if constexpr (std::is_same_v<A, CallEvent>) {
            const ContentPlace call = at.at("call");
            const TypeInfo* type = &GameObject::staticType();
            if (!isGameObjectName(action.component)) {
              type = TypeRegistry::find(action.component);
              if (type == nullptr || !type->isComponent()) {
                report(call.at("component"), FindingLevel::Error,
                       type == nullptr ? "unknown component type '" + action.component + "'"
                                       : "'" + action.component + "' is not a component type");
                return;
              }
            }
            const GameObject* target = findAnywhere(checker, action.object);
            if (target == nullptr) {
              report(call.at("object"), FindingLevel::Warning,
                     "no object at '" + action.object + "' in the scenes of the build list (unless the story makes it)");
            } else if (type != &GameObject::staticType()) {
              const Component* component = target->getComponent(*type);
              if (component == nullptr) {
                report(call.at("component"), FindingLevel::Error,
                       "the object at '" + action.object + "' has no " + type->name() + " component");
                return;
              }
              type = &component->type();
            }
            const MethodInfo* method = type->findMethod(action.method);
            if (method == nullptr) {
              report(call.at("method"), FindingLevel::Error,
                     type->name() + " has no operation '" + action.method + "'" +
                         hint(nearestOperation(*type, action.method)));
              return;
            }
            if (method->arg == ArgKind::None && !std::holds_alternative<std::monostate>(action.arg)) {
              report(call.at("arg"), FindingLevel::Warning,
                     type->name() + "." + method->name + " takes no argument; " + argText(action.arg) + " is ignored");
            } else if (!fits(method->arg, action.arg)) {
              report(call.at("arg"), FindingLevel::Error,
                     type->name() + "." + method->name + " takes " + kindText(method->arg) + ", not " +
                         argText(action.arg));
            } else if (const auto* object = std::get_if<ObjectArg>(&action.arg)) {
              if (findAnywhere(checker, object->object) == nullptr)
                report(call.at("arg").at("object"), FindingLevel::Warning,
                       "no object at '" + object->object + "' in the scenes of the build list (unless the story makes it)");
            } else {
              EventCall made;
              made.component = action.component;
              made.method = method->name;
              std::visit(
                  [&](const auto& value) {
                    using V = std::decay_t<decltype(value)>;
                    if constexpr (!std::is_same_v<V, ObjectArg>) made.arg = value;
                  },
                  action.arg);
              checker.checkCall(*type, made, call);
            }
          }
        },
        events[i].action);
  }
  return findings;
}

} // namespace zoq::app
