/*
 * Feeds on-screen text and log lines that show the running state of the game: chapter step and
 * time, frame rate, mixer volumes, scene names and timeline bindings. The polling components
 * reread their source in update and push strings through setText, so a missing label costs
 * nothing. SceneIndicatorOnScreen works from events instead: it subscribes in start, edits its
 * name list in the callbacks and redraws from that list. DebugChapterAssistant keeps one
 * controller handle between its two calls, so RegisterLastChapter has to come before
 * ResolveBindings for anything to be resolved.
 */
#include "zoq/game/devtools/debug_readouts.hpp"

#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/ui/ui.hpp"
#include "zoq/game/story/chapter.hpp"
#include "zoq/game/story/chapter_launcher.hpp"
#include "zoq/game/story/chapter_manager.hpp"
#include "zoq/game/timeline_bindings/timeline_controller.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace zoq::game {

ZOQ_DEFINE_TYPE(DebugUI, "zoq::game::DebugUI") {
  t.field<&DebugUI::sceneText>("sceneText");
  t.field<&DebugUI::framerateText>("framerateText");
  t.field<&DebugUI::timelineText>("timelineText");
  t.field<&DebugUI::chapterManager>("chapterManager");
  t.field<&DebugUI::framerateRefreshTimer>("framerateRefreshTimer");
}

ZOQ_DEFINE_TYPE(DebugSound, "zoq::game::DebugSound") {
  t.field<&DebugSound::text01>("text01");
  t.field<&DebugSound::text02>("text02");
  t.field<&DebugSound::text03>("text03");
  t.field<&DebugSound::text04>("text04");
  t.field<&DebugSound::text05>("text05");
  t.field<&DebugSound::text06>("text06");
  t.field<&DebugSound::text07>("text07");
  t.field<&DebugSound::audioMixer>("audioMixer");
}

ZOQ_DEFINE_TYPE(SceneIndicatorOnScreen, "zoq::game::SceneIndicatorOnScreen") {
  t.field<&SceneIndicatorOnScreen::txt_Indicator>("txt_Indicator");
  t.field<&SceneIndicatorOnScreen::l_s_NamesScenes>("l_s_NamesScenes");
}

ZOQ_DEFINE_TYPE(DebugEpChapter, "zoq::game::DebugEpChapter") {
  t.field<&DebugEpChapter::ChapterManager>("ChapterManager");
  t.field<&DebugEpChapter::textEpisode>("textEpisode");
  t.field<&DebugEpChapter::textSeq>("textSeq");
  t.field<&DebugEpChapter::lastSeqName>("lastSeqName");
}

ZOQ_DEFINE_TYPE(DebugChapterAssistant, "zoq::game::DebugChapterAssistant") {
  t.field<&DebugChapterAssistant::lastChapter>("lastChapter");
  t.method<&DebugChapterAssistant::RegisterLastChapter>("RegisterLastChapter");
  t.method<&DebugChapterAssistant::ResolveBindings>("ResolveBindings");
}

namespace {

// A handle with no live label drops the value silently, which lets callers pass handles that were
// never assigned.
void setText(const Handle<Text>& text, std::string value) {
  if (Text* target = text.get()) target->text = std::move(value);
}

/// The current launcher's chapter, when there is one.
Chapter* currentChapter(const Handle<ChapterManager>& manager) {
  const ChapterManager* m = manager.get();
  const ChapterLauncher* launcher = m != nullptr ? m->currentChapter.get() : nullptr;
  return launcher != nullptr ? launcher->chapter.get() : nullptr;
}

/// The shortest text that reads back as the same single-precision value ("-80", "0.5").
std::string floatText(float value) {
  // NaN and the infinities are named here because to_chars would write them as "nan" and "inf".
  // The string is built from the end pointer since to_chars adds no terminating zero.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return error == std::errc() ? std::string(buffer.data(), end) : std::string("0");
}

} // namespace

void DebugUI::update() {
  // Without a current chapter the scene and time lines keep what they showed.
  if (const Chapter* chapter = currentChapter(chapterManager)) {
    setText(sceneText, "Scene : \"" + chapter->GetStepName() + "\"");
    setText(timelineText, "Time : " + chapter->GetCurrentTimeString() + " / " + chapter->GetMaxTimeString() + " s");
  }
  // A frozen game clock (time scale 0) still has frames: their rate is the unscaled one.
  const Time& time = gameObject().world().time();
  // A paused game reports a deltaTime of 0, which would stop the refresh timer as well as the
  // rate, so both use this one value.
  const float frameTime = time.deltaTime > 0.0f ? time.deltaTime : time.unscaledDeltaTime;
  // The timer gathers frame time until it reaches kRefreshPeriod, then one frame writes the label.
  // Subtracting the period instead of zeroing the timer carries the overshoot into the next wait.
  if (framerateRefreshTimer >= kRefreshPeriod) {
    // The rate comes from this single frame, not from an average: a frame of 0.011 s gives 90.9,
    // shown as 91. A frame time of 0 shows 0 instead of dividing by it.
    const double rate = frameTime > 0.0f ? std::round(1.0 / static_cast<double>(frameTime)) : 0.0;
    setText(framerateText, "FPS : " + std::to_string(static_cast<long long>(rate)));
    framerateRefreshTimer -= kRefreshPeriod;
  } else {
    framerateRefreshTimer += frameTime;
  }
}

