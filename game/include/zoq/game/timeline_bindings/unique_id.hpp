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
  static inline std::unordered_map<std::string, Handle<UniqueId>> allGuids;
};

} // namespace zoq::game
