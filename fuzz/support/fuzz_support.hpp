#pragma once
// Shared parts of the fuzz targets: a scratch project folder per process, and the rule every
// target checks besides "no crash": bad input ends as a ContentError (or, for targets that run
// content, as an Error the engine would log), never as any other exception.

#include "zoq/engine/engine.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zoq::fuzz {

/// The bytes as text (the readers take text or files).
inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// A project folder made once per process under the temporary folder, removed at exit. It starts
/// as a copy of `fixture` (a folder of tests/fixtures or content/), or holds a project of one empty
/// scene when `fixture` is empty.
class ScratchProject {
public:
  explicit ScratchProject(const std::string& fixture = {});
  ~ScratchProject();
  ScratchProject(const ScratchProject&) = delete;
  ScratchProject& operator=(const ScratchProject&) = delete;

  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
  /// Replaces a file of the project (a project-relative path) with `bytes`.
  void write(const std::string& relative, std::string_view bytes) const;
  /// Opens the project afresh (project.json is read again).
  [[nodiscard]] std::unique_ptr<Project> open() const { return Project::open(folder_); }

private:
  std::filesystem::path folder_;
};

/// Registers every engine and game type (once).
void registerTypes();

/// Stops the process (a finding) on an exception other than the ones allowed.
[[noreturn]] void unexpected(const char* what);

/// Runs `body`; a ContentError is the expected end of bad input, anything else is a finding.
template <class F>
void contentErrorsOnly(F&& body) {
  try {
    body();
  } catch (const ContentError&) {
  } catch (const std::exception& e) {
    unexpected(e.what());
  }
}

/// The same for targets that run content: an Error (which the engine logs and goes on) is fine too.
template <class F>
void contentOrRunErrors(F&& body) {
  try {
    body();
  } catch (const ContentError&) {
  } catch (const Error&) {
  } catch (const std::exception& e) {
    unexpected(e.what());
  }
}

/// Loads one asset file of a scratch project into a fresh world, as a scene's reference would.
void loadAssetFile(const ScratchProject& project, const std::string& relative, const TypeInfo& type,
                   std::string_view bytes);

} // namespace zoq::fuzz
