#pragma once
// Reflected types used by the JSON, reflection and content tests: fields of every codec kind.

#include "zoq/engine/engine.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zoq::testing {

enum class LampMode : std::int32_t { Off = 0, Steady = 1, Blink = 2 };
ZOQ_ENUM_NAMES(LampMode, {LampMode::Off, "Off"}, {LampMode::Steady, "Steady"}, {LampMode::Blink, "Blink"})
enum class LampLevel : std::uint8_t { Low = 0, High = 200 }; // unnamed: written as its number

struct LampSettings {
  ZOQ_RECORD(LampSettings)
  float warmth = 0.5f;
  int steps = 3;
  std::vector<float> curve;
};

class LampProfile : public Asset {
  ZOQ_OBJECT(LampProfile, Asset)
public:
  std::string label;
  float gain = 1.0f;
  Handle<LampProfile> fallback;
  Handle<GameObject> prop; // a template, as a data asset can't name scene objects
};

class Lamp : public Behaviour {
  ZOQ_OBJECT(Lamp, Behaviour)
public:
  bool flicker = false;
  int count = 0;
  std::uint8_t small = 0;
  float intensity = 1.0f;
  double exposure = 0.0;
  std::string label;
  LampMode mode = LampMode::Steady;
  LampLevel level = LampLevel::Low;
  Vector3 offset{0.0f, 0.0f, 0.0f};
  Vector2 uv{0.0f, 0.0f};
  Quaternion spin{1.0f, 0.0f, 0.0f, 0.0f};
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  std::vector<int> pattern;
  std::vector<std::string> words;
  LampSettings settings;
  std::vector<LampSettings> presets;
  Handle<GameObject> target;
  Handle<Lamp> partner;
  Handle<Object> anything;
  Handle<Component> anyComponent;
  Handle<LampProfile> profile;
  Handle<GameObject> spawn;
  EventList onLit;

  int toggles = 0;
  void Toggle() { ++toggles; }
  void SetIntensity(float value) { intensity = value; }
};

class LampSwitch : public Behaviour {
  ZOQ_OBJECT(LampSwitch, Behaviour)
public:
  Handle<Lamp> lamp;
  Handle<LampSwitch> next;
};

/// A component owning an object through its field (made by the reader, not shared).
class LampKit : public Behaviour {
  ZOQ_OBJECT(LampKit, Behaviour)
public:
  std::unique_ptr<LampProfile> spare;
};

/// Registers the types above (once per process) along with every engine and game type.
void registerContentTestTypes();

} // namespace zoq::testing
