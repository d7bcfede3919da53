/*
 * Turns layer names into bit masks and converts masks from and to JSON. Names are looked up in the
 * current world, and without one nameToLayer gives -1. Reading takes an array of names or a
 * number, while writing emits a number.
 */
#include "zoq/engine/core/layer_mask.hpp"

#include "zoq/engine/core/world.hpp"

#include <string>

namespace zoq {

int LayerMask::nameToLayer(std::string_view name) {
  const World* world = World::currentOrNull();
  return world != nullptr ? world->nameToLayer(name) : -1;
}

LayerMask LayerMask::getMask(std::initializer_list<std::string_view> names) {
  LayerMask mask;
  for (std::string_view name : names) mask.value |= ofLayer(nameToLayer(name)).value;
  return mask;
}

void Codec<LayerMask>::read(ReadContext& c, const JsonElement& e, LayerMask& v) {
  if (json::kindOf(e) == json::Kind::Array) {
    LayerMask mask;
    json::readArray(
        c, e, [](std::size_t) {},
        [&](std::size_t, const JsonElement& item) {
          const std::string_view name = json::readStringView(c, item);
          const int layer = LayerMask::nameToLayer(name);
          if (layer < 0) c.fail("no layer is named \"" + std::string(name) + "\"");
          mask.value |= LayerMask::ofLayer(layer).value;
        });
    v = mask;
    return;
  }
  const std::int64_t raw = json::readInt(c, e);
  // Allows both the signed and the unsigned 32-bit range, so -1 and 4294967295 give the same mask.
  if (raw < -2147483648LL || raw > 4294967295LL) {
    c.fail("layer mask " + std::to_string(raw) + " does not fit 32 bits");
  }
  // Negative masks are the signed form of the same bits (-1 is every layer).
  v.value = static_cast<std::uint32_t>(raw & 0xFFFFFFFFLL);
}

void Codec<LayerMask>::write(WriteContext&, JsonWriter& w, const LayerMask& v) {
  // Widened to 64 bits so that a mask with only bit 31 set is written as 2147483648, not as a
  // negative number.
  w.value(static_cast<std::int64_t>(v.value));
}

} // namespace zoq
