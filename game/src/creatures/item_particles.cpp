/*
 * Spawns drifting, spinning copies of randomly picked templates around an emitter and destroys
 * each one when its time is up. The emitter's timer picks a template and a spot in a disc, notes
 * the spot in a ring of recent positions, and hands the settings to an ItemParticle added to the
 * new copy. From then on that component moves, turns and ages the copy by itself. A model swap
 * asked of the emitter reaches its current children and is also remembered for items spawned
 * later.
 */
#include "zoq/game/creatures/item_particles.hpp"

#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <glm/geometric.hpp>

namespace zoq::game {

ZOQ_DEFINE_TYPE(ItemParticlesEmitter, "zoq::game::ItemParticlesEmitter") {
  t.field<&ItemParticlesEmitter::range>("range");
  t.field<&ItemParticlesEmitter::alwaysShowGizmo>("alwaysShowGizmo");
  t.field<&ItemParticlesEmitter::sources>("sources");
  t.field<&ItemParticlesEmitter::timeSpawn>("timeSpawn");
  t.field<&ItemParticlesEmitter::duration>("duration");
  t.field<&ItemParticlesEmitter::speedTranslation>("speedTranslation");
  t.field<&ItemParticlesEmitter::speedRotation>("speedRotation");
  t.field<&ItemParticlesEmitter::willSwap>("willSwap");
  t.field<&ItemParticlesEmitter::modeleAName>("modeleAName");
  t.field<&ItemParticlesEmitter::modeleBName>("modeleBName");
  t.field<&ItemParticlesEmitter::willInstantiateModeleB>("willInstantiateModeleB");
  t.field<&ItemParticlesEmitter::recentPositions>("recentPositions");
  t.field<&ItemParticlesEmitter::indexRecentPositions>("indexRecentPositions");
  t.field<&ItemParticlesEmitter::counter>("counter");
  t.field<&ItemParticlesEmitter::useDistanceSecurity>("useDistanceSecurity");
  t.field<&ItemParticlesEmitter::maxDistanceBetweenParticles>("maxDistanceBetweenParticles");
  t.field<&ItemParticlesEmitter::Vector3Zero>("Vector3Zero");
  t.method<&ItemParticlesEmitter::SwapModels>("SwapModels");
  t.method<&ItemParticlesEmitter::SpawnItem>("SpawnItem");
}

// The zero vectors count as real recent positions, so with the distance check on, spots near the
// emitter's own origin are refused until later spawns overwrite these entries.
void ItemParticlesEmitter::InitRecentPositions() {
  recentPositions.assign(RECENTPOS_COUNT, Vector3{0.0f, 0.0f, 0.0f});
  indexRecentPositions = 0;
}

void ItemParticlesEmitter::awake() {
  InitRecentPositions();
  willInstantiateModeleB = false;
}

void ItemParticlesEmitter::update() {
  counter += gameObject().world().time().deltaTime;
  if (counter > timeSpawn) {
    counter = 0.0f; // the time beyond the interval is dropped: at most one item a frame
    SpawnItem(0.0f);
  }
}

// Draws a point in the emitter's local y = 0 plane and redraws while it is too close to a recent
// one. Starting from iteration 0, the twelfth draw (iteration 11) is returned even if it is too
// close, with an error logged, so the loop ends even when the disc is full.
Vector3 ItemParticlesEmitter::FindRandPos(int iteration) {
  Random& random = gameObject().world().random();
  // The limit is doubled: a setting of 0.5 refuses candidates less than 1.0 from a recent
  // position.
  const float spacing = 2.0f * maxDistanceBetweenParticles;
  for (;; ++iteration) {
    const Vector2 d = random.insideUnitCircle();
    const Vector3 candidate{d.x * range, 0.0f, d.y * range};
    if (!useDistanceSecurity) return candidate;
    bool tooClose = false;
    for (const Vector3& recent : recentPositions) {
      if (glm::distance(candidate, recent) < spacing) {
        tooClose = true;
        break;
      }
    }
    if (!tooClose) return candidate;
    if (iteration >= 11) {
      log::error("Particles Error : maxDistanceBetweenParticles is too long");
      return candidate;
    }
  }
}

GameObject* ItemParticlesEmitter::SpawnItem(float age) {
  World& world = gameObject().world();
  const int count = static_cast<int>(sources.size());
  // The draw must stay below count to be a valid index. An empty slot that gets drawn ends this
  // spawn; no other template is tried.
  const GameObject* source = count > 0 ? sources[static_cast<std::size_t>(world.random().range(0, count))].get() : nullptr;
  if (source == nullptr) {
    if (!warnedEmpty_) {
      log::warning("ItemParticlesEmitter on " + gameObject().path() + ": no template to spawn");
      warnedEmpty_ = true;
    }
    return nullptr;
  }
  // The list is a registered field and may arrive with another size, while the write below can
  // index up to RECENTPOS_COUNT - 1.
  if (recentPositions.size() != static_cast<std::size_t>(RECENTPOS_COUNT)) InitRecentPositions();
  const Vector3 p = FindRandPos(0);
  if (indexRecentPositions < 0 || indexRecentPositions >= RECENTPOS_COUNT) indexRecentPositions = 0;
  recentPositions[static_cast<std::size_t>(indexRecentPositions)] = p;

  GameObject* item = world.instantiate(*source, &transform());
  item->transform().setLocalPosition(p);
  item->transform().setLocalRotation(world.random().rotationUniform());
  // Init comes after the position and rotation are set, because a non-zero age moves the item on
  // from the pose it has at that moment.
  auto* particle = item->addComponent<ItemParticle>();
  static const std::string none;
  particle->Init(duration, speedTranslation, speedRotation, age, willSwap ? modeleAName : none,
                 willSwap ? modeleBName : none, willInstantiateModeleB);

  // Advancing round the ring makes the next spawn overwrite the oldest remembered position.
  indexRecentPositions = (indexRecentPositions + 1) % RECENTPOS_COUNT;
  return item;
}

// The choice is stored before the children are switched, so later spawns start with the same
// model. Direct children without an ItemParticle are passed over.
void ItemParticlesEmitter::SwapModels(bool isModeleB) {
  log::info("SWAP MODELS !!");
  willInstantiateModeleB = isModeleB;
  for (Transform* child : transform().children())
    if (auto* item = child->gameObject().getComponent<ItemParticle>()) item->SwapModele(isModeleB);
}

ZOQ_DEFINE_TYPE(ItemParticle, "zoq::game::ItemParticle") {
  t.field<&ItemParticle::isSwappable>("isSwappable");
  t.field<&ItemParticle::modele_A>("modele_A");
  t.field<&ItemParticle::modele_B>("modele_B");
  t.field<&ItemParticle::speedTranslation>("speedTranslation");
  t.field<&ItemParticle::speedRotation>("speedRotation");
  t.field<&ItemParticle::duration>("duration");
  t.field<&ItemParticle::counter>("counter");
}

void ItemParticle::Init(float _duration, Vector3 _speedTranslation, Vector3 _speedRotation, float _counter,
                        const std::string& modeleAName, const std::string& modeleBName, bool isModeleB) {
  duration = _duration;
  speedTranslation = _speedTranslation;
  speedRotation = _speedRotation;
  counter = _counter;
  // A non-zero age starts the item part-way through its life: with age 2 and a speed of (0, 0.5,
  // 0) it begins 1 unit higher, and 2 seconds of its duration are already spent.
  if (counter != 0.0f) {
    Transform& t = transform();
    t.setPosition(t.position() + speedTranslation * counter);
    t.setLocalEulerAngles(t.localEulerAngles() + speedRotation * counter);
  }
  // Both names are needed for swapping. A name that matches no child leaves a null handle, which
  // SwapModele skips.
  if (modeleAName.empty() || modeleBName.empty()) return;
  isSwappable = true;
  Transform* a = transform().find(modeleAName);
  Transform* b = transform().find(modeleBName);
  modele_A = a != nullptr ? &a->gameObject() : nullptr;
  modele_B = b != nullptr ? &b->gameObject() : nullptr;
  SwapModele(isModeleB);
}

void ItemParticle::SwapModele(bool isB) {
  if (GameObject* b = modele_B.get()) b->setActive(isB);
  if (GameObject* a = modele_A.get()) a->setActive(!isB);
}

void ItemParticle::update() {
  World& world = gameObject().world();
  const float dt = world.time().deltaTime;
  counter += dt;
  if (counter > duration) world.destroy(&gameObject()); // at the end of the frame; the drift still runs
  Transform& t = transform();
  // The drift is applied to the world position, so turning the item or its emitter does not bend
  // its path.
  t.setPosition(t.position() + speedTranslation * dt);
  t.setLocalEulerAngles(t.localEulerAngles() + speedRotation * dt);
}

} // namespace zoq::game
