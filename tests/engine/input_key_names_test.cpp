// Key names are matched in any case, and only whole: a query never matches a longer or shorter
// held name.

#include "zoq/engine/engine.hpp"

#include <gmock/gmock.h>

namespace zoq {
namespace {

TEST(InputKeyNames, HeldKeysAreFoundInAnyCaseAndOnlyByTheirWholeName) {
  Input input;
  input.pressKey("Space");
  input.pressKey("left shift");
  input.beginFrame();
  struct Query {
    const char* name;
    bool held;
  };
  const Query queries[] = {{"space", true},   {"SPACE", true}, {"sPaCe", true}, {"Left Shift", true},   {"spac", false},
                           {"spaces", false}, {"left", false}, {"", false},     {"left shift ", false}, {"p", false}};
  for (const Query& q : queries) {
    EXPECT_EQ(input.getKey(q.name), q.held) << q.name;
    EXPECT_EQ(input.getKeyDown(q.name), q.held) << q.name;
    EXPECT_FALSE(input.getKeyUp(q.name)) << q.name;
  }
  input.releaseKey("SPACE");
  input.beginFrame();
  EXPECT_FALSE(input.getKey("space"));
  EXPECT_TRUE(input.getKeyUp("Space"));
  EXPECT_TRUE(input.getKey("LEFT SHIFT"));
}

} // namespace
} // namespace zoq
