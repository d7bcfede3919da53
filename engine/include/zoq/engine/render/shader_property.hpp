#pragma once
// Shader property ids: a property name interned once for the whole process, so that code writing the
// same properties every frame finds them by an integer instead of comparing names. See
// docs/rendering.md.

#include <cstdint>
#include <string>
#include <string_view>

namespace zoq {

/// An interned shader property name. The default id names nothing.
struct ShaderPropertyId {
  std::int32_t value = -1;
  [[nodiscard]] bool valid() const { return value >= 0; }
  friend bool operator==(ShaderPropertyId, ShaderPropertyId) = default;
};

namespace shader {
/// The id of `name`, made on first use; the same name always gives the same id in a process.
ShaderPropertyId propertyToId(std::string_view name);
/// The name of an id ("" for an invalid id).
const std::string& propertyName(ShaderPropertyId id);
} // namespace shader

} // namespace zoq
