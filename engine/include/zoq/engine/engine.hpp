#pragma once
// Everything of the headless engine in one include.

#include "zoq/engine/asset.hpp"
#include "zoq/engine/audio.hpp"
#include "zoq/engine/audio_track.hpp"
#include "zoq/engine/component.hpp"
#include "zoq/engine/content.hpp"
#include "zoq/engine/error.hpp"
#include "zoq/engine/event_list.hpp"
#include "zoq/engine/game_object.hpp"
#include "zoq/engine/input.hpp"
#include "zoq/engine/json.hpp"
#include "zoq/engine/localization.hpp"
#include "zoq/engine/log.hpp"
#include "zoq/engine/math.hpp"
#include "zoq/engine/object.hpp"
#include "zoq/engine/random.hpp"
#include "zoq/engine/reflection.hpp"
#include "zoq/engine/routine.hpp"
#include "zoq/engine/scene.hpp"
#include "zoq/engine/snapshot.hpp"
#include "zoq/engine/time.hpp"
#include "zoq/engine/timeline.hpp"
#include "zoq/engine/transform.hpp"
#include "zoq/engine/utility_components.hpp"
#include "zoq/engine/world.hpp"

namespace zoq {
/// Registers every engine type in the name registry. Call once before reading content.
void registerEngineTypes();
} // namespace zoq
