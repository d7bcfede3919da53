/*
 * Keeps assets by path and in the order they were added, and releases the ones marked as
 * resources. byPath_ and order_ hold plain pointers, while owned_ owns what add was given.
 * Releasing removes an object's table entries before destroying it, so that no lookup leads to a
 * dead object.
 */
#include "zoq/engine/assets/asset.hpp"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace zoq {

ZOQ_DEFINE_ROOT_TYPE(Asset, "zoq::Asset", ::zoq::TypeKind::Asset) {}

AssetDatabase::AssetDatabase() = default;
AssetDatabase::~AssetDatabase() { clear(); }

Object* AssetDatabase::find(std::string_view path) const {
  auto it = byPath_.find(path);
  return it == byPath_.end() ? nullptr : it->second;
}

Object* AssetDatabase::add(std::string path, std::unique_ptr<Object> asset) {
  Object* raw = asset.get();
  // Must come before path is moved into the table; a path the asset already has is kept.
  if (auto* a = objectCast<Asset>(raw); a != nullptr && a->path().empty()) a->setPath(path);
  byPath_.emplace(std::move(path), raw);
  order_.push_back(raw);
  owned_.push_back(std::move(asset));
  return raw;
}

// The object is not owned here: the release functions leave it alone, and it must outlive its
// entries.
void AssetDatabase::addReference(std::string path, Object* object) {
  byPath_.emplace(std::move(path), object);
  order_.push_back(object);
}

std::string AssetDatabase::pathOf(const Object& object) const {
  for (const auto& [path, o] : byPath_)
    if (o == &object) return path;
  return {};
}

std::size_t AssetDatabase::releaseResources() {
  std::unordered_set<const Object*> inUse;
  // Without a hook the set stays empty, so each owned resource counts as unused.
  if (usageHook_) usageHook_(inUse);
  // One pass over each table for all the released assets (one search of every table per asset
  // made releasing many resources quadratic). They still go oldest first, after their entries.
  std::unordered_set<const Object*> released;
  std::vector<std::unique_ptr<Object>> dropped;
  std::vector<std::unique_ptr<Object>> kept;
  kept.reserve(owned_.size());
  for (std::unique_ptr<Object>& owned : owned_) {
    auto* asset = objectCast<Asset>(owned.get());
    if (asset != nullptr && asset->isResource() && !inUse.contains(asset)) {
      released.insert(owned.get());
      dropped.push_back(std::move(owned));
    } else {
      kept.push_back(std::move(owned));
    }
  }
  owned_ = std::move(kept);
  if (dropped.empty()) return 0;
  std::erase_if(byPath_, [&](const auto& entry) { return released.contains(entry.second); });
  std::erase_if(order_, [&](const Object* object) { return released.contains(object); });
  // The emptied pointers stay in the vector, so size() below still gives the number released.
  for (std::unique_ptr<Object>& asset : dropped) asset.reset();
  return dropped.size();
}

// Makes no usage check, so the caller must know that nothing still points to the object. An object
// that is not owned here or not marked as a resource is kept, and the result is false.
bool AssetDatabase::releaseResource(Object& object) {
  auto* asset = objectCast<Asset>(&object);
  if (asset == nullptr || !asset->isResource()) return false;
  auto it = std::find_if(owned_.begin(), owned_.end(), [&](const auto& owned) { return owned.get() == &object; });
  if (it == owned_.end()) return false;
  std::erase_if(byPath_, [&](const auto& entry) { return entry.second == &object; });
  std::erase(order_, &object);
  owned_.erase(it);
  return true;
}

void AssetDatabase::clear() {
  byPath_.clear();
  order_.clear();
  // Newest first, so an asset never outlives one it was made from.
  while (!owned_.empty()) owned_.pop_back();
}

} // namespace zoq
