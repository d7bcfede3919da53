#include "zoq/game/timeline_bindings/timeline_track_binding.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/prefetch.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/timeline_bindings/scene_root_index.hpp"
#include "zoq/game/timeline_bindings/transform_extension.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace zoq::game {

ZOQ_DEFINE_RECORD(TimelineTrackBinding, "zoq::game::TimelineTrackBinding") {
  t.field<&TimelineTrackBinding::streamName>("streamName");
  t.field<&TimelineTrackBinding::objectName>("objectName");
  t.field<&TimelineTrackBinding::rootName>("rootName");
  t.field<&TimelineTrackBinding::objectPath>("objectPath");
  t.field<&TimelineTrackBinding::type>("type");
  t.field<&TimelineTrackBinding::sceneName>("sceneName");
  t.field<&TimelineTrackBinding::streamObject>("streamObject");
  t.field<&TimelineTrackBinding::streamObjectID>("streamObjectID");
  t.field<&TimelineTrackBinding::playableAsset>("playableAsset");
}

TimelineTrackBinding::TimelineTrackBinding(const GameObject& gameObject, const TypeInfo& boundType, Object* pa,
                                           const TrackOutput& pb) {
  const Scene* scene = gameObject.scene();
  sceneName = scene != nullptr ? scene->sceneName() : std::string();
  objectName = gameObject.name();
  rootName = TransformExtension::GetRoot(gameObject.transform());
  objectPath = TransformExtension::GetPath(gameObject.transform());
  type = boundType.name();
  playableAsset = objectCast<TimelineAsset>(pa);
  streamObject = pb.track;
  streamName = pb.streamName;
  streamObjectID = pb.track != nullptr ? pb.track->instanceId() : 0;
}

namespace {

/// The object at `path` below `node`, following names level by level. Among children sharing a
/// name, the first under which the rest of the path exists wins. Each node is visited at most once,
/// so the cost is bounded by the siblings met along the way, not by the size of the scene.
GameObject* findBelow(const Transform& node, std::string_view path) {
  const std::size_t slash = path.find('/');
  const std::string_view name = path.substr(0, slash);
  const bool last = slash == std::string_view::npos;
  for (Transform* child : node.children()) {
    if (child->gameObject().name() != name) continue;
    if (last) return &child->gameObject();
    if (GameObject* found = findBelow(*child, path.substr(slash + 1))) return found;
  }
  return nullptr;
}

} // namespace

GameObject* TimelineTrackBinding::FindGameObjectFromPath() const {
  World* world = World::currentOrNull();
  if (world == nullptr) return nullptr;
  return SceneRootIndex::of(*world).findUnderRoots(sceneName, rootName, [&](GameObject& root) -> GameObject* {
    if (rootName == objectName) return &root;
    return findBelow(root.transform(), objectPath);
  });
}

void TimelineTrackBinding::FindGameObjectsFromPaths(std::span<const TimelineTrackBinding* const> records,
                                                    std::span<GameObject*> found) {
  if (found.size() != records.size()) throw Error("FindGameObjectsFromPaths: one answer per record is needed");
  std::fill(found.begin(), found.end(), nullptr);
  World* world = World::currentOrNull();
  if (world == nullptr) return;
  SceneRootIndex& index = SceneRootIndex::of(*world);

  // The records go in groups. Within a group every record walks from its scene's first root of the
  // name down its path, taking the first child of each name, one level at a time side by side with
  // the others; each step runs over the group's walks and asks early for what the next step reads.
  // The reads of objects spread over the scenes then arrive together, where one record after the
  // other each read would wait for the one before it; and a group is small enough for what it asked
  // for to still be in cache when it is read. A walk that ends without the object is done again by
  // FindGameObjectFromPath, which also tries the later roots and children of the names.
  constexpr std::size_t group = 16;
  struct Walk {
    std::size_t record;
    GameObject* at;   // reached so far
    std::size_t from; // where the rest of the path starts
  };
  std::array<SceneRootIndex::RootQuery, group> queries;
  std::array<Walk, group> walks;
  std::vector<std::size_t> again;
  const auto firstChildren = [](const Walk& walk) {
    constexpr std::size_t ahead = 8; // asked for ahead; the scan goes on past them when it has to
    const std::span<Transform* const> children = walk.at->transform().children();
    return children.first(std::min(children.size(), ahead));
  };

  for (std::size_t begin = 0; begin < records.size(); begin += group) {
    const std::size_t count = std::min(group, records.size() - begin);
    for (std::size_t i = 0; i < count; ++i) queries[i] = {records[begin + i]->sceneName, records[begin + i]->rootName};
    index.firstRoots(std::span(queries).first(count), found.subspan(begin, count));

    std::size_t walking = 0;
    for (std::size_t i = begin; i < begin + count; ++i) {
      GameObject* root = found[i];
      if (root == nullptr) continue; // no root of the name in any scene of the name: nothing to find
      if (records[i]->rootName == records[i]->objectName) continue;
      found[i] = nullptr;
      walks[walking++] = Walk{i, root, 0};
      prefetchObject(root);
    }
    while (walking > 0) {
      const std::span<const Walk> step = std::span(walks).first(walking);
      for (const Walk& walk : step) prefetchObject(&walk.at->transform());
      for (const Walk& walk : step) {
        const std::span<Transform* const> children = walk.at->transform().children();
        if (!children.empty()) __builtin_prefetch(children.data());
      }
      for (const Walk& walk : step)
        for (Transform* child : firstChildren(walk)) prefetchObject(child);
      for (const Walk& walk : step)
        for (Transform* child : firstChildren(walk)) prefetchObject(&child->gameObject());

      std::size_t kept = 0;
      for (std::size_t w = 0; w < walking; ++w) {
        const Walk walk = walks[w];
        const std::string_view path = records[walk.record]->objectPath;
        const std::size_t slash = path.find('/', walk.from);
        const bool last = slash == std::string_view::npos;
        const std::string_view name = path.substr(walk.from, last ? std::string_view::npos : slash - walk.from);
        GameObject* next = nullptr;
        for (Transform* child : walk.at->transform().children()) {
          if (child->gameObject().name() == name) {
            next = &child->gameObject();
            break;
          }
        }
        if (next == nullptr) {
          again.push_back(walk.record);
        } else if (last) {
          found[walk.record] = next;
        } else {
          walks[kept++] = Walk{walk.record, next, slash + 1};
        }
      }
      walking = kept;
    }
  }
  for (const std::size_t i : again) found[i] = records[i]->FindGameObjectFromPath();
}

const TypeInfo* TimelineTrackBinding::resolvedType() const {
  if (resolvedType_ == nullptr || resolvedFrom_ != type) {
    resolvedType_ = TypeRegistry::find(type);
    resolvedFrom_ = type;
  }
  return resolvedType_;
}

Object* TimelineTrackBinding::FindObject() const { return FindObject(FindGameObjectFromPath()); }

Object* TimelineTrackBinding::FindObject(GameObject* object) const {
  const TypeInfo* resolved = resolvedType();
  if (object == nullptr) {
    throw Error("Can't find object at path " + rootName + "/" + objectPath + " in scene " + sceneName);
  }
  if (resolved == nullptr) {
    log::warning("Timeline binding of '" + objectName + "' in scene " + sceneName + ": unknown type '" + type +
                 "', nothing is bound");
    return nullptr;
  }
  if (resolved->isA(GameObject::staticType())) return object;
  if (!resolved->isComponent()) return nullptr;
  return object->getComponent(*resolved);
}

} // namespace zoq::game
