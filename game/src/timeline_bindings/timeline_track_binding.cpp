#include "zoq/game/timeline_bindings/timeline_track_binding.hpp"

#include "zoq/engine/error.hpp"
#include "zoq/engine/game_object.hpp"
#include "zoq/engine/log.hpp"
#include "zoq/engine/scene.hpp"
#include "zoq/engine/transform.hpp"
#include "zoq/engine/world.hpp"
#include "zoq/game/timeline_bindings/scene_root_index.hpp"
#include "zoq/game/timeline_bindings/transform_extension.hpp"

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

GameObject* findInScenes(const TimelineTrackBinding& record, SceneRootIndex& index) {
  return index.findUnderRoots(record.sceneName, record.rootName, [&](GameObject& root) -> GameObject* {
    if (record.rootName == record.objectName) return &root;
    return findBelow(root.transform(), record.objectPath);
  });
}

} // namespace

GameObject* TimelineTrackBinding::FindGameObjectFromPath() const {
  World* world = World::currentOrNull();
  if (world == nullptr) return nullptr;
  SceneRootIndex& index = SceneRootIndex::of(*world);
  if (GameObject* found = findInScenes(*this, index)) return found;
  // Before calling it missing, make sure no root was renamed or reordered since the tables of the
  // matching scenes were built.
  index.refresh(sceneName);
  return findInScenes(*this, index);
}

const TypeInfo* TimelineTrackBinding::resolvedType() const {
  if (resolvedType_ == nullptr || resolvedFrom_ != type) {
    resolvedType_ = TypeRegistry::find(type);
    resolvedFrom_ = type;
  }
  return resolvedType_;
}

Object* TimelineTrackBinding::FindObject() const {
  const TypeInfo* resolved = resolvedType();
  GameObject* object = FindGameObjectFromPath();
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
