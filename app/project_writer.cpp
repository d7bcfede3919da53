#include "project_writer.hpp"

#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/core/error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zoq::app {
namespace {

namespace fs = std::filesystem;

std::string systemMessage(int error) { return std::error_code(error, std::generic_category()).message(); }

struct Pending {
  fs::path target;    // the real file
  fs::path temporary; // beside it
  std::string shown;  // the project-relative path, for messages
};

/// Writes `text` to a new file `path` and flushes it to disk.
void writeNewFile(const fs::path& path, const std::string& text, mode_t mode, const std::string& shown) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw WriteError("cannot write " + shown + ": " + systemMessage(errno));
  std::size_t written = 0;
  int failure = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // The umask narrowed the mode given to open(); the old file's permissions are the ones to keep.
  if (failure == 0 && ::fchmod(fd, mode) != 0) failure = errno;
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) throw WriteError("cannot write " + shown + ": " + systemMessage(failure));
}

} // namespace

void writeProjectFiles(const Project& project, const std::vector<ProjectFile>& files) {
  std::vector<Pending> pending;
  pending.reserve(files.size());
  for (const ProjectFile& file : files) {
    fs::path full;
    try {
      full = project.resolve(file.path, file.path, "");
    } catch (const ContentError& e) {
      throw ContentError(file.path, "", "not written: " + e.message());
    }
    std::error_code ec;
    // A link inside the folder is followed (resolve has checked where it leads).
    fs::path target = fs::weakly_canonical(full, ec);
    if (ec) throw WriteError("cannot write " + file.path + ": " + ec.message());
    pending.push_back(Pending{target, {}, file.path});
  }

  const auto removeTemporaries = [&pending] {
    for (const Pending& p : pending) {
      if (p.temporary.empty()) continue;
      std::error_code ignored;
      fs::remove(p.temporary, ignored);
    }
  };
  try {
    for (std::size_t i = 0; i < files.size(); ++i) {
      Pending& p = pending[i];
      mode_t mode = 0644;
      struct stat old {};
      if (::stat(p.target.c_str(), &old) == 0) mode = old.st_mode & 07777;
      const fs::path temporary = p.target.parent_path() / ("." + p.target.filename().string() + ".zoq-" +
                                                           std::to_string(::getpid()) + "-" + std::to_string(i));
      p.temporary = temporary; // removed on failure, also when it is half written
      writeNewFile(temporary, files[i].text, mode, p.shown);
    }
    for (Pending& p : pending) {
      if (::rename(p.temporary.c_str(), p.target.c_str()) != 0) {
        throw WriteError("cannot write " + p.shown + ": " + systemMessage(errno));
      }
      p.temporary.clear();
    }
  } catch (...) {
    removeTemporaries();
    throw;
  }
}

} // namespace zoq::app
