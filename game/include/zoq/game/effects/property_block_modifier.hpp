#pragma once
// A configurable list of shader value overrides, applied to one material slot of the object's
// renderer as a property block (the materials stay untouched).

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/materials.hpp"
#include "zoq/engine/render/renderers.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zoq::game {

enum class PropertyBlockType : std::int32_t { Color = 0, Vector = 1, Float = 2, Texture = 3 };
ZOQ_ENUM_NAMES(PropertyBlockType, {PropertyBlockType::Color, "Color"}, {PropertyBlockType::Vector, "Vector"},
               {PropertyBlockType::Float, "Float"}, {PropertyBlockType::Texture, "Texture"})

/// One override.
struct PropertyBlock {
  ZOQ_RECORD(PropertyBlock)
  std::string propertyName;
  std::int32_t propertyIndex = 0; // not read
  PropertyBlockType propertyType = PropertyBlockType::Color;
  zoq::Color valueColor{1.0f, 1.0f, 1.0f, 1.0f};
  float valueFloat = 0.0f;
  std::int32_t valueInt = 0; // not read
  Handle<zoq::Texture> valueTexture;
  Vector4 valueVector{0.0f};
};

class MaterialPropertyBlockModifier final : public Behaviour {
  ZOQ_OBJECT(MaterialPropertyBlockModifier, Behaviour)
public:
  std::vector<PropertyBlock> propertyBlocks;
  /// The material slot the block overrides.
  std::int32_t materialIndex = 0;

  void onEnable() override;
  /// Writes every record, in order (a later one of the same name wins), into the block and sets
  /// it on slot `materialIndex` of the renderer. Nothing when `CheckForRenderer()` is false.
  void ApplyPropertyBlocks();
  /// Empties the block and `propertyBlocks`, and clears the renderer-wide block. Throws Error
  /// without a renderer.
  void ClearBlocks();
  /// True when the object has a renderer whose slot `materialIndex` holds a material; otherwise
  /// runs `ClearBlocks()` and returns false.
  bool CheckForRenderer();

private:
  Handle<Renderer> _renderer;
  MaterialPropertyBlock _propBlock;
  bool blockMade_ = false;
};

} // namespace zoq::game
