#pragma once
// Scene objects named by path on the command line and in input scripts.

#include <string_view>

namespace zoq {
class GameObject;
class World;
} // namespace zoq

namespace zoq::app {

/// Scene object by path ("/Root/Child", the leading "/" optional), inactive ones included: the
/// loaded scenes in load order, then the kept-alive objects. Null when there is none.
GameObject* findByPath(World& world, std::string_view path);

} // namespace zoq::app
