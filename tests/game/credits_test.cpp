// The credits roll: translations by locale code, stripping other locales' data, and the column it
// lays out under its own object (geometry, numbered rows, rebuilding over an earlier roll).
//
// Texts use the headless font: a character is half the font size wide, a line is the font size
// high (14 here), so "Crew\n" is two lines, 28 high.

#include "test_world.hpp"

#include "zoq/game/locales/credits.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zoq::testing {
namespace {

using game::Credits;
using game::CreditsEntry;
using game::CreditsSection;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Vertical expectations are multiples of this height, so they hold while the roll's texts keep
// font size 14, which the layout test checks on a title.
constexpr float kLine = 14.0f;

// Fixture with three known locales and helpers that build a roll, find its parts by path and read
// their positions.
class CreditsTest : public TestWorld {
protected:
  // The locales are registered before the settings are created. Tests that depend on the language
  // select one themselves.
  CreditsTest() {
    Localization& l = world().localization();
    fr = l.makeLocale("fr", "French");
    de = l.makeLocale("de", "German");
    en = l.makeLocale("en", "English");
    l.setLocales({fr, de, en});
    l.createSettings();
  }

  // The world's assets own the sprite, so the returned pointer is borrowed. Sizes are in pixels:
  // 200 x 100 at 100 per unit is 2 x 1 units, the size the layout test expects before scaling. The
  // asset path comes from the name, so give each picture in a test its own name.
  Sprite* picture(const std::string& name, float width, float height, float perUnit = 100.0f) {
    auto made = std::make_unique<Sprite>();
    made->setName(name);
    made->width = width;
    made->height = height;
    made->pixelsPerUnit = perUnit;
    return static_cast<Sprite*>(world().assets().add("sprites/" + name + ".json", std::move(made)));
  }

  /// A roll 600 wide, built when loaded from `sections`.
  Credits& roll(std::vector<CreditsSection> sections, Sprite* header = nullptr, Sprite* footer = nullptr) {
    GameObject* o = world().createGameObject("Credits", &testScene());
    // Activation is what builds the roll, so the rectangle, the sections and both pictures have to
    // be set while the object is still inactive.
    o->setActive(false);
    // The width is the input to the layout; the height starts at 0 because the roll writes it
    // itself once the column is laid out.
    o->addComponent<RectTransform>()->setSizeDelta({600.0f, 0.0f});
    auto* c = o->addComponent<Credits>();
    c->text = std::move(sections);
    c->Header = header;
    c->Footer = footer;
    o->setActive(true);
    return *c;
  }

  // The path is relative to the roll's own object. A missing object throws with its path, which
  // fails the test readably instead of dereferencing null. The object found must carry a
  // RectTransform.
  static RectTransform& at(const Credits& c, const std::string& path) {
    Transform* t = c.transform().find(path);
    if (t == nullptr) throw std::runtime_error("no " + path);
    return *t->gameObject().getComponent<RectTransform>();
  }
  // Lists direct children in sibling order, which need not be their order down the column.
  static std::vector<std::string> children(const Transform& t) {
    std::vector<std::string> names;
    for (const Transform* child : t.children()) names.push_back(child->gameObject().name());
    return names;
  }
  // An empty path means the roll itself; any other path has to exist.
  static std::vector<std::string> children(const Credits& c, const std::string& path = {}) {
    return children(path.empty() ? c.transform() : *c.transform().find(path));
  }
  // Upward is positive y, so the distance down from the anchor is the negated value. It is
  // measured to the pivot: the top edge for sections and rows, the centre for the header and
  // footer.
  static float top(const RectTransform& r) { return -r.anchoredPosition().y; }

  // A null `only` marks an entry meant for every locale.
  static CreditsEntry entry(std::string description, std::string names, Locale* only = nullptr) {
    CreditsEntry e;
    e.Description = std::move(description);
    e.Names = std::move(names);
    e.Locale = only;
    return e;
  }
  // The section's locale is separate from those of its entries, so the two can disagree, as in the
  // "German dub" case below.
  static CreditsSection section(std::string title, std::vector<CreditsEntry> entries, Locale* only = nullptr) {
    CreditsSection s;
    s.Title = std::move(title);
    s.Entries = std::move(entries);
    s.Locale = only;
    return s;
  }

