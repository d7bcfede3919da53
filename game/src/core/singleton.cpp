/*
 * Writes the log lines for a singleton that is closed, duplicated, found or created, and builds
 * the name for a singleton's object. Nothing here looks up, creates or destroys an instance; the
 * functions only report on what they are handed.
 */
#include "zoq/game/core/singleton.hpp"

#include "zoq/engine/core/log.hpp"

namespace zoq::game::detail {

void logSingletonClosed(const TypeInfo& type) {
  log::warning("[Singleton] Instance '" + type.name() +
               "' already destroyed on application quit. Won't create again - returning null.");
}

void logSingletonDuplicates() {
  log::error("[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
             "Reopening the scene might fix it.");
}

void logSingletonFound(const Component& found) {
  log::info("[Singleton] Using instance already created: " + found.gameObject().name());
}

void logSingletonCreated(const TypeInfo& type, const GameObject& object) {
  log::info("[Singleton] An instance of " + type.name() + " is needed in the scene, so '" + object.toString() +
            "' was created with DontDestroyOnLoad.");
}

// A type named "Foo" gives "(singleton) Foo".
std::string singletonObjectName(const TypeInfo& type) { return "(singleton) " + type.name(); }

} // namespace zoq::game::detail
