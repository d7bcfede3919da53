/*
 * Overrides shader properties on one material slot of a renderer through a property block.
 * Enabling calls ApplyPropertyBlocks(), which first has CheckForRenderer() find the renderer and
 * validate materialIndex, then refills the block from the records and sets it for that slot. A
 * failed check goes through ClearBlocks(), which also empties the record list.
 */
#include "zoq/game/effects/property_block_modifier.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"

namespace zoq::game {

ZOQ_DEFINE_RECORD(PropertyBlock, "zoq::game::PropertyBlock") {
  t.field<&PropertyBlock::propertyName>("propertyName");
  t.field<&PropertyBlock::propertyIndex>("propertyIndex");
  t.field<&PropertyBlock::propertyType>("propertyType");
  t.field<&PropertyBlock::valueColor>("valueColor");
  t.field<&PropertyBlock::valueFloat>("valueFloat");
  t.field<&PropertyBlock::valueInt>("valueInt");
  t.field<&PropertyBlock::valueTexture>("valueTexture");
  t.field<&PropertyBlock::valueVector>("valueVector");
}

ZOQ_DEFINE_TYPE(MaterialPropertyBlockModifier, "zoq::game::MaterialPropertyBlockModifier") {
  t.field<&MaterialPropertyBlockModifier::propertyBlocks>("propertyBlocks");
  t.field<&MaterialPropertyBlockModifier::materialIndex>("materialIndex");
  t.method<&MaterialPropertyBlockModifier::ApplyPropertyBlocks>("ApplyPropertyBlocks");
  t.method<&MaterialPropertyBlockModifier::ClearBlocks>("ClearBlocks");
  t.method<&MaterialPropertyBlockModifier::CheckForRenderer>("CheckForRenderer");
}

void MaterialPropertyBlockModifier::onEnable() { ApplyPropertyBlocks(); }

bool MaterialPropertyBlockModifier::CheckForRenderer() {
  if (!blockMade_) {
    _propBlock.clear();
    blockMade_ = true;
  }
  _renderer = getComponent<Renderer>();
  Renderer* renderer = _renderer.get();
  // A slot outside the renderer's slots counts as a slot without a material.
  const bool ok = renderer != nullptr && renderer->materialCount() > 0 && materialIndex >= 0 &&
                  static_cast<std::size_t>(materialIndex) < renderer->materialCount() &&
                  renderer->sharedMaterials()[static_cast<std::size_t>(materialIndex)].get() != nullptr;
  // Depends on _renderer having just been assigned. With no renderer at all, ClearBlocks() throws,
  // so the caller gets an error rather than false.
  if (!ok) ClearBlocks();
  return ok;
}

void MaterialPropertyBlockModifier::ClearBlocks() {
  _propBlock.clear();
  // Drops the configured records too, so a later ApplyPropertyBlocks() writes no properties until
  // the list is filled again.
  propertyBlocks.clear();
  Renderer* renderer = _renderer.get();
  if (renderer == nullptr) {
    throw Error("MaterialPropertyBlockModifier on \"" + gameObject().name() + "\" has no renderer");
  }
  renderer->setPropertyBlock(_propBlock);
}

void MaterialPropertyBlockModifier::ApplyPropertyBlocks() {
  if (!CheckForRenderer()) return;
  // Starting empty keeps properties of removed records from surviving into the new block.
  _propBlock.clear();
  for (const PropertyBlock& record : propertyBlocks) {
    switch (record.propertyType) {
    case PropertyBlockType::Color: _propBlock.setColor(record.propertyName, record.valueColor); break;
    case PropertyBlockType::Vector: _propBlock.setVector(record.propertyName, record.valueVector); break;
    case PropertyBlockType::Float: _propBlock.setFloat(record.propertyName, record.valueFloat); break;
    case PropertyBlockType::Texture:
      // A record with no texture is left out of the block.
      if (Texture* texture = record.valueTexture.get()) _propBlock.setTexture(record.propertyName, texture);
      break;
    }
  }
  _renderer->setPropertyBlock(_propBlock, static_cast<std::size_t>(materialIndex));
}

} // namespace zoq::game
