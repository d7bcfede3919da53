#pragma once
// Keeps a timeline player's bindings to objects of other scenes up to date through the objects'
// `TimelineId`s, independently of the saved records of the timeline controller. Placed beside the
// player. Each track bound into another scene is remembered by the identifier of its object and
// bound again whenever the identifier registry changes (checked every frame) or a scene finishes
// loading. Disabling the component clears every binding into another scene.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/timeline/timeline.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zoq::game {

/// One eligible track of the timeline.
struct DynamicBinding {
  ZOQ_RECORD(DynamicBinding)
  Handle<TrackAsset> track;
  /// `Id` of the object the track was bound to in another scene; "" when it never was.
  std::string id;
  /// Fully qualified name of the track's target type.
  std::string type;
};

class TimelineMultiSceneSupport final : public Behaviour {
  ZOQ_OBJECT(TimelineMultiSceneSupport, Behaviour)
public:
  /// One entry per eligible track, in the order the tracks were first seen.
  std::vector<DynamicBinding> bindings;
  /// `TimelineId::LastUpdate` at the last rebinding; -1 before any.
  std::int64_t lastUpdate = -1;

  /// Notes, for every track bound into another scene, the identifier of its object (adding a
  /// `TimelineId` to the object when it has none).
  void UpdateBindingList();
  /// Binds every noted track to its registered object (or that object's component of the track's
  /// type); rebuilds the player's graph when something changed and the graph is built.
  void UpdateBindings();
  /// Clears every binding of the player that points into another scene.
  void RemoveDynamicBindings();
  /// Scene-loaded handler, registered while enabled.
  void OnSceneLoaded(Scene& scene, LoadSceneMode mode);

  void onEnable() override;
  void onDisable() override;
  void update() override;

private:
  int sceneLoadedSubscription_ = 0;
};

} // namespace zoq::game
