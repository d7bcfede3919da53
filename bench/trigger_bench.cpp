// Cost of the trigger pass among many colliders: trigger boxes among boxes and spheres spread over
// a 100 x 10 x 100 area in trees of ten (a root, three children, two grandchildren each), as a
// generated scene places them.
//
//   BM_SettledFrame/T/C    one World::step() once nothing moves: T triggers among C colliders
//   BM_MovingFrame/T/C/M   the same with M colliders moved every frame (a full broad phase)
//   BM_EmptyWorldStep      baseline: a frame of a world with no collider
//
// `pairs` is the number of touching pairs. Target: a settled frame within 1 ms at 1,000 triggers
// among 10,000 colliders, the cost following the touching pairs rather than the square of the
// colliders.
#include "zoq/engine/engine.hpp"
#include "zoq/engine/physics/physics.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace zoq;

struct Field {
  Field(std::size_t triggers, std::size_t colliders) : world(std::make_unique<World>()) {
    static const bool registered = [] {
      registerEngineTypes();
      return true;
    }();
    (void)registered;
    Scene& scene = world->scenes().createLoadedScene("Triggers");
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::size_t triggerEvery = colliders / triggers;
    Transform* root = nullptr;
    Transform* branch = nullptr;
    for (std::size_t i = 0; i < colliders; ++i) {
      GameObject* object = world->createGameObject("C", &scene);
      const std::size_t inTree = i % 10;
      if (inTree == 0) {
        object->transform().setPosition({unit(random) * 100.0f, unit(random) * 10.0f, unit(random) * 100.0f});
        root = &object->transform();
      } else {
        Transform* parent = inTree % 3 == 1 ? root : branch;
        object->transform().setParent(parent, false);
        object->transform().setLocalPosition({unit(random) * 2.0f - 1.0f, unit(random), unit(random) * 2.0f - 1.0f});
        if (inTree % 3 == 1) branch = &object->transform();
      }
      Collider* collider = nullptr;
      if (i % 2 == 0) {
        auto* box = object->addComponent<BoxCollider>();
        box->size = {0.5f + unit(random), 0.5f + unit(random), 0.5f + unit(random)};
        collider = box;
      } else {
        auto* sphere = object->addComponent<SphereCollider>();
        sphere->radius = 0.25f + unit(random) * 0.5f;
        collider = sphere;
      }
      if (i % triggerEvery == triggerEvery / 2) {
        collider->setIsTrigger(true);
        if (auto* box = objectCast<BoxCollider>(collider)) box->size *= 2.0f; // trigger volumes are larger
      }
      colliders_.push_back(collider);
    }
    world->step();
    world->step();
  }
  std::unique_ptr<World> world;
  std::vector<Collider*> colliders_;
};

void BM_SettledFrame(benchmark::State& state) {
  Field field(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  PhysicsWorld& physics = PhysicsWorld::of(*field.world);
  for (auto _ : state) field.world->step();
  state.counters["pairs"] = static_cast<double>(physics.contactCount());
  state.counters["triggers"] = static_cast<double>(physics.triggerCount());
}

void BM_MovingFrame(benchmark::State& state) {
  Field field(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  PhysicsWorld& physics = PhysicsWorld::of(*field.world);
  const auto moving = static_cast<std::size_t>(state.range(2));
  std::mt19937 random(9);
  std::uniform_real_distribution<float> step(-0.05f, 0.05f);
  for (auto _ : state) {
    for (std::size_t k = 0; k < moving; ++k) {
      Transform& t = field.colliders_[(k * 7919u) % field.colliders_.size()]->transform();
      t.setLocalPosition(t.localPosition() + Vector3{step(random), 0.0f, step(random)});
    }
    field.world->step();
  }
  state.counters["pairs"] = static_cast<double>(physics.contactCount());
}

void BM_EmptyWorldStep(benchmark::State& state) {
  Field field(1, 10);
  for (Collider* c : field.colliders_) c->setEnabled(false);
  field.world->step();
  for (auto _ : state) field.world->step();
}

BENCHMARK(BM_SettledFrame)->Args({100, 1'000})->Args({1'000, 10'000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovingFrame)
    ->Args({100, 1'000, 10})
    ->Args({1'000, 10'000, 10})
    ->Args({1'000, 10'000, 1'000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyWorldStep)->Unit(benchmark::kMicrosecond);

} // namespace
