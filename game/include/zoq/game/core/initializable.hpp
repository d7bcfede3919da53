#pragma once
// Base of components that need set-up once their object template has been instantiated: the
// load-template step calls Init() on every one of them in the new copy.

#include "zoq/engine/core/component.hpp"

namespace zoq::game {

class AInitializable : public Behaviour {
  ZOQ_OBJECT(AInitializable, Behaviour)
public:
  /// Runs after the template copy exists, with every object of the copy in place.
  virtual void Init() {}
};

} // namespace zoq::game
