/*
 * Registers the fields of the scene marker that SaveBindings writes and ConvertOldBindings matches
 * by timeline and stream name to recover a lost binding.
 */
#include "zoq/game/timeline_bindings/timeline_binding.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(TimelineBinding, "zoq::game::TimelineBinding") {
  t.field<&TimelineBinding::sceneName>("sceneName");
  t.field<&TimelineBinding::playableAssetName>("playableAssetName");
  t.field<&TimelineBinding::streamName>("streamName");
  t.field<&TimelineBinding::streamObjectID>("streamObjectID");
  t.field<&TimelineBinding::value>("value");
  t.field<&TimelineBinding::streamObject>("streamObject");
}

} // namespace zoq::game
