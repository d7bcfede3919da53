/*
 * Builds a game object out of components and searches them, on the object itself or down the
 * transform tree. components_ owns the instances and componentTypes_ holds their types at the same
 * indexes, so both must grow and shrink together. The searches in children descend through
 * transform_, which addComponent sets when it adds the Transform.
 */
#include "zoq/engine/core/game_object.hpp"

#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>

namespace zoq {

ZOQ_DEFINE_ROOT_TYPE(GameObject, "zoq::GameObject", ::zoq::TypeKind::GameObject) {
  t.method<&GameObject::setActive>("SetActive");
}

GameObject::GameObject(World& world, std::string name) : Object(std::move(name)), world_(&world) {}

GameObject::~GameObject() {
  // Components go before the object, newest first, so the transform is the last to go.
  while (!components_.empty()) {
    components_.pop_back();
    componentTypes_.pop_back();
  }
}

GameObject* GameObject::create(std::string name) { return World::current().createGameObject(std::move(name)); }

void GameObject::setActive(bool active) { world_->setActiveNow(*this, active); }

// Values outside the range are clamped, not refused: 40 becomes 31 and -1 becomes 0.
void GameObject::setLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

Component* GameObject::addComponent(const TypeInfo& type) {
  if (!type.isComponent() || !type.creatable()) {
    log::error("Can't add component '" + type.name() + "' to '" + name() + "': it is not a concrete component type");
    return nullptr;
  }
  if (&type == &Transform::staticType() && transform_ != nullptr) {
    log::error("Can't add a second Transform to '" + name() + "'");
    return nullptr;
  }
  std::unique_ptr<Object> made = type.create();
  auto* component = static_cast<Component*>(made.release());
  // Owner, name and both arrays are set before componentAdded, so the world is handed a component
  // that is attached and that getComponent can find.
  component->gameObject_ = this;
  component->setName(name());
  components_.emplace_back(component);
  componentTypes_.push_back(&type);
  if (transform_ == nullptr && &type == &Transform::staticType()) transform_ = static_cast<Transform*>(component);
  world_->componentAdded(*component);
  return component;
}

Component* GameObject::getComponent(const TypeInfo& type) const {
  // With several matches the component added first wins.
  for (std::size_t i = 0; i < componentTypes_.size(); ++i)
    if (componentTypes_[i]->isA(type)) return components_[i].get();
  return nullptr;
}

Component* GameObject::getComponentInChildren(const TypeInfo& type, bool includeInactive) const {
  // An inactive object cuts off its whole branch, not just itself, unless includeInactive is set.
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (Component* c = getComponent(type)) return c;
  // Depth first: a match deep below the first child beats one directly on the second child.
  for (Transform* child : transform_->children()) {
    if (Component* c = child->gameObject().getComponentInChildren(type, includeInactive)) return c;
  }
  return nullptr;
}

void GameObject::getComponentsInChildren(const TypeInfo& type, std::vector<Component*>& out,
                                         bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (std::size_t i = 0; i < componentTypes_.size(); ++i)
    if (componentTypes_[i]->isA(type)) out.push_back(components_[i].get());
  for (Transform* child : transform_->children())
    child->gameObject().getComponentsInChildren(type, out, includeInactive);
}

std::string GameObject::path() const {
  std::string result;
  // Ancestors go in front, so Gun under Hand under Player gives /Player/Hand/Gun.
  for (const Transform* t = transform_; t != nullptr; t = t->parent()) result.insert(0, "/" + t->gameObject().name());
  return result;
}

} // namespace zoq
