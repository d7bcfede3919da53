#pragma once
// The engine's own error types.

#include <stdexcept>
#include <string>

namespace zoq {

/// A failure of the running game logic that ends the current operation (logged by the caller).
class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// An operation called by name got an argument of the wrong kind.
class ArgumentError : public Error {
public:
  using Error::Error;
};

/// Bad content: malformed or invalid project data. Carries the file and the place in it.
/// A content error ends the run (`zoq run` exits with 3).
class ContentError : public std::runtime_error {
public:
  ContentError(std::string file, std::string place, const std::string& message);

  [[nodiscard]] const std::string& file() const { return file_; }
  /// JSON pointer ("/objects/2/components/0") or "line L, column C" for syntax errors; may be empty.
  [[nodiscard]] const std::string& place() const { return place_; }
  [[nodiscard]] const std::string& message() const { return message_; }

private:
  std::string file_;
  std::string place_;
  std::string message_;
};

} // namespace zoq
