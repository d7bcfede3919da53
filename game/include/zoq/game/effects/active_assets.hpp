#pragma once
// ActiveAssets: hides a hierarchy's renderers and particle systems before its first frame and
// reveals them once, on the first frame on which both `m_ActiveAssets` and `m_Once` are set (the
// PL_ActiveAssets track writes them). See docs/render-effects.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/particles.hpp"
#include "zoq/engine/render/renderers.hpp"

#include <vector>

namespace zoq::game {

class ActiveAssets : public Behaviour {
  ZOQ_OBJECT(ActiveAssets, Behaviour)
public:
  bool m_ActiveAssets = false;
  bool m_Once = true;

  /// Collects the parts of this object and its active descendants and hides them.
  void start() override;
  /// Reveals every collected part when both flags are set, then clears `m_Once`. Throws Error
  /// when a collected part was destroyed.
  void update() override;

  [[nodiscard]] std::size_t collectedRendererCount() const {
    return m_MeshRenderer.size() + m_SkinnedMeshRenderer.size() + m_SpriteRenderer.size();
  }
  [[nodiscard]] std::size_t collectedParticleSystemCount() const { return m_ParticleSystem.size(); }

private:
  std::vector<Handle<Renderer>> m_MeshRenderer;
  std::vector<Handle<Renderer>> m_SkinnedMeshRenderer;
  std::vector<Handle<Renderer>> m_SpriteRenderer;
  std::vector<Handle<ParticleSystem>> m_ParticleSystem;
};

} // namespace zoq::game
