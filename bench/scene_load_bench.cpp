// Cost of loading a large scene file beside the cost of parsing its bytes: a generated scene of
// 10,000 objects (1,000 trees of ten: a root, three children, two grandchildren each), every
// object with a transform and two or three of a light, an audio source, a box or sphere collider
// and a mesh renderer, written as the engine writes scenes (indented) and compacted.
//
//   BM_RawParse/c       baseline: simdjson's DOM parser (one, reused) parses the bytes in memory
//   BM_SceneLoad/c      Project::buildScene(): the file read, parsed, every object and component
//                       made and every field read, into a fresh loaded scene
//   BM_LoadOverParse/c  both in turns within one run; `throughput` is the scene load's share of the
//                       parser's throughput (parse time over load time)
//   BM_FileRead/c       for comparison: a plain sized read of the file
//
// c = 0: indented file, c = 1: compact file. Target: the scene load at 0.5 of the parser's
// throughput or better.
#include "zoq/engine/engine.hpp"
#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/physics/physics.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/render/renderers.hpp"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zoq;

constexpr int kTrees = 1'000;

void addParts(GameObject& object, std::mt19937& random) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  object.transform().setLocalPosition({unit(random) * 100.0f, unit(random) * 10.0f, unit(random) * 100.0f});
  object.transform().setLocalRotation(math::euler(Vector3{0.0f, unit(random) * 360.0f, 0.0f}));
  const auto pick = static_cast<unsigned>(random() % 5u);
  const int count = 2 + static_cast<int>(random() % 2u);
  for (int k = 0; k < count; ++k) {
    switch ((pick + static_cast<unsigned>(k)) % 5u) {
    case 0: {
      auto* light = object.addComponent<Light>();
      light->intensity = unit(random) * 3.0f;
      light->range = 5.0f + unit(random) * 10.0f;
      break;
    }
    case 1: object.addComponent<AudioSource>()->volume = unit(random); break;
    case 2: object.addComponent<BoxCollider>()->size = {1.0f + unit(random), 1.0f, 1.0f + unit(random)}; break;
    case 3: object.addComponent<SphereCollider>()->radius = 0.5f + unit(random); break;
    default: object.addComponent<MeshRenderer>()->lightmapIndex = static_cast<int>(random() % 8u); break;
    }
  }
}

/// The scene's text as the engine writes it.
std::string generateScene() {
  World world;
  Scene& scene = world.scenes().createLoadedScene("Generated");
  std::mt19937 random(11);
  for (int t = 0; t < kTrees; ++t) {
    GameObject* root = world.createGameObject("Tree" + std::to_string(t), &scene);
    addParts(*root, random);
    for (int c = 0; c < 3; ++c) {
      GameObject* child = world.createGameObject("Branch" + std::to_string(c), &scene);
      child->transform().setParent(&root->transform(), false);
      addParts(*child, random);
      for (int g = 0; g < 2; ++g) {
        GameObject* leaf = world.createGameObject("Leaf" + std::to_string(g), &scene);
        leaf->transform().setParent(&child->transform(), false);
        addParts(*leaf, random);
      }
    }
  }
  return writeScene(scene);
}

struct Setup {
  fs::path base;
  std::string indented;
  std::string compact;
  std::unique_ptr<Project> project;

