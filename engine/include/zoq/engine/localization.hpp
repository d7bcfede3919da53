#pragma once
// The engine's localization facility: locales and the selected one.

#include "zoq/engine/localization/localization.hpp"
