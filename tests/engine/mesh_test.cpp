// Meshes: geometry written by code without reallocating, bounds and normals, combining with
// matrices, mesh files and their faults, baking a skinned renderer's pose, run-time meshes.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds meshes from a shared unit quad or from JSON files and checks their storage, their derived
// data and how bad input is refused. Vertices are set first, because triangles, normals and
// texture coordinates are checked against their count. A mesh written by code gets bounds and
// normals on request, while combining, baking and loading a file also provide the bounds. The file
// tests write a small project and load assets through it; meshes made at run time belong to the
// world's MeshStore, which alone can destroy them.
const std::array<Vector3, 4> kQuad{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
// Two triangles share the diagonal from 0 to 2, counter-clockwise seen from +z. Several tests take
// just one half: the first three indices need vertices 0 to 2, the last three need vertex 3 as
// well.
const std::array<std::int32_t, 6> kQuadTriangles{0, 1, 2, 0, 2, 3};

// The label is printed on failure, to tell apart the several calls within one test.
void expectNear(const Vector3& a, const Vector3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(Mesh, RebuildingWithTheSameSizeKeepsTheStorage) {
  Mesh mesh("tube");
  mesh.setVertices(kQuad);
  mesh.setTriangles(kQuadTriangles);
  const std::array<Vector2, 4> uv{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  mesh.setUVs(uv);
  // These addresses are only compared later, never read through. An unchanged address shows that a
  // rebuild reused the storage.
  const Vector3* vertices = mesh.vertices().data();
  const std::int32_t* triangles = mesh.triangles(0).data();
  const Vector2* uvs = mesh.uv().data();

  // A frame's rebuild: same counts, other values; then a smaller one after a clear.
  std::array<Vector3, 4> moved = kQuad;
  for (Vector3& v : moved) v.z = 2.0f;
  mesh.setVertices(moved);
  mesh.setUVs(uv);
  mesh.setTriangles(kQuadTriangles);
  EXPECT_EQ(mesh.vertices().data(), vertices);
  EXPECT_EQ(mesh.triangles(0).data(), triangles);
  EXPECT_EQ(mesh.uv().data(), uvs);
  // Equal addresses alone would also pass if nothing had been written, so one new value is
  // checked: corner (0, 1, 0) now has z 2.
  EXPECT_EQ(mesh.vertices()[3], Vector3(0, 1, 2));

  // Clearing drops the contents but keeps the storage, and one empty sub-mesh remains. The three
  // vertices set next fit where four were.
  mesh.clear();
  EXPECT_EQ(mesh.vertexCount(), 0u);
  EXPECT_EQ(mesh.subMeshCount(), 1u);
  mesh.setVertices(std::span(kQuad).first(3));
  mesh.setTriangles(std::span(kQuadTriangles).first(3));
  EXPECT_EQ(mesh.vertices().data(), vertices);
  EXPECT_EQ(mesh.triangles(0).data(), triangles);
}

TEST(Mesh, VerticesOfAnotherCountDropNormalsAndTextureCoordinates) {
  Mesh mesh;
  mesh.setVertices(kQuad);
  mesh.recalculateNormals();
  const std::array<Vector2, 4> uv{};
  mesh.setUVs(uv);
  mesh.setVertices(kQuad); // same count: kept
  EXPECT_EQ(mesh.normals().size(), 4u);
  EXPECT_EQ(mesh.uv().size(), 4u);
  // Three vertices replace four, so arrays of four entries no longer pair up with them; they are
  // emptied, not cut to length.
  mesh.setVertices(std::span(kQuad).first(3));
  EXPECT_TRUE(mesh.normals().empty());
  EXPECT_TRUE(mesh.uv().empty());
}

TEST(Mesh, BadGeometryFromCodeIsRefusedAndChangesNothing) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> triangles;
    const char* message;
  };
  // The quad has vertices 0 to 3, so index 4 is the first one past the end.
  const std::array<Case, 3> cases{{
      {"not whole triangles", {0, 1, 2, 3}, "multiple of 3"},
      {"index past the vertices", {0, 1, 4}, "names no vertex"},
      {"negative index", {0, -1, 2}, "names no vertex"},
  }};
  for (const Case& c : cases) {
    Mesh mesh;
    mesh.setVertices(kQuad);
    // Good triangles are set first, so that after the refusal the old list can be seen to be
    // intact.
    mesh.setTriangles(kQuadTriangles);
    try {
      mesh.setTriangles(c.triangles);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.name;
    }
    EXPECT_THAT(mesh.triangles(0), ::testing::ElementsAreArray(kQuadTriangles)) << c.name;
  }
  Mesh mesh;
  mesh.setVertices(kQuad);
  const std::array<Vector3, 2> twoNormals{};
  EXPECT_THROW(mesh.setNormals(twoNormals), Error);
  // Reading a sub-mesh that does not exist throws, whereas setting triangles past the last one
  // adds the sub-meshes in between.
  EXPECT_THROW((void)mesh.triangles(1), Error);
}

TEST(Mesh, SubMeshesHoldTheirOwnTriangles) {
  Mesh mesh;
  mesh.setVertices(kQuad);
  mesh.setTriangles(std::span(kQuadTriangles).first(3), 0);
  mesh.setTriangles(std::span(kQuadTriangles).last(3), 2); // adds sub-meshes 1 (empty) and 2
  EXPECT_EQ(mesh.subMeshCount(), 3u);
  EXPECT_TRUE(mesh.triangles(1).empty());
  // Without an index the triangles of the sub-meshes are joined in order; the empty one in the
  // middle adds nothing.
  EXPECT_THAT(mesh.triangles(), ElementsAre(0, 1, 2, 0, 2, 3));
  EXPECT_EQ(mesh.indexCount(), 6u);
  // A count of zero is raised to one, so sub-mesh 0 still exists afterwards.
  mesh.setSubMeshCount(0);
  EXPECT_EQ(mesh.subMeshCount(), 1u);
}

TEST(Mesh, BoundsAndSmoothNormals) {
  Mesh mesh;
  const std::array<Vector3, 3> triangle{{{-1, 0, 2}, {3, 0, 2}, {-1, 4, 2}}};
  mesh.setVertices(triangle);
  mesh.setTriangles(std::span(kQuadTriangles).first(3));
  mesh.recalculateBounds();
  // The corners span (-1, 0, 2) to (3, 4, 2). The extents are half the size, so a flat triangle
  // has none along z.
  EXPECT_EQ(mesh.bounds().center, Vector3(1, 2, 2));
  EXPECT_EQ(mesh.bounds().extents, Vector3(2, 2, 0));
  mesh.recalculateNormals();
  for (const Vector3& n : mesh.normals()) expectNear(n, Vector3(0, 0, 1), "counter-clockwise faces +z");

  // A vertex on no triangle has no normal rather than a NaN one.
  Mesh loose;
  loose.setVertices(kQuad);
  // Vertex 3 is in no triangle, so it has no face direction to average, and scaling a zero vector
  // to length one would divide by zero.
  loose.setTriangles(std::span(kQuadTriangles).first(3));
  loose.recalculateNormals();
  EXPECT_EQ(loose.normals()[3], Vector3(0.0f));
}

TEST(Mesh, CombiningAppliesMatricesAndOffsetsIndices) {
  Mesh quad("quad");
  quad.setVertices(kQuad);
  quad.setTriangles(kQuadTriangles);
  quad.recalculateNormals();
  const Matrix4 shifted = glm::translate(Matrix4(1.0f), Vector3(10, 0, 0));
  const Matrix4 turned = glm::rotate(Matrix4(1.0f), glm::radians(90.0f), Vector3(0, 1, 0)); // +z → +x
  // A part is a mesh, a sub-mesh index and a matrix. The null mesh in the middle is skipped, so
  // two quads give the 8 vertices.
  const std::array<Mesh::CombineInstance, 3> parts{{{&quad, 0, shifted}, {nullptr, 0, Matrix4(1.0f)}, {&quad, 0, turned}}};

  Mesh merged;
  merged.combineMeshes(parts);
  ASSERT_EQ(merged.vertexCount(), 8u);
  EXPECT_EQ(merged.subMeshCount(), 1u);
  EXPECT_EQ(merged.vertices()[1], Vector3(11, 0, 0));
  // Vertex 6 is corner 2 of the second quad, after the first quad's four. A quarter turn about y
  // takes (1, 1, 0) to (0, 1, -1).
  expectNear(merged.vertices()[6], Vector3(0, 1, -1), "rotated corner");
  // The second quad's indices are raised by 4, the number of vertices placed before it.
  EXPECT_THAT(merged.triangles(0), ElementsAre(0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7));
  expectNear(merged.normals()[0], Vector3(0, 0, 1), "translation leaves normals");
  expectNear(merged.normals()[4], Vector3(1, 0, 0), "rotation turns normals");
  // The x range runs from the turned quad at 0 to the shifted quad's far edge at 11, with no call
  // to recalculateBounds().
  EXPECT_EQ(merged.bounds().min().x, 0.0f);
  EXPECT_EQ(merged.bounds().max().x, 11.0f);

  Mesh separate;
  // Unmerged, a part with a mesh gets a sub-mesh of its own, so there are two and not three. The
  // vertices still share one array, which is why the second sub-mesh starts at index 4. Without
  // matrices the positions are copied as they are.
  separate.combineMeshes(parts, /*mergeSubMeshes=*/false, /*useMatrices=*/false);
  EXPECT_EQ(separate.subMeshCount(), 2u);
  EXPECT_THAT(separate.triangles(1), ElementsAre(4, 5, 6, 4, 6, 7));
  EXPECT_EQ(separate.vertices()[5], kQuad[1]);

  // Normals are kept only when every part has them.
  Mesh bare;
  bare.setVertices(kQuad);
  bare.setTriangles(kQuadTriangles);
  const std::array<Mesh::CombineInstance, 2> mixed{{{&quad, 0, Matrix4(1.0f)}, {&bare, 0, Matrix4(1.0f)}}};
  Mesh noNormals;
  noNormals.combineMeshes(mixed);
  EXPECT_TRUE(noNormals.normals().empty());

  // The quad has no sub-mesh 3. The parts are checked before the target is touched, so the 8
  // vertices of the previous combine survive.
  const std::array<Mesh::CombineInstance, 1> badSub{{{&quad, 3, Matrix4(1.0f)}}};
  EXPECT_THROW(noNormals.combineMeshes(badSub), Error);
  EXPECT_EQ(noNormals.vertexCount(), 8u) << "a refused combine leaves the mesh";
}

TEST(Mesh, CombiningAMeshWithItself) {
  Mesh quad;
  quad.setVertices(kQuad);
  quad.setTriangles(kQuadTriangles);
  const std::array<Mesh::CombineInstance, 2> parts{
      {{&quad, 0, Matrix4(1.0f)}, {&quad, 0, glm::translate(Matrix4(1.0f), Vector3(0, 0, 1))}}};
  // The target is also the source of both parts, so its four vertices must be read twice before
  // they are replaced. Emptying or overwriting the mesh first would spoil the input. Vertex 4 is
  // corner 0 of the second copy, moved to z 1.
  quad.combineMeshes(parts);
  EXPECT_EQ(quad.vertexCount(), 8u);
  EXPECT_EQ(quad.vertices()[4], Vector3(0, 0, 1));
  EXPECT_EQ(quad.indexCount(), 12u);
}

class MeshFiles : public TestWorld {
protected:
  MeshFiles() : base_(fs::temp_directory_path() / ("zoq_mesh_files_" + std::to_string(::getpid()))) {
    // The path depends only on the process id, so tests in one process share it; whatever an
    // earlier one left is removed first.
    fs::remove_all(base_);
    fs::create_directories(base_ / "meshes");
    fs::create_directories(base_ / "scenes");
    std::ofstream(base_ / "project.json") << R"({"name": "meshes", "scenes": ["scenes/Main.json"]})";
    std::ofstream(base_ / "scenes" / "Main.json") << R"({"objects": []})";
  }
  ~MeshFiles() override { fs::remove_all(base_); }

  Object* load(const std::string& file, const std::string& json) {
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before loadAsset() reads it.
    std::ofstream(base_ / file) << json;
    // The project is opened at the first load and then reused. Mesh files written after that are
    // still found, so a test can add them one at a time.
    if (!project_) project_ = Project::open(base_);
    return project_->loadAsset(world(), file, Mesh::staticType());
  }

  fs::path base_;
  std::unique_ptr<Project> project_;
};

TEST_F(MeshFiles, AMeshFileIsReadWithItsSubMeshesAndBounds) {
  auto* mesh = objectCast<Mesh>(load("meshes/Quad.json", R"({"type": "zoq::Mesh",
      "vertices": [[0, 0, 0], [2, 0, 0], [2, 2, 0], [0, 2, 0]], "uv": [[0, 0], [1, 0], [1, 1], [0, 1]],
      "subMeshes": [[0, 1, 2], [0, 2, 3]]})"));
  ASSERT_NE(mesh, nullptr);
  // The name comes from the file name without its extension. Bounds are worked out from the
  // vertices though the file gives none, while missing normals stay missing.
  EXPECT_EQ(mesh->name(), "Quad");
  EXPECT_EQ(mesh->subMeshCount(), 2u);
  EXPECT_THAT(mesh->triangles(1), ElementsAre(0, 2, 3));
  EXPECT_EQ(mesh->bounds().center, Vector3(1, 1, 0));
  EXPECT_TRUE(mesh->normals().empty());
}

TEST_F(MeshFiles, BadMeshFilesNameThePlaceOfTheFault) {
  struct Case {
    const char* name;
    const char* json;
    const char* place;
    const char* message;
  };
  // The place is a JSON pointer counted from 0. "/subMeshes/1/2" is the third index of the second
  // list: the 3, where three vertices allow only 0 to 2.
  const std::array<Case, 4> cases{{
      {"index past the vertices", R"({"type": "zoq::Mesh", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "subMeshes": [[0,1,2],[2,1,3]]})",
       "/subMeshes/1/2", "names no vertex"},
      {"broken triangle", R"({"type": "zoq::Mesh", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "subMeshes": [[0,1]]})",
       "/subMeshes/0", "whole triangles"},
      {"normals of another count", R"({"type": "zoq::Mesh", "vertices": [[0,0,0]], "normals": [[0,0,1],[0,0,1]]})",
       "/normals", "one normal per vertex"},
      {"texture coordinates of another count", R"({"type": "zoq::Mesh", "vertices": [[0,0,0]], "uv": [[0,0],[1,1]]})",
       "/uv", "one texture coordinate per vertex"},
  }};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string file = "meshes/bad" + std::to_string(i) + ".json";
    try {
      load(file, cases[i].json);
      ADD_FAILURE() << cases[i].name << ": no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), file) << cases[i].name;
      EXPECT_EQ(e.place(), cases[i].place) << cases[i].name;
      EXPECT_THAT(e.message(), HasSubstr(cases[i].message)) << cases[i].name;
    }
  }
}

