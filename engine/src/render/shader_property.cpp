/*
 * Hands out small integer ids for shader property names, with both directions sharing one
 * process-wide table that only grows, so an id keeps its meaning until the process ends.
 */
#include "zoq/engine/render/shader_property.hpp"

#include "zoq/engine/core/error.hpp"

#include <deque>
#include <functional>
#include <unordered_map>

namespace zoq::shader {
namespace {

struct Table {
  std::deque<std::string> names; // stable addresses: the map's keys view them
  std::unordered_map<std::string_view, std::int32_t> ids;
};

Table& table() {
  static Table instance; // process-wide, like the ids themselves
  return instance;
}

} // namespace

ShaderPropertyId propertyToId(std::string_view name) {
  Table& t = table();
  if (const auto it = t.ids.find(name); it != t.ids.end()) return ShaderPropertyId{it->second};
  const auto id = static_cast<std::int32_t>(t.names.size());
  t.names.emplace_back(name);
  // The key must view the stored copy, not `name`, whose buffer belongs to the caller and may be
  // gone by the next lookup.
  t.ids.emplace(t.names.back(), id);
  return ShaderPropertyId{id};
}

const std::string& propertyName(ShaderPropertyId id) {
  static const std::string none;
  const Table& t = table();
  if (!id.valid() || static_cast<std::size_t>(id.value) >= t.names.size()) return none;
  return t.names[static_cast<std::size_t>(id.value)];
}

} // namespace zoq::shader
