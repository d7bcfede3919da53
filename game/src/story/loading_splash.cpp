#include "zoq/game/story/loading_splash.hpp"

#include "zoq/engine/core/log.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/world.hpp"

#include <algorithm>
#include <cmath>

namespace zoq::game {

namespace {

// Progress is a quotient of game times (whole numbers of frame steps) and of a single-precision
// time per panel, so a boundary that falls on a frame can come out a hair below its whole number:
// 0.3 s panels reach 0.99999996 panels at 0.3 s. A boundary within a millionth of a panel counts
// as reached, so each switch happens in the frame whose time it falls on.
constexpr double kBoundaryTolerance = 1e-6;

} // namespace

ZOQ_DEFINE_TYPE(LoadingSplash, "zoq::game::LoadingSplash") {
  t.field<&LoadingSplash::SplashPanels>("SplashPanels");
  t.field<&LoadingSplash::SecondsPerSplash>("SecondsPerSplash");
  t.field<&LoadingSplash::fade>("fade");
}

float LoadingSplash::FadeAlpha(double t, int panelCount) {
  if (!(t < static_cast<double>(panelCount) - 0.5)) return 0.0f;
  const double fraction = t - std::floor(t);
  return static_cast<float>(std::max(0.0, std::abs(fraction - 0.5) - 0.3) * 5.0);
}

void LoadingSplash::awake() {
  for (const Handle<GameObject>& panel : SplashPanels)
    if (GameObject* object = panel.get()) object->setActive(false);
}

void LoadingSplash::start() {
  startTime = gameObject().world().time().time;
  // Without panels or time per panel there is no sequence to show; waiting for it would hold the
  // start-up in the loader scene for good.
  unusable = SplashPanels.empty() || !(SecondsPerSplash > 0.0f) || !std::isfinite(SecondsPerSplash);
  if (unusable) {
    log::error("LoadingSplash " + gameObject().name() +
               ": needs at least one panel and a positive SecondsPerSplash; the splash ends at once");
    ready = true;
    Skip = true;
    return;
  }
  if (Skip) startTime -= static_cast<double>(SecondsPerSplash) * static_cast<double>(PanelCount());
}

void LoadingSplash::update() {
  if (unusable) return;
  const int count = PanelCount();
  const double t = (gameObject().world().time().time - startTime) / static_cast<double>(SecondsPerSplash);
  const int index = std::min(static_cast<int>(std::floor(t + kBoundaryTolerance)), count - 1);

  GameObject* panel = SplashPanels[static_cast<std::size_t>(index)].get();
  if (panel != nullptr && !panel->activeSelf()) {
    if (index > 0)
      if (GameObject* previous = SplashPanels[static_cast<std::size_t>(index - 1)].get()) previous->setActive(false);
    panel->setActive(true);
  }

  if (Image* image = fade.get()) image->color.a = FadeAlpha(t, count);

  if (!ready && t + kBoundaryTolerance >= static_cast<double>(count)) {
    ready = true;
    Skip = true;
  }
}

} // namespace zoq::game
