#pragma once
// Small generic components that let authored content act by itself: call an event list after a
// delay, load and unload scenes, write log lines, spawn templates, turn to face an object, quit.
// Their operations are meant for event lists, timeline cues and input-script calls.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <string>

namespace zoq {

class GameObject;
class Transform;

/// Invokes `onElapsed` in the first frame after the component's start whose game time is at
/// least `delay` seconds past it; while `repeat` is set, again at every further multiple of
/// `delay` past the start (at most once per frame, so a zero delay fires every frame).
/// The count stops while the component is disabled or its object inactive, and starts over
/// from the full delay when it is enabled again.
class DelayedEvent : public Behaviour {
  ZOQ_OBJECT(DelayedEvent, Behaviour)
public:
  /// Seconds of game time; 0 or less fires in the frame after start.
  float delay = 1.0f;
  EventList onElapsed;
  bool repeat = false;

  /// Times `onElapsed` was invoked.
  [[nodiscard]] int firedCount() const { return fired_; }

  void start() override;
  void onEnable() override;
  void onDisable() override;

private:
  Routine countDown();
  bool started_ = false;
  int fired_ = 0;
};

/// Scene loads and unloads by scene name (as listed in the project's build list).
class SceneSwitcher : public Behaviour {
  ZOQ_OBJECT(SceneSwitcher, Behaviour)
public:
  /// Replaces every loaded scene with `scene`.
  void loadSingle(const std::string& scene);
  /// Loads `scene` beside the loaded ones.
  void loadAdditive(const std::string& scene);
  /// Unloads the loaded scene named `scene`.
  void unload(const std::string& scene);
};

/// Writes its argument to the log at the operation's level.
class LogMessage : public Behaviour {
  ZOQ_OBJECT(LogMessage, Behaviour)
public:
  void info(const std::string& message);
  void warning(const std::string& message);
  void error(const std::string& message);
};

/// Clones an object template (a template asset or any object) under `parent`, or at the root
/// of the active scene when `parent` is empty.
class Spawner : public Behaviour {
  ZOQ_OBJECT(Spawner, Behaviour)
public:
  Handle<GameObject> templateObject; // persisted as "template"
  Handle<Transform> parent;

  /// The clone, or null (with an error logged) when `template` is empty.
  GameObject* spawn();
};

/// Turns its object so that its forward direction points at another object (a camera looking at
/// a menu button, say). The turn keeps the object upright: no roll, the up direction stays in the
/// vertical plane of the view.
class LookAt : public Behaviour {
  ZOQ_OBJECT(LookAt, Behaviour)
public:
  /// Faces `target`'s position now. A null target, or one at this object's own position, leaves
  /// the rotation as it is; one straight above or below is faced with the heading kept.
  void lookAtObject(GameObject* target);
};

/// Asks the application to quit (`zoq run` ends after the current frame).
class QuitApplication : public Behaviour {
  ZOQ_OBJECT(QuitApplication, Behaviour)
public:
  void quit();
};

} // namespace zoq
