// A scene's root version: whatever is built from the roots and their names (an index of the roots
// by name) relies on it changing with each of them, and on it staying put otherwise so that such an
// index is not rebuilt for nothing.

#include "test_world.hpp"

#include <functional>
#include <string>

namespace zoq::testing {
namespace {

/// Stage/Room/Lamp, Stage/Side and Door, in a scene of their own.
struct Set {
  // These are plain pointers to objects of the world. Once a case has destroyed one of them, its
  // pointer here must not be followed.
  Scene* scene = nullptr;
  GameObject* stage = nullptr;
  GameObject* room = nullptr;
  GameObject* lamp = nullptr;
  GameObject* side = nullptr;
  GameObject* door = nullptr;
};

// Gives each case a scene of its own, so that its version moves through that case's change alone.
class RootsVersion : public TestWorld {
protected:
  // Building a set creates roots and so changes the version itself; read rootsVersion() only after
  // this has returned.
  Set makeSet(const std::string& sceneName) {
    Set set;
    set.scene = &world().scenes().createLoadedScene(sceneName);
    set.stage = world().createGameObject("Stage", set.scene);
    set.room = childOf(set.stage, "Room");
    set.lamp = childOf(set.room, "Lamp");
    // Made after Room, so that moving Side to index 0 really reorders the children.
    set.side = childOf(set.stage, "Side");
    // The second root after Stage, so that moving Door to index 0 really reorders the roots.
    set.door = world().createGameObject("Door", set.scene);
    return set;
  }
  // The object starts as a root of the parent's scene and then moves below the parent, so each
  // call touches the list of roots even though the result is a child.
  GameObject* childOf(GameObject* parent, const std::string& name) {
    GameObject* object = world().createGameObject(name, parent->scene());
    object->transform().setParent(&parent->transform(), false);
    return object;
  }
};

TEST_F(RootsVersion, ChangesWithTheRootsAndTheirNamesOnly) {
  struct Case {
    const char* what;
    std::function<void(World&, const Set&)> change;
    bool changes;
  };
  // The cases marked true alter which roots there are, their order or a root's name. Those marked
  // false touch children, or traits of a root that an index by name does not hold, such as its
  // position, components or active state.
  const Case cases[] = {
      {"a root created", [](World& w, const Set& s) { w.createGameObject("Late", s.scene); }, true},
      {"a root destroyed", [](World& w, const Set& s) { w.destroyImmediate(s.door); }, true},
      {"a root renamed", [](World&, const Set& s) { s.door->setName("Gate"); }, true},
      {"a root moved under another root",
       [](World&, const Set& s) { s.door->transform().setParent(&s.stage->transform()); }, true},
      {"a child made a root", [](World&, const Set& s) { s.room->transform().setParent(nullptr); }, true},
      {"the roots reordered", [](World&, const Set& s) { s.door->transform().setSiblingIndex(0); }, true},
      {"a root copied in (into the active scene)",
       [](World& w, const Set& s) {
         // A copy made without a parent goes to the active scene, so the set's scene has to be the
         // active one for the copy to count there.
         w.scenes().setActiveScene(s.scene);
         w.instantiate(*s.door);
       },
       true},
      {"a root kept alive", [](World& w, const Set& s) { w.dontDestroyOnLoad(s.door); }, true},
      {"a child renamed", [](World&, const Set& s) { s.lamp->setName("Bulb"); }, false},
      {"a child destroyed", [](World& w, const Set& s) { w.destroyImmediate(s.lamp); }, false},
      {"a child moved to another parent",
       [](World&, const Set& s) { s.lamp->transform().setParent(&s.side->transform()); }, false},
      {"the children reordered", [](World&, const Set& s) { s.side->transform().setSiblingIndex(0); }, false},
      {"a copy made under a parent", [](World& w, const Set& s) { w.instantiate(*s.door, &s.stage->transform()); },
       false},
      {"a component added to a root", [](World&, const Set& s) { s.door->addComponent<Light>(); }, false},
      {"a root moved in space",
       [](World&, const Set& s) {
         s.door->transform().setLocalPosition({1.0f, 2.0f, 3.0f});
       },
       false},
      {"a root switched off", [](World&, const Set& s) { s.door->setActive(false); }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Set set = makeSet("Set" + std::to_string(n++));
    const std::uint64_t before = set.scene->rootsVersion();
    c.change(world(), set);
    // Asks just whether the number differs, not by how much, so a change may raise it by more than
    // one step.
    EXPECT_EQ(set.scene->rootsVersion() != before, c.changes);
  }
}

TEST_F(RootsVersion, ARootDestroyedAtTheEndOfTheFrameCountsOnceItIsGone) {
  const Set set = makeSet("Set");
  const std::uint64_t before = set.scene->rootsVersion();
  // Unlike destroyImmediate, this leaves the door in place until the frame ends, so an index built
  // in between must still hold it.
  world().destroy(set.door);
  EXPECT_EQ(set.scene->rootsVersion(), before); // still a root until the frame ends
  run();
  EXPECT_NE(set.scene->rootsVersion(), before);
}

TEST_F(RootsVersion, ARootMovedIntoAnotherSceneCountsWhereItIsARoot) {
  const Set here = makeSet("Here");
  const Set there = makeSet("There");
  // Both versions are read after both sets are built, so neither includes the making of the other.
  const std::uint64_t hereBefore = here.scene->rootsVersion();
  const std::uint64_t thereBefore = there.scene->rootsVersion();
  // Taking a parent in another scene moves the door to that scene. The scene it leaves loses a
  // root and must notice.
  here.door->transform().setParent(&there.stage->transform());
  EXPECT_NE(here.scene->rootsVersion(), hereBefore);
  EXPECT_EQ(there.scene->rootsVersion(), thereBefore); // it arrives as a child
  // Without a parent the door becomes a root of the scene it is in now, not of the one it came
  // from.
  here.door->transform().setParent(nullptr);
  EXPECT_NE(there.scene->rootsVersion(), thereBefore); // and is now one of that scene's roots
}

} // namespace
} // namespace zoq::testing
