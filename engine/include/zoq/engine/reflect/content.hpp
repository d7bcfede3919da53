#pragma once
// Content: a project folder with project.json, scene files, asset files and a Resources/ folder.
// See docs/content-format.md.
//
// Every path read from content is resolved inside the project folder (or, for resource paths,
// inside Resources/); anything else is refused with a ContentError.

#include "zoq/engine/reflect/json.hpp"
#include "zoq/engine/core/scene.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {

class World;
class GameObject;
class TypeInfo;

struct HeadsetSettings {
  bool present = false;
  std::string runtimeName = "Headless";
  float eyeTextureResolutionScale = 1.0f;
};

struct ProjectSettings {
  std::string name;
  std::vector<BuildScene> scenes;      // build order
  std::string startScene;              // defaults to the first scene of the list
  std::vector<std::string> locales;    // locale asset paths or codes, as the project lists them
  std::string startupLocale;
  std::array<std::string, 32> layers;  // "" for unnamed layers
  std::vector<std::string> tags;
  HeadsetSettings headset;
};

class Project final : public SceneSource {
public:
  /// Opens a project folder: reads and checks project.json. Throws ContentError.
  static std::unique_ptr<Project> open(const std::filesystem::path& folder);
  ~Project() override;

  [[nodiscard]] const ProjectSettings& settings() const { return settings_; }
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

  /// Resolves a project-relative path (as written in `file` at `place`) to a file inside the
  /// project; refuses absolute paths, "..", and links leaving the folder.
  [[nodiscard]] std::filesystem::path resolve(std::string_view relative, const std::string& file,
                                              const std::string& place) const;
  /// The same inside Resources/, for resource paths.
  [[nodiscard]] std::filesystem::path resolveResource(std::string_view relative, const std::string& file,
                                                      const std::string& place) const;
  /// `resolveResource`, also telling whether a regular file is there (a link followed). A folder is
  /// resolved once for all the files in it, so this costs one look at the file itself.
  [[nodiscard]] std::filesystem::path resolveResourceFile(std::string_view relative, const std::string& file,
                                                          const std::string& place, bool& regular) const;

  /// Puts the project into a world: build list, scene source, layer names, headset settings.
  void install(World& world);
  /// Gives the world's localization package the project's locales (asset files loaded, bare codes
  /// made into locales) and its start-up locale. Separate from `install` so that tools that only
  /// edit scenes make no locale objects (see docs/localization.md). Throws ContentError.
  void installLocales(World& world);
  /// Builds every scene of the build list once, detached, and throws the first ContentError.
  void validate(World& world);
  /// Loads the start scene (synchronously, during the next frame).
  void start(World& world);

  /// Asset at a project-relative path, loaded once into the world's asset database.
  Object* loadAsset(World& world, std::string_view path, const TypeInfo& expected,
                    const std::string& file = {}, const std::string& place = {});

  void buildScene(const BuildScene& entry, Scene& scene, World& world) override;

  /// Project-relative text of a path inside the project.
  [[nodiscard]] std::string relativeName(const std::filesystem::path& path) const;

private:
  explicit Project(std::filesystem::path folder);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path folder_;
  ProjectSettings settings_;
};

/// Registers a reader for an asset file kind, by file name ending (".wav"). Assets without a
/// registered ending are JSON files whose "type" member names a reflected asset class.
using AssetReader = std::unique_ptr<Object> (*)(Project& project, World& world, const std::filesystem::path& file,
                                                const std::string& displayName);
void registerAssetReader(std::string ending, AssetReader reader);

/// Serialises a scene's objects in the scene file format (used by tests and authoring commands).
std::string writeScene(const Scene& scene);

/// Serialises a data asset in the asset file format: {"type": ..., then every reflected field}, with
/// references as scene files write them (assets by path, a timeline's track as
/// "<timeline path>#/tracks/<index>"), through the current world's asset database. Throws Error for
/// an object that is not an asset and for assets read from other file kinds (.wav).
std::string writeAsset(const Object& asset);

} // namespace zoq
