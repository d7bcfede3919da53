#pragma once
// The story system's entry points.

namespace zoq::game {

/// Registers every game type in the name registry. Call once, after zoq::registerEngineTypes() and
/// before reading content.
void registerGameTypes();

} // namespace zoq::game
