/*
 * Keeps the saved track bindings of a timeline as a list that is cleared, appended to and resolved
 * by index. Adding doesn't look for duplicates, so saving again without ClearBindings first would
 * pile up records.
 */
#include "zoq/game/timeline_bindings/timeline_data.hpp"

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(TimelineData, "zoq::game::TimelineData") {
  t.field<&TimelineData::sceneDependancies>("sceneDependancies");
  t.field<&TimelineData::counter>("counter");
  t.field<&TimelineData::bindings>("bindings");
  t.method<&TimelineData::ClearBindings>("ClearBindings");
}

void TimelineData::ClearBindings() { bindings.clear(); }

void TimelineData::AddAsComponent(const GameObject& gameObject, const Component& component, Object* pa,
                                  const TrackOutput& pb) {
  // Stores the component's own type, where AddAsObject stores GameObject's, so the record tells
  // which of the two was bound.
  bindings.emplace_back(gameObject, component.type(), pa, pb);
}

void TimelineData::AddAsObject(const GameObject& gameObject, Object* pa, const TrackOutput& pb) {
  bindings.emplace_back(gameObject, GameObject::staticType(), pa, pb);
}

Object* TimelineData::FindObject(std::size_t index) const {
  // With 3 bindings, index 2 is the last accepted and 3 throws; an empty list throws for any
  // index.
  if (index >= bindings.size()) {
    throw Error("TimelineData '" + name() + "': binding index " + std::to_string(index) + " is out of range (" +
                std::to_string(bindings.size()) + " bindings)");
  }
  return bindings[index].FindObject();
}

} // namespace zoq::game
