#pragma once
// The loader scene's start-up: resets the level manager (a restart comes back through here), waits
// for the splash, shows the device information and loads the main scene, which replaces the
// loader scene.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/ui/ui.hpp"
#include "zoq/game/story/loading_splash.hpp"

namespace zoq::game {

class LoadMain final : public Behaviour {
  ZOQ_OBJECT(LoadMain, Behaviour)
public:
  /// Receives the device information (optional: without it nothing is shown or logged).
  Handle<Text> text;
  /// The splash to wait for. Without one there is nothing to wait for.
  Handle<LoadingSplash> splash;
  /// The main scene load has been requested.
  bool loading = false;

  /// Seconds between the splash being ready and the main scene load.
  static constexpr double kLoadDelay = 0.1;

  void start() override;
  void update() override;

private:
  void Load();
  void WriteDeviceInfo();
};

} // namespace zoq::game
