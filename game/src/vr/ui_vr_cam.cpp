#include "zoq/game/vr/ui_vr_cam.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/physics/physics.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(UIVRCam, "zoq::game::UIVRCam") {
  t.field<&UIVRCam::layerMask>("layerMask");
  t.field<&UIVRCam::tailleRayon>("tailleRayon");
  t.field<&UIVRCam::lastButton>("lastButton");
  t.method<&UIVRCam::Activate>("Activate");
}

void UIVRCam::Activate() {
  const int layer = gameObject().world().nameToLayer("UI");
  if (layer < 0) log::error("Le layer \"UI\" n'existe pas.");
  // The layer index's low five bits: a missing layer (-1) gives layer 31.
  layerMask = LayerMask{1u << (static_cast<unsigned>(layer) & 31u)};
}

void UIVRCam::start() { Activate(); }

void UIVRCam::update() {
  const Transform& eye = transform();
  RaycastHit hit;
  // The ray is not drawn: the headless engine has no debug view.
  if (Physics::raycast(gameObject().world(), eye.position(), eye.forward(), tailleRayon, layerMask, hit)) {
    GameObject* object = hit.gameObject();
    UIVRButton* button = object != nullptr ? object->getComponent<UIVRButton>() : nullptr;
    if (button == nullptr) return; // a remembered button stays pointed at
    UIVRButton* previous = lastButton.get();
    if (previous != nullptr && previous != button) previous->isUpdate = false;
    button->isUpdate = true;
    lastButton = button;
  } else {
    release();
  }
}

void UIVRCam::onDisable() { release(); }

void UIVRCam::release() {
  if (UIVRButton* previous = lastButton.get()) previous->isUpdate = false;
  lastButton = nullptr;
}

} // namespace zoq::game
