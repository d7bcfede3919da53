// The nesting limit on paths by which the engine calls back into itself: message handlers that
// send their message again, event-list listeners, and the state the limit leaves behind.

#include "test_world.hpp"

#include "zoq/engine/core/reentry.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/game/core/message_bus.hpp"
#include "zoq/game/vr/ui_vr_button.hpp"

#include <gmock/gmock.h>

namespace zoq::game {
namespace {

using ::testing::HasSubstr;
using ::testing::SizeIs;

struct Echo final : Message {};

struct Echoer {
  int calls = 0;
  int sends = 1; // how many times each call sends the message again
  void onEcho(const Echo&) {
    ++calls;
    for (int i = 0; i < sends; ++i) MessageBus::Publish(Echo{});
  }
};

class Reentry : public zoq::testing::TestWorld {};

TEST_F(Reentry, AHandlerSendingItsOwnMessageStopsAtTheLimit) {
  for (int sends : {1, 2}) {
    SCOPED_TRACE(sends);
    clearLog();
    Echoer echoer;
    echoer.sends = sends; // two sends per call would make 2^32 calls without the unwinding
    MessageBus::Subscribe(Callback<Echo>(&echoer, &Echoer::onEcho));
    MessageBus::Publish(Echo{});
    MessageBus::UnSubscribe(Callback<Echo>(&echoer, &Echoer::onEcho));
    EXPECT_EQ(echoer.calls, kMaxCallbackNesting);
    EXPECT_THAT(messages(LogLevel::Error), SizeIs(1));
    EXPECT_EQ(ReentryGuard::depth(), 0);
    EXPECT_FALSE(ReentryGuard::unwinding());
  }
}

TEST_F(Reentry, AListCalledFromItsOwnListenerNamesItsOriginAndTheNextChainRunsWhole) {
  EventList list;
  list.sourceFile = "scenes/Menu.json";
  list.sourcePlace = "/objects/3/components/0/OnActivate";
  int calls = 0;
  list.addListener([&] {
    ++calls;
    list.invoke();
  });
  list.invoke();
  EXPECT_EQ(calls, kMaxCallbackNesting);
  const std::vector<std::string> errors = messages(LogLevel::Error);
  ASSERT_THAT(errors, SizeIs(1));
  EXPECT_THAT(errors[0], HasSubstr("scenes/Menu.json: /objects/3/components/0/OnActivate: "));

  // Once the chain has returned, a chain within the limit runs to its end.
  clearLog();
  EventList shallow;
  int depth = 0;
  shallow.addListener([&] {
    if (++depth < kMaxCallbackNesting) shallow.invoke();
  });
  shallow.invoke();
  EXPECT_EQ(depth, kMaxCallbackNesting);
  EXPECT_THAT(messages(LogLevel::Error), SizeIs(0));
}

TEST_F(Reentry, CopiesOfAnObjectKeepTheOriginOfItsLists) {
  GameObject* original = world().createGameObject("Button", &testScene());
  auto* button = original->addComponent<UIVRButton>();
  button->OnActivate.sourceFile = "templates/Button.json";
  button->OnActivate.sourcePlace = "/objects/0/components/0/OnActivate";
  GameObject* copy = world().instantiate(*original);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getComponent<UIVRButton>()->OnActivate.origin(), button->OnActivate.origin());
}

} // namespace
} // namespace zoq::game
