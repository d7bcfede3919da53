#pragma once
// An identifier component that carries data only; nothing in the running game reads or fills it or
// its registry (editor tooling maintains them).

#include "zoq/engine/core/component.hpp"

#include <string>
#include <unordered_map>

namespace zoq::game {

class UniqueId final : public Behaviour {
  ZOQ_OBJECT(UniqueId, Behaviour)
public:
  std::string uniqueId;
  // Never destroyed, as every class-wide registry (a world may be destroyed after static objects).
  static inline std::unordered_map<std::string, Handle<UniqueId>>& allGuids =
      *new std::unordered_map<std::string, Handle<UniqueId>>;
};

} // namespace zoq::game
