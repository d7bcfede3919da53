/*
 * Walks a parsed script once and gathers, in script order, what is wrong when its events are held
 * against a loaded project. Locale events are looked up in the project's locales; call events have
 * their object, component and argument looked up in the checker's scenes; other events pass
 * untouched. Findings made here are returned, while those of checkCall stay with the checker, so a
 * caller needs both.
 */
#include "input_script_check.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/localization/localization.hpp"
#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/reflect/reflection.hpp"

namespace zoq::app {
namespace {

// The first scene that holds the path wins, so a path present in two scenes is checked against the
// earlier one only.
GameObject* findAnywhere(const ContentChecker& checker, std::string_view path) {
  for (const Scene* scene : checker.scenes())
    if (GameObject* found = findInScene(*scene, path)) return found;
  return nullptr;
}

// An empty component counts as the game object itself, as ObjectArg has it.
bool isGameObjectName(std::string_view name) { return name.empty() || name == "GameObject" || name == "zoq::GameObject"; }

} // namespace

// The reader (parseInputScript) has already refused unknown key, button and axis names, unknown
// types and operations and arguments of the wrong kind; what is left needs the project: locales,
// the objects calls name, and the checks of the operations' arguments.
std::vector<Finding> checkInputEvents(const std::vector<InputEvent>& events, const std::string& file,
                                      ContentChecker& checker) {
  std::vector<Finding> findings;
  const auto report = [&](const ContentPlace& place, FindingLevel level, std::string message) {
    findings.push_back(Finding{file, place.pointer, level, std::move(message)});
  };
  // The project's locales as the run makes them (codes and locale files alike).
  const Localization& locales = checker.world().localization();
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Places start from the event's zero-based index, so a finding points at one event of the
    // list.
    const ContentPlace at = ContentPlace{file, ""}.at(i);
    if (const auto* locale = std::get_if<LocaleEvent>(&events[i].action)) {
      if (locales.find(locale->code) == nullptr)
        report(at.at("locale"), FindingLevel::Error, "the project has no locale '" + locale->code + "'");
      continue;
    }
    const auto* held = std::get_if<CallEventPtr>(&events[i].action);
    if (held == nullptr || *held == nullptr) continue;
    const CallEvent& action = **held;
    const ContentPlace call = at.at("call");
    const TypeInfo* type = isGameObjectName(action.component) ? &GameObject::staticType()
                                                              : TypeRegistry::find(action.component);
    if (type == nullptr) continue; // refused by the reader already
    const GameObject* target = findAnywhere(checker, action.object);
    if (target == nullptr) {
      // A missing object does not end the check: type is still the named one, so the method and
      // argument are checked against that.
      report(call.at("object"), FindingLevel::Warning,
             "no object at '" + action.object + "' in the scenes of the build list (unless the story makes it)");
    } else if (type != &GameObject::staticType()) {
      const Component* component = target->getComponent(*type);
      if (component == nullptr) {
        report(call.at("component"), FindingLevel::Error,
               "the object at '" + action.object + "' has no " + type->name() + " component");
        continue;
      }
      // From here the type of the component actually found replaces the named one, so the method
      // and its checks are looked up there.
      type = &component->type();
    }
    const MethodInfo* method = type->findMethod(action.method);
    if (method == nullptr) continue;
    if (const auto* object = std::get_if<ObjectArg>(&action.arg)) {
      if (findAnywhere(checker, object->object) == nullptr)
        report(call.at("arg").at("object"), FindingLevel::Warning,
               "no object at '" + object->object + "' in the scenes of the build list (unless the story makes it)");
      continue;
    }
    EventCall made;
    made.component = action.component;
    made.method = method->name;
    std::visit(
        [&](const auto& value) {
          using V = std::decay_t<decltype(value)>;
          // std::visit compiles this for ObjectArg too, though such arguments have left the loop
          // above; the test drops the assignment for them.
          if constexpr (!std::is_same_v<V, ObjectArg>) made.arg = value;
        },
        action.arg);
    checker.checkCall(*type, made, call);
  }
  return findings;
}

} // namespace zoq::app
