/*
 * Warms up a shader variant collection at start, then waits until the collection reports it is
 * done before enabling the Next component; a missing collection throws at either step.
 */
#include "zoq/game/effects/warm_up_shaders.hpp"

#include "zoq/engine/core/error.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(WarmUpShaders, "zoq::game::WarmUpShaders") {
  t.field<&WarmUpShaders::shaderVariantCollection>("shaderVariantCollection");
  t.field<&WarmUpShaders::Next>("Next");
}

namespace {
ShaderVariantCollection& collectionOf(const WarmUpShaders& self) {
  ShaderVariantCollection* collection = self.shaderVariantCollection.get();
  if (collection == nullptr) throw Error("WarmUpShaders has no shader variant collection");
  return *collection;
}
} // namespace

void WarmUpShaders::start() { collectionOf(*this).warmUp(); }

void WarmUpShaders::update() {
  if (!collectionOf(*this).isWarmedUp()) return;
  Component* next = Next.get();
  // Checked every frame, so Next is switched on again if something disables it while this
  // component still updates.
  if (next != nullptr && next->hasEnabledFlag() && !next->enabled()) next->setEnabled(true);
}

} // namespace zoq::game
