#pragma once
// The engine's physics facility: colliders, ray casts and trigger volumes.

#include "zoq/engine/physics/physics.hpp"
