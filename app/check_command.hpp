#pragma once
// `zoq check`: every check `zoq run` makes before its first frame, and more, without running
// (docs/check.md).

#include "command_line.hpp"

#include <cstdio>

namespace zoq::app {

/// Checks a project (and an input script); prints the findings to `out`. Returns 0 without errors
/// (nor warnings with --strict), kExitContent otherwise.
int runCheck(const CheckOptions& options, std::FILE* out = stdout, std::FILE* err = stderr);

} // namespace zoq::app
