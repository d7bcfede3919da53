// Cost of reading and applying a lighting scenario: a generated 5 MB scenario file (20,000
// renderer records, 5,000 light probes, 500 lights, 8 directional lightmap slots, 4 materials)
// applied to a world holding every object it names.
//
//   BM_RawParse            baseline: simdjson's DOM parser reads the same bytes into the same
//                          plain records, with no checks and no places kept
//   BM_RawParseOnDemand    the same with simdjson's on-demand parser, for comparison
//   BM_ReadScenario        the loader's reader: parse, check every value, validate
//   BM_ReadOverRaw         BM_RawParse and BM_ReadScenario in turns within one run; `ratio` is
//                          reader over raw
//   BM_ReadReflected       for comparison: the same file read through the reflection tables
//   BM_FirstLoad           LSS_FrontEnd::Load() just after the scene was loaded: nothing read, no
//                          target resolved, no lightmap texture or scenario material in memory
//   BM_FirstLoadPreloaded  the same with the scenario read beforehand (PreloadScenario)
//   BM_LoadAgain           Load() of the same scenario again, as after every scene load
//   BM_SwitchPrepared      the switch frame's Load() after the preparation queue has prepared the
//                          scenario over earlier frames, in turns with BM_RawParse in one run;
//                          also the frames the preparation took, the main thread's time on the
//                          frame it starts (the hand-over to the reading thread) and on the frame
//                          it takes the read back, its longest piece, and the reading thread's time
//   BM_SwitchWhileReading  a switch on the frame after the hand-over, the read still under way:
//                          the switch waits for it (or reads on the spot when it had not begun)
//   BM_Part...             parts of a first load: the engine reading the text asset, a plain
//                          sized read of the same file, the registration pass
//
// Targets: the reader within 1.5x of the raw parse; a load within one 72 Hz frame (13.9 ms);
// loading again within 2 ms; a switch to a prepared scenario within 2 ms.
#include "zoq/engine/engine.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/render/render_state.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/assets/resources.hpp"
#include "zoq/game/game.hpp"
#include "zoq/game/lighting_scenarios/lss_components.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"
#include "zoq/game/lighting_scenarios/scenario_preparation.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zoq;
using namespace zoq::game;

constexpr std::size_t kRenderers = 20'000;
constexpr std::size_t kProbes = 5'000;
constexpr std::size_t kLights = 500;
constexpr std::size_t kSlots = 8;
constexpr std::size_t kMaterials = 4;

std::string guid(std::mt19937& random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    id += kDigits[random() & 15u];
  }
  return id;
}

LightingScenarioModel generate() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> sh(-2.0f, 2.0f);
  LightingScenarioModel m;
  m.uid = "bench";
  m.lightmapsMode = 1;
  m.lightmaps.emplace();
  m.lightmapsDir.emplace();
  m.lightmapsShadow.emplace();
  for (std::size_t i = 0; i < kSlots; ++i) {
    m.lightmaps->push_back("Lightmap-" + std::to_string(i) + "_comp_light");
    m.lightmapsDir->push_back("Lightmap-" + std::to_string(i) + "_comp_dir");
    m.lightmapsShadow->push_back("Lightmap-" + std::to_string(i) + "_comp_shadowmask");
  }
  m.materials.emplace();
  for (std::size_t i = 0; i < kMaterials; ++i) m.materials->push_back("Mat" + std::to_string(i));
  m.lightProbes.emplace(kProbes);
  for (auto& probe : *m.lightProbes)
    for (float& c : probe.coefficients) c = sh(random);
  m.gameObjectInfos.emplace();
  m.rendererInfos.emplace(kRenderers);
  for (auto& r : *m.rendererInfos) {
    r.uniqueId = guid(random);
    r.lightmapIndex = static_cast<int>(random() % kSlots);
    r.lightmapOffsetScale = {unit(random), unit(random), unit(random), unit(random)};
  }
  m.terrainInfos.emplace();
  m.flareInfos.emplace();
  m.lightInfos.emplace(kLights);
  for (auto& l : *m.lightInfos) {
    l.uniqueId = guid(random);
    l.enabled = (random() & 1u) != 0;
    l.intensity = unit(random) * 4.0f;
    l.range = unit(random) * 20.0f;
    l.shadowStrength = unit(random);
    l.shadows = static_cast<int>(random() % 3);
    l.color = {unit(random), unit(random), unit(random), 1.0f};
  }
  return m;
}

