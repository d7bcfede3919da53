/*
 * Runs a list of step descriptions in order, turning each into a step object that is ticked from
 * update until it reports completion. Init opens the running list and the pause and resume
 * subscriptions, so it has to come before StartChapter for steps to be tracked. A step marked as
 * waiting moves the chapter on from its completion handler; another lets the next one start at
 * once. The playback controls act on the running steps and on particle and video caches filled
 * when a timeline step starts. Subscribers may destroy the chapter, so it re-checks a handle to
 * itself after calling out.
 */
#include "zoq/game/story/chapter.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/timeline/timeline.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/core/message_bus.hpp"
#include "zoq/game/story/level_manager.hpp"
#include "zoq/game/story/number_format.hpp"

#include <algorithm>
#include <cstdint>

namespace zoq::game {

ZOQ_DEFINE_TYPE(Chapter, "zoq::game::Chapter") {
  t.field<&Chapter::EpisodeIndex>("EpisodeIndex");
  t.field<&Chapter::stepConfigs>("stepConfigs");
  t.method<&Chapter::Init>("Init");
  t.method<&Chapter::ExecuteNextChapter>("ExecuteNextChapter");
  t.method<&Chapter::Pause>("Pause");
  t.method<&Chapter::Resume>("Resume");
  t.method<&Chapter::PlayTimeLine>("PlayTimeLine");
  t.method<&Chapter::PauseTimeLine>("PauseTimeLine");
  t.method<&Chapter::Restart>("Restart");
  t.method<&Chapter::Rewind>("Rewind");
  t.method<&Chapter::FastForward>("FastForward");
  t.method<&Chapter::GoToNextTimeLine>("GoToNextTimeLine");
  t.method<&Chapter::GoToPreviousTimeline>("GoToPreviousTimeline");
  t.method<&Chapter::StopCurrentStep>("StopCurrentStep");
  t.method<&Chapter::Clean>("Clean");
  t.method<&Chapter::CalculateSeconds>("CalculateSeconds");
}

namespace {

using types = ChapterStepConfig::types;

constexpr double kSkipSeconds = 0.3;
constexpr float kLatestTime = 1000000.0f;

// Built afresh for both Subscribe and UnSubscribe, so the object and method given here have to
// stay the same for the two calls to match.
Callback<OnPauseChapterMessage> pauseHandler(Chapter& chapter) {
  return Callback<OnPauseChapterMessage>(&chapter, &Chapter::OnPauseChapterMessageHandler);
}

Callback<OnResumeChapterMessage> resumeHandler(Chapter& chapter) {
  return Callback<OnResumeChapterMessage>(&chapter, &Chapter::OnResumeChapterMessageHandler);
}

/// Every object of the type held in memory, inactive ones and those inside templates included.
template <class T>
std::vector<Handle<T>> everyObjectOf(const World& world) {
  std::vector<Object*> found;
  world.findObjectsOfTypeAll(T::staticType(), found);
  // Handles rather than raw pointers, because the caches outlive this call and an object may be
  // destroyed meanwhile; users test get() before each use.
  std::vector<Handle<T>> out;
  out.reserve(found.size());
  for (Object* object : found) out.emplace_back(static_cast<T*>(object));
  return out;
}

// Gives null for other step types even if their description names a player, so one null check in
// the callers covers both a wrong type and a missing player.
TimelinePlayer* playerOf(const ChapterStep& step) {
  return step.config.type == types::PLAY_TIMELINES ? step.config.playableDirector.get() : nullptr;
}

} // namespace

// --- Life cycle -----------------------------------------------------------------------------------

void Chapter::awake() { m_isChapterRunning = false; }

// Without this the message bus would keep callbacks to a chapter that no longer exists.
void Chapter::onDestroy() { Clean(); }

// Takes effect once: the flag set here turns later calls away, so the bus gets one subscription of
// each kind.
void Chapter::Init() {
  if (m_isChapterRunning || m_initialize) return;
  m_initialize = true;
  running.emplace();
  runningCount = 0;
  m_isChapterRunning = true;
  MessageBus::Subscribe(pauseHandler(*this));
  MessageBus::Subscribe(resumeHandler(*this));
}

// Emptying the descriptions also ends the chapter on a later advance, which then finds a count of
// 0. With the running list gone, update and the playback controls do nothing.
void Chapter::Clean() {
  MessageBus::UnSubscribe(pauseHandler(*this));
  MessageBus::UnSubscribe(resumeHandler(*this));
  stepConfigs.clear();
  running.reset();
  runningCount = 0;
}

void Chapter::update() {
  // A completing step leaves the list and an advance may add one: the count is read on every pass.
  for (int i = 0; running.has_value() && i < runningCount; ++i) {
    if (static_cast<std::size_t>(i) >= running->size()) break;
    // The copy keeps the step alive while it updates, since its completion erases it from this
    // very list.
    const std::shared_ptr<ChapterStep> step = (*running)[static_cast<std::size_t>(i)];
    if (step) step->Update();
  }
}

// --- Advancing ------------------------------------------------------------------------------------

void Chapter::StartChapter(int indexStep, int endStep) {
  log::info("[Chapter] StartChapter : step " + std::to_string(indexStep));
  // A start before the first step starts at the first step.
  m_stepIndex = std::max(indexStep, 0) - 1;
  // The stored bound is exclusive while endStep is inclusive: endStep 3 stores 4, so index 3 is
  // the last to run. Zero or less means the whole list, so 0 cannot ask for the first step alone.
  m_stepMax = endStep <= 0 ? static_cast<int>(stepConfigs.size()) : endStep + 1;
  m_isPlaying = true;
  // The advance increments before it reads, which is why the index was set one lower: a start at 2
  // stores 1, then runs step 2.
  ExecuteNextChapter();
}

// Moves the index on by one and starts that step. Steps that do not wait make it call itself, so
// several can start within one call.
void Chapter::ExecuteNextChapter() {
  ++m_stepIndex;
  const int count = static_cast<int>(stepConfigs.size());
  const bool inside = m_stepIndex >= 0 && m_stepIndex < count;
  if (inside) {
    log::info("[Chapter] ExecuteNextChapter - " + typeName(stepConfigs[static_cast<std::size_t>(m_stepIndex)].type) +
              std::to_string(m_stepIndex + 1) + "/" + std::to_string(count));
  }
  // A bound that is not positive stands for the list's end.
  if (m_stepMax <= 0) m_stepMax = count;
  // An end bound past the list (or a list emptied meanwhile) ends the chapter at the list's end.
  if (m_stepIndex >= m_stepMax || !inside) {
    if (running.has_value()) log::info("Chapter complete" + std::to_string(running->size()));
    // Steps still in the running list are not dropped here; update goes on ticking them until they
    // complete.
    m_isChapterRunning = false;
    return;
  }

  const ChapterStepConfig& stepConfig = stepConfigs[static_cast<std::size_t>(m_stepIndex)];
  log::info("-- currenty chapter step type: " + typeName(stepConfig.type));
  // A pause makes no step object, so subscribers receive null for it. The index stays on the pause
  // entry: paused at 4, Resume advances to 5.
  if (stepConfig.type == types::PAUSE) {
    OnStepExecutingEvent.Invoke(*this, m_stepIndex, stepConfig, nullptr);
    m_isPlaying = false;
    return;
  }

  // The step keeps its own copy of the description: the handlers below may change the list.
  const std::shared_ptr<ChapterStep> step = MakeStep(stepConfig);
  // Recorded and subscribed before Execute, because some steps complete inside Execute and the
  // completion handler must already be attached and able to find them.
  if (running.has_value()) {
    running->push_back(step);
    runningCount = static_cast<int>(running->size());
  }
  const Handle<Chapter> self(this);
  step->OnComplete.Subscribe(
      [self](ChapterStep& completed) {
        // Steps may outlive the chapter (a load step finishes its levels after the chapter is gone).
        if (Chapter* chapter = self.get()) chapter->CurrentStep_OnComplete(completed);
      },
      this);
  OnStepExecutingEvent.Invoke(*this, m_stepIndex, step->config, step.get());
  if (!self) return;
  step->Execute();
  if (!self) return; // destroyed by something the step set off
  if (step->config.type == types::PLAY_TIMELINES) StepStarted(TimelineStepName(step->config));
  if (!self) return;
  // The completion handler tests the opposite condition, so a step moves the chapter on from one
  // of the two places and not from both.
  if (!step->config.waitCompleteBeforeContinue) ExecuteNextChapter();
}

std::shared_ptr<ChapterStep> Chapter::MakeStep(const ChapterStepConfig& stepConfig) const {
  switch (stepConfig.type) {
  case types::LOAD_LEVELS: return std::make_shared<LoadLevelChapterStep>(stepConfig);
  case types::UNLOAD_LEVELS: return std::make_shared<UnloadLevelChapterStep>(stepConfig);
  case types::PLAY_TIMELINES: return std::make_shared<PlayTimelineChapterStep>(stepConfig);
  case types::LOAD_PREFAB: return std::make_shared<LoadPrefabChapterStep>(stepConfig);
  // These types have no class of their own and share the base step. ExecuteNextChapter deals with
  // PAUSE before it gets here.
  case types::PAUSE:
  case types::RESUME:
  case types::WAIT_GAME_EVENT: break;
  }
  return std::make_shared<ChapterStep>(stepConfig);
}

void Chapter::CurrentStep_OnComplete(ChapterStep& chapterStep) {
  // Keeps the step alive through the list work below.
  const std::shared_ptr<ChapterStep> step = chapterStep.shared_from_this();
  const Handle<Chapter> self(this);
  if (step->config.type == types::PLAY_TIMELINES) StepFinished();
  if (!self) return; // destroyed by a step-finished subscriber
  log::info("[Chapter] CurrentStep_OnComplete");
  // Ends the chapter's interest in this step, so a repeated completion is not counted as another
  // advance.
  step->OnComplete.UnsubscribeOwner(this);
  if (running.has_value()) {
    const auto found = std::find(running->begin(), running->end(), step);
    // A step taken out by DropRunningSteps can still complete later and is then not found, hence
    // the end check.
    if (found != running->end()) running->erase(found);
    runningCount = static_cast<int>(running->size());
  }
  if (step->config.waitCompleteBeforeContinue) ExecuteNextChapter();
}

// Only clears the flag that Resume tests; running timelines and effects carry on, and
// PauseTimeLine is what halts them.
void Chapter::Pause() { m_isPlaying = false; }

// The flag makes one pause worth one advance: a second Resume returns early instead of skipping a
// step.
void Chapter::Resume() {
  if (m_isPlaying) return;
  m_isPlaying = true;
  ExecuteNextChapter();
}

void Chapter::OnPauseChapterMessageHandler(const OnPauseChapterMessage& /*msg*/) { Pause(); }

void Chapter::OnResumeChapterMessageHandler(const OnResumeChapterMessage& /*msg*/) { Resume(); }

// --- Step hooks -----------------------------------------------------------------------------------

std::string Chapter::TimelineStepName(const ChapterStepConfig& stepConfig) const {
  // A chapter object called A and a player object called B give "A_B"; without a player the name
  // stops after the underscore.
  const TimelinePlayer* player = stepConfig.playableDirector.get();
  return gameObject().name() + "_" + (player != nullptr ? player->gameObject().name() : std::string());
}

// Searches the whole world once, so the play and pause controls need not search again. Objects
// created later are not in the caches until another timeline step starts.
void Chapter::StepStarted(const std::string& stepName) {
  const World& world = gameObject().world();
  particleSystemsCache = everyObjectOf<ParticleSystem>(world);
  VideoPlayerCache = everyObjectOf<VideoPlayer>(world);
  OnStepStartedEvent.Invoke(stepName);
}

void Chapter::StepFinished() {
  // Emptied before the event, so subscribers that use the playback controls find no cached
  // effects.
  particleSystemsCache.clear();
  VideoPlayerCache.clear();
  OnStepFinishedEvent.Invoke();
}

// --- Playback controls ----------------------------------------------------------------------------

void Chapter::PlayTimeLine() {
  if (!running.has_value()) return;
  // Works on a copy, since starting an effect may set off code that changes the running list. The
  // timeline player itself is not started here.
  const auto steps = *running;
  for (const auto& step : steps) {
    if (step->config.type != types::PLAY_TIMELINES) continue;
    for (const auto& particles : particleSystemsCache)
      if (ParticleSystem* p = particles.get()) p->play();
    for (const auto& video : VideoPlayerCache)
      if (VideoPlayer* v = video.get()) v->play();
  }
}

void Chapter::PauseTimeLine() {
  if (!running.has_value()) return;
  const auto steps = *running;
  for (const auto& step : steps) {
    if (step->config.type == types::PLAY_TIMELINES) {
      if (TimelinePlayer* player = playerOf(*step)) player->pause();
      for (const auto& particles : particleSystemsCache)
        if (ParticleSystem* p = particles.get()) p->pause();
    }
    // Outside the type test, so videos pause while a step of any type is running, whereas
    // particles need a timeline step.
    for (const auto& video : VideoPlayerCache)
      if (VideoPlayer* v = video.get()) v->pause();
  }
}

// Leaves the running timelines paused at 0 rather than playing again.
void Chapter::Restart() {
  if (!running.has_value()) return;
  const auto steps = *running;
  for (const auto& step : steps) {
    if (TimelinePlayer* player = playerOf(*step)) {
      player->pause();
      player->setTime(0.0);
    }
  }
}

void Chapter::Rewind() {
  if (!running.has_value()) return;
  const auto steps = *running;
  for (const auto& step : steps) {
    if (TimelinePlayer* player = playerOf(*step)) {
      player->pause();
      // Clamped so that a step back near the start stays at zero: 5.0 becomes 4.7, while 0.2 would
      // become -0.1 and is set to 0.
      const float earlier = std::clamp(static_cast<float>(player->time() - kSkipSeconds), 0.0f, kLatestTime);
      player->setTime(static_cast<double>(earlier));
    }
  }
}

void Chapter::FastForward() {
  if (!running.has_value()) return;
  const auto steps = *running;
  for (const auto& step : steps) {
    if (TimelinePlayer* player = playerOf(*step)) {
      player->pause();
      // One call moves a timeline from 5.0 to 5.3 and leaves it paused, as Rewind does.
      player->setTime(player->time() + kSkipSeconds);
    }
  }
}

// Stops every running step, not just the latest. They stay in the list until DropRunningSteps
// takes them out.
void Chapter::StopCurrentStep() {
  if (!running.has_value()) return;
  const auto steps = *running;
  for (const auto& step : steps) {
    log::info("STOP STEP : ChapterStepConfig");
    step->Stop();
  }
}

// Finds the players through the running list, so it has to be called before DropRunningSteps.
void Chapter::RewindRunningTimelinesToStart() {
  if (!running.has_value()) return;
  for (const auto& step : *running)
    if (TimelinePlayer* player = playerOf(*step)) player->setTime(0.0);
}

// Puts an empty list in place instead of resetting the optional, so that the next step can still
// be recorded.
void Chapter::DropRunningSteps() {
  // The dropped steps stay subscribed to their own completion (and a load step to the level
  // manager), so a late completion still reaches the completion handler.
  running.emplace();
  runningCount = 0;
}

void Chapter::UnloadAllScenes() {
  SceneManager& scenes = gameObject().world().scenes();
  LevelManager* levels = LevelManager::Instance();
  if (levels == nullptr) return;
  // Unloads are asynchronous, so the scene list stays as it is during this loop. The first scene
  // stays; scenes the level manager did not load stay too.
  for (int i = 1; i < scenes.sceneCount(); ++i)
    if (Scene* scene = scenes.sceneAt(i)) levels->UnloadLevel(scene->sceneName());
}

void Chapter::GoToNextTimeLine() {
  log::info("Go To Next TimeLine !");
  StopCurrentStep();
  RewindRunningTimelinesToStart();
  DropRunningSteps();
  UnloadAllScenes();
  ExecuteNextChapter();
}

// Returns to the intro rather than going back one step. Lowering the bound first stops late
// completions from going on: at index 5 the bound becomes 5, the next advance reaches 6 and the
// chapter ends.
void Chapter::GoToPreviousTimeline() {
  log::info("Go To Previous TimeLine !");
  m_stepMax = m_stepIndex;
  StopCurrentStep();
  RewindRunningTimelinesToStart();
  DropRunningSteps();
  UnloadAllScenes();
  ChapterStaticManager::RestartProject(ChapterStaticManager::Episode::INTRO);
}

// --- Read-outs ------------------------------------------------------------------------------------

bool Chapter::HasCurrentStep() const {
  // The index equals the list size once the whole list has run, so that state counts as having no
  // current step.
  return !stepConfigs.empty() && m_stepIndex >= 0 && m_stepIndex < static_cast<int>(stepConfigs.size());
}

// The pointer leads into stepConfigs and is good only until that list changes, so callers should
// not keep it.
const ChapterStepConfig* Chapter::GetCurrentConfig() const {
  return HasCurrentStep() ? &stepConfigs[static_cast<std::size_t>(m_stepIndex)] : nullptr;
}

// The current step is the last one started, which may be past a timeline that is still running
// when that timeline's step did not wait.
TimelinePlayer* Chapter::CurrentPlayer() const {
  const ChapterStepConfig* current = GetCurrentConfig();
  return current != nullptr ? current->playableDirector.get() : nullptr;
}

std::string Chapter::LogStep() const {
  const ChapterStepConfig* current = GetCurrentConfig();
  if (current == nullptr) return {};
  std::string text = std::to_string(m_stepIndex);
  switch (current->type) {
  case types::LOAD_LEVELS: return text + " / LOAD...";
  case types::UNLOAD_LEVELS: return text + " / UNLOAD...";
  case types::PLAY_TIMELINES: {
    const TimelinePlayer* player = current->playableDirector.get();
    if (player == nullptr) return text + " / -";
    // At index 2, 3.5 seconds into a player on object B, this reads "2 / B", then "time : 3.50" on
    // a second line.
    return text + " / " + player->gameObject().name() + "\ntime : " + formatFixed(player->time(), 2);
  }
  case types::PAUSE:
  case types::RESUME:
  case types::WAIT_GAME_EVENT:
  case types::LOAD_PREFAB: break;
  }
  return text;
}

std::string Chapter::GetStepName() const {
  if (!HasCurrentStep()) return "-";
  const TimelinePlayer* player = CurrentPlayer();
  // Any step without a player reads as loading, a pause included.
  return player != nullptr ? player->gameObject().name() : "loading...";
}

// Zero also stands for a missing step or player.
float Chapter::GetMaxTime() const {
  const TimelinePlayer* player = CurrentPlayer();
  return player != nullptr ? static_cast<float>(player->duration()) : 0.0f;
}

float Chapter::GetCurrentTime() const {
  const TimelinePlayer* player = CurrentPlayer();
  return player != nullptr ? static_cast<float>(player->time()) : 0.0f;
}

std::string Chapter::GetMaxTimeString() const { return formatFixed(GetMaxTime(), 2); }

std::string Chapter::GetCurrentTimeString() const { return formatFixed(GetCurrentTime(), 2); }

// Adds full durations, so a player named by two steps counts twice and a partly played one counts
// whole. Frame counts are cut, not rounded: 10.3 seconds at 24 is 247.2, logged as 247.
void Chapter::CalculateSeconds() {
  double total = 0.0;
  for (const ChapterStepConfig& stepConfig : stepConfigs)
    if (const TimelinePlayer* player = stepConfig.playableDirector.get()) total += player->duration();
  log::info("total time in seconds : " + formatGeneral(total));
  log::info("frames at 24fps : " + std::to_string(static_cast<std::int64_t>(total * 24.0)));
  log::info("frames at 60fps : " + std::to_string(static_cast<std::int64_t>(total * 60.0)));
}

} // namespace zoq::game
