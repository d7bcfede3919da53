#pragma once
// WarmUpShaders: warms up a shader variant collection before its first frame and enables `Next`
// once the collection is warmed up. See docs/render-effects.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/shader_variants.hpp"

namespace zoq::game {

class WarmUpShaders : public Behaviour {
  ZOQ_OBJECT(WarmUpShaders, Behaviour)
public:
  Handle<ShaderVariantCollection> shaderVariantCollection;
  Handle<Component> Next;

  /// Throws Error without a collection.
  void start() override;
  /// Throws Error without a collection.
  void update() override;
};

} // namespace zoq::game
