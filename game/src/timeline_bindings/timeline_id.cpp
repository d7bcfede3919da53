#include "zoq/game/timeline_bindings/timeline_id.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/random.hpp"
#include "zoq/engine/core/world.hpp"

#include <array>

namespace zoq::game {

ZOQ_DEFINE_TYPE(TimelineId, "zoq::game::TimelineId") {
  t.field<&TimelineId::Id>("Id");
  t.method<&TimelineId::Register>("Register");
}

namespace {

/// Identifiers come from a stream of their own, seeded from the world's seed: runs stay
/// reproducible, and adding an identifier to a scene doesn't change what other components draw.
class GuidSource final : public WorldExtension {
public:
  explicit GuidSource(World& world) : random(world.random().seed() ^ 0x9e3779b97f4a7c15ULL) {}
  Random random;
};

} // namespace

std::string TimelineId::NewGuid(World* world) {
  static Random processRandom(0x6a09e667f3bcc908ULL);
  Random& random = world != nullptr ? world->extension<GuidSource>().random : processRandom;

  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const std::uint32_t bits = random.next();
    for (std::size_t b = 0; b < 4; ++b) bytes[i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  // A version 4 (random) identifier of the standard variant.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0fU) | 0x40U);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3fU) | 0x80U);

  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0fU];
  }
  return text;
}

TimelineId::TimelineId() : Id(NewGuid(World::currentOrNull())) {}

void TimelineId::Register() {
  IdMap[Id] = &gameObject();
  ++LastUpdate;
}

void TimelineId::awake() { Register(); }

void TimelineId::onDestroy() {
  // By identifier: when two objects share one, destroying either takes it out for both.
  IdMap.erase(Id);
  ++LastUpdate;
}

void TimelineId::ResetRegistry() {
  IdMap.clear();
  LastUpdate = 0;
}

} // namespace zoq::game
