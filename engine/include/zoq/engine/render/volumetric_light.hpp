#pragma once
// The volumetric lighting package's light component: the colour of the light's scattering in the
// air, set beside a `Light` on the same object. Nothing is drawn.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/math.hpp"

namespace zoq {

/// Scene file: {"type": "VolumetricLight", "color": [1, 1, 1, 1]}
class VolumetricLight final : public Behaviour {
  ZOQ_OBJECT(VolumetricLight, Behaviour)
public:
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace zoq
