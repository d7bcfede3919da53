#include "zoq/game/tracks/track_family.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zoq::game {

bool approximately(float a, float b) {
  // Without the floor, a tolerance relative to the values would be 0 for two zeros, and 0 < 0 fails.
  constexpr float kFloor = 8.0f * std::numeric_limits<float>::denorm_min();
  return std::fabs(b - a) < std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)), kFloor);
}

void takeChangedDefault(float current, float assigned, float& defaultValue) {
  if (!approximately(current, assigned)) defaultValue = current;
}

void takeChangedDefault(bool current, bool assigned, bool& defaultValue) {
  if (current != assigned) defaultValue = current;
}

void takeChangedDefault(const std::string& current, const std::string& assigned, std::string& defaultValue) {
  if (current != assigned) defaultValue = current;
}

} // namespace zoq::game
