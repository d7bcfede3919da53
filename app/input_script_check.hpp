#pragma once
// Checking an input script against a project without running it (`zoq check --input`): what the
// reader refuses, then names the reader accepts but nothing answers to (keys, controller buttons
// and axes, locales) and calls that cannot be made (docs/check.md).

#include "input_script.hpp"

#include "zoq/engine/reflect/content_check.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zoq::app {

/// Whether the engine's input knows a key name (compared as the input compares it, without case).
bool isKnownKey(std::string_view key);
/// Whether a hand controller has a button, or an axis, of that name.
bool isKnownControllerButton(std::string_view button);
bool isKnownControllerAxis(std::string_view axis);

/// The mistakes of a script read from `file`: names that match nothing, calls whose target, type,
/// operation or argument is wrong in the checker's scenes. The reader's own refusal is the caller's.
/// What the checks registered for an operation find in a call's argument goes to the checker's own
/// findings.
std::vector<Finding> checkInputEvents(const std::vector<InputEvent>& events, const std::string& file,
                                      ContentChecker& checker);

} // namespace zoq::app
