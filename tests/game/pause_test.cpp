// The pause (menu button, P key, focus and suspension), its menu and camera, the restarts and quit,
// and the image hidden while the application has no focus.

#include "story_fixture.hpp"

#include "zoq/engine/timeline/audio_track.hpp"
#include "zoq/engine/render/camera.hpp"
#include "zoq/game/story/disable_on_focus_lost.hpp"
#include "zoq/game/story/pause.hpp"
#include "zoq/game/story/quit.hpp"
#include "zoq/game/story/restart.hpp"
#include "zoq/game/vr/ui_vr_button.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zoq::game::story_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds to the story fixture one shared clip and builders for sources, the pause, its menu and the
// two inputs. The builders don't run a frame, so a test can finish the wiring first; key() and
// menuButton() run exactly one.
class PauseTest : public StoryTest {
protected:
  PauseTest() {
    clip_ = static_cast<AudioClip*>(world().assets().add(
        "audio/tone.wav", AudioClip::fromSamples(std::vector<float>(1000, 0.25f), 1, 100))); // 10 s
  }

  // A null scene means testScene(). The source loops, so a test that finds it silent knows
  // something stopped it and not that the clip ran out.
  AudioSource& source(const std::string& name, bool playing, Scene* scene = nullptr) {
    auto* s = world().createGameObject(name, scene != nullptr ? scene : &testScene())->addComponent<AudioSource>();
    s->clip = clip_;
    s->loop = true;
    if (playing) s->play();
    return *s;
  }

  Pause& pause(GameObject* menu = nullptr) {
    auto* p = world().createGameObject("Pause", &testScene())->addComponent<Pause>();
    p->PauseMenu = menu;
    return *p;
  }

  /// A pause menu (inactive) with a camera, a panel and a button row, the camera first unless told.
  GameObject& menu(bool cameraFirst = true) {
    // The root is deactivated last, when its children are complete, so a test that finds the menu
    // active knows the pause showed it. Each call replaces menuCamera_, which therefore belongs to
    // the latest menu.
    GameObject* root = world().createGameObject("PauseMenu", &testScene());
    auto child = [&](const char* name) {
      GameObject* object = world().createGameObject(name, &testScene());
      object->transform().setParent(&root->transform());
      return object;
    };
    if (!cameraFirst) child("Panel");
    menuCamera_ = child("MenuCamera")->addComponent<Camera>();
    menuCamera_->depth = -5.0f; // current only because the pause makes it so
    if (cameraFirst) child("Panel");
    child("Buttons");
    root->setActive(false);
    return *root;
  }

  /// Presses and releases a key: it goes down in the next frame.
  void key(const char* name) {
    // The release is set after the frame and no frame follows it here. Two calls in a row thus
    // release and press again between two frames, and the tests rely on the second counting as a
    // new press.
    world().input().pressKey(name);
    run();
    world().input().releaseKey(name);
  }
  void menuButton() {
    world().headset().pressButton("Start", Controller::Right);
    run();
    world().headset().releaseButton("Start", Controller::Right);
  }

  // Turns handles into plain pointers for ElementsAre. Nothing is filtered out: order, length and
  // duplicates stay as they are, so a player listed twice fails the comparison.
  template <class T>
  static std::vector<T*> alive(const std::vector<Handle<T>>& list) {
    std::vector<T*> out;
    for (const Handle<T>& h : list) out.push_back(h.get());
    return out;
  }

  AudioClip* clip_ = nullptr;
  Camera* menuCamera_ = nullptr;
};

// The name also becomes the suffix of the generated test name, so it must hold only letters and
// digits, which is why it reads PKey and not "P key".
struct Control {
  const char* name;
  bool menuButton; // the controller's menu button, else the P key
};

class PauseControls : public PauseTest, public ::testing::WithParamInterface<Control> {
protected:
  void press() {
    if (GetParam().menuButton) {
      menuButton();
    } else {
      key("p");
    }
  }
};

