#pragma once
// RenderQueueOrderAuto: gives every material of the loaded scenes its own render queue within its
// band, in collection order, and gives the materials their queues back when destroyed. See
// docs/render-effects.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/renderers.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace zoq::game {

class RenderQueueOrderAuto : public Behaviour {
  ZOQ_OBJECT(RenderQueueOrderAuto, Behaviour)
public:
  /// Collects the materials not seen yet, renumbers every material seen so far and logs the report.
  void onEnable() override;
  /// Gives each material the queue it had when first seen.
  void onDestroy() override;

  /// Renumbers `materials` in order (each's current queue is its band); appends a line per
  /// material to `report`. The four bands' counters start at 0, 2000, 2450 and 3000.
  static void renumber(const std::vector<Handle<Material>>& materials, std::string& report);

  [[nodiscard]] const std::string& report() const { return m_debug; }
  [[nodiscard]] const std::vector<Handle<Material>>& collected() const { return m_currentMat; }
  [[nodiscard]] const std::vector<int>& savedQueues() const { return m_currentRenderQueue; }

private:
  std::vector<Renderer*> rs;                  // reused by each collection
  std::vector<Component*> found_;
  std::unordered_set<const Material*> seen_;  // the identity filter
  std::vector<Handle<Material>> m_currentMat;
  std::vector<int> m_currentRenderQueue;
  std::string m_debug;
};

} // namespace zoq::game
