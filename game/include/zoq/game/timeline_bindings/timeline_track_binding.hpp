#pragma once
// The saved binding of one timeline track: where the bound object stands (scene, root, path below
// the root, name) and what was bound there (a component type or the object itself), so that the
// object can be found again among whatever scenes are loaded when the timeline is about to play.

#include "zoq/engine/core/object.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/timeline/timeline.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace zoq {
class GameObject;
}

namespace zoq::game {

struct TimelineTrackBinding {
  ZOQ_RECORD(TimelineTrackBinding)

  TimelineTrackBinding() = default;
  /// Records where `gameObject` stands. `type` is what is bound there: the component's concrete type,
  /// or the game object type for a binding to the whole object. `pa` counts as the timeline only when
  /// it is a `TimelineAsset`.
  TimelineTrackBinding(const GameObject& gameObject, const TypeInfo& type, Object* pa, const TrackOutput& pb);

  /// Stream name of the track output at save time (the track's name).
  std::string streamName;
  std::string objectName;
  /// Name of the bound object's topmost ancestor; the object's own name when it is a root.
  std::string rootName;
  /// Path from the root down to the object, root excluded ("" for a root).
  std::string objectPath;
  /// Fully qualified reflected type name ("zoq::Light", "zoq::GameObject").
  std::string type;
  /// Name of the scene holding the object (its file's own name, not its path).
  std::string sceneName;
  Handle<TrackAsset> streamObject;
  /// The track's instance id at save time; kept for reference, never used to find anything.
  std::int32_t streamObjectID = 0;
  Handle<TimelineAsset> playableAsset;

  /// The object the record points to in the loaded scenes of the current world, or null.
  ///
  /// Scenes are taken in the scene manager's order and roots in root order; a scene or root whose
  /// name matches but that does not hold the path is passed over. A root whose name equals
  /// `objectName` is the answer whatever the path says. Below the root the path is followed name by
  /// name; when several children at one level share the name, the first one under which the rest of
  /// the path exists is taken (the same rule as for roots and scenes). Names compare exactly.
  [[nodiscard]] GameObject* FindGameObjectFromPath() const;
  /// `FindGameObjectFromPath()` of every record, into `found` (as long as `records`), looked up side
  /// by side: the cost of many look-ups is then bound by how many objects they read, not by how long
  /// each read waits.
  static void FindGameObjectsFromPaths(std::span<const TimelineTrackBinding* const> records,
                                       std::span<GameObject*> found);
  /// The bound thing: the object itself for the game object type, else its first component of
  /// `type`, or null when it has none. A type name that no longer names a type finds nothing either
  /// (with a warning). Throws Error "Can't find object at path {root}/{path} in scene {scene}" when
  /// the object itself is not there.
  [[nodiscard]] Object* FindObject() const;
  /// `FindObject()` with the object already looked up: `object` is what `FindGameObjectFromPath()`
  /// answers (null throws, as there).
  [[nodiscard]] Object* FindObject(GameObject* object) const;

private:
  /// `type` resolved, kept while `type` stays the same (types are registered for the whole process).
  [[nodiscard]] const TypeInfo* resolvedType() const;
  mutable const TypeInfo* resolvedType_ = nullptr;
  mutable std::string resolvedFrom_;
};

} // namespace zoq::game