  Locale* fr = nullptr;
  Locale* de = nullptr;
  Locale* en = nullptr;
};

// The translation is chosen by the whole locale code, ignoring case. A regional code such as
// "fr-CA" does not fall back to French but shows the authored text, like a language without
// translations.
TEST_F(CreditsTest, TitlesAndDescriptionsFollowTheLanguageOfTheLocaleCode) {
  CreditsSection s = section("Music", {entry("Composer", "Ann")});
  s.Translations.French = "Musique";
  s.Translations.German = "Musik";
  s.Entries[0].Translations.French = "Compositeur";
  s.Entries[0].Translations.German = ""; // present but empty: shown empty
  struct Case {
    const char* code; // "" for no selected locale
    const char* title;
    const char* description;
  };
  const Case cases[] = {
      {"fr", "Musique", "Compositeur"}, {"FR", "Musique", "Compositeur"}, {"de", "Musik", ""},
      {"DE", "Musik", ""},              {"fr-CA", "Music", "Composer"},   {"it", "Music", "Composer"},
      {"", "Music", "Composer"},
  };
  Localization& l = world().localization();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The empty code gives a null locale, which is listed and selected as it is to stand for no
    // selection.
    Locale* locale = *c.code != '\0' ? l.makeLocale(c.code) : nullptr;
    l.setLocales({fr, de, en, locale});
    l.select(locale);
    EXPECT_EQ(s.LocalizedTitle(), c.title);
    EXPECT_EQ(s.Entries[0].LocalizedDescription(), c.description);
  }
  // Absent translations fall back to the authored text.
  l.select(de);
  // German is selected here, but neither the section nor the entry has any translation set.
  const CreditsSection plain = section("Art", {entry("Painter", "Bob")});
  EXPECT_EQ(plain.LocalizedTitle(), "Art");
  EXPECT_EQ(plain.Entries[0].LocalizedDescription(), "Painter");
}

TEST_F(CreditsTest, DropsTheSectionsAndEntriesOfOtherLocales) {
  // Loading a roll removes data from its sections, so each roll gets a fresh copy.
  const auto make = [&] {
    return std::vector<CreditsSection>{
        section("All", {entry("Director", "Ann"), entry("Voice", "Jean", fr), entry("Voice", "Hans", de)}),
        section("French dub", {entry("Voice", "Marie")}, fr),
        section("German dub", {entry("Voice", "Greta", fr)}, de),
    };
  };
  // Reads the roll's data after loading, not its objects, so it shows that the foreign sections
  // and entries are gone from `text` itself.
  const auto summary = [](const Credits& c) {
    std::vector<std::string> out;
    for (const CreditsSection& s : c.text) {
      std::string line = s.Title + ":";
      for (const CreditsEntry& e : s.Entries) line += " " + e.Names;
      out.push_back(line);
    }
    return out;
  };
  world().localization().select(fr);
  EXPECT_THAT(summary(roll(make())), ElementsAre("All: Ann Jean", "French dub: Marie"));
  world().localization().select(de);
  // Sections and entries are filtered separately: the German section stays for its own locale, but
  // its one entry is French and goes, leaving a bare title. Under French the whole section goes,
  // and that French entry with it.
  EXPECT_THAT(summary(roll(make())), ElementsAre("All: Ann Hans", "German dub:"));
  world().localization().select(en);
  EXPECT_THAT(summary(roll(make())), ElementsAre("All: Ann"));
  // With nothing selected, data tied to any locale is dropped, the same result as for English,
  // which no section or entry here names.
  world().localization().clearSelection();
  EXPECT_THAT(summary(roll(make())), ElementsAre("All: Ann"));
}

