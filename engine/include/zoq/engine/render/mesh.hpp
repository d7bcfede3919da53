#pragma once
// Meshes: geometry that renderers would draw (vertices, normals, texture coordinates and one index
// list per sub-mesh), the mesh filter that holds a mesh for a mesh renderer, and combining meshes
// with matrices. Nothing is drawn; the geometry is what a renderer would upload. See
// docs/rendering.md.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/core/world.hpp"

#include <memory>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zoq {

/// An axis-aligned box: its centre and half its size.
struct Bounds {
  Vector3 center{0.0f};
  Vector3 extents{0.0f};
  [[nodiscard]] Vector3 min() const { return center - extents; }
  [[nodiscard]] Vector3 max() const { return center + extents; }
  [[nodiscard]] Vector3 size() const { return extents * 2.0f; }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

/// A mesh: per-vertex positions, normals and texture coordinates, and for each sub-mesh a list of
/// triangles (three vertex indices each). Each sub-mesh is drawn with the renderer's material slot
/// of the same index.
///
/// Every setter copies from a span into storage the mesh keeps: setting geometry of the same size
/// or smaller each frame never allocates, so a mesh can be rebuilt every frame.
///
/// File: {"type": "zoq::Mesh", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
///        "normals": [[0, 0, 1], ...], "uv": [[0, 0], ...], "subMeshes": [[0, 1, 2]]}
/// ("normals" and "uv" are optional or have one entry per vertex; every index must name a vertex
/// and every sub-mesh must hold whole triangles). A mesh read from a file is named after it.
class Mesh final : public Asset {
  ZOQ_OBJECT(Mesh, Asset)
public:
  Mesh() = default;
  explicit Mesh(std::string name) { setName(std::move(name)); }

  [[nodiscard]] std::size_t vertexCount() const { return vertices_.size(); }
  [[nodiscard]] std::span<const Vector3> vertices() const { return vertices_; }
  [[nodiscard]] std::span<const Vector3> normals() const { return normals_; }
  [[nodiscard]] std::span<const Vector2> uv() const { return uv_; }

  /// Replaces the positions. Normals or texture coordinates whose count no longer matches are
  /// dropped (they would describe other vertices).
  void setVertices(std::span<const Vector3> vertices);
  /// Throws Error unless empty or one per vertex.
  void setNormals(std::span<const Vector3> normals);
  void setUVs(std::span<const Vector2> uv);

  [[nodiscard]] std::size_t subMeshCount() const { return subMeshes_.size(); }
  /// Keeps the first `count` sub-meshes (at least one); new ones are empty.
  void setSubMeshCount(std::size_t count);
  /// The triangles of one sub-mesh (three indices each). Throws Error for an index out of range.
  [[nodiscard]] std::span<const std::int32_t> triangles(std::size_t subMesh) const;
  /// Every sub-mesh's triangles in sub-mesh order (a copy).
  [[nodiscard]] std::vector<std::int32_t> triangles() const;
  /// Total index count over the sub-meshes.
  [[nodiscard]] std::size_t indexCount() const;
  /// Replaces one sub-mesh's triangles (adding sub-meshes up to `subMesh` when needed). Throws
  /// Error, and nothing changes, when the count is not a multiple of 3 or an index names no vertex.
  void setTriangles(std::span<const std::int32_t> triangles, std::size_t subMesh = 0);

  /// Empties the mesh (no vertices, one empty sub-mesh); keeps the storage.
  void clear();

  /// The box around the vertices, as last computed (meshes read from files compute it on load).
  [[nodiscard]] const Bounds& bounds() const { return bounds_; }
  void recalculateBounds();
  /// Smooth normals: each vertex gets the normalised sum of its triangles' face normals (weighted
  /// by their areas). A vertex on no triangle gets (0, 0, 0).
  void recalculateNormals();

  /// One part of a combine: a mesh, which of its sub-meshes, and the matrix applied to it.
  struct CombineInstance {
    const Mesh* mesh = nullptr;
    std::size_t subMeshIndex = 0;
    Matrix4 transform{1.0f};
  };
  /// Replaces this mesh with the given meshes, transformed by their matrices (normals by the
  /// inverse transpose). With `mergeSubMeshes` all parts land in one sub-mesh; otherwise each
  /// part is a sub-mesh of its own. A part with `useMatrices` false keeps its coordinates.
  /// Parts with a null mesh are skipped; a sub-mesh index out of range throws Error. Normals and
  /// texture coordinates are kept when every part has them. A part may be this mesh itself.
  void combineMeshes(std::span<const CombineInstance> parts, bool mergeSubMeshes = true, bool useMatrices = true);

  /// Copies another mesh's geometry (not its name or path).
  void copyGeometryFrom(const Mesh& other);

  void validateContent(ReadContext& context) override;

private:
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<std::vector<std::int32_t>> subMeshes_{1}; // never empty
  Bounds bounds_;
};

/// Holds the mesh a mesh renderer on the same object draws.
///
/// Scene file: {"type": "MeshFilter", "sharedMesh": "meshes/Quad.json"}
class MeshFilter final : public Component {
  ZOQ_OBJECT(MeshFilter, Component)
public:
  Handle<Mesh> sharedMesh;
};

/// Meshes made at run time (baked poses, combined meshes, generated geometry), owned by the world
/// until destroyed here or until the world ends (`MeshStore::of(world)`).
class MeshStore final : public WorldExtension {
public:
  explicit MeshStore(World&) {}
  static MeshStore& of(World& world) { return world.extension<MeshStore>(); }

  Mesh* create(std::string name);
  /// Destroys a mesh made here (handles to it read as absent). False for any other mesh.
  bool destroy(Mesh* mesh);
  [[nodiscard]] std::span<const std::unique_ptr<Mesh>> meshes() const { return meshes_; }

private:
  std::vector<std::unique_ptr<Mesh>> meshes_;
};

/// Registers Mesh and MeshFilter. Part of registerEngineTypes().
void registerMeshes();

} // namespace zoq
