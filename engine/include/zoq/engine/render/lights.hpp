#pragma once
// Lights and lens flares: their parameters, as shaders and the lighting would read them.
// See docs/rendering.md.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/materials.hpp"
#include "zoq/engine/core/math.hpp"

#include <cstdint>

namespace zoq {

enum class LightType : std::uint8_t { Spot = 0, Directional = 1, Point = 2, Area = 3 };
ZOQ_ENUM_NAMES(LightType, {LightType::Spot, "Spot"}, {LightType::Directional, "Directional"},
               {LightType::Point, "Point"}, {LightType::Area, "Area"})

enum class LightShadows : std::uint8_t { None = 0, Hard = 1, Soft = 2 };
ZOQ_ENUM_NAMES(LightShadows, {LightShadows::None, "None"}, {LightShadows::Hard, "Hard"}, {LightShadows::Soft, "Soft"})

/// A light (a behaviour: its enabled flag switches it on and off).
///
/// Scene file: {"type": "Light", "enabled": true, "lightType": "Spot", "color": [1, 0.9, 0.8, 1],
///              "intensity": 2, "range": 10, "spotAngle": 30, "shadows": "Soft", "shadowStrength": 1}
class Light final : public Behaviour {
  ZOQ_OBJECT(Light, Behaviour)
public:
  LightType lightType = LightType::Point;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  float range = 10.0f;
  /// Degrees, for spot lights.
  float spotAngle = 30.0f;
  LightShadows shadows = LightShadows::None;
  /// 0..1.
  float shadowStrength = 1.0f;
  float bounceIntensity = 1.0f;
};

/// The picture a lens flare draws.
class Flare final : public Asset {
  ZOQ_OBJECT(Flare, Asset)
public:
  Handle<Texture> texture;
};

/// A lens flare on a light's object (a behaviour).
class LensFlare final : public Behaviour {
  ZOQ_OBJECT(LensFlare, Behaviour)
public:
  Handle<Flare> flare;
  float brightness = 1.0f;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  float fadeSpeed = 3.0f;
};

} // namespace zoq