TEST_F(MeshFiles, BakingASkinnedRendererAndRunTimeMeshes) {
  auto* source = objectCast<Mesh>(load("meshes/Body.json", R"({"type": "zoq::Mesh",
      "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "subMeshes": [[0, 1, 2]]})"));
  GameObject& body = *world().createGameObject("Body", &testScene());
  auto* skinned = body.addComponent<SkinnedMeshRenderer>();
  skinned->sharedMesh = source;

  MeshStore& store = MeshStore::of(world());
  Mesh* baked = store.create("Body_BakeMR");
  // Baking fills the target with the renderer's vertices and triangles and leaves its name alone.
  // The bounds come with it: one unit along x and y gives extents of 0.5.
  skinned->bakeMesh(*baked);
  EXPECT_EQ(baked->name(), "Body_BakeMR");
  EXPECT_EQ(baked->vertexCount(), 3u);
  EXPECT_THAT(baked->triangles(0), ElementsAre(0, 1, 2));
  EXPECT_EQ(baked->bounds().extents, Vector3(0.5f, 0.5f, 0.0f));

  skinned->sharedMesh = nullptr;
  // With no mesh on the renderer the target is emptied, so it does not keep the pose baked before.
  skinned->bakeMesh(*baked);
  EXPECT_EQ(baked->vertexCount(), 0u);

  auto* filter = body.addComponent<MeshFilter>();
  filter->sharedMesh = baked;
  // The store made this mesh and may destroy it. The filter's reference then reads as null and
  // does not dangle, while the mesh loaded from a file is refused and left alone.
  EXPECT_TRUE(store.destroy(baked));
  EXPECT_EQ(filter->sharedMesh.get(), nullptr) << "a destroyed mesh reads as absent";
  EXPECT_FALSE(store.destroy(source)) << "a file's mesh is not the store's";
}

} // namespace
} // namespace zoq::testing
