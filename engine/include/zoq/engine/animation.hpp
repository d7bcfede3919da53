#pragma once
// The engine's animation facility: key-framed curves, tweens and animation controllers.

#include "zoq/engine/animation/curve.hpp"
#include "zoq/engine/animation/animator.hpp"
