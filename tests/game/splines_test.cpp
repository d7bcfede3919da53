// Spline paths: the tube mesh's figures (vertices, triangles, ring angles, UVs), a rotated
// generator, and the driver recording waypoints by time and by distance.

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/engine/render/mesh.hpp"
#include "zoq/game/creatures/splines.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace zoq::game {
namespace {

using ::testing::ElementsAre;

// Figures pass through float rotations and normalisation, so positions are compared within 1e-4;
// values that are stored and read back unchanged are compared exactly.
constexpr float kTolerance = 1e-4f;

void expectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

class SplinesTest : public zoq::testing::TestWorld {
protected:
  // A quarter second is exact in binary, so summed frame times have no rounding error: four frames
  // make exactly 1.0 s, which the strict comparison in the time mode test depends on.
  SplinesTest() { world().setFixedDeltaTime(0.25); }
  // Nothing is built here. The fields and waypoints are set after the component is added, and the
  // mesh first appears when a frame runs or ReGenerate is called.
  CustomSplineGenerator& generator(std::vector<Vector3> points, int v = 5, float radius = 0.1f) {
    GameObject* object = world().createGameObject("Tube", &testScene());
    auto* g = object->addComponent<CustomSplineGenerator>();
    g->verticesPerStep = v;
    g->meshRadius = radius;
    for (const Vector3& p : points) g->spline.wayPoints.emplace_back(p);
    return *g;
  }
  /// Each ring vertex's angle in whole degrees from the ring's x axis, in [0, 360).
  static std::vector<int> ringAngles(const CustomSplineGenerator& g, int ring) {
    std::vector<int> out;
    const int v = g.verticesPerStep;
    for (int j = 0; j < v; ++j) {
      // Vertices are stored ring after ring, so vertex j of a ring sits at ring * v + j. Taking
      // the ring's centre away leaves the offset whose angle is measured.
      const Vector3 d = g.vertices[static_cast<std::size_t>(ring * v + j)] - g.GetPointOnPath(ring);
      double degrees = std::atan2(d.y, d.x) * 180.0 / std::numbers::pi;
      // atan2 answers in (-180, 180], so a vertex at 216 degrees comes back as -144 and gets a
      // full turn added. The remainder below folds a value that rounds up to 360 back to 0.
      if (degrees < -0.001) degrees += 360.0;
      out.push_back(static_cast<int>(std::lround(degrees)) % 360);
    }
    return out;
  }
};

TEST_F(SplinesTest, TheMeshFiguresForTwoAndThreeWaypoints) {
  struct Case {
    std::size_t waypoints;
    int nbSteps;
    std::size_t vertices;
    std::size_t indices;
  };
  // With 5 vertices per ring, the vertex array holds 4 * waypoints * 5 entries (3 waypoints give
  // 60) and the indices 6 * 5 per pair of rings (2 pairs give 60). Two waypoints still give a
  // mesh, but an empty one.
  const Case cases[] = {{2, 1, 0, 0}, {3, 2, 60, 60}, {4, 3, 80, 90}};
  for (const Case& c : cases) {
    std::vector<Vector3> points;
    for (std::size_t i = 0; i < c.waypoints; ++i) points.push_back({0.0f, 0.0f, static_cast<float>(i)});
    CustomSplineGenerator& g = generator(points);
    run(1);
    const Mesh* mesh = g.mesh.get();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name(), "spline");
    EXPECT_EQ(g.getComponent<MeshFilter>()->sharedMesh.get(), mesh);
    EXPECT_EQ(g.nbSteps, c.nbSteps);
    EXPECT_EQ(mesh->vertexCount(), c.vertices) << c.waypoints;
    EXPECT_EQ(mesh->indexCount(), c.indices) << c.waypoints;
    // Removes this tube so that the next case runs with its own generator alone.
    world().destroyImmediate(&g.gameObject());
  }

