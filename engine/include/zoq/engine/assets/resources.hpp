#pragma once
// Assets loaded at run time by resource path, from the project's Resources/ folder: text assets,
// textures, materials and other data assets. See docs/resources.md.
//
//   TextAsset* config = Resources::load<TextAsset>(world, "Scenarios/Day/mapconfig");
//   if (config == nullptr) { ...the caller reports it... }
//
// A resource path is relative to Resources/, separated by "/", and names a file without its
// ending. Paths that would leave Resources/ (absolute, "..", a link leading out) are refused with
// a zoq::Error naming them; a path that names no file gives null, and nothing is logged.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace zoq {

class AsyncOperation;
class Project;
class World;

/// The text of a file (.txt, .json, .bytes, .csv, .xml, .yaml), without a leading UTF-8 byte-order
/// mark. Named after the file without its ending.
class TextAsset final : public Asset {
  ZOQ_OBJECT(TextAsset, Asset)
public:
  std::string text;
};

class Resources {
public:
  /// The project whose Resources/ folder a world loads from (`Project::install` sets it). The
  /// project must outlive its use.
  static void setProject(World& world, Project* project);
  [[nodiscard]] static Project* project(World& world);

  /// The asset at `path` of type `type` (or a type derived from it), loaded on first use and then
  /// held by the world's asset database; null when no file of that type is there. Throws Error when
  /// the path leaves Resources/, when no project is installed, or when `type` is not an asset
  /// type; ContentError when the file is bad content.
  static Object* load(World& world, std::string_view path, const TypeInfo& type);
  template <class T>
  static T* load(World& world, std::string_view path) {
    return static_cast<T*>(load(world, path, T::staticType()));
  }

  /// Releases one asset loaded by resource path at once (handles to it read as empty). False, and
  /// nothing happens, for an object that was not loaded that way.
  static bool unloadAsset(World& world, Object* asset);
  /// Releases, at the next scene phase, every resource that nothing refers to any more (see
  /// docs/resources.md for what counts as a reference), and the unused material instances.
  static std::shared_ptr<AsyncOperation> unloadUnusedAssets(World& world);
};

/// Registers the ".txt" asset reader (text assets named in content). Part of registerEngineTypes().
void registerResources();

} // namespace zoq
