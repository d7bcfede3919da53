#pragma once
// Assets: engine objects loaded from project files (timelines, materials, clips, data assets),
// owned by the world's asset database and found by project-relative path.

#include "zoq/engine/core/object.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zoq {

class Asset : public Object {
  ZOQ_OBJECT(Asset, Object)
public:
  Asset() = default;

  /// Project-relative path of the file it came from ("" for assets made at run time).
  [[nodiscard]] const std::string& path() const { return path_; }
  void setPath(std::string path) { path_ = std::move(path); }

  /// Checks the asset once its fields are read from a file; throws ContentError through `context`
  /// (whose place is the document root).
  virtual void validateContent(ReadContext& /*context*/) {}

  /// Loaded by resource path (released by unloading unused assets).
  [[nodiscard]] bool isResource() const { return resource_; }
  void setResource(bool resource) { resource_ = resource; }

private:
  std::string path_;
  bool resource_ = false;
};

/// A JSON-described data asset whose fields are its own reflected fields (the "type" member names
/// the concrete asset class).
class AssetDatabase {
public:
  AssetDatabase();
  ~AssetDatabase();
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;

  /// Asset already loaded from `path`, or null.
  [[nodiscard]] Object* find(std::string_view path) const;
  /// Takes ownership; replaces nothing (a path is loaded once).
  Object* add(std::string path, std::unique_ptr<Object> asset);
  /// Registers an object owned elsewhere (a template's root object, owned by the world).
  void addReference(std::string path, Object* object);
  /// Project-relative path an asset was registered under, or "".
  [[nodiscard]] std::string pathOf(const Object& object) const;
  /// Assets held, in load order.
  [[nodiscard]] const std::vector<Object*>& all() const { return order_; }
  /// Releases the assets loaded by resource path that are no longer in use (see `setUsageHook`).
  /// Returns how many were released.
  std::size_t releaseResources();
  /// Releases one asset loaded by resource path. False, and nothing happens, for any other object.
  bool releaseResource(Object& asset);
  /// Tells `releaseResources` what is still in use: the hook adds every object that live state
  /// refers to. Installed by the resource system; without a hook every resource is released.
  using UsageHook = std::function<void(std::unordered_set<const Object*>& inUse)>;
  void setUsageHook(UsageHook hook) { usageHook_ = std::move(hook); }
  void clear();

private:
  std::map<std::string, Object*, std::less<>> byPath_;
  std::vector<std::unique_ptr<Object>> owned_;
  std::vector<Object*> order_;
  UsageHook usageHook_;
};

} // namespace zoq
