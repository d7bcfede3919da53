#pragma once
// Game objects: named, activatable holders of components, placed in a scene's hierarchy.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {

class Scene;
class Transform;
class World;

class GameObject final : public Object {
  ZOQ_OBJECT(GameObject, Object)
public:
  ~GameObject() override;

  /// Creates an object at the root of the active scene (through the current world).
  static GameObject* create(std::string name = "GameObject");

  [[nodiscard]] Transform& transform() const { return *transform_; }
  [[nodiscard]] Scene* scene() const { return scene_; }
  [[nodiscard]] World& world() const { return *world_; }

  [[nodiscard]] bool activeSelf() const { return activeSelf_; }
  /// Active itself, every ancestor active, and in a loaded scene.
  [[nodiscard]] bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  [[nodiscard]] int layer() const { return layer_; }
  /// Layers are 0..31; other values are clamped into that range.
  void setLayer(int layer);
  [[nodiscard]] const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  [[nodiscard]] bool compareTag(std::string_view tag) const { return tag_ == tag; }

  /// Part of an object template held as an asset (never active, never in a scene).
  [[nodiscard]] bool isTemplate() const { return template_; }

  // Components.
  Component* addComponent(const TypeInfo& type);
  template <class T>
  T* addComponent() {
    return static_cast<T*>(addComponent(T::staticType()));
  }
  [[nodiscard]] Component* getComponent(const TypeInfo& type) const;
  template <class T>
  [[nodiscard]] T* getComponent() const {
    return static_cast<T*>(getComponent(T::staticType()));
  }
  template <class T>
  void getComponents(std::vector<T*>& out) const {
    for (std::size_t i = 0; i < components_.size(); ++i)
      if (componentTypes_[i]->isA(T::staticType())) out.push_back(static_cast<T*>(components_[i].get()));
  }
  /// First component of the type on this object or a descendant (depth first).
  [[nodiscard]] Component* getComponentInChildren(const TypeInfo& type, bool includeInactive = false) const;
  template <class T>
  [[nodiscard]] T* getComponentInChildren(bool includeInactive = false) const {
    return static_cast<T*>(getComponentInChildren(T::staticType(), includeInactive));
  }
  void getComponentsInChildren(const TypeInfo& type, std::vector<Component*>& out,
                               bool includeInactive = false) const;
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    std::vector<Component*> found;
    getComponentsInChildren(T::staticType(), found, includeInactive);
    for (Component* c : found) out.push_back(static_cast<T*>(c));
  }
  [[nodiscard]] std::span<const std::unique_ptr<Component>> components() const { return components_; }
  /// The type of each of components(), in the same order.
  [[nodiscard]] std::span<const TypeInfo* const> componentTypes() const { return componentTypes_; }

  /// Path from the scene root, "/Root/Child/Object".
  [[nodiscard]] std::string path() const;

private:
  friend class World;
  friend class Transform;
  GameObject(World& world, std::string name);
  /// A root's name is part of its scene's root version.
  void renamed() override;

  World* world_;
  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  // The type of each component, in step with components_: a look-up by type reads this one array
  // instead of every component before the one it wants.
  std::vector<const TypeInfo*> componentTypes_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  std::size_t poolIndex_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool template_ = false;
};

template <class T>
T* Component::getComponent() const {
  return gameObject_->getComponent<T>();
}

} // namespace zoq
