/*
 * Restarts the game in three steps. The return key stops and destroys the active timeline players
 * and unloads scenes other than the main one, RestartProject stops the players again, and
 * ReallyRestart loads the loader scene. The first two steps each schedule the next after
 * kStepDelay, so the load is asked for two delays (2.0) after the key. The later steps are also
 * registered by name, so a caller can enter the sequence partway.
 */
#include "zoq/game/story/restart.hpp"

#include "zoq/engine/input/input.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/timeline/timeline.hpp"
#include "zoq/engine/core/world.hpp"

#include <vector>

namespace zoq::game {

namespace {

constexpr const char* kMainScene = "main";
constexpr const char* kLoaderScene = "mainLoader";
constexpr double kStepDelay = 1.0;

/// Stops every active timeline player; returns them as handles (a stop handler may destroy some).
std::vector<Handle<TimelinePlayer>> stopActivePlayers(World& world) {
  std::vector<TimelinePlayer*> players;
  world.findObjectsOfType(players);
  std::vector<Handle<TimelinePlayer>> handles(players.begin(), players.end());
  for (const Handle<TimelinePlayer>& player : handles)
    if (TimelinePlayer* p = player.get()) p->stop();
  return handles;
}

} // namespace

ZOQ_DEFINE_TYPE(Restart, "zoq::game::Restart") {
  t.field<&Restart::ObjToDisactive>("ObjToDisactive");
  t.field<&Restart::ObjToActive>("ObjToActive");
  t.method<&Restart::RestartProject>("RestartProject");
  t.method<&Restart::ReallyRestart>("ReallyRestart");
}

void Restart::update() {
  World& world = gameObject().world();
  if (restarting_ || !world.input().getKeyDown("return")) return;
  restarting_ = true;

  if (GameObject* object = ObjToDisactive.get()) object->setActive(false);
  if (GameObject* object = ObjToActive.get()) object->setActive(true);

  // A player that a stop handler has already destroyed gives a null handle here and is skipped.
  for (const Handle<TimelinePlayer>& player : stopActivePlayers(world))
    if (TimelinePlayer* p = player.get()) world.destroy(p);

  SceneManager& scenes = world.scenes();
  for (int i = 0; i < scenes.sceneCount(); ++i) {
    Scene* scene = scenes.sceneAt(i);
    if (scene != nullptr && scene->sceneName() != kMainScene) scenes.unloadSceneAsync(scene);
  }

  invokeAfter(kStepDelay, [this] { RestartProject(); });
}

void Restart::RestartProject() {
  // Set again because a call by name bypasses update(); the return key then can't start a second
  // sequence.
  restarting_ = true;
  stopActivePlayers(gameObject().world());
  invokeAfter(kStepDelay, [this] { ReallyRestart(); });
}

void Restart::ReallyRestart() {
  restarting_ = true;
  gameObject().world().scenes().loadScene(kLoaderScene, LoadSceneMode::Single);
}

} // namespace zoq::game
