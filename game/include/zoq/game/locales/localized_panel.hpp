#pragma once
// A panel that shows the picture made for the selected locale, on a sprite renderer, a UI image
// or both. It picks its picture when loaded and again every time it is enabled; nothing else
// makes it follow a locale change.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/routine.hpp"
#include "zoq/engine/localization/locale.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/render/sprite.hpp"
#include "zoq/engine/ui/ui.hpp"

#include <vector>

namespace zoq::game {

/// One picture of a panel: the locale it is for, the picture, and the uniform local scale the
/// panel takes with it.
struct LocaleSprite {
  ZOQ_RECORD(LocaleSprite)
  Handle<Locale> locale;
  /// A record without sprite counts as no picture.
  Handle<Sprite> sprite;
  /// 1 keeps unit scale; content that leaves it out gets 1.
  float scaleFactor = 1.0f;
};

class LocalizedPanel final : public Behaviour {
  ZOQ_OBJECT(LocalizedPanel, Behaviour)
public:
  /// Kept for authoring; not read.
  std::vector<Handle<Locale>> Locales;
  Handle<SpriteRenderer> spriteRenderer;
  Handle<Image> uiImage;
  /// One picture per locale; the first record of a locale is the one that counts.
  std::vector<LocaleSprite> sprites;
  /// A localized picture was applied since the component was loaded.
  bool spriteselected = false;

  /// The renderer's sprite when there is a renderer, else the image's, else null.
  [[nodiscard]] Sprite* sprite() const;
  /// Gives the sprite to the renderer and to the image, each when set.
  void setSprite(Sprite* value);

  /// Applies the selected locale's picture and scale; does nothing without a selected locale or
  /// without a picture for it.
  void SelectSprite();
  /// Waits frame by frame while the localization package has no settings, then SelectSprite.
  Routine SelectSpriteAsync();

  void awake() override;
  void onEnable() override;
  void start() override;
};

} // namespace zoq::game
