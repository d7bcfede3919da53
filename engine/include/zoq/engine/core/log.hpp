#pragma once
// The engine log: info, warning and error records, sent to every sink in order.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {

enum class LogLevel : std::uint8_t { Info, Warning, Error };
const char* logLevelName(LogLevel level);

struct LogRecord {
  LogLevel level = LogLevel::Info;
  std::string message;
  std::int64_t frame = 0;
  double time = 0.0;
};

class Log {
public:
  using Sink = std::function<void(const LogRecord&)>;

  /// Returns an id for removeSink.
  int addSink(Sink sink);
  void removeSink(int id);

  /// Frame and time stamped on records (set by the world each frame).
  void setClock(std::int64_t frame, double time) {
    frame_ = frame;
    time_ = time;
  }

  void write(LogLevel level, std::string message);
  void info(std::string message) { write(LogLevel::Info, std::move(message)); }
  void warning(std::string message) { write(LogLevel::Warning, std::move(message)); }
  void error(std::string message) { write(LogLevel::Error, std::move(message)); }

  /// Keeps every record in memory (tests read them back).
  void setCapture(bool capture) { capture_ = capture; }
  [[nodiscard]] const std::vector<LogRecord>& captured() const { return captured_; }
  void clearCaptured() { captured_.clear(); }

private:
  struct Entry {
    int id;
    Sink sink;
  };
  std::vector<Entry> sinks_;
  std::vector<LogRecord> captured_;
  int nextId_ = 1;
  bool capture_ = false;
  std::int64_t frame_ = 0;
  double time_ = 0.0;
};

/// Shorthands writing to the current world's log (stderr when there is no world).
namespace log {
void info(std::string message);
void warning(std::string message);
void error(std::string message);
} // namespace log

} // namespace zoq
