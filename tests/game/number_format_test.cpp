/*
 * Pins the exact text that formatFixed and formatGeneral give, for doubles, floats and non-finite
 * values. The fixed cases come from a table of value, decimals and expected text, and a failing
 * row prints its value.
 */
#include "zoq/game/story/number_format.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace zoq::game {
namespace {

TEST(NumberFormat, FixedRoundsHalfAwayFromZeroOnTheShortestDecimalForm) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Ties go away from zero, so 0.5 gives 1 and 2.5 gives 3, where half-to-even would give 0 and 2.
  // A negative value that rounds to zero loses its sign, as -0.001 does.
  const Case cases[] = {
      {12.345, 2, "12.35"}, // the nearest double is 12.34499999999999886...
      {1.005, 2, "1.01"},
      {0.0, 2, "0.00"},
      {0.005, 2, "0.01"},
      {0.004999, 2, "0.00"},
      {9.995, 2, "10.00"},
      {99.999, 2, "100.00"},
      {-1.5, 2, "-1.50"},
      {-0.001, 2, "0.00"},
      {123456.789, 2, "123456.79"},
      {1e-7, 2, "0.00"},
      {2.5, 0, "3"},
      {0.5, 0, "1"},
      {7.0, 3, "7.000"},
      {1e20, 2, "100000000000000000000.00"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
      {std::numeric_limits<double>::infinity(), 2, "Infinity"},
      {-std::numeric_limits<double>::infinity(), 2, "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberFormat, FixedOfASingleRoundsOnItsOwnShortestForm) {
  EXPECT_EQ(formatFixed(12.345f, 2), "12.35");
  EXPECT_EQ(formatFixed(1.005f, 2), "1.01"); // as a double it would read 1.00499999523...
  EXPECT_EQ(formatFixed(0.3f, 2), "0.30");
}

TEST(NumberFormat, GeneralIsTheShortestTextThatReadsBack) {
  EXPECT_EQ(formatGeneral(12.5), "12.5");
  EXPECT_EQ(formatGeneral(0.0), "0");
  EXPECT_EQ(formatGeneral(0.1 + 0.2), "0.30000000000000004");
}

} // namespace
} // namespace zoq::game
