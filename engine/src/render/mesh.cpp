/*
 * Stores triangle geometry as parallel per-vertex arrays plus one index list per sub-mesh, and
 * derives bounds and normals from them. Vertices come first: normals, texture coordinates and
 * indices are checked against the current vertex count at the moment they are set. The setters
 * leave the bounds alone, so callers run recalculateBounds after changing vertices through them.
 * Combining, copying and validating after a read bring the bounds along themselves. The store near
 * the end owns meshes and hands out plain pointers to them.
 */
#include "zoq/engine/render/mesh.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/render/renderers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace zoq {

// The bounds are not listed as a field; validateContent computes them from the vertices that were
// read.
ZOQ_DEFINE_TYPE(Mesh, "zoq::Mesh") {
  t.field<&Mesh::vertices_>("vertices");
  t.field<&Mesh::normals_>("normals");
  t.field<&Mesh::uv_>("uv");
  t.field<&Mesh::subMeshes_>("subMeshes");
}

ZOQ_DEFINE_TYPE(MeshFilter, "zoq::MeshFilter") { t.field<&MeshFilter::sharedMesh>("sharedMesh"); }

void registerMeshes() {
  (void)Mesh::staticType();
  (void)MeshFilter::staticType();
}

namespace {

/// The first index of `indices` that names no vertex, or -1.
std::ptrdiff_t firstBadIndex(std::span<const std::int32_t> indices, std::size_t vertexCount) {
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // With 4 vertices, 0 to 3 pass while 4 and -1 are reported. The result is the position in the
    // list, not the index value found there.
    if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertexCount) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

} // namespace

// Normals and texture coordinates survive only if their count still matches: new positions for the
// same 4 vertices keep them, while going from 4 to 5 drops both.
void Mesh::setVertices(std::span<const Vector3> vertices) {
  vertices_.assign(vertices.begin(), vertices.end());
  if (normals_.size() != vertices_.size()) normals_.clear();
  if (uv_.size() != vertices_.size()) uv_.clear();
}

// An empty span removes the normals. A throw leaves the old ones in place.
void Mesh::setNormals(std::span<const Vector3> normals) {
  if (!normals.empty() && normals.size() != vertices_.size()) {
    throw Error("a mesh's normals must be one per vertex (" + std::to_string(vertices_.size()) + "), not " +
                std::to_string(normals.size()));
  }
  normals_.assign(normals.begin(), normals.end());
}

void Mesh::setUVs(std::span<const Vector2> uv) {
  if (!uv.empty() && uv.size() != vertices_.size()) {
    throw Error("a mesh's texture coordinates must be one per vertex (" + std::to_string(vertices_.size()) +
                "), not " + std::to_string(uv.size()));
  }
  uv_.assign(uv.begin(), uv.end());
}

// One sub-mesh remains even for a count of 0. Shrinking discards index lists from the end, and
// growing adds empty ones.
void Mesh::setSubMeshCount(std::size_t count) { subMeshes_.resize(std::max<std::size_t>(count, 1)); }

// The span views the mesh's own list, so it must not be used after that list is changed or
// removed. The overload without an argument returns a joined copy instead.
std::span<const std::int32_t> Mesh::triangles(std::size_t subMesh) const {
  if (subMesh >= subMeshes_.size()) {
    throw Error("sub-mesh " + std::to_string(subMesh) + " is out of range (the mesh has " +
                std::to_string(subMeshes_.size()) + ")");
  }
  return subMeshes_[subMesh];
}

std::vector<std::int32_t> Mesh::triangles() const {
  std::vector<std::int32_t> all;
  all.reserve(indexCount());
  for (const auto& list : subMeshes_) all.insert(all.end(), list.begin(), list.end());
  return all;
}

std::size_t Mesh::indexCount() const {
  std::size_t count = 0;
  for (const auto& list : subMeshes_) count += list.size();
  return count;
}

// Both checks run before anything is stored, so a failed check leaves the mesh as it was. An empty
// list is accepted and empties the sub-mesh.
void Mesh::setTriangles(std::span<const std::int32_t> triangles, std::size_t subMesh) {
  if (triangles.size() % 3 != 0) {
    throw Error("a triangle list needs a multiple of 3 indices, not " + std::to_string(triangles.size()));
  }
  if (const std::ptrdiff_t bad = firstBadIndex(triangles, vertices_.size()); bad >= 0) {
    throw Error("triangle index " + std::to_string(triangles[static_cast<std::size_t>(bad)]) + " names no vertex (the mesh has " +
                std::to_string(vertices_.size()) + ")");
  }
  // Writing to sub-mesh 2 of a mesh that has one makes three, with sub-mesh 1 left empty.
  if (subMesh >= subMeshes_.size()) subMeshes_.resize(subMesh + 1);
  subMeshes_[subMesh].assign(triangles.begin(), triangles.end());
}

