/*
 * Walks one scene at a time: the first path segment is compared with the names of its roots, and
 * the remainder goes to the matching root's transform.
 */
#include "scene_paths.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

namespace zoq::app {

GameObject* findByPath(World& world, std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  const std::size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  auto search = [&](const Scene& scene) -> GameObject* {
    for (GameObject* root : scene.roots()) {
      // A matching root without the rest does not end the search: with two roots named A, "A/B" is
      // still found under the second.
      if (root->name() != rootName) continue;
      if (rest.empty()) return root;
      if (Transform* found = root->transform().find(rest)) return &found->gameObject();
    }
    return nullptr;
  };
  for (const Scene* scene : world.scenes().loadedScenes())
    if (GameObject* found = search(*scene)) return found;
  return search(world.scenes().keptAliveScene());
}

} // namespace zoq::app
