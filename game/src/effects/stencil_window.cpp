/*
 * Hides a list of sibling objects and pushes a bone aside when a collider tagged MainCamera enters
 * the trigger, and shows the siblings and returns the bone on exit. start() must run first,
 * because both moves are computed from the local x it saves in xBone.
 */
#include "zoq/game/effects/stencil_window.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/physics/physics.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(StencilWindow, "zoq::game::StencilWindow") {
  t.field<&StencilWindow::siblingsToDisactivate>("siblingsToDisactivate");
  t.field<&StencilWindow::boneToPush>("boneToPush");
}

ZOQ_DEFINE_TYPE(StencilMaterialManager, "zoq::game::StencilMaterialManager") {}

void StencilWindow::start() {
  GameObject* bone = boneToPush.get();
  if (bone == nullptr) throw Error("StencilWindow on \"" + gameObject().name() + "\" has no boneToPush");
  xBone = bone->transform().localPosition().x;
}

void StencilWindow::moveBone(float x) {
  GameObject* bone = boneToPush.get();
  if (bone == nullptr) throw Error("StencilWindow on \"" + gameObject().name() + "\" has no boneToPush");
  // Reads the current position so that y and z keep any movement made elsewhere.
  const Vector3 p = bone->transform().localPosition();
  bone->transform().setLocalPosition(Vector3(x, p.y, p.z));
}

void StencilWindow::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("MainCamera")) return;
  gameObject().world().log().info("Active THAT");
  for (const Handle<GameObject>& sibling : siblingsToDisactivate)
    if (GameObject* o = sibling.get()) o->setActive(false);
  // Measured from the saved x, so repeated entries don't add up: a bone starting at 2 goes to 102
  // each time.
  moveBone(xBone + 100.0f);
}

void StencilWindow::onTriggerExit(Collider& /*other*/) {
  gameObject().world().log().info("DISACTIVE");
  for (const Handle<GameObject>& sibling : siblingsToDisactivate)
    if (GameObject* o = sibling.get()) o->setActive(true);
  moveBone(xBone);
}

} // namespace zoq::game
