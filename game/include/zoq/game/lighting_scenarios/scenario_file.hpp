#pragma once
// Reading scenario files. The loader uses these; tools and benchmarks may call them directly.

#include "zoq/engine/core/error.hpp"
#include "zoq/game/lighting_scenarios/lss_models.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {
class World;
}

namespace zoq::game {

/// A lighting scenario's own files are missing or bad: the scenario file, or a texture or material
/// it names. Nothing was changed by the load that raised it.
class ScenarioFileError : public ContentError {
public:
  using ContentError::ContentError;
  explicit ScenarioFileError(const ContentError& error) : ContentError(error.file(), error.place(), error.message()) {}
};

/// Reads a scenario file's text into records, checking every member's type (numbers that fit,
/// integers where integers go). Members it does not know, repeats of a member (the first counts)
/// and a `shadows` outside 0..2 (the default stays) are skipped with one warning per member name and
/// record kind, naming the file and the first place, so that files of newer tools still apply. Throws ContentError
/// naming `file` and the place: a JSON pointer ("/rendererInfos/12/lightmapOffsetScale/x"), or the
/// line and column of a syntax error. When `spareCapacity` bytes past the end of `text` may be
/// read (the spare capacity of a string, say), the parser reads the text in place instead of
/// copying it.
LightingScenarioModel readScenario(std::string_view text, const std::string& file, std::size_t spareCapacity = 0);
/// The same, keeping the warnings in `warnings` instead of logging them. Touches nothing shared (no
/// log, no world): a scenario can be read this way on any thread.
LightingScenarioModel readScenario(std::string_view text, const std::string& file, std::size_t spareCapacity,
                                   std::vector<std::string>& warnings);

/// Checks what applying needs beyond the types: `lightmaps` present, `lightmapsDir` and
/// `lightmapsShadow` present unless `lightmapsMode` is 0, and every texture and material it names
/// inside Resources/ once joined to `folder`. Throws ScenarioFileError naming `file` and the place.
void validateScenario(const LightingScenarioModel& model, std::string_view folder, const std::string& file);

/// Writes a scenario in the file format (fields in record order, an absent array as null).
std::string writeScenario(const LightingScenarioModel& model, bool pretty = true);

/// Forgets the scenarios a world's loaders have read (the next load reads its file again).
void clearScenarioCache(World& world);

} // namespace zoq::game
