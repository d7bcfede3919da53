/*
 * Switches an Image off when the application loses focus and on again when focus returns. Both
 * start and onApplicationFocus resolve the image through target(), so either may run first. The
 * disabled flag links the two focus events by recording that the image was switched off here.
 */
#include "zoq/game/story/disable_on_focus_lost.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <string>

namespace zoq::game {

namespace {
const char* flag(bool value) { return value ? "True" : "False"; }
} // namespace

ZOQ_DEFINE_TYPE(DisableOnFocusLost, "zoq::game::DisableOnFocusLost") {
  t.field<&DisableOnFocusLost::ToDisable>("ToDisable");
  t.field<&DisableOnFocusLost::disabled>("disabled");
}

Image* DisableOnFocusLost::target() {
  // Focus can change before the first frame of a component added late in a frame.
  if (!ToDisable.wasAssigned()) ToDisable = getComponent<Image>();
  return ToDisable.get();
}

void DisableOnFocusLost::start() { target(); }

void DisableOnFocusLost::onApplicationFocus(bool hasFocus) {
  Image* image = target();
  const bool shown = image != nullptr && image->isActiveAndEnabled();
  log::info(std::string("Focus: ") + flag(hasFocus));
  log::info(std::string("Disabled: ") + flag(disabled));
  log::info(std::string("ActiveAndEnabled: ") + flag(shown));
  if (hasFocus) {
    // An image that was already hidden when focus went leaves disabled false, so it stays hidden
    // on return.
    if (disabled) {
      if (image != nullptr) image->setEnabled(true);
      disabled = false;
    }
  } else if (shown) {
    image->setEnabled(false);
    disabled = true;
  }
}

} // namespace zoq::game