// One object for each starting state: playing, paused earlier, never started and inactive. The
// pause may list just the active playing ones, because the resume restarts whatever is listed and
// would otherwise start things the viewer never heard or saw running.
TEST_P(PauseControls, PausesExactlyWhatPlaysAndResumesExactlyThat) {
  TimelinePlayer& playing = player("Playing", 10.0);
  TimelinePlayer& pausedBefore = player("PausedBefore", 10.0);
  pausedBefore.pause();
  // The false leaves the player unstarted. Such a player reports Paused too, so its state alone
  // can't show that the resume left it alone; the graphBuilt() check further down does.
  TimelinePlayer& stopped = player("Stopped", 10.0, WrapMode::Hold, false);
  TimelinePlayer& hidden = player("Hidden", 10.0);
  hidden.gameObject().setActive(false); // still in the playing state, but not active
  AudioSource& music = source("Music", true);
  AudioSource& held = source("Held", true);
  held.pause();
  AudioSource& silent = source("Silent", false);
  Pause& p = pause();
  run(3);
  // Read before the press, so the equality checks after it also cover the frame in which the key
  // goes down. A pause applied after the timelines had stepped would leave playing.time() one step
  // past this value.
  const double at = playing.time();
  const double heard = music.time();

  press();
  EXPECT_TRUE(p.Paused);
  EXPECT_THAT(alive(p.Timelines), ElementsAre(&playing));
  EXPECT_THAT(alive(p.AudioSources), ElementsAre(&music));
  EXPECT_EQ(playing.state(), PlayState::Paused);
  EXPECT_TRUE(music.isPaused());
  run(10);
  EXPECT_EQ(playing.time(), at) << "the pause comes before the timelines in its frame";
  EXPECT_EQ(music.time(), heard);
  EXPECT_THAT(alive(p.Timelines), ElementsAre(&playing)) << "paused players are not listed twice";

  press();
  EXPECT_FALSE(p.Paused);
  EXPECT_THAT(p.Timelines, IsEmpty());
  EXPECT_THAT(p.AudioSources, IsEmpty());
  EXPECT_EQ(playing.state(), PlayState::Playing);
  EXPECT_TRUE(music.isPlaying());
  EXPECT_EQ(pausedBefore.state(), PlayState::Paused);
  EXPECT_EQ(stopped.state(), PlayState::Paused);
  EXPECT_FALSE(stopped.graphBuilt());
  EXPECT_TRUE(held.isPaused()) << "audio paused before the pause stays paused";
  EXPECT_FALSE(silent.isPlaying());
  EXPECT_FALSE(silent.isPaused());
  // An inactive player keeps its Playing state through the whole pause, since it is neither listed
  // nor paused.
  EXPECT_EQ(hidden.state(), PlayState::Playing);
  run();
  EXPECT_GT(playing.time(), at);
  EXPECT_GT(music.time(), heard);
}

INSTANTIATE_TEST_SUITE_P(Controls, PauseControls,
                         ::testing::Values(Control{"PKey", false}, Control{"MenuButton", true}),
                         [](const ::testing::TestParamInfo<Control>& param) { return std::string(param.param.name); });

// The pause keeps looking for running players and sources while it lasts. The test starts some
// from code and some from a scene that loads meanwhile, then checks that one resume brings them
// all back.
TEST_F(PauseTest, WhatStartsPlayingDuringThePauseIsCaughtInTheNextFrame) {
  addLevels({"Late"});
  TimelinePlayer* late = nullptr;
  AudioSource* lateVoice = nullptr;
  const Handle<TimelineAsset> lateTimeline = player("Template", 10.0, WrapMode::Hold, false).playableAsset;
  // The builder runs later, when the scene loads, and fills late and lateVoice through the
  // captured references, so those locals must outlive the load. Neither component is told to play
  // here: being caught below shows that they start on their own once the scene is live.
  source_.builders["Late"] = [&](Scene& scene, World& w) {
    GameObject* object = w.createDetached("LatePlayer", &scene, false);
    late = object->addComponent<TimelinePlayer>();
    late->playableAsset = lateTimeline;
    lateVoice = w.createDetached("LateVoice", &scene, false)->addComponent<AudioSource>();
    lateVoice->clip = clip_;
  };
  TimelinePlayer& first = player("First", 10.0);
  Pause& p = pause();
  run();
  key("p");
  ASSERT_TRUE(p.Paused);

  // Started by code between frames, and by a scene that finishes loading during the pause.
  TimelinePlayer& started = player("Started", 10.0);
  AudioSource& voice = source("Voice", true);
  world().scenes().loadSceneAsync("Late", LoadSceneMode::Additive);
  ASSERT_TRUE(runUntil([&] { return world().scenes().sceneByName("Late") != nullptr; }));
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(started.state(), PlayState::Paused);
  EXPECT_EQ(late->state(), PlayState::Paused);
  EXPECT_EQ(started.time(), 0.0) << "caught before its first step";
  // A time of exactly zero means the pause reached the player before the timelines stepped in its
  // first live frame.
  EXPECT_EQ(late->time(), 0.0);
  EXPECT_TRUE(voice.isPaused());
  EXPECT_TRUE(lateVoice->isPaused());
  EXPECT_THAT(alive(p.Timelines), ElementsAre(&first, &started, late));
  EXPECT_THAT(alive(p.AudioSources), ElementsAre(&voice, lateVoice));
  first.resume(); // by something else during the pause: caught again, listed once
  run();
  EXPECT_EQ(first.state(), PlayState::Paused);
  EXPECT_THAT(alive(p.Timelines), ElementsAre(&first, &started, late));

  key("p");
  for (TimelinePlayer* t : {&first, &started, late})
    EXPECT_EQ(t->state(), PlayState::Playing) << t->gameObject().name();
  EXPECT_TRUE(voice.isPlaying());
  EXPECT_TRUE(lateVoice->isPlaying());
}

