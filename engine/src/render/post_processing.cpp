/*
 * Binds text names to the bloom, vignette, color grading, saturation and antialiasing fields of a
 * profile, and to the behaviour's profile field, so they can be reached by name; no effect is
 * computed here.
 */
#include "zoq/engine/render/post_processing.hpp"

namespace zoq {

ZOQ_DEFINE_TYPE(PostProcessingProfile, "zoq::PostProcessingProfile") {
  t.field<&PostProcessingProfile::bloom>("bloom");
  t.field<&PostProcessingProfile::bloomIntensity>("bloomIntensity");
  t.field<&PostProcessingProfile::vignette>("vignette");
  t.field<&PostProcessingProfile::vignetteIntensity>("vignetteIntensity");
  t.field<&PostProcessingProfile::colorGrading>("colorGrading");
  t.field<&PostProcessingProfile::saturation>("saturation");
  t.field<&PostProcessingProfile::antialiasing>("antialiasing");
}

ZOQ_DEFINE_TYPE(PostProcessingBehaviour, "zoq::PostProcessingBehaviour") {
  t.field<&PostProcessingBehaviour::profile>("profile");
}

} // namespace zoq
