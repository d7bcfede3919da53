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

#include <array>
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

/// One object's transform and components, drawn from the generator.
struct Parts {
  Vector3 position{};
  Quaternion rotation{};
  struct Part {
    unsigned kind = 0;
    float a = 0.0f;
    float b = 0.0f;
    int index = 0;
  };
  std::array<Part, 3> parts{};
  int count = 0;
};

Parts drawParts(std::mt19937& random) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Parts drawn;
  drawn.position = {unit(random) * 100.0f, unit(random) * 10.0f, unit(random) * 100.0f};
  drawn.rotation = math::euler(Vector3{0.0f, unit(random) * 360.0f, 0.0f});
  const auto pick = static_cast<unsigned>(random() % 5u);
  drawn.count = 2 + static_cast<int>(random() % 2u);
  for (int k = 0; k < drawn.count; ++k) {
    Parts::Part& part = drawn.parts[static_cast<std::size_t>(k)];
    part.kind = (pick + static_cast<unsigned>(k)) % 5u;
    switch (part.kind) {
    case 0:
      part.a = unit(random) * 3.0f;
      part.b = 5.0f + unit(random) * 10.0f;
      break;
    case 1: part.a = unit(random); break;
    case 2:
      part.a = 1.0f + unit(random);
      part.b = 1.0f + unit(random);
      break;
    case 3: part.a = 0.5f + unit(random); break;
    default: part.index = static_cast<int>(random() % 8u); break;
    }
  }
  return drawn;
}

void addParts(GameObject& object, const Parts& drawn) {
  object.transform().setLocalPosition(drawn.position);
  object.transform().setLocalRotation(drawn.rotation);
  for (int k = 0; k < drawn.count; ++k) {
    const Parts::Part& part = drawn.parts[static_cast<std::size_t>(k)];
    switch (part.kind) {
    case 0: {
      auto* light = object.addComponent<Light>();
      light->intensity = part.a;
      light->range = part.b;
      break;
    }
    case 1: object.addComponent<AudioSource>()->volume = part.a; break;
    case 2: object.addComponent<BoxCollider>()->size = {part.a, 1.0f, part.b}; break;
    case 3: object.addComponent<SphereCollider>()->radius = part.a; break;
    default: object.addComponent<MeshRenderer>()->lightmapIndex = part.index; break;
    }
  }
}

/// Every object's name and parts in the order the trees are made (root, then each child and its
/// two leaves).
struct Forest {
  std::vector<std::string> names;
  std::vector<Parts> parts;
};

Forest drawForest() {
  Forest forest;
  std::mt19937 random(11);
  for (int t = 0; t < kTrees; ++t) {
    forest.names.push_back("Tree" + std::to_string(t));
    forest.parts.push_back(drawParts(random));
    for (int c = 0; c < 3; ++c) {
      forest.names.push_back("Branch" + std::to_string(c));
      forest.parts.push_back(drawParts(random));
      for (int g = 0; g < 2; ++g) {
        forest.names.push_back("Leaf" + std::to_string(g));
        forest.parts.push_back(drawParts(random));
      }
    }
  }
  return forest;
}

/// Makes the forest's objects detached (as a reader makes them: nothing woken) into `scene`.
void makeForest(World& world, Scene& scene, const Forest& forest) {
  std::size_t next = 0;
  const auto make = [&](GameObject* parent) {
    const std::size_t i = next++;
    const Parts& drawn = forest.parts[i];
    GameObject* object = world.createDetached(forest.names[i], parent == nullptr ? &scene : nullptr, false,
                                              static_cast<std::size_t>(drawn.count));
    if (parent != nullptr) object->transform().setParent(&parent->transform(), false);
    addParts(*object, drawn);
    return object;
  };
  for (int t = 0; t < kTrees; ++t) {
    GameObject* root = make(nullptr);
    for (int c = 0; c < 3; ++c) {
      GameObject* child = make(root);
      for (int g = 0; g < 2; ++g) make(child);
    }
  }
}

/// The scene's text as the engine writes it.
std::string generateScene(const Forest& forest) {
  World world;
  Scene& scene = world.scenes().createLoadedScene("Generated");
  makeForest(world, scene, forest);
  return writeScene(scene);
}

struct Setup {
  fs::path base;
  Forest forest = drawForest();
  std::string indented;
  std::string compact;
  std::unique_ptr<Project> project;

  Setup() {
    registerEngineTypes();
    indented = generateScene(forest);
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

/// The floor under any reader: the same objects and components made by code the way the reader
/// makes them (detached, nothing woken), with the same values drawn beforehand, no file involved.
void BM_MakeByCode(benchmark::State& state) {
  Setup& s = setup();
  const BuildScene& entry = s.entry(true);
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<LoadTarget>(*s.project);
    Scene& scene = target->freshScene(entry);
    state.ResumeTiming();
    makeForest(*target->world, scene, s.forest);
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