// A source that a timeline is sounding must not be listed by the pause as well, because its own
// timeline pauses and resumes it. Being bound to a track is not enough to count: a clip on that
// track has to be playing at the time.
TEST_F(PauseTest, AudioATimelinePlaysIsLeftToTheTimelinesOwnPause) {
  // One audio track: a clip from 0 to 5 s, then nothing. "Speaker" is bound and played by it;
  // "Radio" is bound to a second player's track whose clip starts later, and plays on its own.
  auto timeline = [&](const std::string& name, double clipStart) {
    // Builds an asset with one audio track holding one clip. Ownership moves inward step by step,
    // clip asset into clip, clip into track, track into timeline, so each part is filled in before
    // it is moved. The world's assets own the result and the caller gets a plain pointer.
    auto asset = std::make_unique<TimelineAsset>();
    auto track = std::make_unique<AudioTrack>();
    track->setName("Voice");
    TimelineClip clip;
    clip.start = clipStart;
    clip.duration = 5.0;
    auto playable = std::make_unique<AudioPlayableAsset>();
    playable->clip = clip_;
    clip.asset = std::move(playable);
    track->clips.push_back(std::move(clip));
    asset->tracks.push_back(std::move(track));
    asset->fixedDuration = 20.0;
    return static_cast<TimelineAsset*>(world().assets().add("timelines/" + name + ".json", std::move(asset)));
  };
  AudioSource& speaker = source("Speaker", false);
  AudioSource& radio = source("Radio", true);
  // Created unstarted so that the asset and the binding are in place before play(). The binding is
  // keyed by a track of the player's own asset, so the asset must be assigned first.
  TimelinePlayer& talk = player("Talk", 20.0, WrapMode::Hold, false);
  talk.playableAsset = timeline("Talk", 0.0);
  talk.setBinding(*talk.playableAsset->tracks[0], &speaker);
  talk.play();
  TimelinePlayer& later = player("Later", 20.0, WrapMode::Hold, false);
  later.playableAsset = timeline("Later", 10.0);
  later.setBinding(*later.playableAsset->tracks[0], &radio);
  later.play();
  Pause& p = pause();
  run(5);
  // Speaker's clip ends at 5 s, so finding it still playing also shows that the five frames stayed
  // well short of the 10 s at which the clip on Radio's track begins.
  ASSERT_TRUE(speaker.isPlaying());
  const double spoken = speaker.time();

  key("p");
  EXPECT_TRUE(speaker.isPaused()) << "paused through its timeline";
  EXPECT_TRUE(radio.isPaused());
  EXPECT_THAT(alive(p.AudioSources), ElementsAre(&radio)) << "only the source no timeline plays";
  run(3);
  EXPECT_EQ(speaker.time(), spoken);

  key("p");
  EXPECT_TRUE(speaker.isPlaying());
  EXPECT_TRUE(radio.isPlaying());
  EXPECT_EQ(talk.state(), PlayState::Playing);
}

