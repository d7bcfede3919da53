#pragma once
// `zoq run`: plays a project headlessly with a fixed frame step.

#include "command_line.hpp"

#include <cstdint>
#include <string>

namespace zoq::app {

/// Runs a story with the given options; returns the exit code. The log goes to stdout, errors and
/// notes to stderr.
int runStory(const RunOptions& options);

/// File name of the snapshot written after frame `frame`: "snapshot-<frame>.json".
std::string snapshotFileName(std::int64_t frame);

} // namespace zoq::app
