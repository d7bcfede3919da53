/*
 * Builds a vertical credits roll as a tree of objects under the component's own object: an
 * optional picture on top, one block per section with a title and rows, and an optional picture at
 * the bottom. On awake it drops what belongs to other locales, then lays out the rest from the top
 * down, measuring each text to learn where the next piece starts. Objects are looked up by name
 * and reused, so a rebuild updates an existing roll instead of doubling it. Children that no
 * longer match the data are gathered during the pass and destroyed at its end, once the roll's
 * total height is set.
 */
#include "zoq/game/locales/credits.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace zoq::game {

ZOQ_DEFINE_RECORD(Translations, "zoq::game::Translations") {
  t.field<&Translations::French>("French");
  t.field<&Translations::German>("German");
}

ZOQ_DEFINE_RECORD(CreditsEntry, "zoq::game::CreditsEntry") {
  t.field<&CreditsEntry::Description>("Description");
  t.field<&CreditsEntry::Translations>("Translations");
  t.field<&CreditsEntry::Names>("Names");
  t.field<&CreditsEntry::Locale>("Locale");
}

ZOQ_DEFINE_RECORD(CreditsSection, "zoq::game::CreditsSection") {
  t.field<&CreditsSection::Title>("Title");
  t.field<&CreditsSection::Translations>("Translations");
  t.field<&CreditsSection::Entries>("Entries");
  t.field<&CreditsSection::Locale>("Locale");
}

ZOQ_DEFINE_TYPE(Credits, "zoq::game::Credits") {
  t.field<&Credits::Regenerate>("Regenerate");
  t.field<&Credits::text>("text");
  t.field<&Credits::LocalizedTableName>("LocalizedTableName");
  t.field<&Credits::LocalizedKeys>("LocalizedKeys");
  t.field<&Credits::FontSize>("FontSize");
  t.field<&Credits::Header>("Header");
  t.field<&Credits::Footer>("Footer");
  t.method<&Credits::StripCreditsFromOtherLocales>("StripCreditsFromOtherLocales");
  t.method<&Credits::_Regenerate>("_Regenerate");
}

