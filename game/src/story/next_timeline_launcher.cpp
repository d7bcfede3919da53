#include "zoq/game/story/next_timeline_launcher.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/timeline/timeline.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end.hpp"
#include "zoq/game/lighting_scenarios/scenario_file.hpp"
#include "zoq/game/story/chapter.hpp"

#include <string>

namespace zoq::game {

ZOQ_DEFINE_TYPE(NextTimeLineLauncher, "zoq::game::NextTimeLineLauncher") {
  t.method<&NextTimeLineLauncher::launchNextTimeLine>("launchNextTimeLine");
  t.method<&NextTimeLineLauncher::loadNextChapterStep>("loadNextChapterStep");
  t.method<&NextTimeLineLauncher::loadNextChapterStepEP1>("loadNextChapterStepEP1");
  t.method<&NextTimeLineLauncher::loadNextChapterStepEP3>("loadNextChapterStepEP3");
  t.method<&NextTimeLineLauncher::ActiveScene>("ActiveScene");
  t.method<&NextTimeLineLauncher::LoadLightmap>("LoadLightmap");
  t.method<&NextTimeLineLauncher::LaunchDuplicateTimelineAtStep>("LaunchDuplicateTimelineAtStep");
}

namespace {

/// The timeline player on the active object `name`, or null.
TimelinePlayer* FindPlayer(const World& world, const std::string& name) {
  const GameObject* object = world.find(name);
  return object != nullptr ? object->getComponent<TimelinePlayer>() : nullptr;
}

void LogCannotLaunchTimeline(const std::string& name) {
  log::info("ZOQ-TIMELINE: the next timeline " + name + " cannot be launched\n");
}

// Takes the name, not the player: playing may set off handlers that destroy it.
void LogPlayed(const std::string& objectName) { log::info("ZOQ-TIMELINE: " + objectName + " is played\n"); }

} // namespace

void NextTimeLineLauncher::launchNextTimeLine(const std::string& name) {
  TimelinePlayer* player = FindPlayer(gameObject().world(), name);
  if (player == nullptr) {
    LogCannotLaunchTimeline(name);
    return;
  }
  const std::string played = player->gameObject().name();
  player->play();
  LogPlayed(played);
}

void NextTimeLineLauncher::loadNextChapterStep(int nbExecuteNextChapter) {
  AdvanceChapter("EP_02", nbExecuteNextChapter);
}

void NextTimeLineLauncher::loadNextChapterStepEP1(int nbExecuteNextChapter) {
  AdvanceChapter("EP_01", nbExecuteNextChapter);
}

void NextTimeLineLauncher::loadNextChapterStepEP3(int nbExecuteNextChapter) {
  AdvanceChapter("EP_03", nbExecuteNextChapter);
}

void NextTimeLineLauncher::AdvanceChapter(const char* objectName, int nbExecuteNextChapter) {
  const GameObject* object = gameObject().world().find(objectName);
  Chapter* found = object != nullptr ? object->getComponent<Chapter>() : nullptr;
  if (found == nullptr) {
    log::info(std::string("ZOQ-TIMELINE: the next chapter from ") + objectName + " cannot be launched\n");
    return;
  }
  const Handle<Chapter> chapter(found);
  for (int i = 0; i < nbExecuteNextChapter; ++i) {
    // A step may take the chapter's object away (destroy-immediately from a template's Init, say);
    // the advances left have nothing to advance then.
    Chapter* c = chapter.get();
    if (c == nullptr) break;
    c->ExecuteNextChapter();
    log::info("ZOQ-TIMELINE: End of bloc, go to next");
  }
}

void NextTimeLineLauncher::ActiveScene(const std::string& name) {
  log::info("ActiveScene " + name);
  LSS_FrontEnd* loader = LSS_FrontEnd::instance.get();
  if (loader == nullptr) {
    log::warning("ZOQ-TIMELINE: no lighting scenario loader, ActiveScene " + name + " ignored");
    return;
  }
  loader->ActiveLightedScene(name);
}

void NextTimeLineLauncher::LoadLightmap(const std::string& name) {
  LSS_FrontEnd* loader = LSS_FrontEnd::instance.get();
  if (loader == nullptr) {
    log::warning("ZOQ-TIMELINE: no lighting scenario loader, LoadLightmap " + name + " ignored");
    return;
  }
  try {
    loader->Load(name);
  } catch (const ScenarioFileError& e) {
    // A scenario that can't be read is not bad content of the running story: nothing has changed,
    // and the story goes on, as it does when a track or a scene load asks for the same scenario.
    // It reaches the caller as an ordinary failure, which an event list logs before its next call.
    throw Error(e.what());
  }
}

void NextTimeLineLauncher::LaunchDuplicateTimelineAtStep(const std::string& toPdName) {
  TimelinePlayer* source = gameObject().getComponent<TimelinePlayer>();
  if (source == nullptr) {
    // Without a player here there is no moment to hand over at; starting the duplicate anywhere
    // else would jump the story.
    log::warning("ZOQ-TIMELINE: no timeline player on " + gameObject().name() + ", the next timeline " + toPdName +
                 " cannot be launched");
    return;
  }
  // Stopping the source runs its stop handlers (a chapter's play step completes and the chapter
  // moves on), which may destroy the target: hold it by handle.
  const Handle<TimelinePlayer> target(FindPlayer(gameObject().world(), toPdName));
  const double time = source->time();
  source->stop();

  TimelinePlayer* duplicate = target.get();
  if (duplicate == nullptr) {
    LogCannotLaunchTimeline(toPdName);
    return;
  }
  duplicate->initialTime = time;
  duplicate->setTime(time);
  const std::string played = duplicate->gameObject().name();
  duplicate->play();
  LogPlayed(played);
}

} // namespace zoq::game
