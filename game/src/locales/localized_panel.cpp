/*
 * Shows the picture that belongs to the selected locale on a sprite renderer, a UI image or both,
 * and scales the object to suit it. The selection is tried at once on awake and again from a
 * routine that waits for the localization settings, so a panel that wakes too early still gets its
 * picture.
 */
#include "zoq/game/locales/localized_panel.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/reflect/reflection.hpp"

namespace zoq::game {

ZOQ_DEFINE_RECORD(LocaleSprite, "zoq::game::LocaleSprite") {
  t.field<&LocaleSprite::locale>("locale");
  t.field<&LocaleSprite::sprite>("sprite");
  t.field<&LocaleSprite::scaleFactor>("scaleFactor");
}

ZOQ_DEFINE_TYPE(LocalizedPanel, "zoq::game::LocalizedPanel") {
  t.field<&LocalizedPanel::Locales>("Locales");
  t.field<&LocalizedPanel::spriteRenderer>("spriteRenderer");
  t.field<&LocalizedPanel::uiImage>("uiImage");
  t.field<&LocalizedPanel::sprites>("sprites");
  t.field<&LocalizedPanel::spriteselected>("spriteselected");
  t.method<&LocalizedPanel::SelectSprite>("SelectSprite");
}

// The renderer takes precedence when both targets are set, even if its own sprite is empty;
// setSprite writes to both.
Sprite* LocalizedPanel::sprite() const {
  if (SpriteRenderer* renderer = spriteRenderer.get()) return renderer->sprite.get();
  if (Image* image = uiImage.get()) return image->sprite.get();
  return nullptr;
}

void LocalizedPanel::setSprite(Sprite* value) {
  if (SpriteRenderer* renderer = spriteRenderer.get()) renderer->sprite = value;
  if (Image* image = uiImage.get()) image->sprite = value;
}

// With no selected locale, no matching record or no picture in it, the sprite, the scale and the
// flag all stay as they were.
void LocalizedPanel::SelectSprite() {
  Locale* locale = gameObject().world().localization().selected();
  if (locale == nullptr) return;
  const LocaleSprite* record = nullptr;
  for (const LocaleSprite& candidate : sprites) {
    if (candidate.locale.get() == locale) {
      record = &candidate;
      break;
    }
  }
  // Only the first record of a locale counts, even when it has no picture.
  if (record == nullptr) return;
  Sprite* picture = record->sprite.get();
  if (picture == nullptr) return;
  const float scale = record->scaleFactor;
  log::info("Selected " + picture->name() + " from locale " + locale->name());
  setSprite(picture);
  spriteselected = true;
  // The factor replaces the local scale rather than multiplying it, so repeated selections do not
  // add up: 0.5 gives 0.5 on each axis every time.
  gameObject().transform().setLocalScale({scale, scale, scale});
}

Routine LocalizedPanel::SelectSpriteAsync() {
  const Localization& localization = gameObject().world().localization();
  while (!localization.hasSettings()) co_await NextFrame{};
  SelectSprite();
}

void LocalizedPanel::awake() {
  spriteselected = false;
  SelectSprite();
}

// Enabling the panel again repeats the selection, which picks up a locale changed while it was
// disabled.
void LocalizedPanel::onEnable() { startRoutine(SelectSpriteAsync()); }

void LocalizedPanel::start() {
  // The flag is still false if neither awake nor the routine from onEnable has placed a picture
  // yet.
  if (!spriteselected) startRoutine(SelectSpriteAsync());
}

} // namespace zoq::game
