// Cost of a spline tube rebuilt every frame: a generator with 1,000 waypoints and 8 vertices per
// ring (CustomSplineGenerator::Generate: a new "spline" mesh, its vertices and triangles), beside a
// plain loop filling the same vertex and index arrays. Target: within 2 times the plain loop, and no
// allocation per frame beyond the mesh itself.
#include "zoq/engine/engine.hpp"
#include "zoq/engine/render/mesh.hpp"
#include "zoq/game/creatures/splines.hpp"
#include "zoq/game/game.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<std::size_t> g_allocations{0};
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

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
  const std::size_t before = g_allocations.load();
  for (auto _ : state) {
    t.generator->Generate();
    benchmark::ClobberMemory();
  }
  // The mesh itself: the object, its name, its vertex and index storage and its sub-mesh list.
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}

/// Both in turns within one run: `ratio` is Generate's time over the plain loop's.
void BM_SplineOverPlainLoop(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Tube& t = tube();
  Clock::duration plain{};
  Clock::duration generate{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    t.plainFrame();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    t.generator->Generate();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    plain += t1 - t0;
    generate += t2 - t1;
  }
  const auto iterations = static_cast<double>(state.iterations());
  const auto ns = [](Clock::duration d) { return static_cast<double>(std::chrono::nanoseconds(d).count()); };
  state.counters["plain_ns"] = benchmark::Counter(ns(plain) / iterations);
  state.counters["generate_ns"] = benchmark::Counter(ns(generate) / iterations);
  state.counters["ratio"] = benchmark::Counter(ns(generate) / ns(plain));
}

} // namespace

BENCHMARK(BM_PlainTubeLoop);
BENCHMARK(BM_SplineGenerate);
BENCHMARK(BM_SplineOverPlainLoop);
