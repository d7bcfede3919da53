#pragma once
// Checking an input script against a project without running it (`zoq check --input`): what the
// reader refuses (names, types, operations and argument kinds, as `zoq run` refuses them), then what
// only the project can tell: locales, the objects calls name, and the operations' argument checks
// (docs/check.md).

#include "input_script.hpp"

#include "zoq/engine/reflect/content_check.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zoq::app {

/// The mistakes of a script read from `file` that the reader cannot see: locales the project does
/// not list, calls whose object is in no scene or lacks the component. The reader's own refusal is the caller's.
/// What the checks registered for an operation find in a call's argument goes to the checker's own
/// findings.
std::vector<Finding> checkInputEvents(const std::vector<InputEvent>& events, const std::string& file,
                                      ContentChecker& checker);

} // namespace zoq::app