void Mesh::clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  subMeshes_.resize(1);
  subMeshes_[0].clear();
  bounds_ = Bounds{};
}

void Mesh::recalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds{};
    return;
  }
  // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
  // lies away from it.
  Vector3 low = vertices_.front();
  Vector3 high = vertices_.front();
  for (const Vector3& v : vertices_) {
    low = glm::min(low, v);
    high = glm::max(high, v);
  }
  // Extents are half sizes: corners (-1, 0, 0) and (3, 2, 0) give center (1, 1, 0) and extents (2,
  // 1, 0).
  bounds_.center = (low + high) * 0.5f;
  bounds_.extents = (high - low) * 0.5f;
}

// Adds each face's normal to its three corners and then normalizes, so a vertex shared by several
// faces gets a blend of their directions.
void Mesh::recalculateNormals() {
  normals_.assign(vertices_.size(), Vector3(0.0f));
  for (const auto& list : subMeshes_) {
    for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
      const auto a = static_cast<std::size_t>(list[i]);
      const auto b = static_cast<std::size_t>(list[i + 1]);
      const auto c = static_cast<std::size_t>(list[i + 2]);
      // The cross product's length is twice the triangle's area: larger faces weigh more.
      const Vector3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
      normals_[a] += face;
      normals_[b] += face;
      normals_[c] += face;
    }
  }
  for (Vector3& n : normals_) {
    const float length = glm::length(n);
    // A vertex that no triangle uses, or whose faces cancel out, has length 0 and keeps a zero
    // normal instead of being divided by zero.
    n = length > 0.0f ? n / length : Vector3(0.0f);
  }
}

// Each part with a mesh contributes all of that mesh's vertices but only the indices of its chosen
// sub-mesh. Parts without a mesh are skipped.
void Mesh::combineMeshes(std::span<const CombineInstance> parts, bool mergeSubMeshes, bool useMatrices) {
  // Check everything before touching this mesh, which may itself be one of the parts.
  std::size_t vertexTotal = 0;
  std::size_t used = 0;
  bool allNormals = true;
  bool allUV = true;
  for (const CombineInstance& part : parts) {
    if (part.mesh == nullptr) continue;
    if (part.subMeshIndex >= part.mesh->subMeshCount()) {
      throw Error("combining meshes: sub-mesh " + std::to_string(part.subMeshIndex) + " of mesh '" +
                  part.mesh->name() + "' is out of range");
    }
    vertexTotal += part.mesh->vertexCount();
    // One mesh lacking normals drops them from the whole result, because the array must hold one
    // per vertex. Texture coordinates follow the same rule.
    allNormals = allNormals && part.mesh->normals_.size() == part.mesh->vertexCount();
    allUV = allUV && part.mesh->uv_.size() == part.mesh->vertexCount();
    ++used;
  }
  if (vertexTotal > static_cast<std::size_t>(INT32_MAX)) {
    throw Error("combining meshes: " + std::to_string(vertexTotal) + " vertices is more than 32-bit indices can name");
  }
  const bool selfInParts = std::any_of(parts.begin(), parts.end(), [&](const CombineInstance& p) { return p.mesh == this; });
  Mesh copyOfSelf;
  if (selfInParts) copyOfSelf.copyGeometryFrom(*this);

  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  vertices.reserve(vertexTotal);
  if (allNormals) normals.reserve(vertexTotal);
  if (allUV) uv.reserve(vertexTotal);
  // Without merging, each part that has a mesh gets its own sub-mesh; if there are none, a single
  // empty one remains.
  std::vector<std::vector<std::int32_t>> subMeshes(mergeSubMeshes ? 1 : std::max<std::size_t>(used, 1));

  std::size_t partIndex = 0;
  for (const CombineInstance& part : parts) {
    if (part.mesh == nullptr) continue;
    const Mesh& source = part.mesh == this ? copyOfSelf : *part.mesh;
    // Indices are relative to their own mesh, so they shift by the vertices already added: after a
    // part with 4 vertices, index 0 of the next becomes 4.
    const auto base = static_cast<std::int32_t>(vertices.size());
    const Matrix4 matrix = useMatrices ? part.transform : Matrix4(1.0f);
    // The inverse transpose keeps normals perpendicular to the surface under uneven scaling: a
    // scale of (2, 1, 1) multiplies normals by (0.5, 1, 1) before they are normalized again.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(matrix)));
    for (const Vector3& v : source.vertices_) vertices.push_back(Vector3(matrix * Vector4(v, 1.0f)));
    if (allNormals) {
      for (const Vector3& n : source.normals_) {
        const Vector3 turned = normalMatrix * n;
        const float length = glm::length(turned);
        normals.push_back(length > 0.0f ? turned / length : turned);
      }
    }
    if (allUV) uv.insert(uv.end(), source.uv_.begin(), source.uv_.end());
    auto& target = subMeshes[mergeSubMeshes ? 0 : partIndex];
    for (const std::int32_t index : source.subMeshes_[part.subMeshIndex]) target.push_back(base + index);
    ++partIndex;
  }
  vertices_ = std::move(vertices);
  normals_ = allNormals && used > 0 ? std::move(normals) : std::vector<Vector3>{};
  uv_ = allUV && used > 0 ? std::move(uv) : std::vector<Vector2>{};
  subMeshes_ = std::move(subMeshes);
  recalculateBounds();
}

