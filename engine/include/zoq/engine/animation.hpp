#pragma once
// The engine's animation facility: key-framed curves, tweens and animation controllers.

#include "zoq/engine/animation/curve.hpp"
#include "zoq/engine/animation/animator.hpp"
// The engine's animation facility: key-framed curves and tweens.

#include "zoq/engine/animation/curve.hpp"
// The engine's animation facility: key-framed curves and tweens.

#include "zoq/engine/animation/curve.hpp"
#include "zoq/engine/animation/tween.hpp"
