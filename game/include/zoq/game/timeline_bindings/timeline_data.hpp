#pragma once
// The data asset of a timeline controller: the saved track binding records, the scenes they depend
// on, and the counter that numbers the timeline's track names.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/game/timeline_bindings/timeline_track_binding.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zoq {
class Component;
class GameObject;
} // namespace zoq

namespace zoq::game {

class TimelineData final : public Asset {
  ZOQ_OBJECT(TimelineData, Asset)
public:
  /// Project paths of the scenes holding bound objects, each once, in order of first discovery.
  /// Only ever appended to.
  std::vector<std::string> sceneDependancies;
  /// The number the next track to be named receives.
  std::int32_t counter = 0;
  /// One record per bound track, in the order of the timeline's outputs.
  std::vector<TimelineTrackBinding> bindings;

  /// Empties `bindings`; the scene list and the counter stay.
  void ClearBindings();
  /// Appends a record of a component binding (its type is the component's concrete type).
  void AddAsComponent(const GameObject& gameObject, const Component& component, Object* pa, const TrackOutput& pb);
  /// Appends a record of a binding to the whole object.
  void AddAsObject(const GameObject& gameObject, Object* pa, const TrackOutput& pb);
  /// `FindObject()` of the record at `index`. Throws Error when `index` is outside the list.
  [[nodiscard]] Object* FindObject(std::size_t index) const;
};

} // namespace zoq::game