// The early return matters because a vector must not be assigned from its own iterators. The
// mesh's name is not copied.
void Mesh::copyGeometryFrom(const Mesh& other) {
  if (&other == this) return;
  vertices_.assign(other.vertices_.begin(), other.vertices_.end());
  normals_.assign(other.normals_.begin(), other.normals_.end());
  uv_.assign(other.uv_.begin(), other.uv_.end());
  subMeshes_.resize(other.subMeshes_.size());
  for (std::size_t i = 0; i < other.subMeshes_.size(); ++i) {
    subMeshes_[i].assign(other.subMeshes_[i].begin(), other.subMeshes_[i].end());
  }
  bounds_ = other.bounds_;
}

// Reading fills the fields directly, bypassing the setters, so their rules are checked again here.
void Mesh::validateContent(ReadContext& context) {
  if (!normals_.empty() && normals_.size() != vertices_.size()) {
    ReadContext::Scope scope(context, "normals");
    context.fail("a mesh needs one normal per vertex (" + std::to_string(vertices_.size()) + "), not " +
                 std::to_string(normals_.size()));
  }
  if (!uv_.empty() && uv_.size() != vertices_.size()) {
    ReadContext::Scope scope(context, "uv");
    context.fail("a mesh needs one texture coordinate per vertex (" + std::to_string(vertices_.size()) + "), not " +
                 std::to_string(uv_.size()));
  }
  if (subMeshes_.empty()) subMeshes_.resize(1);
  for (std::size_t s = 0; s < subMeshes_.size(); ++s) {
    ReadContext::Scope sub(context, "subMeshes");
    ReadContext::Scope at(context, s);
    if (subMeshes_[s].size() % 3 != 0) {
      context.fail("a sub-mesh needs whole triangles (a multiple of 3 indices), not " +
                   std::to_string(subMeshes_[s].size()) + " indices");
    }
    if (const std::ptrdiff_t bad = firstBadIndex(subMeshes_[s], vertices_.size()); bad >= 0) {
      ReadContext::Scope item(context, static_cast<std::size_t>(bad));
      context.fail("index " + std::to_string(subMeshes_[s][static_cast<std::size_t>(bad)]) +
                   " names no vertex (the mesh has " + std::to_string(vertices_.size()) + ")");
    }
  }
  recalculateBounds();
}

// Meshes are held through unique_ptr, so the returned pointer stays valid when the vector grows,
// until destroy is called for it.
Mesh* MeshStore::create(std::string name) {
  meshes_.push_back(std::make_unique<Mesh>(std::move(name)));
  return meshes_.back().get();
}

bool MeshStore::destroy(Mesh* mesh) {
  auto it = std::find_if(meshes_.begin(), meshes_.end(), [&](const auto& owned) { return owned.get() == mesh; });
  if (it == meshes_.end()) return false;
  meshes_.erase(it);
  return true;
}

// Writes the shared mesh's geometry into the caller's mesh, or empties that mesh when there is no
// source.
void SkinnedMeshRenderer::bakeMesh(Mesh& out) const {
  const Mesh* source = sharedMesh.get();
  if (source == nullptr) {
    out.clear();
    return;
  }
  out.copyGeometryFrom(*source);
  out.recalculateBounds();
}

} // namespace zoq