// While the object in DontPauseIfActive is active, no trigger may pause. The cases share one
// world, so each pass of the loop resets the focus state and builds its own guard, player, source,
// menu and pause.
TEST_F(PauseTest, DontPauseIfActiveRefusesEveryWayOfPausing) {
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  // Each action runs its own frames. Suspension goes through both halves, because the return is
  // what would pause, and the headset case first makes a headset present, because input focus
  // counts for nothing without one.
  const std::vector<Case> cases{
      {"P key", [this] { key("p"); }},
      {"menu button", [this] { menuButton(); }},
      {"application focus lost",
       [this] {
         world().setApplicationFocus(false);
         run();
       }},
      {"back from suspension",
       [this] {
         world().setApplicationPaused(true);
         run();
         world().setApplicationPaused(false);
         run();
       }},
      {"headset input focus lost",
       [this] {
         world().headset().setPresent(true);
         world().headset().setInputFocus(false);
         run(3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what the previous case left behind, before the new pause exists; otherwise a focus
    // lost in one case would still be lost in the next.
    world().setApplicationFocus(true);
    world().headset().setPresent(false);
    world().headset().setInputFocus(true);
    GameObject* guard = world().createGameObject("Credits", &testScene());
    TimelinePlayer& playing = player("Playing", 10.0);
    AudioSource& music = source("Music", true);
    GameObject& m = menu();
    Pause& p = pause(&m);
    p.DontPauseIfActive = guard;
    run();
    c.act();
    EXPECT_FALSE(p.Paused);
    EXPECT_THAT(p.Timelines, IsEmpty());
    EXPECT_EQ(playing.state(), PlayState::Playing);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_FALSE(m.activeSelf());

    // Once the guard is gone the pause works again.
    guard->setActive(false);
    key("p");
    EXPECT_TRUE(p.Paused);
    EXPECT_EQ(playing.state(), PlayState::Paused);
    // The pause has to go before the next case. One left over would also read that case's key, and
    // with its own guard gone it would pause the new player and source.
    world().destroyImmediate(&p.gameObject());
    world().destroyImmediate(&playing.gameObject());
    world().destroyImmediate(&music.gameObject());
    world().destroyImmediate(&m);
    world().destroyImmediate(guard);
  }
}

// Each row loses something, waits, gives it back and then looks at the pause. Losing focus pauses
// at once and regaining it changes nothing, while suspension pauses on the return, so the row
// without a return expects no pause.
TEST_F(PauseTest, FocusAndSuspensionPauseAsTheViewerWouldExpect) {
  struct Case {
    const char* name;
    bool headset;
    std::function<void(World&)> lose;
    std::function<void(World&)> regain;
    bool pauses;
  };
  // The row "suspension alone" has an empty regain and leaves the application suspended; the next
  // row ends that with its own return. A row put between the two would start suspended.
  const std::vector<Case> cases{
      {"headset input focus", true, [](World& w) { w.headset().setInputFocus(false); },
       [](World& w) { w.headset().setInputFocus(true); }, true},
      {"headset VR focus", true, [](World& w) { w.headset().setVrFocus(false); },
       [](World& w) { w.headset().setVrFocus(true); }, true},
      {"input focus without a headset", false, [](World& w) { w.headset().setInputFocus(false); },
       [](World& w) { w.headset().setInputFocus(true); }, false},
      {"application focus", false, [](World& w) { w.setApplicationFocus(false); },
       [](World& w) { w.setApplicationFocus(true); }, true},
      {"suspension alone", false, [](World& w) { w.setApplicationPaused(true); }, [](World&) {}, false},
      {"suspension and return", false, [](World& w) { w.setApplicationPaused(true); },
       [](World& w) { w.setApplicationPaused(false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world().headset().setPresent(c.headset);
    TimelinePlayer& playing = player("Playing", 10.0);
    GameObject& m = menu();
    Pause& p = pause(&m);
    run();
    c.lose(world());
    run(2);
    c.regain(world());
    run(3);
    EXPECT_EQ(p.Paused, c.pauses) << "focus coming back does not resume";
    EXPECT_EQ(playing.state(), c.pauses ? PlayState::Paused : PlayState::Playing);
    EXPECT_EQ(m.activeSelf(), c.pauses);
    // Only the viewer's own button ends a pause brought on by focus or suspension, so the rows
    // that paused are resumed through it here.
    if (c.pauses) {
      menuButton();
      EXPECT_FALSE(p.Paused) << "the viewer resumes";
      EXPECT_EQ(playing.state(), PlayState::Playing);
    }
    world().destroyImmediate(&p.gameObject());
    world().destroyImmediate(&playing.gameObject());
    world().destroyImmediate(&m);
    world().headset().setPresent(false);
    run();
  }
}

// Runs twice, once with the current camera found by depth and once with a camera chosen
// explicitly, since the pause has to give back both the view and the way it was picked.
TEST_F(PauseTest, TheMenuShowsWithItsOwnCameraAndGivesTheViewBack) {
  Camera* viewer = world().createGameObject("Viewer", &testScene())->addComponent<Camera>();
  Camera* other = world().createGameObject("Other", &testScene())->addComponent<Camera>();
  // Lower than the viewer's depth, so Other becomes current only when chosen, while with no choice
  // the viewer wins.
  other->depth = -1.0f;
  for (bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "chosen camera" : "camera of highest depth");
    Camera::setCurrent(chosen ? other : nullptr);
    Camera* before = Camera::current();
    ASSERT_EQ(before, chosen ? other : viewer);
    // With false the panel comes first and the camera second, so the pause has to search the
    // children instead of taking the first one.
    GameObject& m = menu(false);
    Pause& p = pause(&m);
    key("p");
    EXPECT_TRUE(m.activeSelf());
    EXPECT_EQ(Camera::current(), menuCamera_);
    EXPECT_EQ(p.MainCamera.get(), before);
    key("p");
    EXPECT_FALSE(m.activeSelf());
    EXPECT_EQ(Camera::current(), before);
    // In the first round nothing was chosen, so the choice must be null again. Choosing the viewer
    // explicitly on resume would show the same picture, but would pin it, and a later camera of
    // greater depth would no longer take over.
    EXPECT_EQ(CameraRegistry::of(world()).chosen(), chosen ? other : nullptr)
        << "the same choice as before the pause, so later cameras follow the same rule";
    world().destroyImmediate(&p.gameObject());
    world().destroyImmediate(&m);
  }
}

// PauseMenu is optional. Without it there is no other camera to switch to, so the view stays with
// the viewer and MainCamera is never filled.
TEST_F(PauseTest, WithoutAMenuThePauseStillPausesAndResumes) {
  Camera* viewer = world().createGameObject("Viewer", &testScene())->addComponent<Camera>();
  TimelinePlayer& playing = player("Playing", 10.0);
  Pause& p = pause();
  key("p");
  EXPECT_TRUE(p.Paused);
  EXPECT_EQ(playing.state(), PlayState::Paused);
  EXPECT_EQ(Camera::current(), viewer);
  EXPECT_FALSE(p.MainCamera);
  key("p");
  EXPECT_EQ(playing.state(), PlayState::Playing);
}

TEST_F(PauseTest, PlayersAndSourcesGoneDuringThePauseAreSkippedOnResume) {
  addLevels({"Forest"});
  Scene* forest = nullptr;
  // The builder sets forest before the load is complete, which is why the wait below also asks for
  // isLoaded() before objects are put into the scene.
  source_.builders["Forest"] = [&](Scene& scene, World&) { forest = &scene; };
  world().scenes().loadSceneAsync("Forest", LoadSceneMode::Additive);
  ASSERT_TRUE(runUntil([&] { return forest != nullptr && forest->isLoaded(); }));
  TimelinePlayer& stays = player("Stays", 10.0);
  player("Goes", 10.0, WrapMode::Hold, true, forest);
  source("GoesToo", true, forest);
  AudioSource& music = source("Music", true);
  Pause& p = pause();
  key("p");
  ASSERT_EQ(p.Timelines.size(), 2u);
  ASSERT_EQ(p.AudioSources.size(), 2u);
  // Unloading takes "Goes" and "GoesToo" with it while both are still listed. The resume must step
  // over their emptied handles and still reach the remaining player and source, without logging an
  // error.
  world().scenes().unloadSceneAsync("Forest");
  run(2);
  key("p");
  EXPECT_FALSE(p.Paused);
  EXPECT_EQ(stays.state(), PlayState::Playing);
  EXPECT_TRUE(music.isPlaying());
  EXPECT_THAT(messages(LogLevel::Error), IsEmpty());
}

TEST_F(PauseTest, RestartHidesTheButtonsKeepsTheCameraAndLoadsTheLoaderSceneOnce) {
  // The restart is refused unless MainLoader is among the project's scenes, so it is registered
  // before anything else.
  addLevels({"MainLoader"});
  world().localization().createSettings();
  GameObject& m = menu();
  Pause& p = pause(&m);
  key("p");
  ASSERT_TRUE(p.Paused);
  p._Restart();
  p._Restart(); // a second request changes nothing
  EXPECT_TRUE(p.Restarting);
  // The camera child stays active so that there is still a view while the loader scene comes in;
  // its siblings go, so no button can be used a second time.
  EXPECT_TRUE(m.transform().find("MenuCamera")->gameObject().activeSelf());
  EXPECT_FALSE(m.transform().find("Panel")->gameObject().activeSelf());
  EXPECT_FALSE(m.transform().find("Buttons")->gameObject().activeSelf());
  EXPECT_TRUE(m.activeSelf());
  EXPECT_FALSE(world().localization().hasSettings()) << "the next scenes create the settings afresh";

  // Loading MainLoader replaces the scene the pause lives in, so p must not be used after that.
  // The handle turns empty at that moment and doubles as the sign that the load is done.
  const Handle<Pause> handle(&p);
  key("p");
  ASSERT_TRUE(handle);
  EXPECT_TRUE(handle->Paused) << "input is no longer read";
  ASSERT_TRUE(runUntil([&] { return !handle; }));
  EXPECT_THAT(loadedScenes(), ElementsAre("MainLoader"));
  // A single entry shows that the second _Restart() did not queue another load.
  EXPECT_THAT(source_.builtNames(), ElementsAre("MainLoader"));
  EXPECT_TRUE(world().localization().hasSettings()) << "made again at the end of the frame the loader scene loaded in";
}

// No level is registered here, so the check for the loader scene fails. It has to come before the
// buttons are hidden and the settings dropped, or the viewer would be left in a menu with nothing
// to press.
TEST_F(PauseTest, RestartWithoutALoaderSceneIsRefusedAndChangesNothing) {
  world().localization().createSettings();
  GameObject& m = menu();
  Pause& p = pause(&m);
  key("p");
  p._Restart();
  EXPECT_FALSE(p.Restarting);
  EXPECT_TRUE(m.transform().find("Buttons")->gameObject().activeSelf());
  EXPECT_TRUE(world().localization().hasSettings());
  EXPECT_THAT(messages(LogLevel::Error),
              ElementsAre("Pause: can't restart, the scene \"MainLoader\" is not in the project's scene list"));
  key("p");
  EXPECT_FALSE(p.Paused) << "the viewer can still resume";
}

// Follows the restart through its stages: at the key press objects are switched, then the other
// scenes and the running story go, after 1 s late players are stopped, and after 2 s the loader
// scene is requested.
TEST_F(PauseTest, KeyboardRestartUnloadsStopsAndLoadsTheLoaderSceneTwoSecondsLater) {
  // A quarter second is exact in binary, so the times below add up without rounding and whole
  // seconds fall on whole frames.
  world().setFixedDeltaTime(0.25);
  addLevels({"MainLoader", "Forest"});
  Scene& main = world().scenes().createLoadedScene("main");
  world().scenes().loadSceneAsync("Forest", LoadSceneMode::Additive);
  ASSERT_TRUE(runUntil([&] { return world().scenes().sceneByName("Forest") != nullptr; }));
  GameObject* off = world().createGameObject("Off", &main);
  GameObject* on = world().createGameObject("On", &main);
  on->setActive(false);
  auto* r = world().createGameObject("Restart", &main)->addComponent<Restart>();
  r->ObjToDisactive = off;
  r->ObjToActive = on;
  // Held by handle because the restart destroys this player; a plain reference could not be asked
  // whether it is gone.
  const Handle<TimelinePlayer> story = &player("Story", 10.0, WrapMode::Hold, true, &main);
  run();

  key("return");
  EXPECT_FALSE(off->activeSelf());
  EXPECT_TRUE(on->activeSelf());
  run();
  EXPECT_FALSE(story) << "stopped and removed";
  EXPECT_THAT(loadedScenes(), ElementsAre("main"));

  // One second on, players started meanwhile are stopped; one more and the loader scene loads.
  TimelinePlayer& meanwhile = player("Meanwhile", 10.0, WrapMode::Hold, true, &main);
  key("return"); // ignored: a restart is under way
  // Time of the frame in which the first return went down. Two more frames have run since, the
  // plain run() and the one inside the second key(), so two steps of 0.25 are taken off.
  const double began = world().time().time - 2 * 0.25;
  ASSERT_TRUE(runUntil([&] { return meanwhile.state() != PlayState::Playing; }));
  EXPECT_DOUBLE_EQ(world().time().time - began, 1.0);
  ASSERT_TRUE(runUntil([&] { return world().scenes().sceneByName("MainLoader") != nullptr; }));
  EXPECT_DOUBLE_EQ(world().time().time - began, 2.25) << "requested at 2 s, loaded in the next scene phase";
  EXPECT_THAT(loadedScenes(), ElementsAre("MainLoader"));
  // "main" is absent because createLoadedScene() makes it without a builder. The second return
  // would show up here as another MainLoader.
  EXPECT_THAT(source_.builtNames(), ElementsAre("Forest", "MainLoader")) << "the restart loads once";
}

TEST_F(PauseTest, QuitAsksTheApplicationToQuit) {
  auto* q = world().createGameObject("Quit", &testScene())->addComponent<Quit>();
  EXPECT_FALSE(world().quitRequested());
  // Called by its name as text, the way an event list does it, so renaming the method breaks this
  // call at run time and not when compiling.
  invokeMethod(*q, "QuitTheGame", {});
  EXPECT_TRUE(world().quitRequested());
}

// Scene files refer to these methods by the exact names, leading underscore included. MainLoader
// is registered because _Restart would otherwise be refused and leave Restarting false.
TEST_F(PauseTest, TheMenuOperationsAreCallableFromEventLists) {
  addLevels({"MainLoader"});
  Pause& p = pause();
  TimelinePlayer& playing = player("Playing", 10.0);
  invokeMethod(p, "_Pause", {});
  EXPECT_EQ(playing.state(), PlayState::Paused);
  invokeMethod(p, "_UnPause", {});
  EXPECT_EQ(playing.state(), PlayState::Playing);
  invokeMethod(p, "_Restart", {});
  EXPECT_TRUE(p.Restarting);
}

class FocusImageTest : public PauseTest {
protected:
  // Puts the component on a "Hint" object. A null target leaves the choice to the component, which
  // then needs an image on its own object, so that image is added first. own_ is set only when
  // ownImage is true.
  DisableOnFocusLost& hider(Image* target, bool ownImage) {
    GameObject* object = world().createGameObject("Hint", &testScene());
    if (ownImage) own_ = object->addComponent<Image>();
    auto* d = object->addComponent<DisableOnFocusLost>();
    d->ToDisable = target;
    return *d;
  }
  // Filters the log by these three prefixes, so other messages in the same frames don't disturb
  // the exact lists the tests compare.
  std::vector<std::string> focusLines() const {
    return linesStartingWith({"Focus: ", "Disabled: ", "ActiveAndEnabled: "});
  }
  Image* own_ = nullptr;
};

TEST_F(FocusImageTest, TheImageHidesWhileFocusIsAwayAndComesBackAfter) {
  DisableOnFocusLost& d = hider(nullptr, true);
  // The default target is filled in by the component itself, so a frame has to pass before
  // ToDisable is checked.
  run();
  ASSERT_EQ(d.ToDisable.get(), own_) << "its own image by default";
  world().setApplicationFocus(false);
  run();
  EXPECT_FALSE(own_->enabled());
  EXPECT_TRUE(d.disabled);
  world().setApplicationFocus(true);
  run();
  EXPECT_TRUE(own_->enabled());
  EXPECT_FALSE(d.disabled);
  // The lines give the state before the change is made: at the loss the image is still enabled and
  // not yet marked, and at the return it is still hidden and marked.
  EXPECT_THAT(focusLines(), ElementsAre("Focus: False", "Disabled: False", "ActiveAndEnabled: True", "Focus: True",
                                        "Disabled: True", "ActiveAndEnabled: False"));
}

TEST_F(FocusImageTest, AnImageAlreadyOffStaysOffWhenFocusReturns) {
  auto* image = world().createGameObject("Banner", &testScene())->addComponent<Image>();
  image->setEnabled(false);
  DisableOnFocusLost& d = hider(image, false);
  run();
  world().setApplicationFocus(false);
  run();
  // The flag records that the component itself hid the image. It stays false here because the
  // image was already off, and that is what keeps the return of focus from switching it on.
  EXPECT_FALSE(d.disabled);
  world().setApplicationFocus(true);
  run();
  EXPECT_FALSE(image->enabled());
  EXPECT_THAT(focusLines(), ElementsAre("Focus: False", "Disabled: False", "ActiveAndEnabled: False", "Focus: True",
                                        "Disabled: False", "ActiveAndEnabled: False"));
}

// A pause menu written in a scene file: gaze buttons to resume, restart and quit, each with a key.
class PauseMenuContent : public zoq::testing::TestWorld {
protected:
  // The order matters: the project is installed before it is started, and one frame is run so that
  // tests begin with the story playing.
  PauseMenuContent() {
    project_ = Project::open(std::filesystem::path(ZOQ_FIXTURES_DIR) / "story" / "pause");
    project_->install(world());
    project_->start(world());
    run();
  }
  // Unlike key(), this runs a frame after the release too, so the key is fully up before the next
  // step of a test.
  void tap(const char* key) {
    world().input().pressKey(key);
    run();
    world().input().releaseKey(key);
    run();
  }
  std::unique_ptr<Project> project_;
};

TEST_F(PauseMenuContent, TheViewerPausesResumesByGazeQuitsAndRestartsByKey) {
  auto* story = world().find("Story")->getComponent<TimelinePlayer>();
  auto* pause = world().find("Pause")->getComponent<Pause>();
  GameObject* menu = pause->PauseMenu.get(); // inactive, so not found by name
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(story->state(), PlayState::Playing);

  tap("p");
  ASSERT_TRUE(pause->Paused);
  EXPECT_TRUE(menu->activeSelf());
  EXPECT_EQ(Camera::current()->gameObject().name(), "MenuCamera");
  // The path lookup works now because the menu has become active. The two other buttons on the
  // list are restart and quit.
  auto* resume = world().find("/PauseMenu/Buttons/Resume")->getComponent<UIVRButton>();
  ASSERT_EQ(resume->OtherButtons.size(), 2u);
  // Looked at through the menu camera's ray: half a second of dwell at 72 frames a second.
  for (int frame = 0; frame < 60 && pause->Paused; ++frame) run();
  // Half a second at 72 frames a second is 36 frames, so the limit of 60 leaves 24 to spare. The
  // loop ends as soon as the pause does, so the checks see the state right after the resume.
  EXPECT_FALSE(pause->Paused);
  EXPECT_TRUE(resume->hasBeenActivated);
  EXPECT_FALSE(menu->activeSelf());
  EXPECT_FALSE(resume->rayCastPointerObject->activeSelf());
  EXPECT_EQ(story->state(), PlayState::Playing);
  EXPECT_EQ(Camera::current()->gameObject().name(), "Viewer");

  tap("p");
  ASSERT_TRUE(pause->Paused);
  // Quitting only raises a request, so the world goes on running and the restart key can still be
  // tried afterwards.
  tap("escape");
  EXPECT_TRUE(world().quitRequested());
  tap("backspace"); // the restart button is spent by the quit, but its key still works
  EXPECT_TRUE(pause->Restarting);
  for (int frame = 0; frame < 10 && world().scenes().sceneByName("MainLoader") == nullptr; ++frame) run();
  // One remaining scene shows that the loader scene replaced the story's scene and was not added
  // beside it.
  ASSERT_EQ(world().scenes().sceneCount(), 1);
  EXPECT_EQ(world().scenes().sceneAt(0)->sceneName(), "MainLoader");
  EXPECT_THAT(messages(LogLevel::Error), IsEmpty());
}

} // namespace
} // namespace zoq::game::story_test
