#pragma once
// Spline paths drawn as tube meshes: a ring of vertices around each waypoint, rings joined by
// triangles. `CustomSplineGenerator` owns the path and rebuilds the mesh after every frame's
// updates; `CustomSplineDriver`, on a moving object, records the path behind it by time or by
// distance while the newest waypoint follows the object. See docs/creatures.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/render/mesh.hpp"

#include <cstdint>
#include <vector>

namespace zoq::game {

/// A waypoint: a world position and the orientation of its ring. The rotation starts as the
/// all-zero quaternion, which leaves a ring in the generator's local x-y plane.
struct WayPoint {
  ZOQ_RECORD(WayPoint)
  WayPoint() = default;
  explicit WayPoint(Vector3 pos) : position(pos) {}
  Vector3 position{0.0f, 0.0f, 0.0f};
  Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
};

/// A path: its waypoints in order, and the radius of the editor's waypoint spheres.
struct CustomSpline {
  ZOQ_RECORD(CustomSpline)
  std::vector<WayPoint> wayPoints;
  float sizePoint = 0.1f;
};

enum class CreationMode : std::uint8_t { TIME = 0, LENGTH = 1 };
ZOQ_ENUM_NAMES(CreationMode, {CreationMode::TIME, "TIME"}, {CreationMode::LENGTH, "LENGTH"})

/// `offset` turned by `q` with the expanded rotation formula, under which the all-zero quaternion
/// turns nothing (and a unit quaternion turns as usual).
[[nodiscard]] Vector3 rotateExpanded(const Quaternion& q, const Vector3& offset);

class CustomSplineGenerator final : public Behaviour {
  ZOQ_OBJECT(CustomSplineGenerator, Behaviour)
public:
  CustomSpline spline;
  /// Vertices per ring (V).
  int verticesPerStep = 5;
  /// Ring radius, in the generator's local units.
  float meshRadius = 0.1f;
  bool recalculateNormals = false;
  bool resetUVs = false;
  /// Rebuild after every frame's updates.
  bool isGeneratingOnUpdate = true;
  /// The mesh built last, named "spline".
  Handle<Mesh> mesh;
  /// The vertex positions and triangle indices of the last build.
  std::vector<Vector3> vertices;
  std::vector<std::int32_t> triangles;
  /// Nothing reads it.
  bool debugMode = true;
  /// Segments of the last build: waypoint count − 1.
  int nbSteps = 1;

  /// Builds a new mesh from the path (the previous one is destroyed). Fewer than 3 waypoints leave
  /// the new mesh empty.
  void Generate();
  /// Destroys every direct child object at once, then Generate().
  void ReGenerate();
  void RemoveAllChildren();
  void SetVertices();
  void SetTriangles();
  void SetUVs();
  /// Waypoint `pos`'s position in the generator's local space.
  [[nodiscard]] Vector3 GetPointOnPath(int pos) const;
  /// Waypoint `pos`'s rotation as stored.
  [[nodiscard]] Quaternion GetRotationOnPath(int pos) const;

  void awake() override;
  void lateUpdate() override;
  void onDestroy() override;

private:
  std::vector<Vector2> uvs_;
  // The ring's offsets (radius × cos, radius × sin of each vertex's angle) for the vertex count
  // and radius they were made for: rebuilt only when either changes.
  std::vector<Vector3> ring_;
  int ringVertices_ = -1;
  float ringRadius_ = 0.0f;
};

class CustomSplineDriver final : public Behaviour {
  ZOQ_OBJECT(CustomSplineDriver, Behaviour)
public:
  Handle<CustomSplineGenerator> splineGenerator;
  bool createPoints = false;
  CreationMode creationMode = CreationMode::TIME;
  /// Seconds between waypoints in TIME mode.
  float timeStamp = 1.0f;
  /// Distance that adds a waypoint in LENGTH mode.
  float lengthStamp = 0.01f;
  /// Time since the last waypoint in TIME mode.
  float timer = 0.0f;

  /// The generator's path itself (shared, so recorded waypoints reach the generator); null
  /// without a generator.
  [[nodiscard]] CustomSpline* spline() const;
  /// Appends a waypoint at the driver's position, unless the last one is already there.
  void AddNewWayPoint();
  /// Logs the path, one line per waypoint.
  void LogAllWayPoints();

  void awake() override;
  void update() override;
};

} // namespace zoq::game
