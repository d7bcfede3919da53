/*
 * Builds a tube mesh along a list of waypoints and lets a moving object lengthen that list. The
 * driver writes straight into the generator's spline, adding points by time or distance and
 * keeping the newest one on itself. The generator then turns each waypoint into a ring of vertices
 * and joins neighbouring rings with triangles. Generate has to create the mesh and set nbSteps
 * before the vertex, triangle and UV steps, which read both. Waypoint positions are in world space
 * and are converted to the generator's local space.
 */
#include "zoq/game/creatures/splines.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/story/number_format.hpp"

#include <glm/geometric.hpp>

#include <cmath>
#include <cstring>

namespace zoq::game {

ZOQ_DEFINE_RECORD(WayPoint, "zoq::game::WayPoint") {
  t.field<&WayPoint::position>("position");
  t.field<&WayPoint::rotation>("rotation");
}

ZOQ_DEFINE_RECORD(CustomSpline, "zoq::game::CustomSpline") {
  t.field<&CustomSpline::wayPoints>("wayPoints");
  t.field<&CustomSpline::sizePoint>("sizePoint");
}

// Applies the quaternion as a written-out rotation matrix, which is a pure rotation only for a
// unit quaternion. For a quarter turn about z, z and w are both about 0.7071, so zz and wz are 1
// and (1, 0, 0) becomes (0, 1, 0).
Vector3 rotateExpanded(const Quaternion& q, const Vector3& v) {
  const float x2 = q.x * 2.0f;
  const float y2 = q.y * 2.0f;
  const float z2 = q.z * 2.0f;
  const float xx = q.x * x2;
  const float yy = q.y * y2;
  const float zz = q.z * z2;
  const float xy = q.x * y2;
  const float xz = q.x * z2;
  const float yz = q.y * z2;
  const float wx = q.w * x2;
  const float wy = q.w * y2;
  const float wz = q.w * z2;
  return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
          (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
          (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

// --- Generator ---------------------------------------------------------------------------------

ZOQ_DEFINE_TYPE(CustomSplineGenerator, "zoq::game::CustomSplineGenerator") {
  t.field<&CustomSplineGenerator::spline>("spline");
  t.field<&CustomSplineGenerator::verticesPerStep>("verticesPerStep");
  t.field<&CustomSplineGenerator::meshRadius>("meshRadius");
  t.field<&CustomSplineGenerator::recalculateNormals>("recalculateNormals");
  t.field<&CustomSplineGenerator::resetUVs>("resetUVs");
  t.field<&CustomSplineGenerator::isGeneratingOnUpdate>("isGeneratingOnUpdate");
  t.field<&CustomSplineGenerator::mesh>("mesh");
  t.field<&CustomSplineGenerator::vertices>("vertices");
  t.field<&CustomSplineGenerator::triangles>("triangles");
  t.field<&CustomSplineGenerator::debugMode>("debugMode");
  t.field<&CustomSplineGenerator::nbSteps>("nbSteps");
  t.method<&CustomSplineGenerator::Generate>("Generate");
  t.method<&CustomSplineGenerator::ReGenerate>("ReGenerate");
  t.method<&CustomSplineGenerator::RemoveAllChildren>("RemoveAllChildren");
}

void CustomSplineGenerator::awake() {
  // The generator needs a mesh filter to show its tube: one is added when the object has none.
  if (getComponent<MeshFilter>() == nullptr) gameObject().addComponent<MeshFilter>();
}

void CustomSplineGenerator::lateUpdate() {
  if (isGeneratingOnUpdate) Generate();
}

void CustomSplineGenerator::onDestroy() {
  // The generator owns the mesh it built last, so it hands it back to the store when it goes away.
  if (Mesh* last = mesh.get()) MeshStore::of(gameObject().world()).destroy(last);
}

// The caller must keep pos between 0 and the last waypoint index.
Vector3 CustomSplineGenerator::GetPointOnPath(int pos) const {
  return transform().inverseTransformPoint(spline.wayPoints[static_cast<std::size_t>(pos)].position);
}

Quaternion CustomSplineGenerator::GetRotationOnPath(int pos) const {
  return spline.wayPoints[static_cast<std::size_t>(pos)].rotation;
}

void CustomSplineGenerator::Generate() {
  MeshStore& store = MeshStore::of(gameObject().world());
  // The old mesh is destroyed before a new one is made, so repeated generation does not pile up
  // meshes. The filter must then be pointed at the new one.
  if (Mesh* previous = mesh.get()) store.destroy(previous);
  Mesh* built = store.create("spline");
  mesh = built;
  if (auto* filter = getComponent<MeshFilter>()) filter->sharedMesh = built;
  // Counts the segments between rings: 4 waypoints give 3.
  nbSteps = static_cast<int>(spline.wayPoints.size()) - 1;
  // Fewer than 3 waypoints, or rings without a vertex, leave the mesh empty.
  if (nbSteps < 2 || verticesPerStep < 1) return;
  SetVertices();
  SetTriangles();
  // Normals are derived from the finished surface, so the vertices and triangles must be set
  // first.
  if (recalculateNormals) built->recalculateNormals();
  if (resetUVs) SetUVs();
}

void CustomSplineGenerator::SetVertices() {
  const int n = nbSteps;
  const int v = verticesPerStep;
  // Only the first (n + 1) * v entries are filled with rings; with 2 segments of 8 vertices that
  // is 24 of 96. The others stay at the local origin.
  vertices.assign(static_cast<std::size_t>(4 * (n + 1) * v), Vector3{0.0f, 0.0f, 0.0f});
  const int step = 360 / v; // whole degrees: the last vertex is at 360 only when V divides 360
  const Matrix4 toLocal = transform().worldToLocalMatrix();
  // The ring depends only on the vertex count and the radius, so its sines and cosines are kept
  // until one of them changes. Comparing bytes also makes a NaN radius match itself instead of
  // forcing a rebuild each time.
  if (v != ringVertices_ || std::memcmp(&meshRadius, &ringRadius_, sizeof meshRadius) != 0) {
    ringVertices_ = v;
    ringRadius_ = meshRadius;
    ring_.resize(static_cast<std::size_t>(v));
    for (int j = 0; j < v; ++j) {
      const float angle = static_cast<float>(step * (j + 1)) * 0.017453292f;
      // The ring starts one step round, not at zero: 8 vertices lie at 45, 90 and so on up to 360
      // degrees. It is flat in z, so a waypoint's rotated z axis is the direction of the tube.
      ring_[static_cast<std::size_t>(j)] = Vector3{meshRadius * std::cos(angle), meshRadius * std::sin(angle), 0.0f};
    }
  }
  std::size_t out = 0;
  for (int k = 0; k <= n; ++k) {
    const WayPoint& w = spline.wayPoints[static_cast<std::size_t>(k)];
    const Vector3 p = Vector3(toLocal * Vector4(w.position, 1.0f)); // GetPointOnPath(k)
    const Quaternion q = w.rotation;                                 // GetRotationOnPath(k)
    for (int j = 0; j < v; ++j) vertices[out++] = p + rotateExpanded(q, ring_[static_cast<std::size_t>(j)]);
  }
  if (Mesh* m = mesh.get()) m->setVertices(vertices);
}

void CustomSplineGenerator::SetTriangles() {
  const int n = nbSteps;
  const int v = verticesPerStep;
  triangles.resize(static_cast<std::size_t>(6 * v * n));
  std::int32_t* t = triangles.data();
  // Each step joins vertex c to the next ring with two triangles and runs straight on across ring
  // borders. With 8 vertices, c = 7 gives 7, 15, 8 and 15, 16, 8, linking the end of one ring to
  // the start of the next.
  for (int c = 0; c < v * n; ++c, t += 6) {
    t[0] = c;
    t[1] = c + v;
    t[2] = c + 1;
    t[3] = c + v;
    t[4] = c + v + 1;
    t[5] = c + 1;
  }
  // With 2 segments of 8 the loop's last triangle is 23, 24, 16, and 24 lies just past the rings.
  // It is replaced by 0, 8, 7, which closes the gap left at the start of the tube. The subtraction
  // needs at least one segment and one vertex, which Generate checks.
  const std::size_t last = triangles.size() - 3;
  triangles[last] = 0;
  triangles[last + 1] = v;
  triangles[last + 2] = v - 1;
  if (Mesh* m = mesh.get()) m->setTriangles(triangles);
}

void CustomSplineGenerator::SetUVs() {
  const int v = verticesPerStep;
  // The same size as the vertex list, because UVs and vertices are paired by index.
  uvs_.resize(static_cast<std::size_t>(4 * (nbSteps + 1) * v));
  int a = 0;
  int s = 0;
  for (Vector2& uv : uvs_) {
    uv = Vector2{static_cast<float>(a / v), static_cast<float>(s)};
    if (a + 1 > v) {
      ++s;
      a = 0;
    } else {
      ++a;
    }
  }
  if (Mesh* m = mesh.get()) m->setUVs(uvs_);
}

void CustomSplineGenerator::RemoveAllChildren() {
  // The children are collected first, since destroying one immediately changes the list being
  // walked.
  std::vector<GameObject*> children;
  for (Transform* child : transform().children()) children.push_back(&child->gameObject());
  World& world = gameObject().world();
  for (GameObject* child : children) world.destroyImmediate(child);
}

void CustomSplineGenerator::ReGenerate() {
  RemoveAllChildren();
  Generate();
}

// --- Driver ------------------------------------------------------------------------------------

ZOQ_DEFINE_TYPE(CustomSplineDriver, "zoq::game::CustomSplineDriver") {
  t.field<&CustomSplineDriver::splineGenerator>("splineGenerator");
  t.field<&CustomSplineDriver::createPoints>("createPoints");
  t.field<&CustomSplineDriver::creationMode>("creationMode");
  t.field<&CustomSplineDriver::timeStamp>("timeStamp");
  t.field<&CustomSplineDriver::lengthStamp>("lengthStamp");
  t.field<&CustomSplineDriver::timer>("timer");
  t.method<&CustomSplineDriver::AddNewWayPoint>("AddNewWayPoint");
  t.method<&CustomSplineDriver::LogAllWayPoints>("LogAllWayPoints");
}

// The result points into the generator, so it is good only while the generator exists. It is null
// when no generator is linked.
CustomSpline* CustomSplineDriver::spline() const {
  CustomSplineGenerator* generator = splineGenerator.get();
  return generator != nullptr ? &generator->spline : nullptr;
}

void CustomSplineDriver::awake() {
  log::info("Custom Spline Awake");
  if (createPoints) AddNewWayPoint();
}

void CustomSplineDriver::AddNewWayPoint() {
  CustomSpline* path = spline();
  if (path == nullptr) return;
  const Vector3 here = transform().position();
  // On an empty path this adds the current position, the distance below is then zero, and the
  // method ends there. The first call therefore adds one waypoint, not two.
  if (path->wayPoints.empty()) path->wayPoints.emplace_back(here);
  const WayPoint& last = path->wayPoints.back();
  // The difference is taken before the append below, which may move the storage and leave last
  // dangling.
  const Vector3 d = last.position - here;
  // The squared distance is compared, so points closer than about 0.00001 count as the same.
  if (glm::dot(d, d) < 9.99999944e-11f) { // the engine's approximate vector equality
    log::info("same position");
    return;
  }
  path->wayPoints.emplace_back(here);
}

void CustomSplineDriver::LogAllWayPoints() {
  log::info("=============LOG WAYPOINTS=========");
  if (const CustomSpline* path = spline()) {
    for (std::size_t i = 0; i < path->wayPoints.size(); ++i) {
      const Vector3& p = path->wayPoints[i].position;
      log::info("i : " + std::to_string(i) + " / pos : (" + formatFixed(p.x, 1) + ", " + formatFixed(p.y, 1) + ", " +
                formatFixed(p.z, 1) + ")");
    }
  }
  log::info("=============END LOG WAYPOINTS=========");
}

void CustomSplineDriver::update() {
  CustomSpline* path = spline();
  if (path == nullptr) return;
  const Vector3 here = transform().position();
  if (createPoints) {
    if (creationMode == CreationMode::TIME) {
      timer += gameObject().world().time().deltaTime;
      if (timer > timeStamp) {
        // The timer restarts even when the point is refused for being at the same position.
        AddNewWayPoint();
        timer = 0.0f; // reset, not reduced by the interval
      }
    } else if (path->wayPoints.empty() || glm::distance(here, path->wayPoints.back().position) > lengthStamp) {
      AddNewWayPoint();
    }
  }
  std::vector<WayPoint>& points = path->wayPoints;
  // Matches the generator, which draws nothing for fewer than 3 waypoints. Until then the points
  // stay where they were dropped.
  if (points.size() < 3) return;
  // The newest waypoint follows the object, facing back along the path.
  WayPoint& last = points.back();
  last.position = here;
  last.rotation = math::lookRotation(points[points.size() - 2].position - here, math::up);
}

} // namespace zoq::game
