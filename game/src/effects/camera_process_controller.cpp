/*
 * Hands one post-processing profile to a whole group of behaviours at once. start applies
 * defaultProfile, and ChangePostProcessingProfile can be called later to swap it. The behaviours
 * are searched for on each call, so ones added since the last change are included.
 */
#include "zoq/game/effects/camera_process_controller.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <vector>

namespace zoq::game {

ZOQ_DEFINE_TYPE(CameraProcessController, "zoq::game::CameraProcessController") {
  t.field<&CameraProcessController::defaultProfile>("defaultProfile");
  t.field<&CameraProcessController::SeekPostProcessOnSiblings>("SeekPostProcessOnSiblings");
  t.method<&CameraProcessController::ChangePostProcessingProfile>("ChangePostProcessingProfile");
}

void CameraProcessController::start() { ChangePostProcessingProfile(defaultProfile.get()); }

void CameraProcessController::ChangePostProcessingProfile(PostProcessingProfile* newProfile) {
  gameObject().world().log().info("change post process ! ");
  // Without a parent there are no siblings: the object itself is the root then.
  Transform* parent = transform().parent();
  // Searching from the parent is what brings the siblings and their children into reach.
  const GameObject& root = SeekPostProcessOnSiblings && parent != nullptr ? parent->gameObject() : gameObject();
  std::vector<PostProcessingBehaviour*> found;
  root.getComponentsInChildren(found);
  // A null profile is passed on like any other, so an unset defaultProfile clears the profile of
  // each behaviour found.
  for (PostProcessingBehaviour* behaviour : found) behaviour->profile = newProfile;
}

} // namespace zoq::game
