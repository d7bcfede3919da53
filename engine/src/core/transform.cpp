/*
 * Keeps the transform tree and converts between local and world space. Only local position,
 * rotation and scale are stored; world values are computed on demand by walking up parent_, so
 * they cost more the deeper an object sits. A transform is listed in its parent's children_ or, as
 * a root, in its scene's root list, and setParent moves it between those lists, carries its
 * subtree into the new scene and refreshes its activity.
 */
#include "zoq/engine/core/transform.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace zoq {

ZOQ_DEFINE_TYPE(Transform, "zoq::Transform") {
  t.field<&Transform::localPosition_>("localPosition");
  t.field<&Transform::localRotation_>("localRotation");
  t.field<&Transform::localScale_>("localScale");
}

bool Transform::setParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return true;
  // Refusing the transform itself and its descendants keeps the tree free of loops, in which the
  // walks up parent_ would not end.
  if (parent == this || (parent != nullptr && parent->isChildOf(*this))) return false;

  // The world pose must be read before parent_ changes, because these getters compute it through
  // the parent.
  const Vector3 worldPosition = position();
  const Quaternion worldRotation = rotation();
  const Vector3 worldScale = lossyScale();

  GameObject& self = gameObject();
  if (parent_ != nullptr) {
    std::erase(parent_->children_, this);
  } else if (Scene* scene = self.scene()) {
    scene->removeRoot(&self);
  }
  touchPose();
  parent_ = parent;
  // A new parent brings its own scene; a transform that becomes a root stays in the scene it had.
  Scene* newScene = parent != nullptr ? parent->gameObject().scene() : self.scene();
  if (parent != nullptr) {
    parent->children_.push_back(this);
  } else if (newScene != nullptr) {
    newScene->addRoot(&self);
  }
  if (newScene != self.scene()) {
    // The whole subtree moves with it.
    std::vector<Transform*> stack{this};
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      t->gameObject().scene_ = newScene;
      stack.insert(stack.end(), t->children_.begin(), t->children_.end());
    }
  }

  if (worldPositionStays) {
    setPosition(worldPosition);
    setRotation(worldRotation);
    // Scale is undone per axis: a world scale of 6 under a parent scale of 2 gives a local 3. An
    // axis with parent scale 0 can't be divided and takes the world scale as it is.
    const Vector3 parentScale = parent != nullptr ? parent->lossyScale() : Vector3{1.0f, 1.0f, 1.0f};
    localScale_ = Vector3{parentScale.x != 0.0f ? worldScale.x / parentScale.x : worldScale.x,
                          parentScale.y != 0.0f ? worldScale.y / parentScale.y : worldScale.y,
                          parentScale.z != 0.0f ? worldScale.z / parentScale.z : worldScale.z};
  }
  // Activity follows the new parent.
  self.world().setActiveNow(self, self.activeSelf());
  return true;
}

Transform* Transform::find(std::string_view path) const {
  const Transform* current = this;
  // Consumes one name per round, so Arm/Hand looks for Arm and then for Hand below it. An empty
  // path returns this transform.
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const Transform* next = nullptr;
    // Only the first child with the name is followed: with two called Arm, a Hand under the second
    // is not found.
    for (Transform* child : current->children_) {
      if (child->gameObject().name() == name) {
        next = child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return *t;
}

bool Transform::isChildOf(const Transform& ancestor) const {
  // Starts at this transform, so it counts as a child of itself; setParent also uses this to
  // refuse loops.
  for (const Transform* t = this; t != nullptr; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

std::size_t Transform::siblingIndex() const {
  if (parent_ != nullptr) {
    const auto& siblings = parent_->children_;
    return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
  }
  if (const Scene* scene = gameObject().scene()) {
    const auto roots = scene->roots();
    return static_cast<std::size_t>(std::find(roots.begin(), roots.end(), &gameObject()) - roots.begin());
  }
  return 0;
}

void Transform::setSiblingIndex(std::size_t index) {
  auto move = [index](auto& list, auto* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts positions after the removal and is capped at the end: in A B C, moving A to
    // 1 gives B A C, and to 9 gives B C A.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), item);
  };
  if (parent_ != nullptr) {
    move(parent_->children_, this);
  } else if (Scene* scene = gameObject().scene()) {
    move(scene->roots_, &gameObject());
    scene->rootsChanged();
  }
}

Matrix4 Transform::localToWorldMatrix() const {
  // Read from right to left: scale, then rotation, then translation, and the parent's matrix last.
  Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(Matrix4(1.0f), localScale_);
  return parent_ != nullptr ? parent_->localToWorldMatrix() * local : local;
}

// Needs a nonzero scale on every axis up the chain, otherwise the matrix has no inverse.
Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const {
  return parent_ != nullptr ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vector3& position) {
  localPosition_ = parent_ != nullptr ? parent_->inverseTransformPoint(position) : position;
  touchPose();
}

Quaternion Transform::rotation() const {
  return parent_ != nullptr ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(const Quaternion& rotation) {
  localRotation_ = parent_ != nullptr ? glm::inverse(parent_->rotation()) * rotation : rotation;
  touchPose();
}

Vector3 Transform::lossyScale() const {
  // A product per axis that leaves out rotation, so under a rotated parent with uneven scale it
  // only approximates the matrix.
  return parent_ != nullptr ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::rotate(const Vector3& axis, float degrees, Space relativeTo) {
  // Written as a negated test so that a NaN length is refused along with a zero axis, which can't
  // be normalized.
  if (!(glm::length(axis) > 0.0f)) return;
  const Quaternion turn = math::angleAxis(degrees, axis);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  // Normalizing keeps rounding errors from building up over many turns.
  if (relativeTo == Space::Self)
    localRotation_ = glm::normalize(localRotation_ * turn);
  else
    setRotation(glm::normalize(turn * rotation()));
}

void Transform::lookAt(const Vector3& target, const Vector3& worldUp) {
  const Vector3 direction = target - position();
  // A target at the transform's own position gives no direction, so the rotation is kept.
  if (!(glm::length(direction) > 0.0f)) return;
  setRotation(math::lookRotation(direction, worldUp));
}

Vector3 Transform::forward() const { return rotation() * math::forward; }
Vector3 Transform::right() const { return rotation() * math::right; }
Vector3 Transform::up() const { return rotation() * math::up; }

Vector3 Transform::transformPoint(const Vector3& point) const {
  return Vector3(localToWorldMatrix() * Vector4(point, 1.0f));
}

Vector3 Transform::inverseTransformPoint(const Vector3& point) const {
  return Vector3(worldToLocalMatrix() * Vector4(point, 1.0f));
}

// Applies rotation alone, so the length is kept, whereas transformPoint also applies scale and
// position.
Vector3 Transform::transformDirection(const Vector3& direction) const { return rotation() * direction; }

} // namespace zoq
