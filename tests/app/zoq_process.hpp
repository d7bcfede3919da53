#pragma once
// Runs the built `zoq` binary and collects what it printed.

#include <filesystem>
#include <string>
#include <vector>

namespace zoq::testing {

struct ZoqRun {
  int exitCode = -1; // the signal number, negated, when the process was killed
  std::string out;
  std::string err;
};

/// Runs `zoq` with `args` (without the program name) in `workingDir` (the test's scratch folder
/// when empty), stdin closed.
ZoqRun runZoq(const std::vector<std::string>& args, const std::filesystem::path& workingDir = {});

/// A fresh empty folder for one test, removed when the object goes.
class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  /// Writes a file inside the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& text) const;

private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
std::vector<std::string> splitLines(const std::string& text);

/// One line of `zoq run`'s text log.
struct LogLine {
  int frame = 0;
  std::string level;
  std::string message;
};
/// The text log's lines (frame, time, level, message); other output is skipped.
std::vector<LogLine> parseTextLog(const std::string& out);

/// Fixture project folders of the app tests.
std::filesystem::path appFixture(const std::string& name);

} // namespace zoq::testing
