// Reading scene files: members and fields in any order, the file's order kept for what is made,
// references by path to same-named siblings, references to objects further on in the file (read
// once every object exists), and errors found in the file's order with their places.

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

TEST_F(SceneReading, ReferencesReachObjectsAndComponentsFurtherOnInTheFile) {
  // The first lamp names an object made after it, a component of its own object that comes after
  // it, and a lamp of a later root; a plain lamp between them is read on the way. A second lamp of
  // the first kind shows a type that once needed the objects still reads right.
  Scene& scene = build(R"({"objects": [
    {"name": "A", "components": [
       {"type": "zoq::test::Lamp", "count": 1, "target": "/B/Deep", "anyComponent": {"object": "/A", "component": "zoq::test::LampSwitch"},
        "partner": "/B", "onLit": [{"target": "/B", "method": "Toggle"}]},
       {"type": "zoq::test::LampSwitch", "lamp": "/A"}
     ]},
    {"name": "Plain", "components": [{"type": "zoq::test::Lamp", "count": 2, "offset": [1, 2, 3]}]},
    {"name": "B", "components": [{"type": "zoq::test::Lamp", "count": 3, "partner": "/A"}],
     "children": [{"name": "Deep", "active": false}]}
  ]})");
  ASSERT_EQ(scene.roots().size(), 3u);
  GameObject& a = *scene.roots()[0];
  GameObject& b = *scene.roots()[2];
  auto* first = a.getComponent<Lamp>();
  auto* lampSwitch = a.getComponent<LampSwitch>();
  auto* plain = scene.roots()[1]->getComponent<Lamp>();
  auto* last = b.getComponent<Lamp>();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(lampSwitch, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(first->count, 1);
  EXPECT_EQ(first->target.get(), &b.transform().child(0)->gameObject());
  EXPECT_EQ(first->anyComponent.get(), lampSwitch);
  EXPECT_EQ(first->partner.get(), last);
  ASSERT_EQ(first->onLit.calls.size(), 1u);
  EXPECT_EQ(first->onLit.sourcePlace, "/objects/0/components/0/onLit") << "the place is the member's, as written";
  EXPECT_EQ(lampSwitch->lamp.get(), first);
  EXPECT_EQ(plain->count, 2);
  EXPECT_EQ(plain->offset, Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(last->partner.get(), first);
  EXPECT_FALSE(b.transform().child(0)->gameObject().activeSelf());
}

TEST_F(SceneReading, WhatAFieldMakesOrLoadsComesAfterEveryObjectOfTheFile) {
  // Object ids follow the order of making: the scene's objects and components first, in the file's
  // order, then what their fields load, as a reader in two passes made them.
  std::ofstream(dir_ / "profile.json") << R"({"type": "zoq::test::LampProfile", "label": "warm"})";
  Scene& scene = build(R"({"objects": [
    {"name": "A", "components": [{"type": "zoq::test::Lamp", "profile": "profile.json"}]},
    {"name": "B", "components": [{"type": "zoq::test::Lamp", "count": 4}]}
  ]})");
  auto* lamp = scene.roots()[0]->getComponent<Lamp>();
  ASSERT_NE(lamp->profile.get(), nullptr);
  EXPECT_EQ(lamp->profile->label, "warm");
  EXPECT_GT(lamp->profile->instanceId(), scene.roots()[1]->getComponent<Lamp>()->instanceId());
}

TEST_F(SceneReading, AnObjectAFieldOwnsIsMadeOnceAfterEveryObjectOfTheFile) {
  Scene& scene = build(R"({"objects": [
    {"name": "A", "components": [{"type": "zoq::test::LampKit", "spare": {"type": "zoq::test::LampProfile", "label": "cold"}}]},
    {"name": "B", "components": [{"type": "zoq::test::LampKit", "spare": null}, {"type": "zoq::test::Lamp"}]}
  ]})");
  auto* kit = scene.roots()[0]->getComponent<LampKit>();
  ASSERT_NE(kit->spare, nullptr);
  EXPECT_EQ(kit->spare->label, "cold");
  EXPECT_GT(kit->spare->instanceId(), scene.roots()[1]->getComponent<Lamp>()->instanceId());
  EXPECT_EQ(scene.roots()[1]->getComponent<LampKit>()->spare, nullptr);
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
      {"FieldWrittenTwice",
       R"({"objects": [{"name": "A", "components": [{"type": "zoq::test::Lamp", "count": 1, "label": "x", "count": 2}]}]})",
       "/objects/0/components/0/count", "member 'count' is written twice"},
      {"TypeWrittenTwice",
       R"({"objects": [{"name": "A", "components": [{"type": "zoq::test::Lamp", "count": 1, "type": "zoq::test::Lamp"}]}]})",
       "/objects/0/components/0/type", "member 'type' is written twice"},
      {"BaseFieldWrittenTwiceOutOfOrder",
       R"({"objects": [{"name": "A", "components": [{"type": "zoq::test::Lamp", "enabled": true, "count": 1, "enabled": false}]}]})",
       "/objects/0/components/0/enabled", "member 'enabled' is written twice"},
      {"BadRotationSize", R"({"objects": [{"name": "A", "transform": {"rotation": [1, 2]}}]})",
       "/objects/0/transform/rotation", "expected 3 Euler angles or 4 quaternion numbers, found 2"},
      {"VectorItemOutOfRange",
       R"({"objects": [{"name": "A", "components": [{"type": "zoq::test::Lamp", "offset": [0, 1e39, 0]}]}]})",
       "/objects/0/components/0/offset/1", "out of range for a float"},
      {"VectorItemNotANumber",
       R"({"objects": [{"name": "A", "components": [{"type": "zoq::test::Lamp", "offset": [0, 1, "2"]}]}]})",
       "/objects/0/components/0/offset/2", "expected a number"},
      // A component read once every object exists still names its own place, deep in the tree.
      {"DeferredReferenceMissing",
       R"({"objects": [{"name": "A"}, {"name": "B", "children": [{"name": "C", "components": [
          {"type": "zoq::test::LampSwitch"}, {"type": "zoq::test::Lamp", "partner": "/Nowhere"}]}]}]})",
       "/objects/1/children/0/components/1/partner", "no object at '/Nowhere'"},
      {"DeferredFieldFaultAfterTheReference",
       R"({"objects": [{"name": "A", "components": [{"type": "zoq::test::Lamp", "partner": "/A", "bogus": 1}]}]})",
       "/objects/0/components/0/bogus", "unknown field 'bogus'"},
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
