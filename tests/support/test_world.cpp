/*
 * Sets up the world a test runs in: types are registered first, then a World is created with its
 * log captured, so that messages() can read back what the frames stepped by run() logged.
 */
#include "test_world.hpp"

#include "zoq/game/game.hpp"

namespace zoq::testing {

void registerAllTypes() {
  // A function-local static is initialised once, so later fixtures skip the lambda.
  static const bool done = [] {
    registerEngineTypes();
    game::registerGameTypes();
    return true;
  }();
  (void)done;
}

TestWorld::TestWorld() {
  registerAllTypes();
  world_ = std::make_unique<World>();
  world_->log().setCapture(true);
}

std::vector<std::string> TestWorld::messages() const {
  std::vector<std::string> out;
  for (const LogRecord& r : world_->log().captured()) out.push_back(r.message);
  return out;
}

std::vector<std::string> TestWorld::messages(LogLevel level) const {
  std::vector<std::string> out;
  for (const LogRecord& r : world_->log().captured())
    if (r.level == level) out.push_back(r.message);
  return out;
}

void TestWorld::run(int frames) {
  for (int i = 0; i < frames; ++i) world_->step();
}

Scene& TestWorld::testScene() {
  if (Scene* scene = world_->scenes().sceneByName("Test")) return *scene;
  return world_->scenes().createLoadedScene("Test");
}

} // namespace zoq::testing
