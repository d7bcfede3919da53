/*
 * Turns log records into lines, prints them, and keeps a progress line from mixing with them.
 * LogPrinter builds each record in a reused string and writes it with one buffered call, so some
 * failures appear only at flush, which should come before the run's result is decided. It holds a
 * plain pointer to Progress, which has to outlive its use by write.
 */
#include "run_output.hpp"

#include "zoq/engine/reflect/json.hpp"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace zoq::app {
namespace {

// Output over 95 characters is cut, so text of unbounded length, such as messages, is appended
// separately.
void appendf(std::string& out, const char* format, auto... values) {
  char buffer[96];
  const int length = std::snprintf(buffer, sizeof buffer, format, values...);
  if (length > 0)
    out.append(buffer,
               static_cast<std::size_t>(length) < sizeof buffer ? static_cast<std::size_t>(length) : sizeof buffer - 1);
}

} // namespace

void appendTextRecord(const LogRecord& record, std::string& out) {
  // The widths add up to kTextPrefixWidth: 6 + 1 + 9 + 1 + 7 + 1 = 25. Change both together; a
  // wider value shifts its own first line.
  appendf(out, "%6" PRId64 " %9.4f %-7s ", static_cast<std::int64_t>(record.frame), record.time,
          logLevelName(record.level));
  const std::string& message = record.message;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = message.find('\n', start);
    if (end == std::string::npos) {
      out.append(message, start, std::string::npos);
      break;
    }
    out.append(message, start, end - start);
    out.push_back('\n');
    out.append(kTextPrefixWidth, ' ');
    start = end + 1;
  }
  out.push_back('\n');
}

void appendJsonRecord(const LogRecord& record, std::string& out) {
  appendf(out, "{\"frame\": %" PRId64 ", \"time\": %.4f, \"level\": \"%s\", \"message\": \"",
          static_cast<std::int64_t>(record.frame), record.time, logLevelName(record.level));
  out += JsonWriter::escape(record.message);
  out += "\"}\n";
}

std::string contentErrorText(const ContentError& error) {
  std::string text = "zoq: ";
  if (!error.file().empty()) text += error.file() + ": ";
  if (!error.place().empty()) text += error.place() + ": ";
  text += error.message();
  return text;
}

// --- Progress -------------------------------------------------------------------------------

namespace {
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
constexpr std::int64_t kFramesBetweenClockReads = 256;
} // namespace

// lastDraw_ copies started_, so started_ has to stay declared before it.
Progress::Progress(std::FILE* terminal, bool sharesScreenWithLog)
    : terminal_(terminal), started_(std::chrono::steady_clock::now()), lastDraw_(started_),
      enabled_(terminal != nullptr && isatty(fileno(terminal)) != 0), sharesScreen_(sharesScreenWithLog) {}

void Progress::frameDone(std::int64_t frame, double time, std::int64_t lastFrame) {
  // The clock is read on one frame in 256, so slow frames also delay redraws.
  if (!enabled_ || frame % kFramesBetweenClockReads != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - started_ < kQuietStart || now - lastDraw_ < kRedrawEvery) return;
  lastDraw_ = now;
  const double wall = std::chrono::duration<double>(now - started_).count();
  if (sharesScreen_) std::fflush(stdout); // keep the log lines above the progress line
  // \r returns to the line's start and \033[K clears leftovers of a longer line. 120 s simulated
  // in 4 s shows 30x.
  std::fprintf(terminal_, "\rzoq: frame %" PRId64 " of at most %" PRId64 ", %.1f s simulated, %.0fx real time\033[K",
               frame, lastFrame, time, wall > 0.0 ? time / wall : 0.0);
  std::fflush(terminal_);
  shown_ = true;
}

void Progress::hide() {
  if (!shown_) return;
  std::fputs("\r\033[K", terminal_);
  std::fflush(terminal_);
  shown_ = false;
}

// --- LogPrinter -----------------------------------------------------------------------------

LogPrinter::LogPrinter(std::FILE* out, LogFormat format, Progress* progress)
    : out_(out), format_(format), progress_(progress) {
  line_.reserve(256);
}

void LogPrinter::write(const LogRecord& record) {
  line_.clear();
  if (format_ == LogFormat::Jsonl)
    appendJsonRecord(record, line_);
  else
    appendTextRecord(record, line_);
  // This precedes the failure test, so the progress line is cleared even when nothing more is
  // printed.
  if (progress_ != nullptr && progress_->shown() && progress_->sharesScreenWithLog()) progress_->hide();
  if (failed_) return;
  if (std::fwrite(line_.data(), 1, line_.size(), out_) != line_.size()) noteFailure();
}

bool LogPrinter::flush() {
  // ferror stays set after an earlier stream error, so a flush that succeeds cannot hide it.
  if (!failed_ && (std::fflush(out_) != 0 || std::ferror(out_) != 0)) noteFailure();
  return !failed_;
}

void LogPrinter::noteFailure() {
  failed_ = true;
  // errno is saved at once, before later calls can change it.
  errno_ = errno;
}

std::string LogPrinter::failureText() const {
  return std::string("zoq: cannot write the log to standard output: ") +
         (errno_ != 0 ? std::strerror(errno_) : "the write failed");
}

} // namespace zoq::app
