#pragma once
// A particle system of whole scene objects: the emitter clones one of its templates at a fixed
// interval at a random point of a disc around itself, with a random orientation, and each clone's
// ItemParticle drifts and spins it at constant speeds and destroys it after its lifetime. A memory
// of the last ten spawn points keeps new items apart, and items can carry two alternative looks
// that the emitter switches. See docs/creatures.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/math.hpp"

#include <string>
#include <vector>

namespace zoq::game {

class ItemParticlesEmitter final : public Behaviour {
  ZOQ_OBJECT(ItemParticlesEmitter, Behaviour)
public:
  static constexpr int RECENTPOS_COUNT = 10;

  /// Radius of the spawn disc, in the emitter's local units.
  float range = 1.0f;
  /// Editor gizmo setting; nothing reads it.
  bool alwaysShowGizmo = false;
  /// The templates; one is drawn at random per spawn.
  std::vector<Handle<GameObject>> sources;
  float timeSpawn = 0.1f;
  /// Lifetime of an item, in seconds.
  float duration = 2.0f;
  /// Item velocity (world units per second) and spin (degrees per second on its local Euler angles).
  Vector3 speedTranslation{0.0f, 0.0f, 0.0f};
  Vector3 speedRotation{0.0f, 0.0f, 0.0f};
  /// Items get the two-look behaviour, with looks found by these child names.
  bool willSwap = false;
  std::string modeleAName;
  std::string modeleBName;
  /// New items start with the second look (cleared when loaded).
  bool willInstantiateModeleB = false;
  /// The last spawn points, a ring; `indexRecentPositions` is the slot the next one overwrites.
  std::vector<Vector3> recentPositions;
  int indexRecentPositions = 0;
  /// Time since the last spawn.
  float counter = 0.0f;
  /// Keep spawn points at least 2 × `maxDistanceBetweenParticles` from the recent ones.
  bool useDistanceSecurity = false;
  float maxDistanceBetweenParticles = 0.5f;
  /// Nothing reads it.
  Vector3 Vector3Zero{0.0f, 0.0f, 0.0f};

  void InitRecentPositions();
  /// Spawns one item whose age starts at `counter` seconds. Returns it (null when nothing spawned).
  GameObject* SpawnItem(float counter);
  /// A spawn point; `iteration` counts the attempts already made (at most 12 are made).
  Vector3 FindRandPos(int iteration);
  /// Switches every living item, and every later one, to the second look (true) or the first.
  void SwapModels(bool isModeleB);

  void awake() override;
  void update() override;

private:
  bool warnedEmpty_ = false;
};

class ItemParticle final : public Behaviour {
  ZOQ_OBJECT(ItemParticle, Behaviour)
public:
  /// Set when the item received both look names.
  bool isSwappable = false;
  Handle<GameObject> modele_A;
  Handle<GameObject> modele_B;
  Vector3 speedTranslation{0.0f, 0.0f, 0.0f};
  Vector3 speedRotation{0.0f, 0.0f, 0.0f};
  /// Lifetime and age, in seconds.
  float duration = 0.0f;
  float counter = 0.0f;

  /// Sets the item up; an age other than 0 places and turns it as far along as that age implies.
  void Init(float _duration, Vector3 _speedTranslation, Vector3 _speedRotation, float _counter,
            const std::string& modeleAName, const std::string& modeleBName, bool isModeleB);
  /// Shows the second look and hides the first when `isB`, the reverse otherwise (a look that was
  /// not found is passed over).
  void SwapModele(bool isB);

  void update() override;
};

} // namespace zoq::game
