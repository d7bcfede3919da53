#pragma once
// The engine's reflect facility: reflection tables, JSON reading and writing, content loading, event
// lists and snapshots.

#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/engine/reflect/json.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/reflect/snapshot.hpp"
