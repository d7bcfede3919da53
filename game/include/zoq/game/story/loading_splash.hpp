#pragma once
// The loader scene's splash: panels shown one after another, each faded in from and out to an
// opaque full-screen image. The panels switch while the fade is opaque.
//
// Progress is counted in panels: t = seconds since the start / SecondsPerSplash. Panel floor(t)
// shows (the last one from t = count onwards). The fade's alpha is 1 at every panel boundary,
// clears over the first fifth of a panel, stays clear to four fifths and darkens over the last
// fifth; from half-way through the last panel it stays clear. At t = count the splash is ready.
//
// A splash that has ended once ends at once in any later loader scene of the same process (the
// restart path): it shows the last panel and is ready in its first frame.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/object.hpp"
#include "zoq/engine/ui/ui.hpp"

#include <vector>

namespace zoq::game {

class LoadingSplash final : public Behaviour {
  ZOQ_OBJECT(LoadingSplash, Behaviour)
public:
  /// Shown one after another; at least one.
  std::vector<Handle<GameObject>> SplashPanels;
  /// Time per panel, positive.
  float SecondsPerSplash = 2.0f;
  /// Full-screen image whose alpha the splash drives (optional).
  Handle<Image> fade;

  /// Set once a splash sequence has ended; later splashes of the process end at once.
  static inline bool Skip = false;

  /// The sequence has ended.
  [[nodiscard]] bool Ready() const { return ready; }
  /// Game time at which the sequence began (earlier than the first frame when skipped).
  [[nodiscard]] double StartTime() const { return startTime; }

  /// The fade's alpha at progress `t` (in panels) for `panelCount` panels.
  [[nodiscard]] static float FadeAlpha(double t, int panelCount);

  void awake() override;
  void start() override;
  void update() override;

private:
  [[nodiscard]] int PanelCount() const { return static_cast<int>(SplashPanels.size()); }

  bool ready = false;
  double startTime = 0.0;
  /// No panel or no positive time per panel: the splash has nothing to show and is ready at once.
  bool unusable = false;
};

} // namespace zoq::game
