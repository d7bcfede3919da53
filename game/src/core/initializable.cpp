/*
 * Defines the reflected type of AInitializable and exposes Init by name.
 */
#include "zoq/game/core/initializable.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(AInitializable, "zoq::game::AInitializable") { t.method<&AInitializable::Init>("Init"); }

} // namespace zoq::game
