// The content checker's walk: checks registered by type reach every value of that type wherever the
// reflection tables lead (components, records in fields and in lists, templates, data assets), with
// the file and JSON pointer the value was read from; call checks reach the calls of their operation.

#include "content_types.hpp"

#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/reflect/content_check.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace zoq::testing {
namespace {

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// The checks are registered as plain functions and cannot capture a local, so they record what
// they visit here. The test clears it before the walk.
std::vector<std::string> g_seen;

void sawSettings(ContentChecker&, const void* value, const ContentPlace& place) {
  const auto& settings = *static_cast<const LampSettings*>(value);
  g_seen.push_back(place.file + ":" + place.pointer + " steps=" + std::to_string(settings.steps));
}

// For a data asset the untyped pointer is that of its Object base, so it must be cast to Object
// first and only then down to LampProfile. A record such as LampSettings is cast directly.
void sawProfile(ContentChecker&, const void* value, const ContentPlace& place) {
  const auto& profile = static_cast<const LampProfile&>(*static_cast<const Object*>(value));
  g_seen.push_back(place.file + ":" + place.pointer + " profile " + profile.label);
}

// A call check is handed the call itself, not the Lamp it is aimed at.
void sawSetIntensity(ContentChecker&, const EventCall& call, const ContentPlace& place) {
  g_seen.push_back(place.file + ":" + place.pointer + " " + call.method);
}

TEST(ContentCheck, ChecksByTypeReachEveryValueWithItsPlace) {
  registerContentTestTypes();
  registerContentCheck(LampSettings::staticType(), &sawSettings);
  registerContentCheck(LampProfile::staticType(), &sawProfile);
  registerCallCheck(Lamp::staticType(), "SetIntensity", &sawSetIntensity);
  g_seen.clear();

  const std::unique_ptr<Project> project =
      Project::open(std::filesystem::path(ZOQ_FIXTURES_DIR) / "content" / "good");
  World world;
  project->install(world);
  ContentChecker checker(*project, world);
  checker.run();
  EXPECT_THAT(checker.findings(), IsEmpty());

  // The pointer follows the nesting in the scene file: first root object, its first child, that
  // child's first child, then its first component.
  const std::string lamp = "scenes/Main.json:/objects/0/children/0/children/0/components/0";
  // These cover a record in a field, records in a list, the third call of an event, and components
  // on a template's root and child. An asset's pointer is empty because the value is the whole
  // document, so only the colon precedes its text.
  const std::vector<std::string> expected{
      lamp + "/settings steps=3",
      lamp + "/presets/0 steps=1",
      lamp + "/presets/1 steps=2",
      lamp + "/onLit/2 SetIntensity",
      "templates/Lantern.json:/template/components/0/settings steps=3",
      "templates/Lantern.json:/template/children/0/components/0/settings steps=3",
      "assets/warm.json: profile warm",
      "assets/cold.json: profile cold",
  };
  std::vector<std::string> seen;
  for (const std::string& s : g_seen)
    if (s.starts_with("scenes/Main.json") || s.starts_with("templates/") || s.starts_with("assets/"))
      seen.push_back(s);
  // A superset match ignores order and lets the fixtures contain further values.
  EXPECT_THAT(seen, ::testing::IsSupersetOf(expected));
  // Each value is visited once.
  std::vector<std::string> sorted = g_seen;
  // adjacent_find compares neighbours only, so duplicates must be brought together first. The
  // unfiltered list is used, which extends the check to files outside the three prefixes.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST(ContentCheck, FindingsAreSortedByFileAndKeepTheirOrderWithinOne) {
  registerContentTestTypes();
  const std::unique_ptr<Project> project =
      Project::open(std::filesystem::path(ZOQ_FIXTURES_DIR) / "content" / "good");
  World world;
  project->install(world);
  ContentChecker checker(*project, world);
  // Findings are added directly, without a walk, and out of file order. In b.json, /2 stays ahead
  // of /1 because only the file name is sorted on.
  checker.error({"b.json", "/2"}, "second in b");
  checker.warning({"a.json", "/9"}, "in a");
  checker.error({"b.json", "/1"}, "first found in b comes after");
  // This differs from the earlier warning in level alone and is kept, so five reports give four
  // findings.
  checker.error({"a.json", "/9"}, "in a");
  checker.warning({"a.json", "/9"}, "in a"); // the same finding twice is one
  std::vector<std::string> lines;
  for (const Finding& f : checker.findings())
    lines.push_back(f.file + ":" + f.place + ": " + findingLevelName(f.level) + ": " + f.message);
  EXPECT_EQ(lines, (std::vector<std::string>{"a.json:/9: warning: in a", "a.json:/9: error: in a",
                                             "b.json:/2: error: second in b",
                                             "b.json:/1: error: first found in b comes after"}));
}

} // namespace
} // namespace zoq::testing
