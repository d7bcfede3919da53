// A project's locales: locale asset files and bare codes given to the localization package, the
// start-up locale, and the content errors that refuse a bad list.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;

// Each test builds a small project on disk, opens it and checks what the world's Localization then
// holds. The constructor writes a scene and two locale files into a directory of the fixture's
// own; a test may add more with write() before it calls install(), which writes project.json,
// opens the project, installs it and hands its locales to the package. Start-up is a separate
// step: the list is there after install(), but the settings and the selection come only once the
// project is started and a frame has run.
class LocalesProject : public TestWorld {
protected:
  LocalesProject() {
    static int counter = 0;
    // The process id keeps parallel runs apart and the counter keeps fixtures within one process
    // apart, so no test reads the files of another.
    base_ = fs::temp_directory_path() / ("zoq_locales_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(base_);
    write("scenes/Main.json", R"({"objects": []})");
    write("locales/fr.json", R"({"type": "zoq::Locale", "code": "fr", "displayName": "Français"})");
    write("locales/pt-BR.json", R"({"type": "zoq::Locale", "code": "pt-BR"})");
  }
  ~LocalesProject() override {
    // The overload with an error code is used because an exception leaving a destructor would end
    // the whole test program.
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  void write(const std::string& relative, const std::string& text) const {
    // An ofstream creates no directories, so without this the first write into "scenes" or
    // "locales" would silently produce no file.
    fs::create_directories((dir() / relative).parent_path());
    std::ofstream(dir() / relative, std::ios::binary) << text;
  }
  [[nodiscard]] fs::path dir() const { return base_ / "project"; }
  /// Writes project.json with these members after the scene list, opens and installs it.
  std::unique_ptr<Project> install(const std::string& members) {
    // The text is pasted straight after the scene list, so it has to be empty or begin with a
    // comma.
    write("project.json", R"({"scenes": ["scenes/Main.json"])" + members + "}");
    auto project = Project::open(dir());
    project->install(world());
    project->installLocales(world());
    return project;
  }

private:
  fs::path base_;
};

TEST_F(LocalesProject, FilesAndCodesBecomeTheListedLocales) {
  // The start-up locale "DE" finds the listed "de", since codes match without regard to case. The
  // bare code makes a locale with no file behind it, and the list keeps the order of the entries.
  const auto project = install(R"(, "locales": ["locales/fr.json", "de", "locales/pt-BR.json"], "startupLocale": "DE")");
  Localization& l = world().localization();
  const std::vector<Locale*> locales = l.locales();
  ASSERT_EQ(locales.size(), 3u);
  EXPECT_EQ(locales[0]->code, "fr");
  EXPECT_EQ(locales[0]->name(), "Français") << "an asset is named by its display name";
  EXPECT_EQ(locales[0]->path(), "locales/fr.json");
  EXPECT_EQ(locales[0], world().assets().find("locales/fr.json")) << "the same asset scenes refer to";
  EXPECT_EQ(locales[1]->text(), "de");
  EXPECT_EQ(locales[2]->text(), "pt-BR") << "no display name: the code";
  EXPECT_EQ(l.find("locales/fr.json"), locales[0]);
  EXPECT_EQ(l.startupLocale(), locales[1]);

  // Nothing is selected until the package is ready, at the end of the frame the start scene loads in.
  EXPECT_EQ(l.selected(), nullptr);
  EXPECT_FALSE(l.hasSettings());
  project->start(world());
  run(1);
  EXPECT_TRUE(l.hasSettings());
  EXPECT_EQ(l.selected(), locales[1]);
}

TEST_F(LocalesProject, WithoutAStartupLocaleTheFirstIsChosen) {
  const auto project = install(R"(, "locales": ["locales/pt-BR.json", "en"])");
  EXPECT_EQ(world().localization().startupLocale()->code, "pt-BR");
  // A second install into the same world replaces the list: with no "locales" member it ends up
  // empty, and no start-up locale is left over from the first.
  const auto none = install("");
  EXPECT_THAT(world().localization().locales(), ::testing::IsEmpty());
  EXPECT_EQ(world().localization().startupLocale(), nullptr);
}

TEST_F(LocalesProject, BadLocaleListsAreContentErrorsNamingTheFileAndThePlace) {
  write("locales/empty.json", R"({"type": "zoq::Locale", "code": "", "displayName": "Nobody"})");
  write("locales/spaced.json", R"({"type": "zoq::Locale", "code": "fr CA"})");
  write("locales/picture.json", R"({"type": "zoq::Sprite", "width": 2, "height": 2})");
  // The file and place say where the fault lies: a bad list entry is blamed on project.json at a
  // JSON pointer such as /locales/1, a bad code inside a locale file on that file at /code.
  struct Case {
    const char* name;
    const char* members;
    const char* file;
    const char* place;
    const char* message;
  };
  const Case cases[] = {
      {"two locales with one code", R"(, "locales": ["FR", "locales/fr.json"])", "project.json", "/locales/1",
       "two locales have the code 'fr'"},
      {"a start-up locale not listed", R"(, "locales": ["en"], "startupLocale": "fr")", "project.json",
       "/startupLocale", "the project lists no locale 'fr'"},
      {"an empty code", R"(, "locales": ["locales/empty.json"])", "locales/empty.json", "/code",
       "a locale's code must be letters, digits, '-' or '_', and not empty"},
      {"a code with a space", R"(, "locales": ["locales/spaced.json"])", "locales/spaced.json", "/code",
       "a locale's code must be letters, digits, '-' or '_', and not empty"},
      {"a path that is no JSON file", R"(, "locales": ["locales/fr"])", "project.json", "/locales/0",
       "a locale is a code (\"fr\") or the path of a locale file (\"locales/fr.json\")"},
      {"a file of another asset type", R"(, "locales": ["locales/picture.json"])", "project.json", "/locales/0",
       "'locales/picture.json' is a zoq::Sprite, not a zoq::Locale"},
      {"a missing file", R"(, "locales": ["locales/it.json"])", "project.json", "/locales/0",
       "file not found: locales/it.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      install(c.members);
      // Reached only if install() did not throw. It records the failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), c.file);
      EXPECT_EQ(e.place(), c.place);
      EXPECT_EQ(e.message(), c.message);
    }
  }
  try {
    // The project sits one level below base_, so this path leaves the project yet stays within the
    // fixture's own directory.
    install(R"(, "locales": ["../fr.json"])");
    ADD_FAILURE() << "a path out of the project was taken";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.place(), "/locales/0");
  }
}

} // namespace
} // namespace zoq::testing
