#pragma once
// The engine's timeline facility: timeline assets, players, clip templates and the built-in track
// families.

#include "zoq/engine/timeline/activation_track.hpp"
#include "zoq/engine/timeline/audio_track.hpp"
#include "zoq/engine/timeline/clip_template.hpp"
#include "zoq/engine/timeline/timeline.hpp"
