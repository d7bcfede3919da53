#pragma once
// `zoq bindings`: the timeline controller's authoring operations, run on a project's files
// (docs/authoring.md).

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zoq::app {

enum class BindingsOperation { Save, UpdateNames, ResetNames, Convert, RemoveAll, List };

/// The subcommand's name ("save", "update-names", ...).
const char* bindingsOperationName(BindingsOperation operation);

struct BindingsOptions {
  BindingsOperation operation = BindingsOperation::List;
  std::filesystem::path project;
  /// The scene holding the timeline player, by name.
  std::string scene;
  /// Path of the player's object in that scene ("/Timeline").
  std::string player;
  /// More scenes to load, by name, beside the ones the timeline's data lists.
  std::vector<std::string> load;
  /// "TRACK=SCENE:/Path": binds a track to an object (or the object's component the track drives).
  std::vector<std::string> bind;
  /// Tracks to leave unbound, whatever their records say.
  std::vector<std::string> unbind;
  /// save: name every track anew, from 0, before saving.
  bool resetNames = false;
  /// Bind the tracks from their saved records before the operation (save, convert, list).
  bool resolve = true;
  /// reset-names: go on although records of the timeline would no longer match their tracks.
  bool force = false;
  /// Report what would be written, write nothing.
  bool dryRun = false;
};

/// Runs one operation; returns the exit code. What it did goes to `out`, errors and notes to `err`.
int runBindings(const BindingsOptions& options, std::FILE* out = stdout, std::FILE* err = stderr);

} // namespace zoq::app