void DebugSound::update() {
  static constexpr std::array<const char*, 7> kChannels = {"ADD_Volume", "AMB_Volume", "FOL_Volume", "FOO_Volume",
                                                           "MUS_Volume", "SFX_Volume", "VO_Volume"};
  // The order must match kChannels, because one index picks both the channel and its label: text01
  // shows ADD_Volume and text07 shows VO_Volume.
  const std::array<const Handle<Text>*, 7> texts = {&text01, &text02, &text03, &text04, &text05, &text06, &text07};
  const AudioMixer* mixer = audioMixer.get();
  for (std::size_t i = 0; i < kChannels.size(); ++i) {
    float value = 99.0f; // what a channel the mixer lacks shows
    // The default is set again for each channel, so a value read for one can't show up under the
    // next. Without a mixer all seven labels read 99.
    if (mixer != nullptr) mixer->getFloat(kChannels[i], value);
    setText(*texts[i], std::string(kChannels[i]) + " : " + floatText(value));
  }
}

void SceneIndicatorOnScreen::start() {
  Transform& own = gameObject().transform();
  // The first child decides the label and overrides whatever the field held, even with null if
  // that child has no Text. With no children the field keeps its value.
  if (own.childCount() > 0) txt_Indicator = Handle<Text>(own.child(0)->gameObject().getComponent<Text>());
  SceneManager& scenes = gameObject().world().scenes();
  // The callbacks hold a handle, not a raw pointer, and look it up on each event, so an event that
  // arrives after this component is gone does nothing.
  const Handle<SceneIndicatorOnScreen> self(this);
  loadedSubscription_ = scenes.onSceneLoaded([self](Scene& scene, LoadSceneMode) {
    if (SceneIndicatorOnScreen* indicator = self.get()) {
      indicator->l_s_NamesScenes.push_back(scene.name());
      indicator->rebuild();
    }
  });
  unloadedSubscription_ = scenes.onSceneUnloaded([self](Scene& scene) {
    if (SceneIndicatorOnScreen* indicator = self.get()) {
      auto& names = indicator->l_s_NamesScenes;
      // One unload removes one entry, the first that matches. With the same scene loaded twice, A,
      // B, A becomes B, A, and the second copy stays listed. A name that isn't in the list is
      // ignored.
      if (const auto found = std::find(names.begin(), names.end(), scene.name()); found != names.end())
        names.erase(found);
      indicator->rebuild();
    }
  });
}

void SceneIndicatorOnScreen::onDestroy() {
  SceneManager& scenes = gameObject().world().scenes();
  // Zero marks a subscription that was never made, as when start has not run. Both ids return to
  // zero afterwards, so a repeated call would not unsubscribe twice.
  if (loadedSubscription_ != 0) scenes.unsubscribe(loadedSubscription_);
  if (unloadedSubscription_ != 0) scenes.unsubscribe(unloadedSubscription_);
  loadedSubscription_ = unloadedSubscription_ = 0;
}

void SceneIndicatorOnScreen::rebuild() {
  std::string text;
  for (const std::string& name : l_s_NamesScenes) {
    // The break goes before each name, so the text opens with an empty line and has none at the
    // end. An empty list clears the label.
    text += '\n';
    text += name;
  }
  setText(txt_Indicator, std::move(text));
}

void DebugEpChapter::update() {
  // The member called ChapterManager hides the type of that name inside this class, hence the
  // qualified game::ChapterManager.
  const game::ChapterManager* manager = ChapterManager.get();
  const ChapterLauncher* launcher = manager != nullptr ? manager->currentChapter.get() : nullptr;
  // Without a launcher both labels keep their last text. A launcher without a chapter still
  // updates them, with nothing after "Step : ".
  if (launcher == nullptr) return;
  setText(textEpisode, "Current Episode: " + launcher->gameObject().name());
  const Chapter* chapter = launcher->chapter.get();
  setText(textSeq, "Step : " + (chapter != nullptr ? chapter->LogStep() : std::string()));
}

// Null is accepted: it clears the stored handle and is logged as "null".
void DebugChapterAssistant::RegisterLastChapter(TimelineController* tc) {
  lastChapter = Handle<TimelineController>(tc);
  log::info("Last Chapter : " + (tc != nullptr ? tc->toString() : std::string("null")));
}

void DebugChapterAssistant::ResolveBindings() {
  // The handle is looked up again at call time, since the controller may have gone since it was
  // registered. That case logs "none" and resolves nothing.
  TimelineController* controller = lastChapter.get();
  log::info("Resolve Binding of : " + (controller != nullptr ? controller->gameObject().name() : std::string("none")));
  if (controller != nullptr) controller->ResolveBindings();
}

} // namespace zoq::game