TEST_F(CreditsTest, LaysOutTheHeaderSectionsRowsAndFooterInOneColumn) {
  world().localization().select(en);
  // The second entry has no description, so its row is named by number, "#1". The count covers
  // undescribed rows alone: "Director" before it does not use up a number.
  Credits& c = roll({section("Crew", {entry("Director", "Ann"), entry("", "Bob\nCarl"), entry("Sound", "Dan\nEve")}),
                     section("Thanks", {})},
                    picture("Logo", 200, 100), picture("End", 300, 50));

  // Header 200 x 100 pixels on a 600-wide roll: shown 600 x 300, its top at the roll's top.
  const RectTransform& header = at(c, "HEADER");
  // The size stays in sprite units and the scale does the fitting: 200 / 100 = 2 units wide, and
  // 600 / 2 = 300 is the scale on both axes, so 1 unit of height shows as 300.
  EXPECT_EQ(header.sizeDelta(), Vector2(2.0f, 1.0f));
  EXPECT_FLOAT_EQ(header.transform().localScale().x, 300.0f);
  EXPECT_FLOAT_EQ(header.transform().localScale().y, 300.0f);
  EXPECT_EQ(header.pivot(), Vector2(0.5f, 0.5f));
  EXPECT_FLOAT_EQ(top(header), 150.0f) << "its centre half of its shown height down";
  EXPECT_EQ(header.getComponent<SpriteRenderer>()->sprite->name(), "Logo");

  // Expected place of one object, relative to its parent: `x` is the offset of its centre line and
  // `top` the distance down to its upper edge.
  struct Placed {
    const char* path;
    float x;
    float top;
    float width;
    float height;
  };
  // The title text gets a trailing newline, and the empty line after it counts towards the height.
  const float title = 2 * kLine;
  const float director = 2 * kLine; // "Ann\n" beside "Director"
  const float bob = 3 * kLine;      // "Bob\nCarl\n"
  const float sound = 3 * kLine;
  // Texts take nine tenths of their column: 540 of 600 when alone, 270 of 300 when side by side,
  // with the two columns centred at -150 and 150. Tops restart at each parent, so "Crew/Director"
  // is at 28 although "Crew" itself is at 300. A description has no trailing newline and stays one
  // line high.
  const Placed placed[] = {
      {"Crew", 0, 300, 600, title + director + bob + sound},
      {"Crew/TITLE", 0, 0, 540, title},
      {"Crew/Director", 0, title, 600, director},
      {"Crew/Director/DESCRIPTION", -150, 0, 270, kLine},
      {"Crew/Director/NAMES", 150, 0, 270, 2 * kLine},
      {"Crew/#1", 0, title + director, 600, bob},
      {"Crew/#1/NAMES", 0, 0, 540, bob},
      {"Crew/Sound", 0, title + director + bob, 600, sound},
      {"Thanks", 0, 300 + title + director + bob + sound, 600, title},
      {"Thanks/TITLE", 0, 0, 540, title},
  };
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.path);
    const RectTransform& r = at(c, p.path);
    EXPECT_EQ(r.anchorMin(), Vector2(0.5f, 1.0f));
    EXPECT_EQ(r.anchorMax(), Vector2(0.5f, 1.0f));
    EXPECT_EQ(r.pivot(), Vector2(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(r.anchoredPosition().x, p.x);
    EXPECT_FLOAT_EQ(top(r), p.top);
    EXPECT_FLOAT_EQ(r.sizeDelta().x, p.width);
    EXPECT_FLOAT_EQ(r.sizeDelta().y, p.height);
  }
  // The two texts face each other across the middle: the description's right edge is at -150 + 135
  // = -15 and the names' left edge at 150 - 135 = 15. Names without a description are centred
  // instead.
  EXPECT_EQ(at(c, "Crew/Director/DESCRIPTION").getComponent<Text>()->alignment, TextAnchor::MiddleRight);
  EXPECT_EQ(at(c, "Crew/Director/NAMES").getComponent<Text>()->alignment, TextAnchor::MiddleLeft);
  EXPECT_EQ(at(c, "Crew/#1/NAMES").getComponent<Text>()->alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(at(c, "Crew/TITLE").getComponent<Text>()->text, "Crew\n");
  EXPECT_EQ(at(c, "Crew/TITLE").getComponent<Text>()->fontSize, 14);

  // The footer starts where the last section ends: 300 x 50 pixels shown 600 x 100.
  const float end = 300 + title + director + bob + sound + title;
  const RectTransform& footer = at(c, "FOOTER");
  // Like the header, the footer is placed by its centre. The sections end at 300 + 140 + 28 = 468,
  // so the centre is at 518 and the roll is 568 high.
  EXPECT_FLOAT_EQ(top(footer), end + 50.0f);
  EXPECT_FLOAT_EQ(footer.sizeDelta().y * footer.transform().localScale().y, 100.0f);
  EXPECT_EQ(c.getComponent<RectTransform>()->sizeDelta(), Vector2(600.0f, end + 100.0f));
  EXPECT_THAT(children(c), ElementsAre("HEADER", "Crew", "Thanks", "FOOTER"));
}

TEST_F(CreditsTest, ARowIsAsHighAsTheTallerOfItsTextsMeasuredAtTheirFinalWidths) {
  // The column (300) holds 42 characters of 7, the final 270 holds 38: an 80-character
  // description is two lines when first measured and three at its final width, taller than the
  // two lines of "Ann\n".
  const std::string eighty(80, 'x');
  Credits& c = roll({section("Crew", {entry(eighty, "Ann")})});
  // A row's object is named after its description, so the path holds all eighty characters.
  const RectTransform& description = at(c, "Crew/" + eighty + "/DESCRIPTION");
  // The text's rectangle keeps its first measurement of 28 while the row takes 42. The next row is
  // placed by the row's height, so the third line does not run into it.
  EXPECT_FLOAT_EQ(description.sizeDelta().y, 2 * kLine) << "sized at the full column width";
  EXPECT_FLOAT_EQ(at(c, "Crew/" + eighty).sizeDelta().y, 3 * kLine) << "the row reads it again at 270";
}

TEST_F(CreditsTest, WithoutPicturesTheColumnStartsAtTheTopAndEndsAfterTheLastSection) {
  Credits& c = roll({section("Crew", {entry("", "Ann")}), section("Cast", {})});
  EXPECT_FLOAT_EQ(top(at(c, "Crew")), 0.0f);
  // Two lines of title and two of "Ann\n" put the second section at 56; its own title brings the
  // roll to 84.
  EXPECT_FLOAT_EQ(top(at(c, "Cast")), 4 * kLine);
  EXPECT_FLOAT_EQ(at(c, "Cast").sizeDelta().y, 2 * kLine) << "a section without entries is its title alone";
  EXPECT_EQ(c.getComponent<RectTransform>()->sizeDelta(), Vector2(600.0f, 6 * kLine));
}

TEST_F(CreditsTest, RebuildingOverARollOfOtherDataReusesMovesAndDestroysObjects) {
  Credits& c = roll({section("Crew", {entry("Music", "Ann"), entry("", "Bob"), entry("", "Carl"), entry("", "Dan")}),
                     section("Cast", {entry("", "Eve")})});
  // Handles rather than pointers, because some of these objects are destroyed by the rebuild and a
  // handle can still be tested afterwards.
  const Handle<GameObject> crew(&at(c, "Crew").gameObject());
  const Handle<GameObject> first(&at(c, "Crew/#1").gameObject());
  const Handle<GameObject> music(&at(c, "Crew/Music").gameObject());
  const Handle<GameObject> cast(&at(c, "Cast").gameObject());
  ASSERT_THAT(children(c, "Crew"), ElementsAre("TITLE", "Music", "#1", "#2", "#3"));

  // "Crew" moves to second place and loses "Music" and two numbered rows. Bob's row is the first
  // undescribed one before and after, so it keeps the name "#1" and its object can be reused.
  c.text = {section("Thanks", {}), section("Crew", {entry("", "Bob"), entry("Art", "Fay")})};
  c._Regenerate();

  // "Crew" comes first among the children though the data now names it second: a reused object
  // keeps its sibling place and new ones follow it. The order on screen comes from the positions
  // checked below.
  EXPECT_THAT(children(c), ElementsAre("Crew", "Thanks"));
  EXPECT_THAT(children(c, "Crew"), ElementsAre("TITLE", "#1", "Art"));
  EXPECT_FALSE(music) << "a row the data no longer names";
  EXPECT_FALSE(cast) << "a section the data no longer names";
  EXPECT_EQ(&at(c, "Crew").gameObject(), crew.get()) << "reused";
  EXPECT_EQ(&at(c, "Crew/#1").gameObject(), first.get());
  EXPECT_FLOAT_EQ(top(at(c, "Crew")), 2 * kLine) << "moved below the new first section";
  EXPECT_FLOAT_EQ(top(at(c, "Crew/#1")), 2 * kLine);
  EXPECT_FLOAT_EQ(top(at(c, "Crew/Art")), 4 * kLine);
  // "Thanks" takes two lines; "Crew" takes two for its title and two for each of its rows.
  EXPECT_EQ(c.getComponent<RectTransform>()->sizeDelta().y, 8 * kLine);
}

TEST_F(CreditsTest, AnExistingHeaderIsKeptWithoutAPictureAndStillCounts) {
  Sprite* logo = picture("Logo", 200, 100);
  Credits& c = roll({section("Crew", {})}, logo);
  // The picture is cleared on a roll that already has its header object, so the rebuild meets a
  // header the data no longer asks for.
  c.Header = nullptr;
  c._Regenerate();
  EXPECT_THAT(children(c), ElementsAre("HEADER", "Crew"));
  EXPECT_EQ(at(c, "HEADER").getComponent<SpriteRenderer>()->sprite.get(), logo) << "keeps its old picture";
  EXPECT_FLOAT_EQ(top(at(c, "Crew")), 0.0f) << "no header picture: the first section starts at the top";
  // The kept header's shown height of 300 still goes into the total, although the section no
  // longer starts below it.
  EXPECT_EQ(c.getComponent<RectTransform>()->sizeDelta().y, 300.0f + 2 * kLine);
}

TEST_F(CreditsTest, OddNamesAreKeptAndReportedRatherThanMerged) {
  Credits& c = roll({section("Crew", {entry("", "Ann")}), section("Crew", {entry("", "Bob")})});
  // Objects are found by name, so the second section gets a numbered name of its own. Its
  // displayed title stays "Crew", as the next check shows.
  EXPECT_THAT(children(c), ElementsAre("Crew", "Crew (2)"));
  EXPECT_EQ(at(c, "Crew (2)/TITLE").getComponent<Text>()->text, "Crew\n");
  EXPECT_EQ(at(c, "Crew (2)/#1/NAMES").getComponent<Text>()->text, "Bob\n");
  EXPECT_FLOAT_EQ(top(at(c, "Crew (2)")), 4 * kLine);
  EXPECT_THAT(messages(LogLevel::Warning), ElementsAre(HasSubstr("\"Crew\" is used again")));

  // A "#" name that is not a number is not a row the roll made: it stays.
  clearLog();
  GameObject* note = world().createGameObject("#note", &testScene());
  note->addComponent<RectTransform>();
  note->transform().setParent(&at(c, "Crew").transform(), false);
  c._Regenerate();
  // Rebuilding destroys numbered rows that the data has dropped, but "#note" has no number after
  // the sign and is therefore kept.
  EXPECT_THAT(children(c, "Crew"), ElementsAre("TITLE", "#1", "#note"));
  // The repeated section name is reported again on each rebuild, since the data still holds it.
  EXPECT_THAT(messages(LogLevel::Warning), ElementsAre(HasSubstr("\"#note\" under \"Crew\" is not a numbered row"),
                                                       HasSubstr("\"Crew\" is used again")));
}

TEST_F(CreditsTest, ARollWithoutARectangleIsRefusedWithAnError) {
  GameObject* o = world().createGameObject("Bare", &testScene());
  o->setActive(false);
  // Built by hand because roll() would add the RectTransform. The roll has a section to show, so
  // the missing children come from the refusal and not from empty data.
  o->addComponent<Credits>()->text = {section("Crew", {})};
  o->setActive(true);
  EXPECT_THAT(o->transform().children(), IsEmpty());
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre("Credits Bare: the roll needs a RectTransform on its object"));
}

} // namespace
} // namespace zoq::testing
