#pragma once
// What `zoq run` prints: the log on stdout (text or JSON lines), a progress line on a terminal's
// stderr, and the one-line error messages.

#include "command_line.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/log.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zoq::app {

/// Width of the text record's prefix ("frame time level "), where continuation lines start.
inline constexpr std::size_t kTextPrefixWidth = 25;

/// Appends one text record: frame (6 wide), game time in seconds with 4 decimals (9 wide), level
/// (7 wide), message; each further line of the message is indented to the message column.
void appendTextRecord(const LogRecord& record, std::string& out);
/// Appends one JSON-lines record: {"frame": F, "time": T, "level": "L", "message": "M"}.
void appendJsonRecord(const LogRecord& record, std::string& out);

/// "zoq: <file>: <place>: <message>" (parts that are empty are left out).
std::string contentErrorText(const ContentError& error);

/// A one-line progress report on a terminal's stderr, redrawn at most a few times a second once
/// a run has lasted a moment. Inert when stderr is not a terminal.
class Progress {
public:
  Progress(std::FILE* terminal, bool sharesScreenWithLog);
  ~Progress() { hide(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  /// Called after each frame; cheap when nothing is drawn.
  void frameDone(std::int64_t frame, double time, std::int64_t lastFrame);
  /// Erases the line (before other output goes to the screen).
  void hide();
  [[nodiscard]] bool shown() const { return shown_; }
  [[nodiscard]] bool sharesScreenWithLog() const { return sharesScreen_; }

private:
  std::FILE* terminal_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point lastDraw_;
  bool enabled_;
  bool sharesScreen_;
  bool shown_ = false;
};

/// Writes log records to a stream in the chosen format. Every write is checked: after the first
/// one that fails nothing more is written, and `failed()` says why, so the run can end with
/// exit code 1 instead of reporting success with a log cut short.
class LogPrinter {
public:
  LogPrinter(std::FILE* out, LogFormat format, Progress* progress);
  void write(const LogRecord& record);
  /// Hands what is buffered to the system; false when this or an earlier write failed.
  bool flush();
  [[nodiscard]] bool failed() const { return failed_; }
  /// "zoq: cannot write the log: <reason>".
  [[nodiscard]] std::string failureText() const;

private:
  void noteFailure();

  std::FILE* out_;
  LogFormat format_;
  Progress* progress_;
  std::string line_;
  bool failed_ = false;
  int errno_ = 0;
};

} // namespace zoq::app
