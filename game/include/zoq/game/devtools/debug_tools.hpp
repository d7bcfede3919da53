#pragma once
// Test utilities for developers: a stepper through the build's scenes, an overlay that clones
// objects on demand to load the renderer, an examples browser's name labels, and components that
// only carry notes or mark objects.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/object.hpp"

#include <string>
#include <vector>

namespace zoq::game {

/// Walks the build list by keyboard: L loads the previous scene, M the next one, each in single mode.
/// Build index 0, the scene that holds the stepper, is never returned to; the stepper itself is kept
/// alive across the loads.
class ScenesLauncher final : public Behaviour {
  ZOQ_OBJECT(ScenesLauncher, Behaviour)
public:
  int sceneIndex = 0;

  void start() override;
  void update() override;
  void onGUI() override;

private:
  void load(int buildIndex);
};

/// One overlay button per object: a click clones it 0.25 to the world's left, with the same name,
/// and the next click clones the clone.
class Benchmark final : public Behaviour {
  ZOQ_OBJECT(Benchmark, Behaviour)
public:
  std::vector<Handle<GameObject>> objects;
  std::vector<int> compteurs;

  void start() override;
  void onGUI() override;
};

/// An examples browser: a list of named examples.
class ExamplesController final : public Behaviour {
  ZOQ_OBJECT(ExamplesController, Behaviour)
public:
  struct Example {
    ZOQ_RECORD(Example)
    std::string name;
  };
  std::vector<Example> examples;
};

/// Labels its object's UI text with the name of the example at `m_Index` of the examples browser
/// on its grandparent; does nothing without one.
class GetName final : public Behaviour {
  ZOQ_OBJECT(GetName, Behaviour)
public:
  int m_Index = 0;

  void start() override;
};

/// A free-text note for scene authors.
class ThisIsComment final : public Behaviour {
  ZOQ_OBJECT(ThisIsComment, Behaviour)
public:
  std::string Notes = "Comment Here.";
};

/// Markers without behaviour (frame-rate logging is left to the host engine).
class FPSLogger final : public Behaviour {
  ZOQ_OBJECT(FPSLogger, Behaviour)
};
class FPSLoggerEnabler final : public Behaviour {
  ZOQ_OBJECT(FPSLoggerEnabler, Behaviour)
};

} // namespace zoq::game
