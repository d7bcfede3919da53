// A routine that ends on bad content passes the error to whoever started or resumed it; a caller
// that handles it and goes on must not keep the routine's frame alive.

#include "probe.hpp"
#include "test_world.hpp"

#include "zoq/engine/core/error.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace zoq::testing {
namespace {

Routine failsWithBadContent(std::shared_ptr<int> held, bool waitFirst) {
  if (waitFirst) co_await NextFrame{};
  if (held) throw ContentError("Resources/Broken.json", "/0", "broken asset");
}

class RoutineContentError : public TestWorld {};

TEST_F(RoutineContentError, TheFrameOfARoutineEndedByBadContentIsReleased) {
  Probe* owner = world().createGameObject("Owner", &testScene())->addComponent<Probe>();
  for (const bool waitFirst : {false, true}) {
    SCOPED_TRACE(waitFirst ? "after a wait" : "before its first wait");
    auto held = std::make_shared<int>(1);
    try {
      owner->startRoutine(failsWithBadContent(held, waitFirst));
      if (waitFirst) run(1);
      ADD_FAILURE() << "the content error did not reach the caller";
    } catch (const ContentError& e) {
      EXPECT_STREQ(e.what(), "Resources/Broken.json: /0: broken asset");
    }
    EXPECT_EQ(held.use_count(), 1) << "the routine's frame still holds its arguments";
    run(1);
    EXPECT_EQ(world().routineCount(), 0u);
  }
}

} // namespace
} // namespace zoq::testing