namespace {

// These are object names, and the next build finds its objects by them. After a change here,
// objects built under the old name are no longer reused.
constexpr const char* kHeader = "HEADER";
constexpr const char* kFooter = "FOOTER";
constexpr const char* kTitle = "TITLE";
constexpr const char* kDescription = "DESCRIPTION";
constexpr const char* kNames = "NAMES";

// The records that call this have no game object to reach a world through, so the current world is
// used. No world and no selection both give null, which callers treat as "no translation".
const zoq::Locale* selectedLocale() {
  World* world = World::currentOrNull();
  return world != nullptr ? world->localization().selected() : nullptr;
}

std::string upper(std::string text) {
  // The cast to unsigned char is required: std::toupper is undefined for negative values, which
  // bytes above 127 are where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

/// The number n of a name "#n" (decimal digits only), or none.
std::optional<long long> rowNumber(std::string_view name) {
  // "#12" gives 12. "#" is too short, "#3a" stops before the end, and a number too large for long
  // long sets an error code. from_chars accepts a leading minus, so "#-3" needs the explicit sign
  // test to be refused.
  if (name.size() < 2 || name.front() != '#') return std::nullopt;
  long long n = 0;
  const char* first = name.data() + 1;
  const char* last = name.data() + name.size();
  const auto result = std::from_chars(first, last, n);
  if (result.ec != std::errc{} || result.ptr != last || *first == '-' || *first == '+') return std::nullopt;
  return n;
}

/// Height a rectangle takes in its parent's column.
float shownHeight(const RectTransform& rect) {
  return rect.sizeDelta().y * rect.transform().localScale().y;
}

/// Object names made distinct: the n-th repeat of a name (n >= 2) is "name (n)". The builder finds
/// objects by name, so two sections with one title would otherwise share one object.
class UniqueNames {
public:
  std::string take(const std::string& name) {
    // operator[] starts a new name at 0, so the first use counts as 1 and stays unchanged; a
    // second "Music" becomes "Music (2)".
    const int seen = ++counts_[name];
    return seen == 1 ? name : name + " (" + std::to_string(seen) + ")";
  }

private:
  std::map<std::string, int, std::less<>> counts_;
};

} // namespace

const std::optional<std::string>& Translations::operator[](const zoq::Locale* lang) const {
  // The result is a reference, so the empty answer has to outlive the call; hence the static.
  static const std::optional<std::string> none;
  if (lang == nullptr) return none;
  // Case is ignored but the whole code must match: "fr" finds French, while "fr-CA" becomes
  // "FR-CA" and finds nothing.
  const std::string code = upper(lang->code);
  if (code == "FR") return French;
  if (code == "DE") return German;
  return none;
}

std::string CreditsEntry::LocalizedDescription() const {
  const std::optional<std::string>& translated = Translations[selectedLocale()];
  // The fallback depends on whether a translation is present, not on its content: one that is
  // present but empty is shown as empty.
  return translated ? *translated : Description;
}

std::string CreditsSection::LocalizedTitle() const {
  const std::optional<std::string>& translated = Translations[selectedLocale()];
  return translated ? *translated : Title;
}

// Stripping comes first because _Regenerate lays out whatever is left in text.
void Credits::awake() {
  StripCreditsFromOtherLocales();
  _Regenerate();
}

// This erases from text itself, so a later _Regenerate cannot bring the removed sections or
// entries back after a change of locale.
void Credits::StripCreditsFromOtherLocales() {
  const zoq::Locale* locale = gameObject().world().localization().selected();
  // An entry or section with no locale assigned belongs to every language and stays. One tied to a
  // live locale stays only if that is the selected one, so with no selection it is dropped.
  const auto foreign = [locale](const Handle<zoq::Locale>& only) {
    return only.wasAssigned() && only.get() != locale;
  };
  std::erase_if(text, [&](const CreditsSection& section) { return foreign(section.Locale); });
  for (CreditsSection& section : text)
    std::erase_if(section.Entries, [&](const CreditsEntry& entry) { return foreign(entry.Locale); });
}

// The offset is the distance from the parent's top edge down to the rect's top edge. The height of
// 100 is provisional; callers replace it once they have measured the content.
RectTransform* Credits::FindOrCreateRect(GameObject& parent, const std::string& name, float width, float offset,
                                         Place place) {
  RectTransform* rect = nullptr;
  // Among the parent's direct children: everything the roll relies on is made there, and a search
  // of the whole subtree would take a row of one section for a section of the same name.
  for (Transform* child : parent.transform().children()) {
    GameObject& object = child->gameObject();
    // A child is reused if it is active, has the name and carries a RectTransform; otherwise the
    // search goes on, and a new object is made if none fits.
    if (object.activeInHierarchy() && object.name() == name)
      if ((rect = object.getComponent<RectTransform>()) != nullptr) break;
  }
  if (rect == nullptr) {
    GameObject* made = parent.world().createGameObject(name, parent.scene());
    rect = made->addComponent<RectTransform>();
    made->transform().setParent(&parent.transform(), false);
  }
  // Reused objects need the full reset: FindOrCreateSprite leaves its own scale and a centred
  // pivot behind, which would distort the next layout.
  rect->transform().setLocalScale({1.0f, 1.0f, 1.0f});
  rect->setAnchorMin({0.5f, 1.0f});
  rect->setAnchorMax({0.5f, 1.0f});
  rect->setPivot({0.5f, 1.0f});
  // The pivot is centred horizontally, so a half column sits a quarter width off the middle. At
  // width 800, Left is centred on -200 and covers -400 to 0, and Right covers 0 to 400.
  const float x = place == Place::Left ? -0.25f * width : place == Place::Right ? 0.25f * width : 0.0f;
  rect->setAnchoredPosition({x, 0.0f - offset}); // +0, not -0, at offset 0
  rect->setSizeDelta({place == Place::All ? width : 0.5f * width, 100.0f});
  return rect;
}

Text* Credits::FindOrCreateText(GameObject& parent, const std::string& name, const std::string& content, float width,
                                float offset, Place place) {
  RectTransform* rect = FindOrCreateRect(parent, name, width, offset, place);
  GameObject& object = rect->gameObject();
  Text* label = object.getComponent<Text>();
  if (label == nullptr) label = object.addComponent<Text>();
  label->text = content;
  label->fontSize = FontSize;
  // The two halves align towards each other, so a description ends and its names begin near the
  // middle line.
  label->alignment = place == Place::Right  ? TextAnchor::MiddleLeft
                     : place == Place::Left ? TextAnchor::MiddleRight
                                            : TextAnchor::MiddleCenter;
  const float column = place == Place::All ? width : 0.5f * width;
  const float height = label->preferredHeight(); // measured at the full column width
  // The narrowing leaves a margin on both sides. At width 800 a half column of 400 becomes 360,
  // which puts a gap of 40 between description and names.
  rect->setSizeDelta({0.9f * column, height});
  return label;
}

SpriteRenderer* Credits::FindOrCreateSprite(GameObject& parent, const std::string& name, Sprite* image, float width,
                                            float offset) {
  RectTransform* rect = FindOrCreateRect(parent, name, width, offset, Place::All);
  GameObject& object = rect->gameObject();
  SpriteRenderer* renderer = object.getComponent<SpriteRenderer>();
  if (renderer == nullptr) renderer = object.addComponent<SpriteRenderer>();
  renderer->sprite = image;
  rect->setPivot({0.5f, 0.5f});
  const float perUnit = image != nullptr ? image->pixelsPerUnit : 100.0f;
  const float pixelWidth = image != nullptr ? image->width : 0.0f;
  const float pixelHeight = image != nullptr ? image->height : 0.0f;
  // A picture without width cannot be scaled to the roll's width; it keeps unit scale.
  const float scale = pixelWidth > 0.0f ? width * perUnit / pixelWidth : 1.0f;
  if (!(pixelWidth > 0.0f))
    log::warning("Credits " + gameObject().name() + ": the picture of " + name + " has no width; it keeps unit scale");
  rect->transform().setLocalScale({scale, scale, scale});
  const Vector2 size{pixelWidth / perUnit, pixelHeight / perUnit};
  rect->setSizeDelta(size);
  const Vector2 position = rect->anchoredPosition();
  // The pivot is now the centre, so the rect moves down by half its shown height to keep its top
  // edge at the offset. A shown height of 400 moves it by 200.
  rect->setAnchoredPosition({position.x, position.y - 0.5f * size.y * scale});
  return renderer;
}

// Two offsets run in step: y counts from the top of the roll, l from the top of the current block.
// With a header of 400, a title of 50 and rows of 30 and 40, the block starts at 400, its second
// row lies at l = 80, and the next block starts at y = 520.
void Credits::_Regenerate() {
  auto* own = getComponent<RectTransform>();
  if (own == nullptr) {
    log::error("Credits " + gameObject().name() + ": the roll needs a RectTransform on its object");
    return;
  }
  GameObject& roll = gameObject();
  const float W = own->sizeDelta().x;
  // Destruction waits until the end so that no child list changes while it is being walked, and so
  // that the height sum can skip these objects.
  std::vector<Handle<GameObject>> doomed;

  float y = 0.0f;
  if (Sprite* header = Header.get()) {
    const SpriteRenderer* shown = FindOrCreateSprite(roll, kHeader, header, W, 0.0f);
    y = shownHeight(*shown->getComponent<RectTransform>());
  }

  UniqueNames sectionNames;
  // The header and footer names are listed whether or not a picture is set, so existing objects
  // with those names survive the cleanup.
  std::vector<std::string> kept{kHeader, kFooter};
  for (const CreditsSection& section : text) {
    // Objects are named after the untranslated title, so a rebuild in another language finds the
    // same block and changes just the text shown.
    const std::string sectionName = sectionNames.take(section.Title);
    if (sectionName != section.Title)
      log::warning("Credits " + roll.name() + ": the title \"" + section.Title + "\" is used again; its block is \"" +
                   sectionName + "\"");
    kept.push_back(sectionName);
    RectTransform* block = FindOrCreateRect(roll, sectionName, W, y, Place::All);
    GameObject& sectionObject = block->gameObject();
    const Text* title = FindOrCreateText(sectionObject, kTitle, section.LocalizedTitle() + "\n", W, 0.0f, Place::All);
    const float h = title->getComponent<RectTransform>()->sizeDelta().y;
    y += h;
    float l = h;
    long long unnamed = 0;
    UniqueNames rowNames;
    std::vector<std::string> rows;
    for (const CreditsEntry& entry : section.Entries) {
      // The untranslated description decides the layout: if it is empty, the names take the full
      // width, centred, even when a translation exists.
      const bool described = !entry.Description.empty();
      std::string rowName;
      if (described) {
        rowName = rowNames.take(entry.Description);
        if (rowName != entry.Description)
          log::warning("Credits " + roll.name() + ": the description \"" + entry.Description + "\" is used again in \"" +
                       sectionName + "\"; its row is \"" + rowName + "\"");
        rows.push_back(rowName);
      } else {
        rowName = "#" + std::to_string(++unnamed);
      }
      RectTransform* row = FindOrCreateRect(sectionObject, rowName, W, l, Place::All);
      GameObject& rowObject = row->gameObject();
      const Text* description = nullptr;
      if (described)
        description = FindOrCreateText(rowObject, kDescription, entry.LocalizedDescription(), W, 0.0f, Place::Left);
      const Text* names =
          FindOrCreateText(rowObject, kNames, entry.Names + "\n", W, 0.0f, described ? Place::Right : Place::All);
      float rowHeight = names->preferredHeight();
      // The row is as tall as the taller of its two texts: a description of 20 beside names of 60
      // gives 60.
      if (description != nullptr) rowHeight = std::max(description->preferredHeight(), rowHeight);
      row->setSizeDelta({W, rowHeight});
      y += rowHeight;
      l += rowHeight;
    }
    // Rows left over from an earlier build are picked out here. If there were five numbered rows
    // and now there are three, "#4" and "#5" go while "#1" to "#3" stay.
    for (Transform* child : sectionObject.transform().children()) {
      const std::string& name = child->gameObject().name();
      if (name == kTitle || std::find(rows.begin(), rows.end(), name) != rows.end()) continue;
      if (!name.empty() && name.front() == '#') {
        const std::optional<long long> number = rowNumber(name);
        if (!number) {
          log::warning("Credits " + roll.name() + ": \"" + name + "\" under \"" + sectionName +
                       "\" is not a numbered row; it is left in place");
          continue;
        }
        if (*number <= unnamed) continue;
      }
      doomed.emplace_back(&child->gameObject());
    }
    block->setSizeDelta({W, l});
  }

  if (Sprite* footer = Footer.get()) FindOrCreateSprite(roll, kFooter, footer, W, y);

  for (Transform* child : roll.transform().children())
    if (std::find(kept.begin(), kept.end(), child->gameObject().name()) == kept.end())
      doomed.emplace_back(&child->gameObject());

  // Doomed objects are still children at this point, so they have to be skipped or the roll would
  // come out too tall. Other children with a RectTransform count by their scaled height.
  float total = 0.0f;
  for (Transform* child : roll.transform().children()) {
    GameObject& object = child->gameObject();
    if (std::find(doomed.begin(), doomed.end(), Handle<GameObject>(&object)) != doomed.end()) continue;
    if (const auto* rect = object.getComponent<RectTransform>()) total += shownHeight(*rect);
  }
  own->setSizeDelta({W, total});

  World& world = roll.world();
  for (const Handle<GameObject>& object : doomed)
    if (GameObject* o = object.get()) world.destroyImmediate(o);
}

} // namespace zoq::game