  CustomSplineGenerator& g = generator({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
  run(1);
  ASSERT_EQ(g.vertices.size(), 60u);
  // Three rings of 5 fill indices 0 to 14; the array is four times that size and the rest stays at
  // zero.
  for (std::size_t i = 15; i < 60; ++i) EXPECT_EQ(g.vertices[i], Vector3(0.0f)) << "unused vertex " << i;
  // Vertex j lies at 72 * (j + 1) degrees, so the last of a ring is at 360 degrees, on the
  // positive x axis.
  expectNear(g.vertices[14], Vector3{0.1f, 0.0f, 2.0f}, "last used vertex: ring 2 at 360 degrees");
  ASSERT_EQ(g.triangles.size(), 60u);
  // The first quad joins vertices 0 and 1 of ring 0 to 5 and 6 of ring 1, as the triangles (0, 5,
  // 1) and (5, 6, 1).
  EXPECT_THAT(std::vector<int>(g.triangles.begin(), g.triangles.begin() + 6), ElementsAre(0, 5, 1, 5, 6, 1));
  EXPECT_THAT(std::vector<int>(g.triangles.end() - 6, g.triangles.end()), ElementsAre(9, 14, 10, 0, 5, 4))
      << "the last pair's second triangle is overwritten by (0, V, V - 1)";
  // Indices 24 to 29 are the fifth quad of the first pair. It uses vertex 4 + 1 = 5 as its
  // neighbour and does not wrap round to 0.
  EXPECT_THAT(std::vector<int>(g.triangles.begin() + 24, g.triangles.begin() + 30), ElementsAre(4, 9, 5, 9, 10, 5))
      << "the last vertex of a ring joins the first of the next";
}

TEST_F(SplinesTest, RingAnglesStepByWholeDegrees) {
  struct Case {
    int v;
    std::vector<int> angles;
  };
  // The step is the integer quotient 360 / v. For 7 it is 51, so the last vertex stops at 357 and
  // not at 360; for 1 it is a full turn, which reads as 0.
  const Case cases[] = {{5, {72, 144, 216, 288, 0}}, {7, {51, 102, 153, 204, 255, 306, 357}}, {1, {0}}};
  for (const Case& c : cases) {
    CustomSplineGenerator& g = generator({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, c.v, 1.0f);
    run(1);
    EXPECT_EQ(ringAngles(g, 1), c.angles) << c.v;
    world().destroyImmediate(&g.gameObject());
  }
}

TEST_F(SplinesTest, UVsRunInRowsOfVPlusOne) {
  CustomSplineGenerator& g = generator({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
  g.resetUVs = true;
  run(1);
  const auto uv = g.mesh->uv();
  ASSERT_EQ(uv.size(), 60u);
  const std::vector<Vector2> first(uv.begin(), uv.begin() + 8);
  // With V = 5 a row has 6 entries: u is 0 except in the last one, where it is 1, and v is the row
  // number.
  EXPECT_THAT(first, ElementsAre(Vector2(0, 0), Vector2(0, 0), Vector2(0, 0), Vector2(0, 0), Vector2(0, 0),
                                 Vector2(1, 0), Vector2(0, 1), Vector2(0, 1)));
  // 59 = 9 * 6 + 5, the last column of row 9, so the 60 entries make ten full rows.
  EXPECT_EQ(uv[59], Vector2(1, 9)) << "the end of row 9";
  // No frame has run since this generator was made, so it has no mesh yet.
  EXPECT_TRUE(generator({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}).mesh.get() == nullptr);
}

TEST_F(SplinesTest, EachBuildReplacesTheLastMeshAndNormalsCanBeRecomputed) {
  CustomSplineGenerator& g = generator({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
  g.recalculateNormals = true;
  run(1);
  // A handle turns false once its object is destroyed, which a raw pointer could not show.
  const Handle<Mesh> first = g.mesh;
  run(1);
  EXPECT_FALSE(first) << "destroyed by the next build";
  EXPECT_EQ(g.mesh->normals().size(), 60u);
  // With building on update switched off, further frames must leave the same mesh in place.
  g.isGeneratingOnUpdate = false;
  const Handle<Mesh> kept = g.mesh;
  run(2);
  EXPECT_EQ(g.mesh.get(), kept.get());
}

TEST_F(SplinesTest, ARotatedGeneratorConvertsPositionsButNotRotations) {
  CustomSplineGenerator& g = generator({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, 4, 1.0f);
  g.transform().setPosition({0.0f, 0.0f, 1.0f});
  g.transform().setEulerAngles({0.0f, 90.0f, 0.0f});
  // The middle waypoint's ring turned 90 degrees about x: its local y axis becomes z.
  g.spline.wayPoints[1].rotation = math::angleAxis(90.0f, math::right);
  run(1);
  // Relative to the generator the point is (0, 0, 1); undoing the 90 degree turn about y brings
  // that onto negative x.
  expectNear(g.GetPointOnPath(2), Vector3{-1.0f, 0.0f, 0.0f}, "world (0, 0, 2) seen from the generator");
  // World (0, 0, 0) is local (1, 0, 0); with the zero rotation its ring lies in the local x-y plane.
  expectNear(g.vertices[0], Vector3{1.0f, 1.0f, 0.0f}, "ring 0, first vertex: at 90 degrees, unrotated");
  // Ring 1 sits at the generator's origin; its first vertex (90 degrees) is turned onto local z.
  expectNear(g.vertices[4], Vector3{0.0f, 0.0f, 1.0f}, "ring 1 turned by the stored rotation");
  // The stored rotation comes back as it was set, without the generator's own turn taken out,
  // while GetPointOnPath does convert to local space.
  EXPECT_EQ(g.GetRotationOnPath(1), math::angleAxis(90.0f, math::right));
}

TEST(SplineRotation, TheZeroQuaternionTurnsNothingAndUnitOnesTurnAsUsual) {
  const Vector3 v{0.3f, -0.2f, 0.5f};
  // Waypoints that were never given a rotation hold the all-zero quaternion, so the formula has to
  // return the vector unchanged for it.
  expectNear(rotateExpanded(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), v), v, "zero");
  const Quaternion q = math::euler({10.0f, 20.0f, 30.0f});
  expectNear(rotateExpanded(q, v), q * v, "unit");
}

class SplineDriverTest : public SplinesTest {
protected:
  CustomSplineDriver& driver(CustomSplineGenerator& g, CreationMode mode, Vector3 at = {0.0f, 0.0f, 0.0f}) {
    GameObject* object = world().createGameObject("Bee", &testScene());
    object->transform().setPosition(at);
    // The driver adds its first waypoint while it is being activated, so the generator and mode
    // must be set before that; hence the object is switched off while the component is added.
    object->setActive(false);
    auto* d = object->addComponent<CustomSplineDriver>();
    d->splineGenerator = &g;
    d->createPoints = true;
    d->creationMode = mode;
    object->setActive(true);
    return *d;
  }
  // Counts the lines logged since the last clearLog(). A driver writes one when a waypoint is due
  // but it has not moved.
  int sameLines() const {
    int n = 0;
    for (const std::string& m : messages())
      if (m == "same position") ++n;
    return n;
  }
};

TEST_F(SplineDriverTest, StartingOnAnEmptyPathAddsOneWaypointAndLogsSamePosition) {
  CustomSplineGenerator& g = generator({});
  CustomSplineDriver& d = driver(g, CreationMode::TIME, {1.0f, 2.0f, 3.0f});
  // No frame has run yet: both lines and the first waypoint come from activating the driver.
  EXPECT_THAT(messages(), ElementsAre("Custom Spline Awake", "same position"));
  ASSERT_EQ(g.spline.wayPoints.size(), 1u);
  EXPECT_EQ(g.spline.wayPoints[0].position, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(d.spline(), &g.spline) << "the generator's own path";

  clearLog();
  d.LogAllWayPoints();
  EXPECT_THAT(messages(), ElementsAre("=============LOG WAYPOINTS=========", "i : 0 / pos : (1.0, 2.0, 3.0)",
                                      "=============END LOG WAYPOINTS========="));
}

TEST_F(SplineDriverTest, TimeModeAddsPastEachIntervalAndAStillDriverAddsNothing) {
  CustomSplineGenerator& g = generator({});
  CustomSplineDriver& d = driver(g, CreationMode::TIME);
  d.timeStamp = 1.0f;
  clearLog();
  // The timer must exceed timeStamp, not just reach it. At 0.25 s a frame the fifth frame is the
  // first one due, and since the timer then restarts from 0, each later interval takes five frames
  // as well.
  run(4); // 1.0 s: not more than the interval
  EXPECT_EQ(sameLines(), 0);
  run(1); // 1.25 s: due, but the driver has not moved
  EXPECT_EQ(sameLines(), 1);
  EXPECT_FLOAT_EQ(d.timer, 0.0f) << "reset, not reduced";
  EXPECT_EQ(g.spline.wayPoints.size(), 1u);

  d.transform().setPosition({1.0f, 0.0f, 0.0f});
  run(5);
  ASSERT_EQ(g.spline.wayPoints.size(), 2u);
  d.transform().setPosition({2.0f, 0.0f, 0.0f});
  run(5);
  ASSERT_EQ(g.spline.wayPoints.size(), 3u);
  // From three waypoints on, the last follows the object and faces back along the path.
  d.transform().setPosition({2.0f, 0.0f, 3.0f});
  run(1);
  EXPECT_EQ(g.spline.wayPoints.back().position, Vector3(2.0f, 0.0f, 3.0f));
  // The object is at (2, 0, 3) and the waypoint before it at (1, 0, 0), so the direction back is
  // (-1, 0, -3), divided by its length, the square root of 10.
  expectNear(g.spline.wayPoints.back().rotation * math::forward, Vector3{-1.0f, 0.0f, -3.0f} / std::sqrt(10.0f),
             "faces the second-to-last waypoint");
  EXPECT_EQ(g.spline.wayPoints[0].rotation, Quaternion(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(g.spline.wayPoints[1].rotation, Quaternion(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(g.mesh->vertexCount(), 60u) << "the frame's mesh includes its waypoints";
}

TEST_F(SplineDriverTest, LengthModeAddsWhenTheObjectMovedFurtherThanTheStampInAFrame) {
  CustomSplineGenerator& g = generator({});
  CustomSplineDriver& d = driver(g, CreationMode::LENGTH);
  d.lengthStamp = 0.5f;
  const float steps[] = {0.6f, 0.6f, 0.6f, 0.3f, 0.3f, 0.7f};
  // The driver starts with one waypoint. Only the movement of a single frame counts: the two steps
  // of 0.3 add up to 0.6, more than the stamp, yet add nothing.
  const std::size_t counts[] = {2, 3, 4, 4, 4, 5};
  float x = 0.0f;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    x += steps[i];
    d.transform().setPosition({x, 0.0f, 0.0f});
    run(1);
    EXPECT_EQ(g.spline.wayPoints.size(), counts[i]) << "step " << i;
  }
  // The slow steps moved the last waypoint along without adding one.
  EXPECT_NEAR(g.spline.wayPoints.back().position.x, x, kTolerance);
}

TEST_F(SplineDriverTest, ReGenerateRemovesTheChildrenFirst) {
  CustomSplineGenerator& g = generator({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
  GameObject* child = world().createGameObject("Gizmo", &testScene());
  child->transform().setParent(&g.transform(), false);
  const Handle<GameObject> handle(child);
  // Called directly, without a frame: the child is gone and the new mesh is there as soon as it
  // returns.
  g.ReGenerate();
  EXPECT_FALSE(handle);
  EXPECT_EQ(g.mesh->vertexCount(), 60u);
}

} // namespace
} // namespace zoq::game