  Setup() {
    registerEngineTypes();
    indented = generateScene();
    compact.resize(indented.size());
    std::size_t length = 0;
    if (simdjson::minify(indented.data(), indented.size(), compact.data(), length) != simdjson::SUCCESS) {
      std::fprintf(stderr, "scene_load_bench: cannot compact the scene\n");
      std::abort();
    }
    compact.resize(length);

    base = fs::temp_directory_path() / ("zoq_scene_load_bench_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "scenes");
    std::ofstream(base / "project.json") << R"({"scenes": ["scenes/Indented.json", "scenes/Compact.json"]})";
    std::ofstream(base / "scenes" / "Indented.json", std::ios::binary) << indented;
    std::ofstream(base / "scenes" / "Compact.json", std::ios::binary) << compact;
    project = Project::open(base);
  }
  ~Setup() {
    project.reset();
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  Setup(const Setup&) = delete;
  Setup& operator=(const Setup&) = delete;

  [[nodiscard]] const std::string& text(bool compacted) const { return compacted ? compact : indented; }
  [[nodiscard]] const BuildScene& entry(bool compacted) const { return project->settings().scenes[compacted ? 1 : 0]; }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

/// A world with the project installed; a scene is loaded into it and the world dropped untimed.
struct LoadTarget {
  explicit LoadTarget(Project& project) : world(std::make_unique<World>()) { project.install(*world); }
  std::unique_ptr<World> world;
  Scene& freshScene(const BuildScene& entry) { return world->scenes().createLoadedScene(entry.name); }
};

void report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_RawParse(benchmark::State& state) {
  const simdjson::padded_string json(setup().text(state.range(0) != 0));
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(json).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  report(state, json.size());
}

void BM_SceneLoad(benchmark::State& state) {
  Setup& s = setup();
  const BuildScene& entry = s.entry(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<LoadTarget>(*s.project);
    Scene& scene = target->freshScene(entry);
    state.ResumeTiming();
    s.project->buildScene(entry, scene, *target->world);
    state.PauseTiming();
    target.reset();
    state.ResumeTiming();
  }
  report(state, s.text(state.range(0) != 0).size());
}

void BM_LoadOverParse(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Setup& s = setup();
  const bool compacted = state.range(0) != 0;
  const BuildScene& entry = s.entry(compacted);
  const simdjson::padded_string json(s.text(compacted));
  simdjson::dom::parser parser;
  Clock::duration parse{};
  Clock::duration load{};
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<LoadTarget>(*s.project);
    Scene& scene = target->freshScene(entry);
    const auto t0 = Clock::now();
    simdjson::dom::element root;
    if (parser.parse(json).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
    const auto t1 = Clock::now();
    s.project->buildScene(entry, scene, *target->world);
    const auto t2 = Clock::now();
    parse += t1 - t0;
    load += t2 - t1;
    target.reset();
    state.ResumeTiming();
  }
  const auto iterations = static_cast<double>(state.iterations());
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  state.counters["parse_ms"] = ms(parse) / iterations;
  state.counters["load_ms"] = ms(load) / iterations;
  state.counters["throughput"] = ms(parse) / ms(load);
}

/// The floor under any reader: the same 10,000 objects and their components made by code into a
/// loading scene, with the same values, no file involved.
/// The floor under any reader: the same 10,000 objects and their components made by code the way
/// the reader makes them (detached, nothing woken), with the same values, no file involved.
void BM_MakeByCode(benchmark::State& state) {
  Setup& s = setup();
  const BuildScene& entry = s.entry(true);
  std::vector<std::string> names;
  for (int t = 0; t < kTrees; ++t) names.push_back("Tree" + std::to_string(t));
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<LoadTarget>(*s.project);
    Scene& scene = target->freshScene(entry);
    std::mt19937 random(11);
    state.ResumeTiming();
    World& world = *target->world;
    for (int t = 0; t < kTrees; ++t) {
      GameObject* root = world.createDetached(names[static_cast<std::size_t>(t)], &scene, false, 3);
      addParts(*root, random);
      for (int c = 0; c < 3; ++c) {
        GameObject* child = world.createDetached("Branch" + std::to_string(c), nullptr, false, 3);
        child->transform().setParent(&root->transform(), false);
        addParts(*child, random);
        for (int g = 0; g < 2; ++g) {
          GameObject* leaf = world.createDetached("Leaf" + std::to_string(g), nullptr, false, 3);
          leaf->transform().setParent(&child->transform(), false);
          addParts(*leaf, random);
        }
      }
    }
    state.PauseTiming();
    target.reset();
    state.ResumeTiming();
  }
}

void BM_FileRead(benchmark::State& state) {
  Setup& s = setup();
  const fs::path file = s.base / s.entry(state.range(0) != 0).path;
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
  report(state, s.text(state.range(0) != 0).size());
}

BENCHMARK(BM_RawParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Fixed counts: every iteration also makes and drops a world of 10,000 objects, untimed.
BENCHMARK(BM_SceneLoad)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOverParse)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeByCode)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
