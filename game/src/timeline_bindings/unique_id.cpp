/*
 * Registers the UniqueId type and makes its uniqueId field reachable by name.
 */
#include "zoq/game/timeline_bindings/unique_id.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(UniqueId, "zoq::game::UniqueId") { t.field<&UniqueId::uniqueId>("uniqueId"); }

} // namespace zoq::game
