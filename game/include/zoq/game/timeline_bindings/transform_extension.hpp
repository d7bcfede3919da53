#pragma once
// Hierarchy helpers that give the root name and the path stored in a track binding record.

#include <string>

namespace zoq {
class Transform;
}

namespace zoq::game {

class TransformExtension {
public:
  /// Name of the topmost ancestor of `current` (its own name when it is a root).
  static std::string GetRoot(const Transform& current);
  /// Names from the root's child down to `current`, joined by "/"; "" for a root. The root's own
  /// name is not part of it: "Room/Lamp" for Stage/Room/Lamp.
  static std::string GetPath(const Transform& current);
};

} // namespace zoq::game
