#pragma once
// The older form of a track binding record: a marker placed on the bound object itself. The timeline
// controller writes it when saving and reads it when migrating; nothing else reads it.

#include "zoq/engine/core/component.hpp"

#include <cstdint>
#include <string>

namespace zoq::game {

class TimelineBinding final : public Behaviour {
  ZOQ_OBJECT(TimelineBinding, Behaviour)
public:
  /// Name of the scene of the object it sits on.
  std::string sceneName;
  std::string playableAssetName;
  std::string streamName;
  std::int32_t streamObjectID = 0;
  /// The bound thing itself: the component, or the object.
  Handle<Object> value;
  /// The track.
  Handle<Object> streamObject;
};

} // namespace zoq::game
