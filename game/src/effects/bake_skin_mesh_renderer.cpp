/*
 * Freezes the skinned meshes below an object into static ones, one combined mesh per material. On
 * enable, with ActiveBake set, it groups the skinned renderers by material, bakes each one's
 * current pose into a temporary mesh, merges each group and hangs the result under this object as
 * a plain mesh child. The source renderers are left as they are.
 */
#include "zoq/game/effects/bake_skin_mesh_renderer.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/render/mesh.hpp"
#include "zoq/engine/render/renderers.hpp"

#include <string>
#include <vector>

namespace zoq::game {

ZOQ_DEFINE_TYPE(BakeSkinMeshRenderer, "zoq::game::BakeSkinMeshRenderer") {
  t.field<&BakeSkinMeshRenderer::ActiveBake>("ActiveBake");
}

void BakeSkinMeshRenderer::onEnable() {
  if (!ActiveBake) return;
  World& world = gameObject().world();
  std::vector<SkinnedMeshRenderer*> renderers;
  gameObject().getComponentsInChildren(renderers);

  // Groups by first shared material, in order of first appearance.
  struct Group {
    Material* material;
    std::vector<SkinnedMeshRenderer*> members;
  };
  std::vector<Group> groups;
  for (SkinnedMeshRenderer* renderer : renderers) {
    Material* material = renderer->sharedMaterial();
    // Materials are compared by pointer, so two equal copies make two groups, and renderers
    // without a material share a group of their own.
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.material == material; });
    if (it == groups.end()) {
      groups.push_back({material, {}});
      // push_back may move the vector's storage and invalidate the old iterator, so it is taken
      // afresh.
      it = groups.end() - 1;
    }
    it->members.push_back(renderer);
  }

  MeshStore& store = MeshStore::of(world);
  const Matrix4 worldToLocal = transform().worldToLocalMatrix();
  for (const Group& group : groups) {
    std::vector<Mesh*> baked;
    std::vector<Mesh::CombineInstance> parts;
    std::string name;
    for (SkinnedMeshRenderer* renderer : group.members) {
      Mesh* mesh = store.create(renderer->gameObject().name() + "_BakeMR");
      renderer->bakeMesh(*mesh);
      baked.push_back(mesh);
      parts.push_back({mesh, 0, renderer->transform().localToWorldMatrix() * worldToLocal});
      // The separator goes in only once there is text before it: renderers on Arm and Leg give
      // "Arm_Leg_BakeMR". The mesh and its child object share this name.
      if (!name.empty()) name += '_';
      name += renderer->gameObject().name();
    }
    name += "_BakeMR";
    Mesh* combined = store.create(name);
    world.log().info(name + " (Mesh)");
    // Merging the submeshes leaves a single one, which is why one material is enough for the
    // child's renderer.
    combined->combineMeshes(parts, /*mergeSubMeshes=*/true, /*useMatrices=*/true);
    // The per-renderer poses were only needed for the combine.
    for (Mesh* mesh : baked) store.destroy(mesh);

    GameObject* child = world.createGameObject(name, gameObject().scene());
    child->addComponent<MeshFilter>()->sharedMesh = combined;
    child->addComponent<MeshRenderer>()->setSharedMaterial(group.material);
    // The combined vertices are meant to be read in this object's space, so the child keeps no
    // world pose of its own and its local position and scale are reset below.
    child->transform().setParent(&transform(), /*worldPositionStays=*/false);
    child->transform().setLocalRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    child->transform().setLocalPosition(Vector3(0.0f));
    child->transform().setLocalScale(Vector3(1.0f));
  }
}

} // namespace zoq::game
