// Builds against the installed headers and libraries only: a world with one scene, a component of
// the game library, and a message through the bus.
#include "zoq/engine/engine.hpp"
#include "zoq/game/core/initializable.hpp"
#include "zoq/game/core/message_bus.hpp"
#include "zoq/game/game.hpp"

#include <cstdio>

namespace {

struct Receiver {
  int received = 0;
  void onPause(const zoq::game::OnPauseChapterMessage&) { ++received; }
};

} // namespace

int main() {
  zoq::registerEngineTypes();
  zoq::game::registerGameTypes();

  zoq::World world;
  world.scenes().createLoadedScene("Consumer");
  zoq::GameObject* object = world.createGameObject("Holder");
  auto* initializable = object->addComponent<zoq::game::AInitializable>();
  initializable->Init();
  world.step();

  Receiver receiver;
  const zoq::game::Callback<zoq::game::OnPauseChapterMessage> callback(&receiver, &Receiver::onPause);
  zoq::game::MessageBus::Subscribe(callback);
  zoq::game::MessageBus::Publish(zoq::game::OnPauseChapterMessage{});
  zoq::game::MessageBus::UnSubscribe(callback);

  if (receiver.received != 1 || zoq::TypeRegistry::find("zoq::game::AInitializable") == nullptr) {
    std::fprintf(stderr, "zoq consumer: unexpected state\n");
    return 1;
  }
  std::printf("zoq consumer: %s\n", object->toString().c_str());
  return 0;
}
