#pragma once
// The story's own content checks for `zoq check` (see zoq/engine/reflect/content_check.hpp): level
// IDs against the build list, lighting scenario folders and their unique IDs, timeline binding
// records and the tracks of the timelines chapters play. Each subsystem adds its checks to
// registerContentChecks().

namespace zoq::game {

/// Registers every check of the game's content types (after registerGameTypes()). Idempotent.
void registerContentChecks();

} // namespace zoq::game
