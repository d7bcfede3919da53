#pragma once
// The engine's input facility: keyboard, mouse, headset and controllers, and the device information.

#include "zoq/engine/input/input.hpp"
#include "zoq/engine/input/system_info.hpp"
