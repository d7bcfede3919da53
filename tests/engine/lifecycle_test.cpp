// Life-cycle order of the frame loop, activation, and destruction through handles.

#include "probe.hpp"
#include "test_world.hpp"

#include "zoq/engine/render/lights.hpp"
#include "zoq/engine/render/renderers.hpp"

#include <gmock/gmock.h>

namespace zoq::testing {
namespace {

using ::testing::ElementsAre;

class Lifecycle : public TestWorld {
protected:
  Lifecycle() {
    (void)Probe::staticType();
    // The journal is shared by all probes and outlives a single test, so entries from an earlier
    // one must go first.
    Probe::journal().clear();
  }
  // Makes an object with one probe. The parent is set before the component is added, because
  // adding it runs awake and onEnable at once, and they should see the final hierarchy. The
  // journal therefore already holds two entries when this returns.
  Probe* probe(const std::string& name, Transform* parent = nullptr) {
    GameObject* object = world().createGameObject(name, &testScene());
    if (parent != nullptr) object->transform().setParent(parent);
    return object->addComponent<Probe>();
  }
};

TEST_F(Lifecycle, AddedComponentAwakesAndEnablesAtOnceThenStartsBeforeItsFirstUpdate) {
  probe("A");
  // An empty list of hooks means no filter: the whole journal is compared. With names given, only
  // entries for those hooks are.
  EXPECT_THAT(journalOf({}), ElementsAre("A.awake", "A.onEnable"));
  run(1);
  EXPECT_THAT(journalOf({}), ElementsAre("A.awake", "A.onEnable", "A.start", "A.update", "A.lateUpdate", "A.onGUI"));
}

TEST_F(Lifecycle, ComponentEnabledDuringUpdateStartsNextFrameNotBefore) {
  Probe* a = probe("A");
  Probe* b = probe("B");
  // B has already been awakened and enabled by now; disabling it before the first frame keeps it
  // from starting.
  b->setEnabled(false);
  a->reaction = [b](Probe&, const std::string& hook) {
    if (hook == "update") b->setEnabled(true);
  };
  run(1);
  // B was enabled in A's update: no start or update for B in that frame.
  EXPECT_THAT(journalOf({"start", "update"}), ElementsAre("A.start", "A.update"));
  Probe::journal().clear();
  a->reaction = nullptr;
  run(1);
  // Start calls are made for all waiting components before the updates, so B.start comes even
  // before A.update.
  EXPECT_THAT(journalOf({"start", "update"}), ElementsAre("B.start", "A.update", "B.update"));
}

TEST_F(Lifecycle, DisabledComponentIsAwakenedButNotEnabledOrUpdated) {
  GameObject* object = world().createGameObject("Holder", &testScene());
  // Must come before the probe is added: on an active object awake would run at once, and the
  // empty journal below would not hold.
  object->setActive(false);
  auto* p = object->addComponent<Probe>();
  p->setEnabled(false);
  EXPECT_TRUE(journalOf({}).empty());
  object->setActive(true);
  run(2);
  // Activation awakens a disabled component but does no more, and two whole frames add nothing to
  // that.
  EXPECT_THAT(journalOf({}), ElementsAre("Holder.awake"));
  p->setEnabled(true);
  run(1);
  // The journal was not cleared, so this also shows that awake is not repeated when the component
  // is enabled.
  EXPECT_THAT(journalOf({}), ElementsAre("Holder.awake", "Holder.onEnable", "Holder.start", "Holder.update",
                                         "Holder.lateUpdate", "Holder.onGUI"));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesTheWholeSubtreeAndActiveInHierarchyFollows) {
  Probe* parent = probe("P");
  Probe* child = probe("C", &parent->transform());
  run(1);
  Probe::journal().clear();
  parent->gameObject().setActive(false);
  EXPECT_THAT(journalOf({}), ElementsAre("P.onDisable", "C.onDisable"));
  // The child's own flag is untouched; only the state derived from its parents changes. That is
  // why activating the parent again brings the child back without a call on it.
  EXPECT_TRUE(child->gameObject().activeSelf());
  EXPECT_FALSE(child->gameObject().activeInHierarchy());
  run(1);
  EXPECT_THAT(journalOf({"update"}), ElementsAre());
  parent->gameObject().setActive(true);
  EXPECT_THAT(journalOf({"onEnable"}), ElementsAre("P.onEnable", "C.onEnable"));
  EXPECT_TRUE(child->gameObject().activeInHierarchy());
}

TEST_F(Lifecycle, FrameOrderAcrossPhases) {
  struct Order : FrameSystem {
    void runFrame(World&) override { Probe::journal().push_back("timelines"); }
  } timelines;
  world().addFrameSystem(FramePhase::Timelines, &timelines);
  Probe* a = probe("A");
  // The lambda captures nothing and takes the probe as a parameter on purpose. The lambda object
  // is gone after this statement while the coroutine lives on, so captures would dangle, whereas
  // parameters are kept in the coroutine's own frame.
  a->startRoutine([](Probe& self) -> Routine {
    for (;;) {
      co_await NextFrame{};
      Probe::journal().push_back(self.gameObject().name() + ".routine");
      co_await EndOfFrame{};
      Probe::journal().push_back(self.gameObject().name() + ".endOfFrame");
    }
  }(*a));
  // The first frame holds the start call and the routine's first steps. Dropping it leaves a
  // second frame that shows the regular order.
  run(1);
  Probe::journal().clear();
  run(1);
  EXPECT_THAT(journalOf({}), ElementsAre("A.update", "A.routine", "timelines", "A.lateUpdate", "A.onGUI",
                                         "A.endOfFrame"));
  // The system is a local registered by pointer, and the world outlives this function, so it has
  // to be taken out before it goes out of scope.
  world().removeFrameSystem(&timelines);
}

TEST_F(Lifecycle, FocusAndSuspendNotificationsArriveAtTheStartOfTheNextFrameOnlyOnChange) {
  probe("A");
  run(1);
  Probe::journal().clear();
  world().setApplicationFocus(false);
  world().setApplicationFocus(false); // no change: delivered once
  world().setApplicationPaused(true);
  // The setters only note the change; nothing is delivered until a frame runs.
  EXPECT_TRUE(journalOf({}).empty());
  run(1);
  // "focus:true" is in the filter although none is expected, so that a stray notification would
  // show up.
  EXPECT_THAT(journalOf({"focus:false", "focus:true", "pause:true", "update"}),
              ElementsAre("A.focus:false", "A.pause:true", "A.update"));
}

TEST_F(Lifecycle, DeferredDestroyHappensAtTheEndOfTheFrameAndHandlesThenReadAbsent) {
  Probe* a = probe("A");
  Probe* b = probe("B");
  Handle<GameObject> handle(&a->gameObject());
  Handle<Probe> component(a);
  run(1);
  Probe::journal().clear();
  // A updates before B, so A's update for this frame has already run when B asks for it to be
  // destroyed.
  b->reaction = [&](Probe&, const std::string& hook) {
    if (hook == "update") world().destroy(handle.get());
  };
  run(1);
  // A still got its late update and overlay in the frame it was destroyed in.
  EXPECT_THAT(journalOf({}), ElementsAre("A.update", "B.update", "A.lateUpdate", "B.lateUpdate", "A.onGUI",
                                         "B.onGUI", "A.onDisable", "A.onDestroy"));
  EXPECT_FALSE(handle);
  EXPECT_FALSE(component);
  EXPECT_EQ(handle.get(), nullptr);
  // Tells a handle whose object is gone from one that was never set, although both read as absent.
  EXPECT_TRUE(handle.wasAssigned());
}

TEST_F(Lifecycle, ImmediateDestroyOfAParentDestroysChildrenAndEveryHandleReadsAbsent) {
  Probe* parent = probe("P");
  Probe* child = probe("C", &parent->transform());
  Handle<GameObject> childObject(&child->gameObject());
  Handle<Transform> childTransform(&child->transform());
  run(1);
  Probe::journal().clear();
  world().destroyImmediate(&parent->gameObject());
  // The whole subtree is disabled before anything in it is destroyed, with the parent first in
  // both rounds.
  EXPECT_THAT(journalOf({}), ElementsAre("P.onDisable", "C.onDisable", "P.onDestroy", "C.onDestroy"));
  EXPECT_FALSE(childObject);
  EXPECT_FALSE(childTransform);
  EXPECT_EQ(testScene().rootCount(), 0u);
  run(2); // nothing left to call
  EXPECT_EQ(journalOf({"update"}).size(), 0u);
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
  Probe* a = probe("A");
  Handle<Probe> h(a);
  // Taken while the probe still exists, as a must not be used once it has been destroyed.
  GameObject& object = a->gameObject();
  world().destroyImmediate(a);
  EXPECT_FALSE(h);
  EXPECT_EQ(object.getComponent<Probe>(), nullptr);
  EXPECT_EQ(object.components().size(), 1u); // the transform stays
}

TEST_F(Lifecycle, ObjectDestroyedByAnEarlierUpdateInTheSamePassIsNotCalled) {
  Probe* a = probe("A");
  Probe* b = probe("B");
  Handle<GameObject> target(&b->gameObject());
  run(1);
  Probe::journal().clear();
  a->reaction = [&](Probe&, const std::string& hook) {
    // Unlike the deferred destroy, this removes B in the middle of the update pass, so the loop
    // must cope with an entry vanishing before its turn.
    if (hook == "update" && target) world().destroyImmediate(target.get());
  };
  run(1);
  EXPECT_THAT(journalOf({"update"}), ElementsAre("A.update"));
}

TEST_F(Lifecycle, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
  Probe* a = probe("A");
  probe("B");
  a->reaction = [](Probe&, const std::string& hook) {
    if (hook == "update") throw Error("A failed");
  };
  run(1);
  // The log holds the exception's own text, and B's update below shows that only the failing call
  // was cut short.
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre("A failed"));
  EXPECT_THAT(journalOf({"update"}), ElementsAre("A.update", "B.update"));
}

TEST_F(Lifecycle, ComponentsJoinTheUpdateListOnceStartedAndLeaveItWhenDestroyed) {
  // Transform has no update; two probe groups would need two types, so check the count instead.
  for (const char* name : {"P0", "P1", "P2", "P3", "P4"}) probe(name);
  EXPECT_EQ(world().updateLists().size(UpdateLists::Update), 0u) << "components join once they have started";
  run(1);
  // The start calls of this frame have put all five probes on the list; the transforms are not
  // counted, as they have no update.
  EXPECT_EQ(world().updateLists().size(UpdateLists::Update), 5u);
  // Destroying the object takes its probe off the list at once, without waiting for another frame:
  // 5 becomes 4.
  world().destroyImmediate(&testScene().roots()[0]->transform().gameObject());
  EXPECT_EQ(world().updateLists().size(UpdateLists::Update), 4u);
}

TEST_F(Lifecycle, LookUpsByTypeFollowComponentsAddedRemovedAndCopied) {
  Probe* probeA = probe("Mixed");
  GameObject& object = probeA->gameObject();
  auto* lightA = object.addComponent<Light>();
  auto* renderer = object.addComponent<MeshRenderer>();
  auto* probeB = object.addComponent<Probe>();
  auto* lightB = object.addComponent<Light>();
  // componentTypes() runs parallel to components(): entry i is the type of component i. Look-ups
  // by type give wrong results if adding, removing or copying changes one list without the other,
  // so this is checked after each kind of change.
  const auto expectInStep = [](const GameObject& o) {
    ASSERT_EQ(o.componentTypes().size(), o.components().size());
    for (std::size_t i = 0; i < o.components().size(); ++i)
      EXPECT_EQ(o.componentTypes()[i], &o.components()[i]->type()) << i;
  };
  EXPECT_EQ(object.getComponent<Renderer>(), renderer); // by a base type
  EXPECT_EQ(object.getComponent<Component>(), &object.transform());
  // Of two lights the one added first is found.
  EXPECT_EQ(object.getComponent<Light>(), lightA);
  expectInStep(object);

  // The order is transform, probeA, lightA, renderer, probeB, lightB. Removing the third and then
  // the second shifts everything behind them, which must happen alike in both lists.
  world().destroyImmediate(lightA); // from the middle
  world().destroyImmediate(probeA);
  EXPECT_EQ(object.getComponent<Light>(), lightB);
  EXPECT_EQ(object.getComponent<Probe>(), probeB);
  std::vector<Light*> lights;
  object.getComponents(lights);
  EXPECT_THAT(lights, ElementsAre(lightB));
  expectInStep(object);

  GameObject* copy = world().instantiate(object);
  expectInStep(*copy);
  EXPECT_NE(copy->getComponent<MeshRenderer>(), nullptr);
  // The copy must have a renderer of its own and not share the original's.
  EXPECT_NE(copy->getComponent<MeshRenderer>(), renderer);
  EXPECT_EQ(&copy->getComponent<Light>()->gameObject(), copy);
}

TEST_F(Lifecycle, InstantiateClonesComponentsAndWakesTheClone) {
  Probe* original = probe("Original");
  original->gameObject().setLayer(7);
  probe("Child", &original->transform());
  // Drops the entries of the two originals, so that only the clone's calls are compared.
  Probe::journal().clear();
  GameObject* clone = world().instantiate(original->gameObject());
  EXPECT_EQ(clone->name(), "Original(Clone)");
  EXPECT_EQ(clone->layer(), 7);
  ASSERT_EQ(clone->transform().childCount(), 1u);
  // Only the root of the copy gets the "(Clone)" ending; children keep their names.
  EXPECT_EQ(clone->transform().child(0)->gameObject().name(), "Child");
  // Like a scene load: every awake of the batch before any onEnable.
  EXPECT_THAT(journalOf({}), ElementsAre("Original(Clone).awake", "Child.awake", "Original(Clone).onEnable",
                                         "Child.onEnable"));
}

TEST_F(Lifecycle, EventListCallsReflectedOperationsInOrderAndReportsBrokenCalls) {
  Probe* a = probe("A");
  EventList list;
  // A call names its target object, the type that has the operation, the operation itself and an
  // argument, which is empty here.
  list.calls.push_back(EventCall{Handle<GameObject>(&a->gameObject()), "Probe", "Ping", {}});
  list.calls.push_back(EventCall{Handle<GameObject>(&a->gameObject()), "Probe", "Missing", {}});
  list.calls.push_back(EventCall{Handle<GameObject>(&a->gameObject()), "Probe", "Say", std::string("hi")});
  // Say takes text, so an integer argument makes this call fail, just as the unknown operation
  // above does.
  list.calls.push_back(EventCall{Handle<GameObject>(&a->gameObject()), "Probe", "Say", std::int64_t{3}});
  // Names the game object itself and not one of its components. Being last, it also shows that the
  // two broken calls did not stop the list.
  list.calls.push_back(EventCall{Handle<GameObject>(&a->gameObject()), "GameObject", "SetActive", false});
  Probe::journal().clear();
  list.invoke();
  EXPECT_THAT(journalOf({}), ElementsAre("A.Ping", "A.Say:hi", "A.onDisable"));
  // One error for the unknown operation and one for the argument of the wrong type.
  EXPECT_EQ(messages(LogLevel::Error).size(), 2u);
  EXPECT_FALSE(a->gameObject().activeSelf());
}

} // namespace
} // namespace zoq::testing