void writePngHeader(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  const auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xffu);
  };
  be32(13);
  bytes += "IHDR";
  be32(width);
  be32(height);
  bytes += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
  be32(0);                                         // CRC (not checked by a header read)
  std::ofstream(path, std::ios::binary) << bytes;
}

/// A project holding the scenario, and a world holding what it names.
struct Setup {
  fs::path base;
  std::string text;
  std::unique_ptr<Project> project;
  std::unique_ptr<World> world;
  LSS_FrontEnd* loader = nullptr;

  Setup() {
    registerEngineTypes();
    registerGameTypes();
    const LightingScenarioModel model = generate();
    text = writeScenario(model, false);

    base = fs::temp_directory_path() / ("zoq_scenario_bench_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "scenes");
    fs::create_directories(base / "Resources" / "Bench");
    std::ofstream(base / "project.json") << R"({"scenes": ["scenes/Bench.json"]})";
    std::ofstream(base / "scenes" / "Bench.json") << R"({"objects": []})";
    std::ofstream(base / "Resources" / "Bench" / "mapconfig.txt", std::ios::binary) << text;
    // Lightmaps as the editor writes them: PNG files (only their headers are read).
    for (const auto* names : {&*model.lightmaps, &*model.lightmapsDir, &*model.lightmapsShadow})
      for (const std::string& name : *names) writePngHeader(base / "Resources" / "Bench" / (name + ".png"), 1024, 1024);
    for (const std::string& name : *model.materials) {
      std::ofstream(base / "Resources" / "Bench" / (name + ".mat.json"))
          << R"({"type": "zoq::Material", "properties": {"colors": {"_EmissionColor": [1, 0.5, 0.25, 1]}}})";
    }

    project = Project::open(base);
    world = std::make_unique<World>();
    project->install(*world);
    Scene& scene = world->scenes().createLoadedScene("Bench");

    GameObject* manager = world->createGameObject("Loader", &scene);
    manager->setActive(false);
    manager->addComponent<LSS_UID>()->m_uniqueId = "loader";
    loader = manager->addComponent<LSS_FrontEnd>();
    loader->setResourceFolder("Bench");
    auto* list = manager->addComponent<LSS_Components::LSS_Material>();
    list->materials.clear();
    for (std::size_t i = 0; i < kMaterials; ++i) {
      auto material = std::make_unique<Material>("Mat" + std::to_string(i));
      list->materials.emplace_back(
          static_cast<Material*>(world->assets().add("bench/Mat" + std::to_string(i), std::move(material))));
    }
    manager->setActive(true);

    GameObject* probes = world->createGameObject("Probes", &scene);
    probes->setActive(false);
    probes->addComponent<LightProbeGroup>()->probePositions.assign(kProbes, Vector3(0.0f));
    probes->setActive(true);

    for (const RendererModel& r : *model.rendererInfos) {
      GameObject* object = world->createGameObject("R", &scene);
      object->setActive(false);
      object->addComponent<LSS_UID>()->m_uniqueId = r.uniqueId;
      object->addComponent<MeshRenderer>();
      object->setActive(true);
    }
    for (const LightModel& l : *model.lightInfos) {
      GameObject* object = world->createGameObject("L", &scene);
      object->setActive(false);
      object->addComponent<LSS_UID>()->m_uniqueId = l.uniqueId;
      object->addComponent<Light>();
      object->addComponent<LSS_Components::LSS_Light>();
      object->setActive(true);
    }
  }
  ~Setup() {
    world.reset();
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  Setup(const Setup&) = delete;
  Setup& operator=(const Setup&) = delete;

  /// Lets the apply steps of the last load end (they wait one frame).
  void settle() const {
    world->step();
    world->log().clearCaptured();
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

// --- baselines ----------------------------------------------------------------------------------

// Range loops go over copies: a loop over a view inside a temporary result would outlive it.
simdjson::dom::object objectOf(simdjson::dom::element e) { return e.get_object().value_unsafe(); }
simdjson::dom::array arrayOf(simdjson::dom::element e) { return e.get_array().value_unsafe(); }

void readVector(simdjson::dom::element e, Vector4Model& v) {
  for (const auto member : objectOf(e)) {
    const float f = static_cast<float>(member.value.get_double().value_unsafe());
    switch (member.key[0]) {
    case 'x': v.x = f; break;
    case 'y': v.y = f; break;
    case 'z': v.z = f; break;
    default: v.w = f; break;
    }
  }
}

LightingScenarioModel rawParse(simdjson::dom::parser& parser, const simdjson::padded_string& json) {
  LightingScenarioModel m;
  const simdjson::dom::element root = parser.parse(json).value_unsafe();
  const auto strings = [](simdjson::dom::element e, std::optional<std::vector<std::string>>& out) {
    out.emplace();
    for (const auto s : arrayOf(e)) out->emplace_back(s.get_string().value_unsafe());
  };
  for (const auto member : objectOf(root)) {
    const std::string_view key = member.key;
    const simdjson::dom::element value = member.value;
    if (key == "uid") {
      m.uid = value.get_string().value_unsafe();
    } else if (key == "lightmapsMode") {
      m.lightmapsMode = static_cast<int>(value.get_int64().value_unsafe());
    } else if (key == "lightmaps") {
      strings(value, m.lightmaps);
    } else if (key == "lightmapsDir") {
      strings(value, m.lightmapsDir);
    } else if (key == "lightmapsShadow") {
      strings(value, m.lightmapsShadow);
    } else if (key == "materials") {
      strings(value, m.materials);
    } else if (key == "lightProbes") {
      const auto array = arrayOf(value);
      m.lightProbes.emplace(array.size());
      std::size_t i = 0;
      for (const auto probe : array) {
        auto& coefficients = (*m.lightProbes)[i++].coefficients;
        const auto values = arrayOf(probe["coefficients"].value_unsafe());
        coefficients.resize(values.size());
        std::size_t k = 0;
        for (const auto c : values) coefficients[k++] = static_cast<float>(c.get_double().value_unsafe());
      }
    } else if (key == "rendererInfos") {
      const auto array = arrayOf(value);
      m.rendererInfos.emplace(array.size());
      std::size_t i = 0;
      for (const auto record : array) {
        RendererModel& r = (*m.rendererInfos)[i++];
        for (const auto field : objectOf(record)) {
          if (field.key == "uniqueId")
            r.uniqueId = field.value.get_string().value_unsafe();
          else if (field.key == "lightmapIndex")
            r.lightmapIndex = static_cast<int>(field.value.get_int64().value_unsafe());
          else
            readVector(field.value, r.lightmapOffsetScale);
        }
      }
    } else if (key == "lightInfos") {
      const auto array = arrayOf(value);
      m.lightInfos.emplace(array.size());
      std::size_t i = 0;
      for (const auto record : array) {
        LightModel& l = (*m.lightInfos)[i++];
        for (const auto field : objectOf(record)) {
          const std::string_view k = field.key;
          if (k == "uniqueId")
            l.uniqueId = field.value.get_string().value_unsafe();
          else if (k == "enabled")
            l.enabled = field.value.get_bool().value_unsafe();
          else if (k == "intensity")
            l.intensity = static_cast<float>(field.value.get_double().value_unsafe());
          else if (k == "range")
            l.range = static_cast<float>(field.value.get_double().value_unsafe());
          else if (k == "shadowStrength")
            l.shadowStrength = static_cast<float>(field.value.get_double().value_unsafe());
          else if (k == "shadows")
            l.shadows = static_cast<int>(field.value.get_int64().value_unsafe());
          else
            readVector(field.value, l.color);
        }
      }
    } else if (key == "gameObjectInfos") {
      m.gameObjectInfos.emplace(); // empty in the generated file, as are the two below
    } else if (key == "terrainInfos") {
      m.terrainInfos.emplace();
    } else if (key == "flareInfos") {
      m.flareInfos.emplace();
    }
  }
  return m;
}

LightingScenarioModel rawParseOnDemand(simdjson::ondemand::parser& parser, const simdjson::padded_string& json) {
  namespace od = simdjson::ondemand;
  LightingScenarioModel m;
  od::document doc = parser.iterate(json).value_unsafe();
  const auto vector4 = [](od::value v, Vector4Model& out) {
    od::object o = v.get_object().value_unsafe();
    out.x = static_cast<float>(o["x"].get_double().value_unsafe());
    out.y = static_cast<float>(o["y"].get_double().value_unsafe());
    out.z = static_cast<float>(o["z"].get_double().value_unsafe());
    out.w = static_cast<float>(o["w"].get_double().value_unsafe());
  };
  const auto strings = [](od::value v, std::optional<std::vector<std::string>>& out) {
    out.emplace();
    od::array array = v.get_array().value_unsafe();
    for (auto s : array) out->emplace_back(std::string_view(s.get_string().value_unsafe()));
  };
  od::object root = doc.get_object().value_unsafe();
  for (auto field : root) {
    const std::string_view key = field.unescaped_key().value_unsafe();
    od::value value = field.value().value_unsafe();
    if (key == "uid")
      m.uid = std::string_view(value.get_string().value_unsafe());
    else if (key == "lightmapsMode")
      m.lightmapsMode = static_cast<int>(value.get_int64().value_unsafe());
    else if (key == "lightmaps")
      strings(value, m.lightmaps);
    else if (key == "lightmapsDir")
      strings(value, m.lightmapsDir);
    else if (key == "lightmapsShadow")
      strings(value, m.lightmapsShadow);
    else if (key == "materials")
      strings(value, m.materials);
    else if (key == "gameObjectInfos")
      m.gameObjectInfos.emplace();
    else if (key == "terrainInfos")
      m.terrainInfos.emplace();
    else if (key == "flareInfos")
      m.flareInfos.emplace();
    else if (key == "lightProbes") {
      m.lightProbes.emplace();
      od::array probes = value.get_array().value_unsafe();
      for (auto probe : probes) {
        auto& coefficients = m.lightProbes->emplace_back().coefficients;
        coefficients.clear();
        od::array values = probe["coefficients"].get_array().value_unsafe();
        for (auto c : values) coefficients.push_back(static_cast<float>(c.get_double().value_unsafe()));
      }
    } else if (key == "rendererInfos") {
      m.rendererInfos.emplace();
      od::array records = value.get_array().value_unsafe();
      for (auto record : records) {
        RendererModel& r = m.rendererInfos->emplace_back();
        od::object o = record.get_object().value_unsafe();
        r.uniqueId = std::string_view(o["uniqueId"].get_string().value_unsafe());
        r.lightmapIndex = static_cast<int>(o["lightmapIndex"].get_int64().value_unsafe());
        vector4(o["lightmapOffsetScale"].value_unsafe(), r.lightmapOffsetScale);
      }
    } else if (key == "lightInfos") {
      m.lightInfos.emplace();
      od::array records = value.get_array().value_unsafe();
      for (auto record : records) {
        LightModel& l = m.lightInfos->emplace_back();
        od::object o = record.get_object().value_unsafe();
        l.uniqueId = std::string_view(o["uniqueId"].get_string().value_unsafe());
        l.enabled = o["enabled"].get_bool().value_unsafe();
        l.intensity = static_cast<float>(o["intensity"].get_double().value_unsafe());
        l.range = static_cast<float>(o["range"].get_double().value_unsafe());
        l.shadowStrength = static_cast<float>(o["shadowStrength"].get_double().value_unsafe());
        l.shadows = static_cast<int>(o["shadows"].get_int64().value_unsafe());
        vector4(o["color"].value_unsafe(), l.color);
      }
    }
  }
  return m;
}

// --- benchmarks ---------------------------------------------------------------------------------

void BM_RawParse(benchmark::State& state) {
  const simdjson::padded_string json(setup().text);
  simdjson::dom::parser parser;
  for (auto _ : state) benchmark::DoNotOptimize(rawParse(parser, json));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(json.size()));
  state.counters["MB"] = static_cast<double>(json.size()) / 1e6;
}

void BM_RawParseOnDemand(benchmark::State& state) {
  const simdjson::padded_string json(setup().text);
  simdjson::ondemand::parser parser;
  for (auto _ : state) benchmark::DoNotOptimize(rawParseOnDemand(parser, json));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(json.size()));
}

void BM_ReadScenario(benchmark::State& state) {
  const std::string& text = setup().text;
  for (auto _ : state) {
    LightingScenarioModel model = readScenario(text, "Resources/Bench/mapconfig.txt", text.capacity() - text.size());
    validateScenario(model, "Bench", "Resources/Bench/mapconfig.txt");
    benchmark::DoNotOptimize(model);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ReadReflected(benchmark::State& state) {
  const std::string& text = setup().text;
  for (auto _ : state) {
    const JsonDocument document = JsonDocument::parse(text, "f");
    ReadContext context("f");
    LightingScenarioModel model;
    Codec<LightingScenarioModel>::read(context, document.root(), model);
    benchmark::DoNotOptimize(model);
  }
}

void BM_ReadOverRaw(benchmark::State& state) {
  const std::string& text = setup().text;
  const simdjson::padded_string json(text);
  simdjson::dom::parser parser;
  using Clock = std::chrono::steady_clock;
  Clock::duration raw{};
  Clock::duration read{};
  if (rawParse(parser, json) != readScenario(text, "f", text.capacity() - text.size())) {
    state.SkipWithError("the two readers disagree");
    return;
  }
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(rawParse(parser, json));
    const auto t1 = Clock::now();
    LightingScenarioModel model = readScenario(text, "f", text.capacity() - text.size());
    validateScenario(model, "Bench", "f");
    benchmark::DoNotOptimize(model);
    const auto t2 = Clock::now();
    raw += t1 - t0;
    read += t2 - t1;
  }
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  const auto n = static_cast<double>(state.iterations());
  state.counters["raw_ms"] = ms(raw) / n;
  state.counters["read_ms"] = ms(read) / n;
  state.counters["ratio"] = ms(read) / ms(raw);
}

/// A new id on an object that was never active, as an additive scene load brings them: the next
/// registration pass has to look at every id in memory again.
void addSleepingId(Setup& s) {
  static int counter = 0;
  GameObject* object = s.world->createGameObject("Sleeping", s.world->scenes().activeScene());
  object->setActive(false);
  object->addComponent<LSS_UID>()->m_uniqueId = "sleeping-" + std::to_string(++counter);
}

/// Puts the world back to just after its scene was loaded: every id registered by its own load,
/// nothing read, no target resolved, no lightmap texture or scenario material in memory.
void afterSceneLoad(Setup& s) {
  clearScenarioCache(*s.world);
  s.loader->lightingScenariosData.reset();
  RenderState::of(*s.world).setLightmaps({});
  s.world->assets().releaseResources();
  addSleepingId(s);
}

void BM_FirstLoad(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    state.PauseTiming();
    afterSceneLoad(s);
    state.ResumeTiming();
    s.loader->Load();
    state.PauseTiming();
    s.settle();
    state.ResumeTiming();
  }
}

void BM_FirstLoadPreloaded(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    state.PauseTiming();
    afterSceneLoad(s);
    s.loader->PreloadScenario("Bench");
    state.ResumeTiming();
    s.loader->Load();
    state.PauseTiming();
    s.settle();
    state.ResumeTiming();
  }
}

void BM_LoadAgain(benchmark::State& state) {
  Setup& s = setup();
  s.loader->Load();
  s.settle();
  for (auto _ : state) {
    s.loader->Load();
    state.PauseTiming();
    s.settle();
    state.ResumeTiming();
  }
}

void BM_SwitchPrepared(benchmark::State& state) {
  Setup& s = setup();
  const simdjson::padded_string json(s.text);
  simdjson::dom::parser parser;
  ScenarioPreparation& queue = ScenarioPreparation::of(*s.world);
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  double raw = 0, load = 0, frames = 0, longest = 0, longestBudgeted = 0, start = 0, takeBack = 0, reading = 0;
  for (auto _ : state) {
    state.PauseTiming();
    afterSceneLoad(s);
    queue.request("Bench");
    // The frames before the switch: each runs the queue once (the frame's other work is the same
    // with or without it). The reading thread is given until the next frame, as a 13.9 ms frame
    // gives it (its read takes less).
    int frame = 0;
    while (!queue.idle()) {
      const auto f0 = Clock::now();
      queue.runFrame(*s.world);
      const double piece = ms(Clock::now() - f0);
      longest = std::max(longest, piece);
      if (frame == 0) start += piece;
      if (frame == 1) takeBack += piece;
      if (queue.counters().lastFrameRecords > 0) longestBudgeted = std::max(longestBudgeted, piece);
      const auto r0 = Clock::now();
      queue.waitForRead();
      reading += ms(Clock::now() - r0);
      ++frames;
      ++frame;
    }
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(rawParse(parser, json));
    const auto t1 = Clock::now();
    raw += ms(t1 - t0);
    state.ResumeTiming();
    const auto t2 = Clock::now();
    s.loader->Load();
    load += ms(Clock::now() - t2);
    state.PauseTiming();
    s.settle();
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["raw_ms"] = raw / n;
  state.counters["switch_ms"] = load / n;
  state.counters["prep_frames"] = frames / n;
  state.counters["start_frame_ms"] = start / n;
  state.counters["take_back_frame_ms"] = takeBack / n;
  state.counters["reader_wait_ms"] = reading / n;
  state.counters["longest_piece_ms"] = longest;
  state.counters["longest_lookup_piece_ms"] = longestBudgeted;
}

void BM_SwitchWhileReading(benchmark::State& state) {
  Setup& s = setup();
  ScenarioPreparation& queue = ScenarioPreparation::of(*s.world);
  const std::uint64_t takenBefore = queue.counters().readsTaken;
  for (auto _ : state) {
    state.PauseTiming();
    afterSceneLoad(s);
    queue.request("Bench");
    queue.runFrame(*s.world); // handed over
    state.ResumeTiming();
    s.loader->Load();
    state.PauseTiming();
    while (!queue.idle()) queue.runFrame(*s.world);
    s.settle();
    state.ResumeTiming();
  }
  state.counters["reads_waited_for"] =
      static_cast<double>(queue.counters().readsTaken - takenBefore) / static_cast<double>(state.iterations());
}

// --- parts of a first load ----------------------------------------------------------------------

void BM_PartTextAsset(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    auto* text = Resources::load<TextAsset>(*s.world, "Bench/mapconfig");
    benchmark::DoNotOptimize(text);
    Resources::unloadAsset(*s.world, text);
  }
}

void BM_PartFileRead(benchmark::State& state) {
  const fs::path path = setup().base / "Resources" / "Bench" / "mapconfig.txt";
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    benchmark::DoNotOptimize(text);
  }
}

void BM_PartRegistrationPass(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    state.PauseTiming();
    addSleepingId(s);
    state.ResumeTiming();
    s.loader->RegisterAllUIDs();
  }
}

BENCHMARK(BM_RawParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawParseOnDemand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadScenario)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOverRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReflected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLoadPreloaded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchPrepared)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchWhileReading)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartTextAsset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartFileRead)->Unit(benchmark::kMillisecond);
// A fixed count: each iteration adds an object, and a pass now costs so little that the default
// would add hundreds of thousands.
BENCHMARK(BM_PartRegistrationPass)->Unit(benchmark::kMicrosecond)->Iterations(5000);

} // namespace
