/*
 * Routes messages to the current world's Log, or to stderr when there is no world. Log::write
 * stamps a record with frame_ and time_, passes it to the sinks in the order they were added and,
 * while capture_ is set, keeps it.
 */
#include "zoq/engine/core/log.hpp"

#include "zoq/engine/core/world.hpp"

#include <algorithm>
#include <cstdio>

namespace zoq {

const char* logLevelName(LogLevel level) {
  switch (level) {
  case LogLevel::Info: return "info";
  case LogLevel::Warning: return "warning";
  case LogLevel::Error: return "error";
  }
  return "info";
}

int Log::addSink(Sink sink) {
  const int id = nextId_++;
  sinks_.push_back(Entry{id, std::move(sink)});
  return id;
}

void Log::removeSink(int id) {
  std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
}

void Log::write(LogLevel level, std::string message) {
  LogRecord record{level, std::move(message), frame_, time_};
  // A sink must not add or remove sinks while it runs, because this loop walks sinks_ itself.
  for (const Entry& e : sinks_) e.sink(record);
  // Moved only after the sinks have used the record.
  if (capture_) captured_.push_back(std::move(record));
}

namespace log {
namespace {
void write(LogLevel level, std::string message) {
  if (World* world = World::currentOrNull()) {
    world->log().write(level, std::move(message));
  } else {
    std::fprintf(stderr, "%s: %s\n", logLevelName(level), message.c_str());
  }
}
} // namespace
void info(std::string message) { write(LogLevel::Info, std::move(message)); }
void warning(std::string message) { write(LogLevel::Warning, std::move(message)); }
void error(std::string message) { write(LogLevel::Error, std::move(message)); }
} // namespace log

} // namespace zoq
