#pragma once
// Layer masks: one bit per object layer (0..31), used by ray casts and camera culling.

#include "zoq/engine/reflect/reflection.hpp"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace zoq {

struct LayerMask {
  std::uint32_t value = 0;

  /// Every layer.
  static constexpr LayerMask everything() { return LayerMask{0xFFFFFFFFu}; }
  /// What a ray cast tests when it is given no mask: every layer but "Ignore Raycast" (2).
  static constexpr LayerMask defaultRaycastLayers() { return LayerMask{~(1u << 2)}; }
  /// The mask of one layer; empty for a layer outside 0..31.
  static constexpr LayerMask ofLayer(int layer) {
    return layer >= 0 && layer < 32 ? LayerMask{1u << static_cast<unsigned>(layer)} : LayerMask{};
  }

  /// Layer index of a name in the current world's project, or -1.
  static int nameToLayer(std::string_view name);
  /// Mask of the named layers of the current world; names that are not layers add nothing.
  static LayerMask getMask(std::initializer_list<std::string_view> names);

  [[nodiscard]] constexpr bool contains(int layer) const {
    return layer >= 0 && layer < 32 && (value & (1u << static_cast<unsigned>(layer))) != 0;
  }
  friend constexpr bool operator==(LayerMask, LayerMask) = default;
};

/// Content form: an integer (the bits; -1 for every layer) or a list of layer names of the
/// project. Written as the unsigned integer.
template <>
struct Codec<LayerMask> : PlainCopy<LayerMask> {
  static constexpr const char* kind = "layer mask";
  static void read(ReadContext& c, const JsonElement& e, LayerMask& v);
  static void write(WriteContext& c, JsonWriter& w, const LayerMask& v);
};

} // namespace zoq
