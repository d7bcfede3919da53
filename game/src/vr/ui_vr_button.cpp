/*
 * Activates a button once it has been pointed at for timeActivate seconds, or at once by a
 * shortcut key, with the progress shown as an image's fill. UIVRCam sets isUpdate; update grows or
 * drains updateCounter, and showState turns it into a fill and calls Activate when that is full.
 * Activation also flags the buttons in OtherButtons, which stops dwelling on the whole group until
 * onEnable clears the flags.
 */
#include "zoq/game/vr/ui_vr_button.hpp"

#include "zoq/engine/input/input.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/world.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(UIVRButton, "zoq::game::UIVRButton") {
  t.field<&UIVRButton::image>("image");
  t.field<&UIVRButton::timeActivate>("timeActivate");
  t.field<&UIVRButton::rayCastPointerObject>("rayCastPointerObject");
  t.field<&UIVRButton::OnActivate>("OnActivate");
  t.field<&UIVRButton::shortcutKey>("shortcutKey");
  t.field<&UIVRButton::isUpdate>("isUpdate");
  t.field<&UIVRButton::updateCounter>("updateCounter");
  t.field<&UIVRButton::hasBeenActivated>("hasBeenActivated");
  t.field<&UIVRButton::otherButtonHasBeenActivated>("otherButtonHasBeenActivated");
  t.field<&UIVRButton::OtherButtons>("OtherButtons");
  t.method<&UIVRButton::OnCursorUpdate>("OnCursorUpdate");
  t.method<&UIVRButton::OnCursorExit>("OnCursorExit");
  t.method<&UIVRButton::Activate>("Activate");
}

void UIVRButton::onEnable() {
  hasBeenActivated = false;
  otherButtonHasBeenActivated = false;
  if (Image* fill = image.get()) fill->setFillAmount(0.0f);
  updateCounter = 0.0f;
}

void UIVRButton::update() {
  World& world = gameObject().world();
  const Headset& headset = world.headset();
  // A headset without input focus freezes the counter and the shortcut alike; with no headset the
  // button keeps running.
  if (headset.present() && !headset.hasInputFocus()) return;

  const float dt = world.time().deltaTime;
  // A negative or NaN time counts as 0.
  const float dwell = timeActivate > 0.0f ? timeActivate : 0.0f;
  bool show = true;
  if (isUpdate) {
    // Past the full mark the counter stops growing and the fill is left as it is.
    if (updateCounter >= dt + dwell) {
      show = false;
    } else {
      updateCounter += dt;
    }
  } else {
    updateCounter -= dt;
    if (updateCounter < 0.0f) updateCounter = 0.0f;
  }
  if (show) showState(dt);

  if (!shortcutKey.empty() && world.input().getKeyUp(shortcutKey)) Activate();
}

void UIVRButton::showState(float deltaTime) {
  Image* fill = image.get();
  if (hasBeenActivated || otherButtonHasBeenActivated) {
    if (fill != nullptr) fill->setFillAmount(hasBeenActivated ? 1.0f : 0.0f);
    return;
  }
  if (!(timeActivate > 0.0f)) {
    // No dwell time: the first frame pointed at activates.
    if (fill != nullptr) fill->setFillAmount(isUpdate ? 1.0f : 0.0f);
    if (isUpdate) Activate();
    return;
  }
  // The extra frame of room lets the counter step over the mark and still be shown: with 1.0 s and
  // frames of 0.4 s it reads 0.4, 0.8, 1.2, and 1.2 is below 1.4.
  if (updateCounter < 0.0f || updateCounter >= deltaTime + timeActivate) return;
  // The fill is what the image shows, clamped to 0..1; without an image the same clamp decides.
  float amount = math::clamp01(updateCounter / timeActivate);
  if (fill != nullptr) {
    fill->setFillAmount(amount);
    amount = fill->fillAmount();
  }
  // The exact comparison works because clamping turns every value past the mark into exactly 1.
  if (amount == 1.0f) Activate();
}

void UIVRButton::Activate() {
  log::info("active me !");
  // The flags are set before the listeners run, so a listener finds the group already decided.
  hasBeenActivated = true;
  for (const Handle<UIVRButton>& other : OtherButtons)
    if (UIVRButton* button = other.get()) button->otherButtonHasBeenActivated = true;
  // Taken before the call, since no member may be touched afterwards unless the handle still
  // resolves.
  const Handle<UIVRButton> self(this);
  OnActivate.invoke();
  if (!self) return; // the event list destroyed the button
  if (GameObject* pointer = rayCastPointerObject.get()) pointer->setActive(false);
}

} // namespace zoq::game
