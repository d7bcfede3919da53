#pragma once
// Position, rotation and scale of a game object, and the object hierarchy.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/math.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zoq {

/// The axes a rotation is given in: the object's own (local) axes or the world's.
enum class Space : std::uint8_t { World = 0, Self = 1 };

class Transform final : public Component {
  ZOQ_OBJECT(Transform, Component)
public:
  Transform() = default;

  // Hierarchy.
  [[nodiscard]] Transform* parent() const { return parent_; }
  /// Re-parents; with `worldPositionStays` the world pose is kept. Null makes it a scene root.
  /// Returns false (and changes nothing) when `parent` is this transform or one of its descendants.
  bool setParent(Transform* parent, bool worldPositionStays = true);
  [[nodiscard]] std::size_t childCount() const { return children_.size(); }
  [[nodiscard]] Transform* child(std::size_t index) const { return children_.at(index); }
  [[nodiscard]] std::span<Transform* const> children() const { return children_; }
  /// Child by name, or a path of names below this transform ("Room/Lamp"); first match per level.
  [[nodiscard]] Transform* find(std::string_view path) const;
  [[nodiscard]] Transform& root();
  [[nodiscard]] bool isChildOf(const Transform& ancestor) const;
  [[nodiscard]] std::size_t siblingIndex() const;
  void setSiblingIndex(std::size_t index);

  // Local pose.
  [[nodiscard]] const Vector3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vector3& position) {
    localPosition_ = position;
    touchPose();
  }
  [[nodiscard]] const Quaternion& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quaternion& rotation) {
    localRotation_ = rotation;
    touchPose();
  }
  [[nodiscard]] const Vector3& localScale() const { return localScale_; }
  void setLocalScale(const Vector3& scale) {
    localScale_ = scale;
    touchPose();
  }
  [[nodiscard]] Vector3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
  void setLocalEulerAngles(const Vector3& degrees) { setLocalRotation(math::euler(degrees)); }

  // World pose.
  [[nodiscard]] Matrix4 localToWorldMatrix() const;
  [[nodiscard]] Matrix4 worldToLocalMatrix() const;
  [[nodiscard]] Vector3 position() const;
  void setPosition(const Vector3& position);
  [[nodiscard]] Quaternion rotation() const;
  void setRotation(const Quaternion& rotation);
  [[nodiscard]] Vector3 eulerAngles() const { return math::eulerAngles(rotation()); }
  void setEulerAngles(const Vector3& degrees) { setRotation(math::euler(degrees)); }
  [[nodiscard]] Vector3 lossyScale() const;

  [[nodiscard]] Vector3 forward() const;
  [[nodiscard]] Vector3 right() const;
  [[nodiscard]] Vector3 up() const;
  [[nodiscard]] Vector3 transformPoint(const Vector3& point) const;
  [[nodiscard]] Vector3 inverseTransformPoint(const Vector3& point) const;
  [[nodiscard]] Vector3 transformDirection(const Vector3& direction) const;

  /// Turns by `degrees` about `axis`, the axis taken in the object's own axes (`Space::Self`) or in
  /// the world's (`Space::World`).
  void rotate(const Vector3& axis, float degrees, Space relativeTo = Space::Self);
  /// Turns the object so that its forward direction points at `target` (a world position), its up
  /// as close to `worldUp` as that allows. Nothing changes when the target is at the object's
  /// position.
  void lookAt(const Vector3& target, const Vector3& worldUp = math::up);
  /// Changes whenever the world pose may have changed: the largest pose stamp of this transform
  /// and its ancestors. Every change of a local pose or of a parent takes a stamp above every
  /// stamp given so far, so a value seen again means the world pose is the same (engine caches of
  /// world-space data, such as collider shapes, compare it). Pose changes go through the setters.
  [[nodiscard]] std::uint64_t worldPoseStamp() const {
    std::uint64_t stamp = poseStamp_;
    for (const Transform* t = parent_; t != nullptr; t = t->parent_) stamp = stamp > t->poseStamp_ ? stamp : t->poseStamp_;
    return stamp;
  }

private:
  friend class GameObject;
  friend class World;

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0.0f, 0.0f, 0.0f};
  Quaternion localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 localScale_{1.0f, 1.0f, 1.0f};
  // Main thread only, like every change of a scene.
  static inline std::uint64_t s_lastPoseStamp = 0;
  std::uint64_t poseStamp_ = ++s_lastPoseStamp;
  void touchPose() { poseStamp_ = ++s_lastPoseStamp; }
};

} // namespace zoq
