/*
 * Keeps a timeline's tracks bound to objects in other scenes by storing an identifier per track
 * and turning it back into an object when needed. On enable, the track list is refreshed from the
 * player's present bindings, then the identifiers are looked up in TimelineId::IdMap and the
 * results are written to the player. The lookup runs again after a scene load and when
 * TimelineId::LastUpdate differs from the value last seen. On disable, bindings into other scenes
 * are cleared while the stored list stays, so the next enable can restore them.
 */
#include "zoq/game/timeline_bindings/timeline_multi_scene_support.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/timeline_bindings/timeline_id.hpp"

#include <algorithm>

namespace zoq::game {

ZOQ_DEFINE_RECORD(DynamicBinding, "zoq::game::DynamicBinding") {
  t.field<&DynamicBinding::track>("track");
  t.field<&DynamicBinding::id>("id");
  t.field<&DynamicBinding::type>("type");
}

ZOQ_DEFINE_TYPE(TimelineMultiSceneSupport, "zoq::game::TimelineMultiSceneSupport") {
  t.field<&TimelineMultiSceneSupport::bindings>("bindings");
  t.field<&TimelineMultiSceneSupport::lastUpdate>("lastUpdate");
  t.method<&TimelineMultiSceneSupport::UpdateBindingList>("UpdateBindingList");
  t.method<&TimelineMultiSceneSupport::UpdateBindings>("UpdateBindings");
  t.method<&TimelineMultiSceneSupport::RemoveDynamicBindings>("RemoveDynamicBindings");
}

namespace {

GameObject* boundGameObject(Object* bound) {
  if (auto* object = objectCast<GameObject>(bound)) return object;
  if (auto* component = objectCast<Component>(bound)) return &component->gameObject();
  return nullptr;
}

} // namespace

void TimelineMultiSceneSupport::UpdateBindingList() {
  TimelinePlayer* player = getComponent<TimelinePlayer>();
  if (player == nullptr) return;
  const TimelineAsset* asset = player->playableAsset.get();
  if (asset == nullptr) return;

  const Scene* ownScene = gameObject().scene();
  for (const TrackOutput& output : asset->outputs()) {
    // Beyond this check both the target type and the track can be dereferenced; outputs with a
    // record type get no entry.
    if (output.targetType == nullptr || output.targetType->kind() == TypeKind::Record || output.track == nullptr) {
      continue;
    }
    std::string id;
    if (GameObject* bound = boundGameObject(player->getBinding(*output.track));
        bound != nullptr && bound->scene() != ownScene) {
      // The object can only be found again through an identifier, so a TimelineId is added when it
      // has none.
      auto* timelineId = bound->getComponent<TimelineId>();
      if (timelineId == nullptr) timelineId = bound->addComponent<TimelineId>();
      id = timelineId->Id;
    }
    const auto entry = std::find_if(bindings.begin(), bindings.end(),
                                    [&](const DynamicBinding& b) { return b.track.get() == output.track; });
    // A new track gets an entry even with an empty identifier; UpdateBindings passes over it until
    // the track is seen bound in another scene.
    if (entry == bindings.end()) {
      bindings.push_back(DynamicBinding{output.track, std::move(id), output.targetType->name()});
    } else {
      // A track rebound within this scene keeps the identifier it had in another scene.
      if (!id.empty()) entry->id = std::move(id);
      entry->type = output.targetType->name();
    }
  }
  // Entries whose track handle no longer resolves are dropped last, after the asset's outputs have
  // been merged.
  std::erase_if(bindings, [](const DynamicBinding& b) { return !b.track; });
}

void TimelineMultiSceneSupport::UpdateBindings() {
  TimelinePlayer* player = getComponent<TimelinePlayer>();
  if (player == nullptr) return;

  bool changed = false;
  for (const DynamicBinding& entry : bindings) {
    const TrackAsset* track = entry.track.get();
    if (track == nullptr || entry.id.empty()) continue;
    const TypeInfo* type = TypeRegistry::find(entry.type);
    // Only a component type or GameObject can be reached from the registered object, so entries of
    // other types are left alone.
    if (type == nullptr || !(type->isComponent() || type->isA(GameObject::staticType()))) continue;
    const auto registered = TimelineId::IdMap.find(entry.id);
    // An unregistered identifier leaves the binding as it is, while a registered one whose handle
    // reads null gives a null target, which replaces the old binding.
    if (registered == TimelineId::IdMap.end()) continue;

    GameObject* object = registered->second.get();
    Object* target = object;
    if (type->isComponent() && object != nullptr) target = object->getComponent(*type);
    // Writing only real differences keeps a repeated call from rebuilding the graph for nothing.
    if (player->getBinding(*track) != target) {
      player->setBinding(*track, target);
      changed = true;
    }
  }
  // A graph that is not built yet picks the new bindings up when it is.
  if (changed && player->graphBuilt()) player->rebuildGraph();
}

void TimelineMultiSceneSupport::RemoveDynamicBindings() {
  TimelinePlayer* player = getComponent<TimelinePlayer>();
  if (player == nullptr) return;
  const TimelineAsset* asset = player->playableAsset.get();
  if (asset == nullptr) return;

  const Scene* ownScene = player->gameObject().scene();
  for (const TrackOutput& output : asset->outputs()) {
    const GameObject* bound = boundGameObject(player->getBinding(*output.track));
    // Bindings within the player's own scene stay, and the bindings list is not touched.
    if (bound != nullptr && bound->scene() != ownScene) player->clearBinding(*output.track);
  }
}

void TimelineMultiSceneSupport::OnSceneLoaded(Scene& /*scene*/, LoadSceneMode /*mode*/) { UpdateBindings(); }

void TimelineMultiSceneSupport::onEnable() {
  // The list must come first: it records the identifiers of the present bindings, which
  // UpdateBindings then resolves.
  UpdateBindingList();
  UpdateBindings();
  // The callback holds a handle instead of the raw pointer, so a scene load after this component
  // is gone finds null and does nothing.
  Handle<TimelineMultiSceneSupport> self(this);
  sceneLoadedSubscription_ = gameObject().world().scenes().onSceneLoaded([self](Scene& scene, LoadSceneMode mode) {
    if (TimelineMultiSceneSupport* support = self.get()) support->OnSceneLoaded(scene, mode);
  });
}

void TimelineMultiSceneSupport::onDisable() {
  RemoveDynamicBindings();
  // Zero means no subscription; setting it back to zero keeps a second disable from unsubscribing
  // the same one again.
  if (sceneLoadedSubscription_ != 0) {
    gameObject().world().scenes().unsubscribe(sceneLoadedSubscription_);
    sceneLoadedSubscription_ = 0;
  }
}

void TimelineMultiSceneSupport::update() {
  // onEnable does not set lastUpdate, so the first update may resolve once more; bindings that
  // already match are skipped.
  if (lastUpdate == TimelineId::LastUpdate) return;
  UpdateBindings();
  lastUpdate = TimelineId::LastUpdate;
}

} // namespace zoq::game
