/*
 * Checks how handlers are registered, removed and called through the static MessageBus and the
 * MulticastCallback list. Tests subscribe callbacks that pair an object with a method, publish a
 * message and read the counts or the journal the receivers keep. Two callbacks are the same
 * registration when object and method match, however they were built, and this is what makes
 * double subscription harmless and removal with a new callback possible. Since the bus outlives
 * each test and the receivers are locals, each test must unsubscribe what it subscribed before it
 * ends.
 */
#include "zoq/game/core/message_bus.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The bus is process-wide, so each test talks through message types of its own.
namespace zoq::game::message_bus_test {

struct Once final : Message {};
struct Fresh final : Message {};
struct Ordered final : Message {};
struct Nested final : Message {};
struct Unheard final : Message {};
struct NeverSubscribed final : Message {};

// One counter serves the handlers of all message types, so a test can tell that something was
// called but not which handler. The journal is optional and is written only by onOrdered, where
// the order of calls matters.
struct Receiver {
  std::string name;
  std::vector<std::string>* journal = nullptr;
  int calls = 0;

  void onOnce(const Once&) { ++calls; }
  void onFresh(const Fresh&) { ++calls; }
  void onFreshAgain(const Fresh&) { ++calls; }
  // Shows that a handler may take its message by value as well as by const reference.
  void onOrdered(Ordered) { // NOLINT(performance-unnecessary-value-param): the by-value form
    ++calls;
    if (journal != nullptr) journal->push_back(name);
  }
  void onPause(const OnPauseChapterMessage&) { ++calls; }
  void onNever(const NeverSubscribed&) { ++calls; }
};

TEST(MessageBus, SubscribingTheSameHandlerTwiceRegistersItOnce) {
  Receiver receiver;
  MessageBus::Subscribe(Callback<Once>(&receiver, &Receiver::onOnce));
  // Built the other way, through bind, yet equal to the first callback, so it adds nothing.
  MessageBus::Subscribe(Callback<Once>::bind<&Receiver::onOnce>(receiver));

  MessageDispatcher<Once>* dispatcher = MessageBus::dispatcher<Once>();
  ASSERT_NE(dispatcher, nullptr);
  // Both containers are checked, here and after removal, because they have to stay in step: one
  // entry each, then none.
  EXPECT_EQ(dispatcher->listenerReferences.size(), 1u);
  EXPECT_EQ(dispatcher->listeners.size(), 1u);
  MessageBus::Publish(Once{});
  EXPECT_EQ(receiver.calls, 1);

  MessageBus::UnSubscribe(Callback<Once>(&receiver, &Receiver::onOnce));
  EXPECT_TRUE(dispatcher->listenerReferences.empty());
  EXPECT_TRUE(dispatcher->listeners.empty());
  MessageBus::Publish(Once{});
  EXPECT_EQ(receiver.calls, 1);
  // The emptied dispatcher stays.
  EXPECT_EQ(MessageBus::dispatcher<Once>(), dispatcher);
}

TEST(MessageBus, UnsubscribingWithAFreshCallbackRemovesTheEarlierRegistration) {
  Receiver kept;
  Receiver leaving;
  MessageBus::Subscribe(Callback<Fresh>(&kept, &Receiver::onFresh));
  MessageBus::Subscribe(Callback<Fresh>(&leaving, &Receiver::onFresh));
  // A second handler on the same object is a registration of its own, so removal has to compare
  // the method and not just the object.
  MessageBus::Subscribe(Callback<Fresh>(&leaving, &Receiver::onFreshAgain));

  MessageBus::UnSubscribe(Callback<Fresh>::bind<&Receiver::onFresh>(leaving));
  MessageBus::Publish(Fresh{});
  EXPECT_EQ(kept.calls, 1);
  EXPECT_EQ(leaving.calls, 1); // only its other handler

  // Not registered (any more): nothing changes.
  MessageBus::UnSubscribe(Callback<Fresh>(&leaving, &Receiver::onFresh));
  // The two left are onFresh of kept and onFreshAgain of leaving.
  EXPECT_EQ(MessageBus::dispatcher<Fresh>()->listenerReferences.size(), 2u);

  MessageBus::UnSubscribe(Callback<Fresh>(&kept, &Receiver::onFresh));
  MessageBus::UnSubscribe(Callback<Fresh>(&leaving, &Receiver::onFreshAgain));
  EXPECT_TRUE(MessageBus::dispatcher<Fresh>()->listenerReferences.empty());
}

TEST(MessageBus, CallbacksAreEqualWhenTheyCallTheSameMethodOnTheSameObject) {
  Receiver a;
  Receiver b;
  struct Case {
    const char* what;
    Callback<Fresh> left;
    Callback<Fresh> right;
    bool equal;
  };
  // The last two rows cover callbacks without a target: two empty ones are equal, and an empty one
  // differs from a bound one.
  const Case cases[] = {
      {"same object and method", {&a, &Receiver::onFresh}, {&a, &Receiver::onFresh}, true},
      {"built through bind", {&a, &Receiver::onFresh}, Callback<Fresh>::bind<&Receiver::onFresh>(a), true},
      {"other method", {&a, &Receiver::onFresh}, {&a, &Receiver::onFreshAgain}, false},
      {"other object", {&a, &Receiver::onFresh}, {&b, &Receiver::onFresh}, false},
      {"empty and empty", {}, {}, true},
      {"empty and bound", {}, {&a, &Receiver::onFresh}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.left == c.right, c.equal) << c.what;
}

TEST(MessageBus, PublishCallsListenersInSubscriptionOrder) {
  std::vector<std::string> journal;
  Receiver a{"a", &journal};
  Receiver b{"b", &journal};
  Receiver c{"c", &journal};
  for (Receiver* r : {&a, &b, &c}) MessageBus::Subscribe(Callback<Ordered>(r, &Receiver::onOrdered));
  MessageBus::Publish(Ordered{});
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c"}));

  // Leaving and coming back puts a listener last.
  MessageBus::UnSubscribe(Callback<Ordered>(&a, &Receiver::onOrdered));
  MessageBus::Subscribe(Callback<Ordered>(&a, &Receiver::onOrdered));
  journal.clear();
  MessageBus::Publish(Ordered{});
  EXPECT_EQ(journal, (std::vector<std::string>{"b", "c", "a"}));

  // Without this the bus would keep pointers to receivers that end with this test.
  for (Receiver* r : {&a, &b, &c}) MessageBus::UnSubscribe(Callback<Ordered>(r, &Receiver::onOrdered));
}

TEST(MessageBus, MessageTypesAreDeliveredSeparately) {
  Receiver receiver;
  MessageBus::Subscribe(Callback<OnPauseChapterMessage>(&receiver, &Receiver::onPause));
  MessageBus::Publish(OnResumeChapterMessage{});
  MessageBus::Publish(Unheard{});
  EXPECT_EQ(receiver.calls, 0);
  MessageBus::Publish(OnPauseChapterMessage{});
  EXPECT_EQ(receiver.calls, 1);
  MessageBus::UnSubscribe(Callback<OnPauseChapterMessage>(&receiver, &Receiver::onPause));
}

TEST(MessageBus, TypesNeverSubscribedAreIgnoredAndGetNoDispatcher) {
  Receiver receiver;
  MessageBus::Publish(NeverSubscribed{});
  // Removal must not create a dispatcher as a side effect; the lookup below still gives null.
  MessageBus::UnSubscribe(Callback<NeverSubscribed>(&receiver, &Receiver::onNever));
  EXPECT_EQ(MessageBus::dispatcher<NeverSubscribed>(), nullptr);
}

// A handler that unsubscribes another (whose owner may be gone right after) must not see it called
// later in the same delivery.
struct Remover {
  bool removeVictim = false;
  Remover* late = nullptr;
  int calls = 0;
  void onNested(const Nested&) {
    ++calls;
    // The victim is another handler on this same object. It is subscribed after onNested, so it is
    // still due in the delivery under way when it is removed.
    if (removeVictim) MessageBus::UnSubscribe(Callback<Nested>(this, &Remover::onVictim));
    if (late != nullptr) MessageBus::Subscribe(Callback<Nested>(late, &Remover::onNested));
  }
  void onVictim(const Nested&) { ++victimCalls; }
  int victimCalls = 0;
};

TEST(MessageBus, ListenerRemovedDuringDeliveryIsNotCalledAndOneAddedWaits) {
  Remover late;
  Remover first;
  first.removeVictim = true;
  // late has no late of its own, so once subscribed it only counts its calls.
  first.late = &late;
  MessageBus::Subscribe(Callback<Nested>(&first, &Remover::onNested));
  MessageBus::Subscribe(Callback<Nested>(&first, &Remover::onVictim));

  MessageBus::Publish(Nested{});
  EXPECT_EQ(first.calls, 1);
  // Delivery has to check that a listener is still registered just before calling it; a plain copy
  // of the list would still call the victim.
  EXPECT_EQ(first.victimCalls, 0);
  EXPECT_EQ(late.calls, 0);

  // Stops first from subscribing late again. The second message then reaches late once, as an
  // ordinary listener.
  first.late = nullptr;
  MessageBus::Publish(Nested{});
  EXPECT_EQ(late.calls, 1);

  MessageBus::UnSubscribe(Callback<Nested>(&first, &Remover::onNested));
  MessageBus::UnSubscribe(Callback<Nested>(&late, &Remover::onNested));
}

TEST(MulticastCallback, RemoveTakesTheLastOccurrence) {
  std::vector<std::string> journal;
  Receiver x{"x", &journal};
  Receiver y{"y", &journal};
  const Callback<Ordered> cx(&x, &Receiver::onOrdered);
  const Callback<Ordered> cy(&y, &Receiver::onOrdered);
  MulticastCallback<Ordered> list;
  list.add(cx);
  list.add(cy);
  list.add(cx);
  // The list x, y, x becomes x, y. Taking the first occurrence instead would leave y, x, which the
  // journal would show.
  EXPECT_TRUE(list.remove(cx));
  list(Ordered{});
  EXPECT_EQ(journal, (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(list.remove(cx));
  // Two entries for x were added and both are gone, so a third removal finds nothing and reports
  // false. Only y remains.
  EXPECT_FALSE(list.remove(cx));
  EXPECT_EQ(list.size(), 1u);
}

} // namespace zoq::game::message_bus_test
