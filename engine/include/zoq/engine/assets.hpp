#pragma once
// The engine's assets facility: the asset database and resources loaded by path.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/assets/resources.hpp"
