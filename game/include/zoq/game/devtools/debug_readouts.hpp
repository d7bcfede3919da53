#pragma once
// On-screen read-outs for developers: the current step with its timeline time and the frame rate,
// the mixer's channel volumes, the loaded scenes, the current episode and step, and the last
// registered timeline's bindings resolved again on demand.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/object.hpp"

#include <string>
#include <vector>

namespace zoq {
class AudioMixer;
class Scene;
class Text;
} // namespace zoq

namespace zoq::game {

class ChapterManager;
class TimelineController;

/// The debug panel: scene (the current step's name), time and frame-rate lines.
class DebugUI final : public Behaviour {
  ZOQ_OBJECT(DebugUI, Behaviour)
public:
  static constexpr float kRefreshPeriod = 0.25f;

  Handle<Text> sceneText;
  Handle<Text> framerateText;
  Handle<Text> timelineText;
  Handle<ChapterManager> chapterManager;
  float framerateRefreshTimer = 0.0f;

  void update() override;
};

/// The sound panel: the seven volume channels of the story's mixer, one text each.
class DebugSound final : public Behaviour {
  ZOQ_OBJECT(DebugSound, Behaviour)
public:
  Handle<Text> text01, text02, text03, text04, text05, text06, text07;
  Handle<AudioMixer> audioMixer;

  void update() override;
};

/// The loaded scenes, one per line in load order, on the text of its object's first child.
class SceneIndicatorOnScreen final : public Behaviour {
  ZOQ_OBJECT(SceneIndicatorOnScreen, Behaviour)
public:
  Handle<Text> txt_Indicator;
  std::vector<std::string> l_s_NamesScenes;

  void start() override;
  void onDestroy() override;

private:
  void rebuild();

  int loadedSubscription_ = 0;
  int unloadedSubscription_ = 0;
};

/// "Current Episode: <launcher>" and "Step : <the launcher's chapter's step>".
class DebugEpChapter final : public Behaviour {
  ZOQ_OBJECT(DebugEpChapter, Behaviour)
public:
  Handle<game::ChapterManager> ChapterManager;
  Handle<Text> textEpisode;
  Handle<Text> textSeq;
  std::string lastSeqName;

  void update() override;
};

/// Remembers the last timeline controller registered by an event list and resolves its bindings
/// again when asked.
class DebugChapterAssistant final : public Behaviour {
  ZOQ_OBJECT(DebugChapterAssistant, Behaviour)
public:
  Handle<TimelineController> lastChapter;

  void RegisterLastChapter(TimelineController* tc);
  void ResolveBindings();
};

} // namespace zoq::game
