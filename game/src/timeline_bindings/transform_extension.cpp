/*
 * Describes a transform by its root's name and a slash-separated path below that root, both found
 * by climbing the parents. For Hall/Props/Lamp, GetRoot gives "Hall" and GetPath gives
 * "Props/Lamp".
 */
#include "zoq/game/timeline_bindings/transform_extension.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"

#include <vector>

namespace zoq::game {

std::string TransformExtension::GetRoot(const Transform& current) {
  const Transform* node = &current;
  while (node->parent() != nullptr) node = node->parent();
  return node->gameObject().name();
}

std::string TransformExtension::GetPath(const Transform& current) {
  // Every ancestor below the root, innermost first.
  std::vector<const Transform*> chain;
  // The loop ends at the node without a parent, so the root is left out and a root's own path is
  // empty.
  for (const Transform* node = &current; node->parent() != nullptr; node = node->parent()) chain.push_back(node);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) path += '/';
    path += (*it)->gameObject().name();
  }
  return path;
}

} // namespace zoq::game
