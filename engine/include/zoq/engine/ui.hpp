#pragma once
// The engine's ui facility: UI elements, the UI event system, the screen and the immediate-mode
// overlay.

#include "zoq/engine/ui/overlay.hpp"
#include "zoq/engine/ui/screen.hpp"
#include "zoq/engine/ui/ui.hpp"
#include "zoq/engine/ui/ui_events.hpp"
