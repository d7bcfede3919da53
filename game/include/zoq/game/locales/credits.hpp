#pragma once
// The credits roll: authored as data, laid out when loaded as a column of UI rectangles under the
// roll's own object: an optional header picture, one block per section (a centred title, then one
// row per entry: description left and names right, or the names alone, centred) and an optional
// footer picture. Sections and entries meant for other locales are dropped first.
//
// Every rectangle is anchored at the top centre of its parent; offsets grow downwards, so an
// offset d is the anchored position y = -d. Objects are found by name before they are made, and
// objects the data no longer names are destroyed, so a roll built before is updated in place.
// See docs/localization.md for the layout rules and the choices made for odd content.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/localization/locale.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/render/renderers.hpp"
#include "zoq/engine/render/sprite.hpp"
#include "zoq/engine/ui/ui.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zoq {

/// A text that may be absent: absent or null reads as none, none is written as null.
template <>
struct Codec<std::optional<std::string>> {
  static constexpr const char* kind = "optionalString";
  using V = std::optional<std::string>;
  static void read(ReadContext& c, const JsonElement& e, V& v) {
    if (json::isNull(e)) {
      v.reset();
      return;
    }
    v = json::readString(c, e);
  }
  static void write(WriteContext&, JsonWriter& w, const V& v) {
    if (v)
      w.value(*v);
    else
      w.null();
  }
  static void copy(const CopyContext&, V& target, const V& source) { target = source; }
};

} // namespace zoq

namespace zoq::game {

/// The column of a text: `Left` ends just left of the centre line, `Right` starts just right of it.
enum class Place : std::uint8_t { Left = 0, All = 1, Right = 2 };
ZOQ_ENUM_NAMES(Place, {Place::Left, "Left"}, {Place::All, "All"}, {Place::Right, "Right"})

struct Translations {
  ZOQ_RECORD(Translations)
  std::optional<std::string> French;
  std::optional<std::string> German;

  /// French for a locale coded "fr" (any case), German for "de"; none otherwise, codes with a
  /// region included, and for no locale.
  [[nodiscard]] const std::optional<std::string>& operator[](const Locale* lang) const;
};

struct CreditsEntry {
  ZOQ_RECORD(CreditsEntry)
  /// Role or description; empty: the row shows the names alone. Names the row's object.
  std::string Description;
  game::Translations Translations;
  std::string Names;
  /// When set, the entry exists only for that locale.
  Handle<zoq::Locale> Locale;

  /// The translation for the selected locale when there is one, else Description.
  [[nodiscard]] std::string LocalizedDescription() const;
};

struct CreditsSection {
  ZOQ_RECORD(CreditsSection)
  /// Title in the default language; names the section's object.
  std::string Title;
  game::Translations Translations;
  std::vector<CreditsEntry> Entries;
  /// When set, the section exists only for that locale.
  Handle<zoq::Locale> Locale;

  /// The translation for the selected locale when there is one, else Title.
  [[nodiscard]] std::string LocalizedTitle() const;
};

class Credits final : public Behaviour {
  ZOQ_OBJECT(Credits, Behaviour)
public:
  /// Authoring switch; not read.
  bool Regenerate = false;
  std::vector<CreditsSection> text;
  /// Authoring data of the localization package; not read.
  std::string LocalizedTableName = "Credits";
  Handle<Asset> LocalizedKeys;
  std::int32_t FontSize = 14;
  Handle<Sprite> Header;
  Handle<Sprite> Footer;

  /// Drops the sections and entries whose locale is set and is not the selected one.
  void StripCreditsFromOtherLocales();
  /// Builds or updates the column under the roll's object.
  void _Regenerate();

  /// A rectangle named `name` under `parent`, placed at `offset` in the column `place` of a roll
  /// `width` wide.
  RectTransform* FindOrCreateRect(GameObject& parent, const std::string& name, float width, float offset, Place place);
  /// The same rectangle with a text element holding `content`, sized to its text.
  Text* FindOrCreateText(GameObject& parent, const std::string& name, const std::string& content, float width,
                         float offset, Place place);
  /// A picture shown `width` wide, keeping its proportions, its top edge at `offset`.
  SpriteRenderer* FindOrCreateSprite(GameObject& parent, const std::string& name, Sprite* image, float width,
                                     float offset);

  void awake() override;
};

} // namespace zoq::game
