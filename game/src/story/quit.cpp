/*
 * Asks the object's world to quit when QuitTheGame is called, directly or by its registered name.
 */
#include "zoq/game/story/quit.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/world.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(Quit, "zoq::game::Quit") { t.method<&Quit::QuitTheGame>("QuitTheGame"); }

void Quit::QuitTheGame() { gameObject().world().quit(); }

} // namespace zoq::game
