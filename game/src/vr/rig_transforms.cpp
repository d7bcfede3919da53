/*
 * Three independent components that set their own transform: one takes Euler angles from another
 * transform each frame, one resets its pose whenever it is enabled, and one faces a target each
 * frame. A missing source or target leaves the transform as it is.
 */
#include "zoq/game/vr/rig_transforms.hpp"

#include "zoq/engine/core/game_object.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(CopyTransformRotation, "zoq::game::CopyTransformRotation") {
  t.field<&CopyTransformRotation::other>("other");
  t.field<&CopyTransformRotation::copyRotX>("copyRotX");
  t.field<&CopyTransformRotation::copyRotY>("copyRotY");
  t.field<&CopyTransformRotation::copyRotZ>("copyRotZ");
  t.field<&CopyTransformRotation::ratioPos>("ratioPos");
  t.field<&CopyTransformRotation::_t>("_t");
  t.field<&CopyTransformRotation::initPos>("initPos");
}

void CopyTransformRotation::start() {
  _t = &transform();
  initPos = transform().localPosition();
}

void CopyTransformRotation::update() {
  const Transform* source = other.get();
  if (source == nullptr) return;
  const Vector3 angles = source->eulerAngles();
  // An x or y angle that is not copied becomes 0 instead of keeping its value.
  transform().setEulerAngles(Vector3{copyRotX ? angles.x : 0.0f, copyRotY ? angles.y : 0.0f, 0.0f});
}

ZOQ_DEFINE_TYPE(ResetTransform, "zoq::game::ResetTransform") {}

void ResetTransform::onEnable() {
  transform().setLocalPosition(Vector3{0.0f, 0.0f, 0.0f});
  // The position is local but the rotation is not, so a turned parent does not tilt the object.
  transform().setRotation(math::identity());
}

ZOQ_DEFINE_TYPE(CameraLookAt, "zoq::game::CameraLookAt") { t.field<&CameraLookAt::target>("target"); }

void CameraLookAt::update() {
  if (const Transform* aim = target.get()) transform().lookAt(aim->position(), math::up);
}

} // namespace zoq::game
