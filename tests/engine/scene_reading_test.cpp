// Reading scene files: members and fields in any order, the file's order kept for what is made,
// references by path to same-named siblings, and errors found in the file's order.

#include "content_types.hpp"
#include "test_world.hpp"

#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zoq::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class SceneReading : public TestWorld {
protected:
  SceneReading() {
    registerContentTestTypes();
    static int counter = 0;
    dir_ = fs::temp_directory_path() / ("zoq_scene_reading_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "project.json") << R"({"scenes": ["scenes/Main.json"]})";
  }
  ~SceneReading() override {
    if (built_) world().destroySceneObjects(*built_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  SceneReading(const SceneReading&) = delete;
  SceneReading& operator=(const SceneReading&) = delete;

  /// Builds the scene text detached; the objects go with the fixture.
  Scene& build(const std::string& text) {
    std::ofstream(dir_ / "scenes" / "Main.json", std::ios::binary) << text;
    project_ = Project::open(dir_);
    const BuildScene& entry = project_->settings().scenes.at(0);
    built_ = std::make_unique<Scene>(entry.name, entry.path, 0);
    try {
      project_->buildScene(entry, *built_, world());
    } catch (...) {
      world().destroySceneObjects(*built_);
      built_.reset();
      throw;
    }
    return *built_;
  }

  fs::path dir_;
  std::unique_ptr<Project> project_;
  std::unique_ptr<Scene> built_;
};

TEST_F(SceneReading, FieldsAndMembersInAnyOrderKeepTheFilesOrderOfCreation) {
  // Children before components, fields in reverse order with a base class's field last, and two
  // siblings of one name: the first answers the path.
  Scene& scene = build(R"({"objects": [
    {"children": [
       {"name": "Twin", "components": [{"type": "zoq::test::Lamp", "count": 1}]},
       {"name": "Twin", "components": [{"type": "zoq::test::Lamp", "count": 2}]}
     ],
     "components": [{"partner": "/A/Twin", "count": 3, "intensity": 2.5, "flicker": true, "enabled": false,
                     "type": "zoq::test::Lamp"}],
     "name": "A"}
  ]})");
  ASSERT_EQ(scene.roots().size(), 1u);
  GameObject& a = *scene.roots().front();
  auto* lamp = a.getComponent<Lamp>();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->count, 3);
  EXPECT_FLOAT_EQ(lamp->intensity, 2.5f);
  EXPECT_TRUE(lamp->flicker);
  EXPECT_FALSE(lamp->enabled());
  ASSERT_NE(lamp->partner.get(), nullptr);
  EXPECT_EQ(lamp->partner->count, 1) << "the first of the same-named siblings answers the path";

  ASSERT_EQ(a.transform().childCount(), 2u);
  GameObject& first = a.transform().child(0)->gameObject();
  EXPECT_LT(first.instanceId(), lamp->instanceId()) << "the children come first in the file, so they are made first";
}

TEST_F(SceneReading, ErrorsAreFoundInTheFilesOrder) {
  struct Case {
    const char* name;
    const char* text;
    const char* place;
    const char* message;
  };
  const Case cases[] = {
      {"BadComponentBeforeUnknownMember",
       R"({"objects": [{"name": "A", "components": [{"type": "Nope"}], "bogus": 1}]})", "/objects/0/components/0/type",
       "unknown component type 'Nope'"},
      {"UnknownMemberBeforeBadComponent",
       R"({"objects": [{"name": "A", "bogus": 1, "components": [{"type": "Nope"}]}]})", "/objects/0/bogus",
       "unknown member 'bogus' of a scene object"},
      {"NameLastOfAnObjectWithoutOne", R"({"objects": [{"components": [], "children": []}]})", "/objects/0",
       "a scene object needs a \"name\""},
      {"BadChildAfterComponents",
       R"({"objects": [{"name": "A", "components": [], "children": [{"name": "B", "childs": []}]}]})",
       "/objects/0/children/0/childs", "unknown member 'childs' of a scene object"},
      {"MemberWrittenTwice", R"({"objects": [{"name": "A", "children": [], "name": "B"}]})", "/objects/0/name",
       "member 'name' is written twice"},
  };
  for (const Case& c : cases) {
    try {
      build(c.text);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "scenes/Main.json") << c.name;
      EXPECT_EQ(e.place(), c.place) << c.name;
      EXPECT_THAT(e.message(), HasSubstr(c.message)) << c.name;
    }
  }
}

} // namespace
} // namespace zoq::testing
