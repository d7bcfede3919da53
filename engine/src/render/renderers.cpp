/*
 * Implements the material slots and property blocks shared by renderers, along with indexed access
 * to blend shape weights and line positions. Shared accessors return a slot's material as it is,
 * while the material accessors first swap in a copy that belongs to this renderer, so edits to it
 * do not affect others. Indexed access is checked and throws an error naming the object.
 */
#include "zoq/engine/render/renderers.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/render/render_state.hpp"

#include <string>

namespace zoq {

ZOQ_DEFINE_TYPE(Renderer, "zoq::Renderer") {
  t.field<&Renderer::materials_>("materials");
  t.field<&Renderer::lightmapIndex>("lightmapIndex");
  t.field<&Renderer::lightmapScaleOffset>("lightmapScaleOffset");
  t.field<&Renderer::staticBatched_>("staticBatched");
  t.field<&Renderer::block_>("propertyBlock");
  t.field<&Renderer::slotBlocks_>("materialPropertyBlocks");
}

ZOQ_DEFINE_TYPE(MeshRenderer, "zoq::MeshRenderer") {}

ZOQ_DEFINE_TYPE(SkinnedMeshRenderer, "zoq::SkinnedMeshRenderer") {
  t.field<&SkinnedMeshRenderer::blendShapeWeights_>("blendShapeWeights");
  t.field<&SkinnedMeshRenderer::sharedMesh>("sharedMesh");
}

ZOQ_DEFINE_TYPE(SpriteRenderer, "zoq::SpriteRenderer") {
  t.field<&SpriteRenderer::sprite>("sprite");
  t.field<&SpriteRenderer::color>("color");
  t.field<&SpriteRenderer::flipX>("flipX");
  t.field<&SpriteRenderer::flipY>("flipY");
}

ZOQ_DEFINE_TYPE(LineRenderer, "zoq::LineRenderer") {
  t.field<&LineRenderer::positions_>("positions");
  t.field<&LineRenderer::startWidth>("startWidth");
  t.field<&LineRenderer::endWidth>("endWidth");
  t.field<&LineRenderer::startColor>("startColor");
  t.field<&LineRenderer::endColor>("endColor");
  t.field<&LineRenderer::useWorldSpace>("useWorldSpace");
  t.field<&LineRenderer::loop>("loop");
}

ZOQ_DEFINE_TYPE(Terrain, "zoq::Terrain") {
  t.field<&Terrain::lightmapIndex>("lightmapIndex");
  t.field<&Terrain::lightmapScaleOffset>("lightmapScaleOffset");
  t.field<&Terrain::materialTemplate>("materialTemplate");
}

namespace {

[[noreturn]] void failIndex(const Object& owner, const char* what, std::size_t index, std::size_t count) {
  throw Error(owner.toString() + ": " + what + " " + std::to_string(index) + " is out of range (it has " +
              std::to_string(count) + ")");
}

} // namespace

// --- Renderer -------------------------------------------------------------------------------

void Renderer::checkSlot(std::size_t index) const {
  if (index >= materials_.size()) failIndex(*this, "material slot", index, materials_.size());
}

Material* Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front().get(); }

// Creates the first slot when the renderer has none, so this works on a new renderer; the other
// slots are untouched.
void Renderer::setSharedMaterial(Material* material) {
  if (materials_.empty()) materials_.emplace_back();
  materials_.front() = material;
}

void Renderer::setSharedMaterials(std::vector<Handle<Material>> materials) { materials_ = std::move(materials); }

// Unlike the indexed overload, which throws, a renderer without slots gives null here.
Material* Renderer::material() { return materials_.empty() ? nullptr : material(0); }

// The first call copies the slot's material through RenderState and stores the copy in the slot;
// later calls return that same copy. An empty slot gives null and copies nothing.
Material* Renderer::material(std::size_t index) {
  checkSlot(index);
  Material* shared = materials_[index].get();
  if (shared == nullptr) return nullptr;
  // A copy made for another renderer carries a different owner id, so it is copied again rather
  // than shared.
  if (shared->instanceOwner() == instanceId()) return shared;
  Material* own = RenderState::of(gameObject().world()).makeMaterialInstance(*shared, *this);
  materials_[index] = own;
  return own;
}

// Can make a copy for each filled slot. If two slots share one material, they end up with two
// separate copies.
std::vector<Material*> Renderer::materials() {
  std::vector<Material*> out;
  out.reserve(materials_.size());
  for (std::size_t i = 0; i < materials_.size(); ++i) out.push_back(material(i));
  return out;
}

// The block list grows only as far as needed, so it may be shorter than the material list: a first
// block for slot 2 makes three entries, the first two default ones.
void Renderer::setPropertyBlock(const MaterialPropertyBlock& block, std::size_t materialIndex) {
  checkSlot(materialIndex);
  if (slotBlocks_.size() <= materialIndex) slotBlocks_.resize(materialIndex + 1);
  slotBlocks_[materialIndex] = block;
}

// A valid slot that never received a block clears the output instead of failing, so nothing from
// an earlier use remains in it.
void Renderer::getPropertyBlock(MaterialPropertyBlock& out, std::size_t materialIndex) const {
  checkSlot(materialIndex);
  if (materialIndex < slotBlocks_.size()) {
    out = slotBlocks_[materialIndex];
  } else {
    out.clear();
  }
}

// Blocks that exist but are empty do not count, including those added only to fill the list up to
// a higher slot.
bool Renderer::hasPropertyBlock() const {
  if (!block_.isEmpty()) return true;
  for (const MaterialPropertyBlock& b : slotBlocks_)
    if (!b.isEmpty()) return true;
  return false;
}

// --- SkinnedMeshRenderer --------------------------------------------------------------------

float SkinnedMeshRenderer::getBlendShapeWeight(std::size_t index) const {
  if (index >= blendShapeWeights_.size()) failIndex(*this, "blend shape", index, blendShapeWeights_.size());
  return blendShapeWeights_[index];
}

// Does not add weights: the index must already exist in the list.
void SkinnedMeshRenderer::setBlendShapeWeight(std::size_t index, float weight) {
  if (index >= blendShapeWeights_.size()) failIndex(*this, "blend shape", index, blendShapeWeights_.size());
  blendShapeWeights_[index] = weight;
}

// --- LineRenderer ---------------------------------------------------------------------------

void LineRenderer::setPosition(std::size_t index, const Vector3& position) {
  if (index >= positions_.size()) failIndex(*this, "position", index, positions_.size());
  positions_[index] = position;
}

Vector3 LineRenderer::getPosition(std::size_t index) const {
  if (index >= positions_.size()) failIndex(*this, "position", index, positions_.size());
  return positions_[index];
}

// Replaces the whole line and sets its length, whereas setPosition can only move a point that
// already exists.
void LineRenderer::setPositions(std::span<const Vector3> positions) {
  positions_.assign(positions.begin(), positions.end());
}

} // namespace zoq
