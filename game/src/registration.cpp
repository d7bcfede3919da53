#include "zoq/game/game.hpp"

#include "zoq/game/core/initializable.hpp"
#include "zoq/game/timeline_bindings/timeline_binding.hpp"
#include "zoq/game/timeline_bindings/timeline_controller.hpp"
#include "zoq/game/timeline_bindings/timeline_data.hpp"
#include "zoq/game/timeline_bindings/timeline_id.hpp"
#include "zoq/game/timeline_bindings/timeline_multi_scene_support.hpp"
#include "zoq/game/timeline_bindings/timeline_track_binding.hpp"
#include "zoq/game/timeline_bindings/unique_id.hpp"

namespace zoq::game {

void registerGameTypes() {
  // Registration order is the order of the per-frame update groups; keep it by subsystem.

  // core
  (void)AInitializable::staticType();

  // timeline_bindings
  (void)TimelineTrackBinding::staticType();
  (void)TimelineData::staticType();
  (void)TimelineBinding::staticType();
  (void)UniqueId::staticType();
  (void)TimelineId::staticType();
  (void)DynamicBinding::staticType();
  (void)TimelineMultiSceneSupport::staticType();
  (void)TimelineController::staticType();
}

} // namespace zoq::game
