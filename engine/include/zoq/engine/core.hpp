#pragma once
// The engine's core facility: objects and handles, game objects and components, transforms, scenes,
// the world and its frame loop, routines, time, random, log, errors and math.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/function_ref.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/layer_mask.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/core/prefetch.hpp"
#include "zoq/engine/core/random.hpp"
#include "zoq/engine/core/reentry.hpp"
#include "zoq/engine/core/routine.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/time.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/utility_components.hpp"
#include "zoq/engine/core/world.hpp"
