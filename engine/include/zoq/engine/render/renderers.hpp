#pragma once
// Renderers and terrains: what a renderer draws with (material slots, property blocks) and where it
// finds its part of the lightmaps. Nothing is drawn. See docs/rendering.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/materials.hpp"
#include "zoq/engine/render/mesh.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/render/sprite.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace zoq {

/// Base of the renderers (a behaviour: disabling it hides what it draws).
///
/// Material slots hold shared materials: assets that every renderer using them sees change. The
/// renderer's own instance of a slot (`material()`, `materials()`) is a copy made on first access
/// and put in the slot, so later changes reach this renderer only. A property block overrides
/// shader values for the whole renderer, or for one slot, without touching the materials.
///
/// Scene file: {"type": "MeshRenderer", "materials": ["materials/Wall.mat.json"], "lightmapIndex": 0,
///              "lightmapScaleOffset": [1, 1, 0, 0], "staticBatched": false}
class Renderer : public Behaviour {
  ZOQ_OBJECT(Renderer, Behaviour)
public:
  /// Lightmap slot sampled by this renderer, -1 for none.
  int lightmapIndex = -1;
  /// Scale (x, y) and offset (z, w) of its part of the lightmap.
  Vector4 lightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};

  /// Part of a static batch (its geometry is merged): its lightmap placement is fixed.
  [[nodiscard]] bool isPartOfStaticBatch() const { return staticBatched_; }
  void setStaticBatched(bool batched) { staticBatched_ = batched; }

  // Shared materials.
  /// The material of slot 0, or null.
  [[nodiscard]] Material* sharedMaterial() const;
  /// Sets slot 0 (adding it when the renderer has no slot).
  void setSharedMaterial(Material* material);
  [[nodiscard]] const std::vector<Handle<Material>>& sharedMaterials() const { return materials_; }
  void setSharedMaterials(std::vector<Handle<Material>> materials);
  [[nodiscard]] std::size_t materialCount() const { return materials_.size(); }

  // Own instances.
  /// This renderer's own instance of slot 0 (made from the shared material on first access), or
  /// null when slot 0 is empty.
  Material* material();
  /// The same for slot `index`; null for an empty slot. Throws Error for an index out of range.
  Material* material(std::size_t index);
  /// Every slot's own instance (null for empty slots).
  std::vector<Material*> materials();

  // Property blocks.
  /// The renderer-wide block; an empty block clears it.
  void setPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  /// The block of one material slot. Throws Error for an index out of range.
  void setPropertyBlock(const MaterialPropertyBlock& block, std::size_t materialIndex);
  /// Copies the renderer-wide block into `out` (an empty block when none is set).
  void getPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  /// The renderer-wide block itself, for code that changes a few of its values every frame without
  /// copying it out and back (the same result as get, change, set).
  [[nodiscard]] MaterialPropertyBlock& propertyBlock() { return block_; }
  /// Copies the block of one slot into `out`. Throws Error for an index out of range.
  void getPropertyBlock(MaterialPropertyBlock& out, std::size_t materialIndex) const;
  /// True when the renderer-wide block or a slot's block holds a value.
  [[nodiscard]] bool hasPropertyBlock() const;

private:
  void checkSlot(std::size_t index) const;

  std::vector<Handle<Material>> materials_;
  bool staticBatched_ = false;
  MaterialPropertyBlock block_;
  std::vector<MaterialPropertyBlock> slotBlocks_; // by slot; may be shorter than the slots
};

class MeshRenderer final : public Renderer {
  ZOQ_OBJECT(MeshRenderer, Renderer)
};

/// A renderer of a deformed mesh. Its blend-shape weights are kept here (0..100 by convention).
class SkinnedMeshRenderer final : public Renderer {
  ZOQ_OBJECT(SkinnedMeshRenderer, Renderer)
public:
  [[nodiscard]] std::size_t blendShapeCount() const { return blendShapeWeights_.size(); }
  /// Throws Error for an index out of range.
  [[nodiscard]] float getBlendShapeWeight(std::size_t index) const;
  void setBlendShapeWeight(std::size_t index, float weight);
  /// Sets the number of blend shapes (new ones at weight 0).
  void setBlendShapeCount(std::size_t count) { blendShapeWeights_.resize(count, 0.0f); }

  /// The mesh it deforms.
  Handle<Mesh> sharedMesh;
  /// Writes the current pose into `out` (replacing its geometry, keeping its name), in this
  /// renderer's local space. No bones are simulated, so the pose is the shared mesh's own
  /// geometry; without a shared mesh `out` is emptied.
  void bakeMesh(Mesh& out) const;

private:
  std::vector<float> blendShapeWeights_;
};

class SpriteRenderer final : public Renderer {
  ZOQ_OBJECT(SpriteRenderer, Renderer)
public:
  Handle<Sprite> sprite;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool flipX = false;
  bool flipY = false;
};

/// A polyline with a width and a colour at each end.
class LineRenderer final : public Renderer {
  ZOQ_OBJECT(LineRenderer, Renderer)
public:
  float startWidth = 1.0f;
  float endWidth = 1.0f;
  Color startColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color endColor{1.0f, 1.0f, 1.0f, 1.0f};
  bool useWorldSpace = true;
  bool loop = false;

  [[nodiscard]] std::size_t positionCount() const { return positions_.size(); }
  /// New points are at the origin; fewer points drop the last ones.
  void setPositionCount(std::size_t count) { positions_.resize(count, Vector3(0.0f)); }
  /// Throws Error for an index out of range.
  void setPosition(std::size_t index, const Vector3& position);
  [[nodiscard]] Vector3 getPosition(std::size_t index) const;
  /// Replaces every point (the count becomes `positions.size()`); reuses the storage.
  void setPositions(std::span<const Vector3> positions);
  [[nodiscard]] std::span<const Vector3> positions() const { return positions_; }

private:
  std::vector<Vector3> positions_;
};

/// A terrain: its lightmap placement and the material it is drawn with.
class Terrain final : public Behaviour {
  ZOQ_OBJECT(Terrain, Behaviour)
public:
  int lightmapIndex = -1;
  Vector4 lightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
  Handle<Material> materialTemplate;
};

} // namespace zoq
