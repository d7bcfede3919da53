// The localization facade: listed locales, selection by code or entry, the settings flag.

#include "zoq/engine/localization/localization.hpp"

#include <gtest/gtest.h>

namespace zoq {
namespace {

TEST(Localization, SelectsListedLocalesByCodeOrEntryWithoutRegardToCase) {
  Localization localization;
  localization.setLocales({"en", "locales/fr.json", "DE"});
  struct Case {
    const char* asked;
    bool accepted;
    const char* selected;
    const char* code;
  };
  const Case cases[] = {
      {"fr", true, "locales/fr.json", "fr"},
      {"EN", true, "en", "en"},
      {"de", true, "DE", "DE"},
      {"locales/FR.json", true, "locales/fr.json", "fr"},
      {"es", false, "locales/fr.json", "fr"},
      {"", false, "locales/fr.json", "fr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    if (c.accepted)
      localization.clearSelection();
    else
      localization.select("fr");
    EXPECT_EQ(localization.select(c.asked), c.accepted);
    EXPECT_EQ(localization.selected(), c.selected);
    EXPECT_EQ(localization.selectedCode(), c.code);
  }
  EXPECT_EQ(localization.indexOf("Fr"), 1);
  EXPECT_EQ(localization.indexOf("it"), -1);
}

TEST(Localization, WithoutListedLocalesAnyCodeIsTakenAsItIs) {
  Localization localization;
  EXPECT_TRUE(localization.select("pt-BR"));
  EXPECT_EQ(localization.selected(), "pt-BR");
  EXPECT_FALSE(localization.select(""));
  // Listing locales drops a selection they do not contain.
  localization.setLocales({"en"});
  EXPECT_EQ(localization.selected(), "");
}

TEST(Localization, SettingsCanBeDroppedAndCreatedAgainKeepingTheSelection) {
  Localization localization;
  localization.setLocales({"en", "fr"});
  localization.select("fr");
  EXPECT_TRUE(localization.hasSettings());
  localization.dropSettings();
  EXPECT_FALSE(localization.hasSettings());
  localization.createSettings();
  EXPECT_TRUE(localization.hasSettings());
  EXPECT_EQ(localization.selected(), "fr");
}

} // namespace
} // namespace zoq
