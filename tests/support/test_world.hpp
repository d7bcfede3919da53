#pragma once
// A world for tests: every engine and game type registered, the log captured.

#include "zoq/engine/engine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zoq::testing {

/// Registers all engine and game types (once per process).
void registerAllTypes();

class TestWorld : public ::testing::Test {
protected:
  TestWorld();

  World& world() { return *world_; }
  /// Messages logged so far, oldest first.
  std::vector<std::string> messages() const;
  std::vector<std::string> messages(LogLevel level) const;
  void clearLog() { world_->log().clearCaptured(); }
  /// Runs `frames` frames.
  void run(int frames = 1);
  /// A loaded, active scene named "Test" to put objects in (created on first use).
  Scene& testScene();

  std::unique_ptr<World> world_;
};

} // namespace zoq::testing
