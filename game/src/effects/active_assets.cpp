/*
 * Hides the visuals below an object at start and reveals them together later. start fills four
 * handle lists and switches their contents off: renderers by their enabled flag, particle systems
 * by deactivating their whole game object. update waits until both m_ActiveAssets and m_Once are
 * true, then switches the same lists back on.
 */
#include "zoq/game/effects/active_assets.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(ActiveAssets, "zoq::game::ActiveAssets") {
  t.field<&ActiveAssets::m_ActiveAssets>("m_ActiveAssets");
  t.field<&ActiveAssets::m_Once>("m_Once");
}

namespace {

template <class T>
void collect(const GameObject& root, std::vector<Handle<Renderer>>& out) {
  std::vector<T*> found;
  root.getComponentsInChildren(found);
  out.clear();
  for (T* renderer : found) out.emplace_back(renderer);
}

// Turns a part that no longer exists into an error, so a destroyed child is reported instead of
// skipped.
template <class T>
T& touch(const Handle<T>& part, const char* what) {
  T* live = part.get();
  if (live == nullptr) throw Error(std::string("ActiveAssets: a collected ") + what + " was destroyed");
  return *live;
}

} // namespace

void ActiveAssets::start() {
  collect<MeshRenderer>(gameObject(), m_MeshRenderer);
  collect<SkinnedMeshRenderer>(gameObject(), m_SkinnedMeshRenderer);
  collect<SpriteRenderer>(gameObject(), m_SpriteRenderer);
  // The systems are gathered before anything is switched off, so the search sees the hierarchy as
  // it was.
  std::vector<ParticleSystem*> systems;
  gameObject().getComponentsInChildren(systems);
  m_ParticleSystem.assign(systems.begin(), systems.end());
  for (auto* list : {&m_MeshRenderer, &m_SkinnedMeshRenderer, &m_SpriteRenderer})
    for (const Handle<Renderer>& renderer : *list) touch(renderer, "renderer").setEnabled(false);
  for (const Handle<ParticleSystem>& system : m_ParticleSystem) touch(system, "particle system").gameObject().setActive(false);
}

void ActiveAssets::update() {
  if (!m_ActiveAssets || !m_Once) return;
  for (auto* list : {&m_MeshRenderer, &m_SkinnedMeshRenderer, &m_SpriteRenderer})
    for (const Handle<Renderer>& renderer : *list) touch(renderer, "renderer").setEnabled(true);
  for (const Handle<ParticleSystem>& system : m_ParticleSystem) touch(system, "particle system").gameObject().setActive(true);
  // Cleared last, so an error from touch leaves it set and the reveal still pending. Once cleared,
  // setting m_ActiveAssets again has no effect until m_Once is true again.
  m_Once = false;
}

} // namespace zoq::game
