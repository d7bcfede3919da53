#pragma once
// An identifier on an object that a timeline in another scene drives, and the process-wide registry
// of every live identifier. Multi-scene support components rebind their tracks through it.

#include "zoq/engine/core/component.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zoq {
class GameObject;
class World;
} // namespace zoq

namespace zoq::game {

class TimelineId final : public Behaviour {
  ZOQ_OBJECT(TimelineId, Behaviour)
public:
  /// A new component gets a fresh GUID; a loaded one keeps its stored value.
  TimelineId();

  /// The object's identifier: 36 characters, lower-case hexadecimal digits 8-4-4-4-12 joined by "-".
  std::string Id;

  /// Every registered identifier and the object that carries it. Lives for the whole process.
  // Never destroyed, as every class-wide registry (a world may be destroyed after static objects).
  static inline std::unordered_map<std::string, Handle<GameObject>>& IdMap =
      *new std::unordered_map<std::string, Handle<GameObject>>;
  /// Goes up by one on every registration and removal; 0 at the start.
  static inline std::int64_t LastUpdate = 0;

  /// Enters this object in `IdMap` under `Id` (replacing an entry of the same identifier).
  void Register();

  /// Registers when the object is loaded.
  void awake() override;
  /// Removes `Id` from `IdMap`, whichever object is registered under it.
  void onDestroy() override;

  /// A fresh random GUID. Drawn from a generator of the world seeded from the world's seed (its own
  /// stream, so identifiers don't shift the numbers other components draw); a fixed-seed generator of
  /// the process when there is no world.
  static std::string NewGuid(World* world);
  /// Empties `IdMap` and puts `LastUpdate` back to 0 (tests, and a host that starts a new run in the
  /// same process).
  static void ResetRegistry();
};

} // namespace zoq::game
