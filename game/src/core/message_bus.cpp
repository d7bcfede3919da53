#include "zoq/game/core/message_bus.hpp"

namespace zoq::game {

std::unordered_map<std::type_index, std::unique_ptr<IAbstractDispatcher>>& MessageBus::subscribers() {
  // Never destroyed: subscribers may still unsubscribe from destructors that run at exit.
  static auto* all = new std::unordered_map<std::type_index, std::unique_ptr<IAbstractDispatcher>>();
  return *all;
}

} // namespace zoq::game
