// A program that embeds the engine and keeps its world (and the project the world reads scenes
// from) in a static object until the process exits. The holder is made before the engine is first
// used, so it is destroyed after every static object the engine and the game make on first use:
// the world's destructor then still finds the object table, the type registry and the class-wide
// registries of the story. Runs the demo for a few simulated seconds so that every kind of object
// the demo makes is alive at exit. Exit code 0 means the process ended cleanly.
#include "zoq/engine/engine.hpp"
#include "zoq/game/game.hpp"

#include <cstdio>
#include <memory>

namespace {

struct Held {
  std::unique_ptr<zoq::Project> project;
  std::unique_ptr<zoq::World> world;
};

// Made during start-up, before main and before any table the engine makes on first use.
Held g_held;

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zoq_static_world_exit PROJECT\n");
    return 2;
  }
  zoq::registerEngineTypes();
  zoq::game::registerGameTypes();

  g_held.project = zoq::Project::open(argv[1]);
  zoq::WorldSettings settings;
  settings.fixedDeltaTime = 1.0 / 72.0;
  g_held.world = std::make_unique<zoq::World>(settings);
  g_held.project->install(*g_held.world);
  g_held.project->start(*g_held.world);
  for (int i = 0; i < 10 * 72; ++i) g_held.world->step();
  std::printf("zoq_static_world_exit: world held until exit\n");
  return 0;
}
