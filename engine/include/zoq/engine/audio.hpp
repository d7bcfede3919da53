#pragma once
// The engine's audio facility: audio clips, sources and mixers.

#include "zoq/engine/audio/audio.hpp"
