#pragma once
// Writing files back into a project folder: inside the folder only, each file replaced atomically.

#include <stdexcept>
#include <string>
#include <vector>

namespace zoq {
class Project;
}

namespace zoq::app {

struct ProjectFile {
  std::string path; // project-relative, as content names it
  std::string text;
};

/// A file could not be written (the disk, permissions): the message names it.
class WriteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Writes `files` into `project`'s folder.
///
/// Every path is checked first, as content paths are (`Project::resolve`: no absolute path, no "..",
/// no link leading out of the folder); a refused path throws ContentError before anything is
/// written. Each file is then written to a temporary file beside it and flushed to disk; only once
/// all of them are written are they renamed over the old files, in order, so a reader sees each
/// file either as it was or as it is now, never half written. A path that is a link (inside the
/// folder) is written where the link points, and the link stays. A file keeps its permissions.
/// Throws WriteError when the disk refuses; the temporary files are then removed.
void writeProjectFiles(const Project& project, const std::vector<ProjectFile>& files);

} // namespace zoq::app
