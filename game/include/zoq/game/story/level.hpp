#pragma once
// A marker for the root of a level's content, with the lights below it.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/core/object.hpp"

#include <string>
#include <vector>

namespace zoq::game {

class Level final : public Behaviour {
  ZOQ_OBJECT(Level, Behaviour)
public:
  std::string ID;
  /// The lights on this object and its active descendants, filled by `Init`. Nothing in the story
  /// reads them; they are there for scene content.
  std::vector<Handle<Light>> lights;

  void Init();
};

} // namespace zoq::game
