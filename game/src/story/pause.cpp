#include "zoq/game/story/pause.hpp"

#include "zoq/engine/timeline/audio_track.hpp"
#include "zoq/engine/input/input.hpp"
#include "zoq/engine/localization/localization.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace zoq::game {

namespace {

constexpr const char* kLoaderScene = "MainLoader";

template <class T>
bool holds(const std::vector<Handle<T>>& list, const T* item) {
  return std::any_of(list.begin(), list.end(), [item](const Handle<T>& h) { return h.get() == item; });
}

} // namespace

ZOQ_DEFINE_TYPE(Pause, "zoq::game::Pause") {
  t.field<&Pause::PauseMenu>("PauseMenu");
  t.field<&Pause::DontPauseIfActive>("DontPauseIfActive");
  t.field<&Pause::Paused>("Paused");
  t.field<&Pause::Restarting>("Restarting");
  t.field<&Pause::Timelines>("Timelines");
  t.field<&Pause::AudioSources>("AudioSources");
  t.field<&Pause::MainCamera>("MainCamera");
  t.method<&Pause::_Pause>("_Pause");
  t.method<&Pause::_UnPause>("_UnPause");
  t.method<&Pause::_Restart>("_Restart");
}

void Pause::update() {
  if (Restarting) return;
  World& world = gameObject().world();
  const Headset& headset = world.headset();
  if (headset.getButtonDown("Start") || world.input().getKeyDown("p")) {
    if (Paused) {
      _UnPause();
    } else {
      _Pause();
    }
  } else if (Paused) {
    _Pause();
  } else if (headset.present() && (!headset.hasInputFocus() || !headset.hasVrFocus())) {
    _Pause();
  }
}

void Pause::onApplicationFocus(bool hasFocus) {
  if (!hasFocus) _Pause();
}

void Pause::onApplicationPause(bool paused) {
  // Coming back from a suspension finds the story paused with the menu open.
  if (!paused) _Pause();
}

void Pause::_Pause() {
  if (GameObject* guard = DontPauseIfActive.get(); guard != nullptr && guard->activeInHierarchy()) return;
  World& world = gameObject().world();

  found_.clear();
  world.findObjectsOfType(TimelinePlayer::staticType(), found_);
  for (Component* c : found_) {
    auto* player = static_cast<TimelinePlayer*>(c);
    if (player->state() == PlayState::Playing && !holds(Timelines, player)) Timelines.emplace_back(player);
  }

  collectDrivenAudio();

  found_.clear();
  world.findObjectsOfType(AudioSource::staticType(), found_);
  for (Component* c : found_) {
    auto* source = static_cast<AudioSource*>(c);
    if (!source->isPlaying()) continue;
    if (std::find(driven_.begin(), driven_.end(), source) != driven_.end()) continue;
    if (!holds(AudioSources, source)) AudioSources.emplace_back(source);
  }

  for (const Handle<TimelinePlayer>& player : Timelines)
    if (TimelinePlayer* p = player.get()) p->pause();
  for (const Handle<AudioSource>& source : AudioSources)
    if (AudioSource* s = source.get()) s->pause();

  openMenu();
  Paused = true;
}

// The audio sources that the paused players' own pause takes care of: an audio track stops
// driving its source when its player pauses and gives it back when the player resumes. Only a
// source the track really plays right now counts; one that is merely bound while it plays
// something of its own (outside the track's clips) is paused like any other source.
void Pause::collectDrivenAudio() {
  driven_.clear();
  const TypeInfo& audioType = AudioSource::staticType();
  for (const Handle<TimelinePlayer>& handle : Timelines) {
    TimelinePlayer* player = handle.get();
    const TimelineAsset* asset = player != nullptr ? player->playableAsset.get() : nullptr;
    if (asset == nullptr) continue;
    for (const auto& track : asset->tracks) {
      const TypeInfo* target = track->bindingType();
      if (target == nullptr || !target->isA(audioType)) continue;
      AudioSource* source = nullptr;
      const TimelineGraph* graph = player->graph();
      PlayableBehaviour* mixer = graph != nullptr ? graph->mixerOf(*track) : nullptr;
      if (auto* audioMixer = objectCast<AudioTrackMixer>(mixer)) {
        source = audioMixer->drivenSource();
      } else {
        // Another family bound to a source: trust it to hold the source with its player.
        source = objectCast<AudioSource>(player->getBinding(*track));
      }
      if (source != nullptr) driven_.push_back(source);
    }
  }
}

void Pause::openMenu() {
  GameObject* menu = PauseMenu.get();
  if (menu == nullptr || menu->activeInHierarchy()) return;
  MainCamera = Camera::current();
  if (!menuOpened_) previousChoice_ = CameraRegistry::of(gameObject().world()).chosen();
  menuOpened_ = true;
  menu->setActive(true);
  if (auto* camera = menu->getComponentInChildren<Camera>()) Camera::setCurrent(camera);
}

void Pause::closeMenu() {
  GameObject* menu = PauseMenu.get();
  if (menu == nullptr) return;
  if (menuOpened_) {
    // A camera that was current by the depth rule becomes current by it again.
    Camera::setCurrent(previousChoice_.get());
    previousChoice_ = nullptr;
    menuOpened_ = false;
  }
  menu->setActive(false);
}

void Pause::_UnPause() {
  for (const Handle<TimelinePlayer>& player : Timelines)
    if (TimelinePlayer* p = player.get()) p->resume();
  for (const Handle<AudioSource>& source : AudioSources)
    if (AudioSource* s = source.get()) s->unPause();
  Timelines.clear();
  AudioSources.clear();
  closeMenu();
  Paused = false;
}

void Pause::_Restart() {
  if (Restarting) return; // one restart at a time: a second single-mode load would start over again
  World& world = gameObject().world();
  if (world.scenes().buildIndexOf(kLoaderScene) < 0) {
    log::error(std::string("Pause: can't restart, the scene \"") + kLoaderScene +
               "\" is not in the project's scene list");
    return;
  }
  Restarting = true;

  if (GameObject* menu = PauseMenu.get()) {
    // Handles: a child's disable hook may change the hierarchy under this loop.
    std::vector<Handle<GameObject>> children;
    for (Transform* child : menu->transform().children()) children.emplace_back(&child->gameObject());
    for (const Handle<GameObject>& handle : children) {
      GameObject* object = handle.get();
      if (object != nullptr && object->activeSelf() && object->getComponentInChildren<Camera>(true) == nullptr)
        object->setActive(false);
    }
  }

  world.localization().dropSettings();
  world.scenes().loadSceneAsync(kLoaderScene, LoadSceneMode::Single);
}

} // namespace zoq::game
