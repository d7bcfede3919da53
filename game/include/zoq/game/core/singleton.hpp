#pragma once
// Base of a component of which exactly one instance should exist. `Instance()` finds it among the
// loaded, active components or, when there is none, creates it on an object of its own that is kept
// alive across scene loads.
//
//   class LevelManager : public Singleton<LevelManager> {
//     ZOQ_OBJECT(LevelManager, Singleton<LevelManager>)
//     ...
//   };
//   if (LevelManager* levels = LevelManager::Instance()) levels->Reset();
//
// The class-wide state is kept per `T`. Once a `T` has been destroyed through the base destroy
// handler the type is closed: `Instance()` warns and returns null from then on, so that objects torn
// down at quit do not bring a fresh singleton back to life. A derived class that overrides
// `onDestroy()` replaces that handler and keeps its type open.
//
// Singleton<T> has no reflected type of its own: a derived class's reflected base is Behaviour.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace zoq::game {

namespace detail {
void logSingletonClosed(const TypeInfo& type);
void logSingletonDuplicates();
void logSingletonFound(const Component& found);
void logSingletonCreated(const TypeInfo& type, const GameObject& object);
/// "(singleton) " followed by the fully qualified type name.
std::string singletonObjectName(const TypeInfo& type);
} // namespace detail

template <class T>
class Singleton : public Behaviour {
public:
  /// The one instance of `T`: the bound one while it is alive, else the first loaded, active `T`,
  /// else a new one. Null once the type is closed. Callers must tolerate null.
  static T* Instance();

  /// Closes the type for good.
  void onDestroy() override { applicationIsQuitting = true; }

protected:
  Singleton() = default;

  // Class-wide state, one set per T.
  inline static Handle<T> _instance;
  /// Guards the lookup and creation only. Recursive, so that a `T` whose awake() reads `Instance()`
  /// while it is being created does not deadlock.
  inline static std::recursive_mutex _lock;
  inline static bool applicationIsQuitting = false;
};

template <class T>
T* Singleton<T>::Instance() {
  if (applicationIsQuitting) {
    detail::logSingletonClosed(T::staticType());
    return nullptr;
  }

  const std::lock_guard<std::recursive_mutex> guard(_lock);
  if (T* bound = _instance.get()) return bound;

  World& world = World::current();
  T* found = world.findObjectOfType<T>();
  _instance = found;
  if (found != nullptr) {
    std::vector<T*> all;
    world.findObjectsOfType<T>(all);
    if (all.size() > 1) {
      detail::logSingletonDuplicates();
    } else {
      detail::logSingletonFound(*found);
    }
    return found;
  }

  GameObject* object = world.createGameObject("GameObject");
  T* created = object->addComponent<T>();
  _instance = created;
  object->setName(detail::singletonObjectName(T::staticType()));
  world.dontDestroyOnLoad(object);
  detail::logSingletonCreated(T::staticType(), *object);
  return created;
}

} // namespace zoq::game
