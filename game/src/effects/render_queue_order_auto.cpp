/*
 * Spreads materials over the render queues of their range. onEnable() gathers the materials of
 * active renderers, records each one's queue the first time it is seen, then renumbers them in
 * discovery order and logs the changes. onDestroy() writes the recorded queues back, relying on
 * m_currentMat and m_currentRenderQueue having matching indexes.
 */
#include "zoq/game/effects/render_queue_order_auto.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>

namespace zoq::game {

ZOQ_DEFINE_TYPE(RenderQueueOrderAuto, "zoq::game::RenderQueueOrderAuto") {}

// Picks a range from the old queue and counts up within it, in list order: queues 2000, 2000, 2450
// and 3000 become 2000, 2001, 2450 and 3000. The background counter stops at 1999, and further
// materials share that number.
void RenderQueueOrderAuto::renumber(const std::vector<Handle<Material>>& materials, std::string& report) {
  int background = 0;
  int opaque = 2000;
  int alphaTested = 2450;
  int transparent = 3000;
  for (const Handle<Material>& handle : materials) {
    Material* material = handle.get();
    if (material == nullptr) continue; // an asset released since it was seen
    const int old = material->renderQueue();
    int queue = 0;
    if (old <= 1999) {
      queue = background;
      background = std::min(background + 1, 1999);
    } else if (old <= 2449) {
      queue = opaque;
      opaque = std::min(opaque + 1, alphaTested - 1);
    } else if (old <= 2999) {
      queue = alphaTested;
      alphaTested = std::min(alphaTested + 1, transparent - 1);
    } else {
      queue = transparent;
      ++transparent;
    }
    material->setRenderQueue(queue);
    report += ' ';
    report += material->name();
    report += " : OLD RQ";
    report += std::to_string(old);
    report += " NEW RQ ";
    report += std::to_string(material->renderQueue());
    report += '\n';
  }
}

void RenderQueueOrderAuto::onEnable() {
  World& world = gameObject().world();
  found_.clear();
  world.findObjectsOfType(Renderer::staticType(), found_, /*includeInactive=*/true);
  rs.clear();
  for (Component* component : found_)
    if (component->gameObject().activeInHierarchy()) rs.push_back(static_cast<Renderer*>(component));
  for (const Renderer* renderer : rs) {
    const auto& slots = renderer->sharedMaterials();
    // An empty first slot skips the whole renderer, even when later slots hold materials.
    if (slots.empty() || slots.front().get() == nullptr) continue;
    for (const Handle<Material>& slot : slots) {
      Material* material = slot.get();
      // A material used by several renderers is recorded once. Because seen_ isn't cleared here,
      // enabling again doesn't record a renumbered queue as the original.
      if (material == nullptr || !seen_.insert(material).second) continue;
      m_currentMat.emplace_back(material);
      m_currentRenderQueue.push_back(material->renderQueue());
    }
  }
  renumber(m_currentMat, m_debug);
  world.log().info(m_debug);
}

void RenderQueueOrderAuto::onDestroy() {
  for (std::size_t i = 0; i < m_currentMat.size(); ++i)
    if (Material* material = m_currentMat[i].get()) material->setRenderQueue(m_currentRenderQueue[i]);
}

} // namespace zoq::game
