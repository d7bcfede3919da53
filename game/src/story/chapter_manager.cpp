/*
 * Chooses the launcher for the episode set in ChapterStaticManager, launches it and passes the
 * playback controls on to its chapter. The shared state is currentChapter: the launch methods set
 * it, and the controls read it through CurrentChapter, which warns and gives null when there is
 * nothing to control. Restarting the project and unloading levels go straight to
 * ChapterStaticManager instead.
 */
#include "zoq/game/story/chapter_manager.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"

#include <string>

namespace zoq::game {

ZOQ_DEFINE_RECORD(TupleChapter, "zoq::game::TupleChapter") {
  t.field<&TupleChapter::episode>("episode");
  t.field<&TupleChapter::chapter>("chapter");
}

ZOQ_DEFINE_TYPE(ChapterManager, "zoq::game::ChapterManager") {
  t.field<&ChapterManager::chapDebug>("chapDebug");
  t.field<&ChapterManager::chapBuild>("chapBuild");
  t.field<&ChapterManager::currentChapter>("currentChapter");
  t.field<&ChapterManager::EventOnPlay>("EventOnPlay");
  t.field<&ChapterManager::EventOnPause>("EventOnPause");
  t.field<&ChapterManager::Chapters>("Chapters");
  t.field<&ChapterManager::launchMenu>("launchMenu");
  t.method<&ChapterManager::Init>("Init");
  t.method<&ChapterManager::launchChapter>("launchChapter");
  t.method<&ChapterManager::launchChapterFromBeginning>("launchChapterFromBeginning");
  t.method<&ChapterManager::PlayPause>("PlayPause");
  t.method<&ChapterManager::RestartCurrentChapter>("RestartCurrentChapter");
  t.method<&ChapterManager::GoToNextStepOfCurrentChapter>("GoToNextStepOfCurrentChapter");
  t.method<&ChapterManager::GoToPreviousStepOfCurrentChapter>("GoToPreviousStepOfCurrentChapter");
  t.method<&ChapterManager::Rewind>("Rewind");
  t.method<&ChapterManager::FastForward>("FastForward");
  t.method<&ChapterManager::RestartProject>("RestartProject");
  t.method<&ChapterManager::UnloadAllLevels>("UnloadAllLevels");
}

void ChapterManager::start() { Init(); }

void ChapterManager::Init() {
  log::info("ChapterManager Init");
  // The loop does not stop at a match, so the last entry for an episode wins. With no match
  // chapBuild keeps the value it already had.
  for (const TupleChapter& entry : Chapters)
    if (entry.episode == ChapterStaticManager::episodeToLaunch) chapBuild = entry.chapter;
  launchChapter(chapBuild.get());
}

void ChapterManager::launchChapter(ChapterLauncher* chap) {
  // A table without a launcher for the episode, and no editor default, leaves nothing to launch.
  if (chap == nullptr) {
    log::warning("CHAPTER MANAGER : launchChapter without a chapter launcher, nothing launched");
    return;
  }
  log::info("launchChapter " + chap->gameObject().name());
  // Set before Init, which already runs the first steps, so a control used during them finds this
  // launcher.
  currentChapter = chap;
  chap->Init();
}

void ChapterManager::launchChapterFromBeginning(ChapterLauncher* chap) {
  if (chap == nullptr) {
    log::warning("CHAPTER MANAGER : launchChapterFromBeginning without a chapter launcher, nothing launched");
    return;
  }
  log::info("launchChapterFromBeginning " + chap->gameObject().name());
  currentChapter = chap;
  // StartChapter reads an end of 0 as the whole list, so 0 and 0 run everything. The launcher
  // keeps these values, and a later launchChapter on it uses them too.
  chap->stepBegin = 0;
  chap->stepEnd = 0;
  chap->Init();
}

// Null covers both no launcher and a launcher without a chapter, so callers have to test the
// result. The control name serves only the warning.
Chapter* ChapterManager::CurrentChapter(const char* control) const {
  const ChapterLauncher* launcher = currentChapter.get();
  Chapter* chapter = launcher != nullptr ? launcher->chapter.get() : nullptr;
  if (chapter == nullptr)
    log::warning(std::string("CHAPTER MANAGER : ") + control + " ignored: no chapter is launched");
  return chapter;
}

void ChapterManager::PlayPause(bool isPlay) {
  if (isPlay) {
    // Raised before the chapter is looked up, so listeners hear of it even when no chapter is
    // launched.
    EventOnPlay.invoke();
    if (Chapter* chapter = CurrentChapter("PlayPause")) chapter->PlayTimeLine();
  } else {
    EventOnPause.invoke();
    if (Chapter* chapter = CurrentChapter("PlayPause")) chapter->PauseTimeLine();
  }
}

void ChapterManager::RestartCurrentChapter() {
  log::info("RestartCurrentChapter");
  if (Chapter* chapter = CurrentChapter("RestartCurrentChapter")) chapter->Restart();
}

void ChapterManager::GoToNextStepOfCurrentChapter() {
  log::info("CHAPTER MANAGER : GoToNextStepOfCurrentChapter");
  if (Chapter* chapter = CurrentChapter("GoToNextStepOfCurrentChapter")) chapter->GoToNextTimeLine();
  // Runs after the skip, so it raises the play event and acts on the steps running by then, not on
  // the skipped ones.
  PlayPause(true);
}

void ChapterManager::GoToPreviousStepOfCurrentChapter() {
  log::info("CHAPTER MANAGER : GoToPreviousStepOfCurrentChapter");
  if (Chapter* chapter = CurrentChapter("GoToPreviousStepOfCurrentChapter")) chapter->GoToPreviousTimeline();
  PlayPause(true);
}

void ChapterManager::Rewind() {
  if (Chapter* chapter = CurrentChapter("Rewind")) chapter->Rewind();
}

void ChapterManager::FastForward() {
  if (Chapter* chapter = CurrentChapter("FastForward")) chapter->FastForward();
}

// Needs no launched chapter, as it works on the loaded world directly.
void ChapterManager::RestartProject() {
  log::info("RestartProject");
  ChapterStaticManager::RestartProject(ChapterStaticManager::Episode::INTRO);
}

void ChapterManager::UnloadAllLevels() { ChapterStaticManager::UnloadAllLevels(); }

} // namespace zoq::game
