#pragma once
// The post-processing stack: profile assets (which effects run, with what settings) and the
// post-processing component a camera carries, holding the profile in use. Nothing is drawn; the
// profile a camera holds is what its image would be processed with. See docs/render-effects.md.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/math.hpp"

namespace zoq {

/// A post-processing profile.
///
/// File: {"type": "zoq::PostProcessingProfile", "bloom": true, "bloomIntensity": 0.5,
///        "vignette": false, "colorGrading": true, "saturation": 1}
class PostProcessingProfile final : public Asset {
  ZOQ_OBJECT(PostProcessingProfile, Asset)
public:
  bool bloom = false;
  float bloomIntensity = 1.0f;
  bool vignette = false;
  float vignetteIntensity = 0.45f;
  bool colorGrading = false;
  float saturation = 1.0f;
  bool antialiasing = false;
};

/// The post-processing of a camera: `profile` is the profile in use (none: no processing).
/// Changing `profile` takes effect from the next rendered frame.
///
/// Scene file: {"type": "PostProcessingBehaviour", "profile": "profiles/Day.json"}
class PostProcessingBehaviour final : public Behaviour {
  ZOQ_OBJECT(PostProcessingBehaviour, Behaviour)
public:
  Handle<PostProcessingProfile> profile;
};

} // namespace zoq
