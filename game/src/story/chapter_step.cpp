#include "zoq/game/story/chapter_step.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/core/initializable.hpp"
#include "zoq/game/story/level_manager.hpp"
#include "zoq/game/timeline_bindings/timeline_controller.hpp"

#include <algorithm>
#include <utility>

namespace zoq::game {

ChapterStep::ChapterStep(ChapterStepConfig stepConfig) : config(std::move(stepConfig)) {}

void ChapterStep::DispatchComplete() {
  if (!OnComplete.empty()) OnComplete.Invoke(*this);
}

// --- Load levels ----------------------------------------------------------------------------------

void LoadLevelChapterStep::Execute() {
  // A step that does not wait lets the chapter move on first; the loads still happen behind it.
  if (!config.waitCompleteBeforeContinue) DispatchComplete();
  loaded = 0;
  LoadNext();
}

void LoadLevelChapterStep::LoadNext() {
  const int count = static_cast<int>(config.levelIDs.size());
  while (loaded < count) {
    const std::string& ID = config.levelIDs[static_cast<std::size_t>(loaded)];
    LevelManager* manager = LevelManager::Instance();
    if (manager == nullptr || manager->IsLevelLoaded(ID)) {
      // Nothing will report this level (it is there already, or no manager can load it): it is
      // handled now.
      ++loaded;
      continue;
    }
    if (!manager->IsInitialized()) {
      manager->LoadLevel(ID, LoadSceneMode::Additive); // refused, with the reason in the log
      ++loaded;
      continue;
    }
    // The handlers keep the step alive until its levels are handled, even when the chapter has
    // dropped it.
    const auto self = std::static_pointer_cast<LoadLevelChapterStep>(shared_from_this());
    m_manager = manager;
    m_managerGeneration = manager->Generation();
    m_waitingFor = ID;
    m_loadedSubscription =
        manager->OnLevelLoaded.Subscribe([self](const std::string& id) { self->OnLevelHandled(id); });
    m_failedSubscription =
        manager->OnLoadLevelFailed.Subscribe([self](const std::string& id) { self->OnLevelHandled(id); });
    manager->LoadLevel(ID, LoadSceneMode::Additive);
    return;
  }
  if (config.waitCompleteBeforeContinue) DispatchComplete();
}

void LoadLevelChapterStep::OnLevelHandled(const std::string& ID) {
  LevelManager* manager = m_manager.get();
  if (manager != nullptr && manager->Generation() != m_managerGeneration) {
    // The manager was cleaned up since: the load this step waits for was dropped with its queue,
    // and a later load of the same level belongs to someone else.
    Unsubscribe();
    return;
  }
  // Another level finishing (one queued by someone else ahead of this one) is not this step's.
  if (!LevelManager::SameID(ID, m_waitingFor)) return;
  Unsubscribe();
  ++loaded;
  LoadNext();
}

void LoadLevelChapterStep::Unsubscribe() {
  if (LevelManager* manager = m_manager.get()) {
    manager->OnLevelLoaded.Unsubscribe(m_loadedSubscription);
    manager->OnLoadLevelFailed.Unsubscribe(m_failedSubscription);
  }
  m_loadedSubscription = 0;
  m_failedSubscription = 0;
  m_manager = nullptr;
  m_waitingFor.clear();
}

// --- Unload levels --------------------------------------------------------------------------------

void UnloadLevelChapterStep::Execute() {
  LevelManager* manager = LevelManager::Instance();
  if (manager != nullptr) {
    for (const std::string& ID : config.levelIDs)
      if (std::shared_ptr<AsyncOperation> unload = manager->UnloadLevel(ID)) m_unloads.push_back(std::move(unload));
  }
  if (!config.waitCompleteBeforeContinue) {
    DispatchComplete();
    return;
  }
  // A waiting step completes once its scenes are gone; at once when nothing was unloaded.
  m_waiting = true;
  if (UnloadsDone()) {
    m_waiting = false;
    DispatchComplete();
  }
}

void UnloadLevelChapterStep::Update() {
  if (!m_waiting || !UnloadsDone()) return;
  m_waiting = false;
  DispatchComplete();
}

bool UnloadLevelChapterStep::UnloadsDone() const {
  return std::all_of(m_unloads.begin(), m_unloads.end(), [](const auto& unload) { return unload->isDone(); });
}

// --- Play a timeline ------------------------------------------------------------------------------

void PlayTimelineChapterStep::Execute() {
  log::info("Execute Play Timeline");
  if (TimelinePlayer* player = config.playableDirector.get()) {
    if (auto* controller = player->gameObject().getComponent<TimelineController>()) {
      log::info("ResolveBindings");
      try {
        controller->ResolveBindings();
      } catch (const Error& error) {
        // A saved object missing from the loaded scenes leaves some tracks unbound; the timeline
        // still plays and the chapter still goes on.
        log::error("[Chapter] ResolveBindings failed for " + player->gameObject().name() + ": " + error.what());
      }
    }
  }
  // The step never starts the player: it positions one that already plays, and watches it.
  if (TimelinePlayer* player = config.playableDirector.get()) {
    if (config.timelinePlayAll) {
      player->setTime(0.0);
    } else if (config.timelineResume) {
      player->setRootSpeed(1.0);
    } else {
      player->setTime(static_cast<double>(config.timelineFrom));
    }
  }
  playing = true;
  if (!config.waitCompleteBeforeContinue) {
    complete = true;
    DispatchComplete();
  }
}

void PlayTimelineChapterStep::Update() {
  if (!playing || complete) return;
  complete = AllComplete();
  if (complete) DispatchComplete();
}

bool PlayTimelineChapterStep::AllComplete() {
  TimelinePlayer* player = config.playableDirector.get();
  if (config.timelinePlayAll || config.timelinePlayToEnd) {
    if (player == nullptr) return false;
    if (player->state() != PlayState::Playing) return player->state() == PlayState::Delayed;
    switch (player->wrapMode) {
    case WrapMode::None: return false; // such timelines move the chapter on by their own cues
    case WrapMode::Loop: return true;
    case WrapMode::Hold: return player->time() >= player->duration();
    }
    return false;
  }
  // Play up to here only: freeze the timeline where it stands; a later step may resume it.
  if (player != nullptr) player->setRootSpeed(0.0);
  return true;
}

void PlayTimelineChapterStep::Stop() {
  if (TimelinePlayer* player = config.playableDirector.get()) player->pause();
}

// --- Instantiate templates ------------------------------------------------------------------------

void LoadPrefabChapterStep::Execute() {
  World& world = World::current();
  for (std::size_t i = 0; i < config.prefabs.size(); ++i) {
    const GameObject* original = config.prefabs[i].get();
    if (original == nullptr) {
      log::warning("[Chapter] LOAD_PREFAB: template " + std::to_string(i) + " is missing, skipped");
      continue;
    }
    GameObject* clone = world.instantiate(*original);
    m_clones.emplace_back(clone);
    if (clone == nullptr) continue;
    if (auto* initializable = clone->getComponent<AInitializable>()) initializable->Init();
  }
  DispatchComplete();
}

} // namespace zoq::game
