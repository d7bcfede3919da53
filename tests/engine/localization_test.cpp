// The localization package: locale assets, selection by asset, code or path, the start-up choice
// and the settings instance's life over scene loads.

#include "test_world.hpp"

#include "zoq/engine/localization/localization.hpp"

#include <gtest/gtest.h>

namespace zoq::testing {
namespace {

// Drives Localization first on its own and then inside a running world. Locales are made, put on
// the list and selected; creating the settings applies the start-up choice unless something is
// already selected. The standalone tests create and drop the settings directly, while the world
// tests load a scene and let the frames do it. The selection is held apart from the settings, so
// it outlives a drop.
TEST(Localization, SelectsListedLocalesByAssetCodeOrPath) {
  Localization localization;
  Locale* en = localization.makeLocale("en", "English");
  Locale* fr = localization.makeLocale("fr", "French");
  fr->setPath("locales/fr.json");
  Locale* canada = localization.makeLocale("fr-CA", "French (Canada)");
  // Making a locale does not list it: this one is left out of setLocales(), so both the asset and
  // its code "de" are refused below.
  Locale* unlisted = localization.makeLocale("de");
  localization.setLocales({en, fr, canada});

  struct Case {
    const char* asked;
    Locale* selected; // null: refused, the selection stays as it was (en)
  };
  // Codes match in any case ("fr-ca" finds "fr-CA"), but a path has to match exactly, and a
  // display name such as "French" selects nothing.
  const Case cases[] = {
      {"fr", fr},        {"FR", fr},   {"locales/fr.json", fr}, {"fr-ca", canada},
      {"de", nullptr},   {"", nullptr}, {"French", nullptr},    {"locales/FR.json", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    // Starting from en again makes a refusal visible: the selection must still be en, not whatever
    // the previous case chose.
    localization.select(en);
    EXPECT_EQ(localization.select(c.asked), c.selected != nullptr);
    EXPECT_EQ(localization.selected(), c.selected != nullptr ? c.selected : en);
  }
  // The same code on another asset is another locale.
  EXPECT_FALSE(localization.select(unlisted));
  EXPECT_EQ(localization.selected(), en);
  // The cast picks the overload that takes an asset. A null asset is accepted and clears the
  // selection, whereas the empty code above is refused.
  EXPECT_TRUE(localization.select(static_cast<Locale*>(nullptr)));
  EXPECT_EQ(localization.selected(), nullptr);
  EXPECT_EQ(localization.selectedCode(), "");
}

TEST(Localization, ListingLocalesDropsASelectionTheyNoLongerHold) {
  Localization localization;
  localization.setLocaleCodes({"en", "fr"});
  ASSERT_TRUE(localization.select("fr"));
  // The selected "fr" is missing from the new list, so the selection becomes null; it does not
  // move to the first locale.
  localization.setLocales({localization.find("en")});
  EXPECT_EQ(localization.selected(), nullptr);
  EXPECT_EQ(localization.locales().size(), 1u);
}

TEST(Localization, TheTextFormNamesTheLocaleAndItsCode) {
  // The code follows in brackets only when there is a display name that differs from it, so "en"
  // named "en" stays "en".
  const struct {
    const char* code;
    const char* displayName;
    const char* text;
  } cases[] = {
      {"fr", "French", "French (fr)"},
      {"fr-CA", "French (Canada)", "French (Canada) (fr-CA)"},
      {"de", "", "de"},
      {"en", "en", "en"},
  };
  for (const auto& c : cases) {
    const Locale locale(c.code, c.displayName);
    EXPECT_EQ(locale.text(), c.text);
    EXPECT_EQ(locale.name(), *c.displayName != '\0' ? c.displayName : c.code);
  }
  EXPECT_EQ(Locale::textOf(nullptr), "");
}

TEST(Localization, TheStartupChoiceIsTheGivenLocaleElseTheFirstListed) {
  Localization localization;
  EXPECT_EQ(localization.startupLocale(), nullptr);
  localization.setLocaleCodes({"en", "fr"});
  EXPECT_EQ(localization.startupLocale(), localization.find("en"));
  localization.setStartupLocale(localization.find("fr"));
  EXPECT_EQ(localization.startupLocale(), localization.find("fr"));

  // Made when the settings are; a selection made before is kept.
  localization.createSettings();
  EXPECT_EQ(localization.selectedCode(), "fr");
  localization.dropSettings();
  // Selecting works without settings. The next createSettings() finds this selection and leaves
  // it, although the start-up locale is fr.
  localization.select("en");
  localization.createSettings();
  EXPECT_EQ(localization.selectedCode(), "en");
}

class LocalizationSettings : public TestWorld {
protected:
  // This only requests the load; the scene is there after the test has run enough frames.
  void loadScene(const char* name) {
    world().scenes().setBuildList({{name, ""}});
    world().scenes().loadSceneAsync(name, LoadSceneMode::Single);
  }
};

TEST_F(LocalizationSettings, AreMadeAtTheEndOfTheFrameInWhichASceneLoadedAndAgainAfterADrop) {
  Localization& localization = world().localization();
  localization.setLocaleCodes({"en", "fr"});
  localization.setStartupLocale(localization.find("fr"));
  EXPECT_FALSE(localization.hasSettings());
  EXPECT_EQ(localization.selected(), nullptr) << "no choice before the package is ready";
  run(3);
  EXPECT_FALSE(localization.hasSettings()) << "no scene has loaded";

  // A load of three frames leaves two in which the settings must be absent; the third brings the
  // scene and the settings together. The length also holds for the second load below.
  world().scenes().setLoadFrames(3);
  loadScene("Loader");
  bool seenDuringLoad = false;
  for (int frame = 0; frame < 2; ++frame) {
    run();
    // The flag gathers both frames, so settings that appeared and vanished again would still be
    // noticed.
    seenDuringLoad = seenDuringLoad || localization.hasSettings();
  }
  EXPECT_FALSE(seenDuringLoad);
  run();
  ASSERT_TRUE(world().scenes().sceneByName("Loader") != nullptr);
  EXPECT_TRUE(localization.hasSettings());
  EXPECT_EQ(localization.selectedCode(), "fr");

  // A restart drops them; while the next scene loads they stay absent, the selection is kept.
  localization.select("en");
  localization.dropSettings();
  loadScene("Loader");
  run(2);
  EXPECT_FALSE(localization.hasSettings());
  run();
  EXPECT_TRUE(localization.hasSettings());
  EXPECT_EQ(localization.selectedCode(), "en");
}

} // namespace
} // namespace zoq::testing
