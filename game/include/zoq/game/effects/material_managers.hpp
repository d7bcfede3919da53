#pragma once
// Managers called from event lists: the emission strength of a group of objects, scaled from the
// colours captured on the first call (`EmissionMaterialManager`), and the rim lighting of a set of
// objects and materials (`RimMaterialManager`).

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/render/color.hpp"
#include "zoq/engine/render/materials.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zoq::game {

class EmissionMaterialManager final : public Behaviour {
  ZOQ_OBJECT(EmissionMaterialManager, Behaviour)
public:
  std::vector<Handle<GameObject>> targetsObjects;

  /// The first call captures every target's "_EmissionColor" and changes nothing; later calls
  /// write captured colour × `value` converted from linear to gamma space.
  void ChangeEmissionIntensity(float value);

  [[nodiscard]] bool captured() const { return captured_; }

private:
  void GetEmissionColor();

  /// One entry per target: its captured colour, or none when it had no renderer to read.
  std::vector<std::optional<Color>> colors;
  bool captured_ = false;
};

class RimMaterialManager final : public Behaviour {
  ZOQ_OBJECT(RimMaterialManager, Behaviour)
public:
  std::vector<Handle<Material>> targetsMaterial;
  std::vector<Handle<GameObject>> targetObj;

  /// "_X", "_Y", "_RIM_INTENSITY": to the own material instance of every `targetObj` renderer,
  /// then to every `targetsMaterial`.
  void ChangeRimDirectionX(float value);
  void ChangeRimDirectionY(float value);
  void ChangeRimIntensity(float value);
  /// Parses an HTML colour ("#" added when missing; a failed parse gives all channels 0), logs
  /// "change color : " + the colour, and writes "_RIM_Color" to `targetsMaterial` only.
  void ChangeRimColor(const std::string& colorHex);

private:
  void ChangeRimColor(const Color& color);
  void ChangeProperty(const std::string& name, float value);
  void ChangeProperty(const std::string& name, const Color& value);
};

} // namespace zoq::game
