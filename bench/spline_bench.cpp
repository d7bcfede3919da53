// Cost of a spline tube rebuilt every frame: a generator with 1,000 waypoints and 8 vertices per
// ring (CustomSplineGenerator::Generate: a new "spline" mesh, its vertices and triangles), beside a
// plain loop filling the same vertex and index arrays. Target: within 2 times the plain loop, and no
// allocation per frame beyond the mesh itself.
#include "zoq/engine/engine.hpp"
#include "zoq/engine/render/mesh.hpp"
#include "zoq/game/creatures/splines.hpp"
#include "zoq/game/game.hpp"

#include "support/allocation_counter.hpp"
#include "support/in_turns.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using zoq::Quaternion;
using zoq::Vector3;

constexpr int kWaypoints = 1000;
constexpr int kV = 8;

struct Tube {
  Tube() {
    static const bool registered = [] {
      zoq::registerEngineTypes();
      zoq::game::registerGameTypes();
      return true;
    }();
    (void)registered;
    world = std::make_unique<zoq::World>();
    zoq::Scene& scene = world->scenes().createLoadedScene("Bench");
    zoq::GameObject* object = world->createGameObject("Tube", &scene);
    object->transform().setPosition({1.0f, 2.0f, 3.0f});
    generator = object->addComponent<zoq::game::CustomSplineGenerator>();
    generator->verticesPerStep = kV;
    generator->isGeneratingOnUpdate = false;
    for (int i = 0; i < kWaypoints; ++i) {
      const float t = static_cast<float>(i) * 0.05f;
      zoq::game::WayPoint w(Vector3{std::cos(t) * 3.0f, t * 0.1f, std::sin(t) * 3.0f});
      w.rotation = zoq::math::angleAxis(static_cast<float>(i), zoq::math::up);
      generator->spline.wayPoints.push_back(w);
    }
    generator->Generate(); // first build: the generator's arrays reach their size
    vertices.resize(static_cast<std::size_t>(4 * kWaypoints * kV));
    triangles.resize(static_cast<std::size_t>(6 * kV * (kWaypoints - 1)));
  }

  /// The plain loop: the same positions and indices into arrays of the same size.
  void plainFrame() {
    const int n = kWaypoints - 1;
    const zoq::Matrix4 toLocal = generator->transform().worldToLocalMatrix();
    std::fill(vertices.begin(), vertices.end(), Vector3{0.0f});
    std::size_t out = 0;
    const float r = generator->meshRadius;
    for (int k = 0; k <= n; ++k) {
      const zoq::game::WayPoint& w = generator->spline.wayPoints[static_cast<std::size_t>(k)];
      const Vector3 p = Vector3(toLocal * zoq::Vector4(w.position, 1.0f));
      for (int j = 0; j < kV; ++j) {
        const float angle = static_cast<float>(360 / kV * (j + 1)) * 0.017453292f;
        vertices[out++] = p + zoq::game::rotateExpanded(w.rotation, Vector3{r * std::cos(angle), r * std::sin(angle), 0.0f});
      }
    }
    std::int32_t* t = triangles.data();
    for (int c = 0; c < kV * n; ++c, t += 6) {
      t[0] = c;
      t[1] = c + kV;
      t[2] = c + 1;
      t[3] = c + kV;
      t[4] = c + kV + 1;
      t[5] = c + 1;
    }
    triangles[triangles.size() - 3] = 0;
    triangles[triangles.size() - 2] = kV;
    triangles[triangles.size() - 1] = kV - 1;
  }

  std::unique_ptr<zoq::World> world;
  zoq::game::CustomSplineGenerator* generator = nullptr;
  std::vector<Vector3> vertices;
  std::vector<std::int32_t> triangles;
};

Tube& tube() {
  static Tube kept;
  return kept;
}

void BM_PlainTubeLoop(benchmark::State& state) {
  Tube& t = tube();
  for (auto _ : state) {
    t.plainFrame();
    benchmark::ClobberMemory();
  }
}

void BM_SplineGenerate(benchmark::State& state) {
  Tube& t = tube();
  const std::size_t before = zoq::bench::allocationCount();
  for (auto _ : state) {
    t.generator->Generate();
    benchmark::ClobberMemory();
  }
  // The mesh itself: the object, its name, its vertex and index storage and its sub-mesh list.
  state.counters["allocs/frame"] = zoq::bench::allocationsPerIteration(state, before);
}

/// Both in turns within one run: `ratio` is Generate's time over the plain loop's.
void BM_SplineOverPlainLoop(benchmark::State& state) {
  Tube& t = tube();
  zoq::bench::timeInTurns(
      state, "plain_ns", [&] { t.plainFrame(); }, "generate_ns", [&] { t.generator->Generate(); });
}

} // namespace

BENCHMARK(BM_PlainTubeLoop);
BENCHMARK(BM_SplineGenerate);
BENCHMARK(BM_SplineOverPlainLoop);
