#pragma once
// Everything of the headless engine in one include; each facility also has an umbrella of its own
// (zoq/engine/core.hpp, zoq/engine/render.hpp, ...).

#include "zoq/engine/core.hpp"
#include "zoq/engine/reflect.hpp"
#include "zoq/engine/assets.hpp"
#include "zoq/engine/timeline.hpp"
#include "zoq/engine/render.hpp"
#include "zoq/engine/audio.hpp"
#include "zoq/engine/ui.hpp"
#include "zoq/engine/physics.hpp"
#include "zoq/engine/input.hpp"
#include "zoq/engine/localization.hpp"
#include "zoq/engine/animation.hpp"

namespace zoq {
/// Registers every engine type in the name registry. Call once before reading content.
void registerEngineTypes();
} // namespace zoq
