#pragma once
// The engine's render facility: rendering data: lights, materials and textures, renderers, cameras,
// sprites, particles, video and the render state.

#include "zoq/engine/render/camera.hpp"
#include "zoq/engine/render/color.hpp"
#include "zoq/engine/render/image_effects.hpp"
#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/render/materials.hpp"
#include "zoq/engine/render/mesh.hpp"
#include "zoq/engine/render/particles.hpp"
#include "zoq/engine/render/post_processing.hpp"
#include "zoq/engine/render/render_state.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/render/shader_variants.hpp"
#include "zoq/engine/render/sprite.hpp"
#include "zoq/engine/render/video.hpp"
#include "zoq/engine/render/volumetric_light.hpp"
#include "zoq/engine/render/shader_property.hpp"
