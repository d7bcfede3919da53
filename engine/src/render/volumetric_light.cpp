/*
 * Exposes the volumetric light's colour to reflection under the name "color".
 */
#include "zoq/engine/render/volumetric_light.hpp"

namespace zoq {

ZOQ_DEFINE_TYPE(VolumetricLight, "zoq::VolumetricLight") { t.field<&VolumetricLight::color>("color"); }

} // namespace zoq
