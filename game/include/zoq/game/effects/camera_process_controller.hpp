#pragma once
// CameraProcessController: assigns a post-processing profile to the post-processing components of a
// camera rig. See docs/render-effects.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/render/post_processing.hpp"

namespace zoq::game {

class CameraProcessController : public Behaviour {
  ZOQ_OBJECT(CameraProcessController, Behaviour)
public:
  Handle<PostProcessingProfile> defaultProfile;
  bool SeekPostProcessOnSiblings = false;

  /// Assigns `defaultProfile`.
  void start() override;
  /// Assigns `newProfile` to every post-processing component on the root (this object's parent with
  /// `SeekPostProcessOnSiblings`, else this object) and its active descendants.
  void ChangePostProcessingProfile(PostProcessingProfile* newProfile);
};

} // namespace zoq::game
