/*
 * Requests the main scene once the splash is done and shows device details meanwhile. First start
 * clears the level manager, then update polls the splash every frame. On the first frame where the
 * splash is ready, or there is none, it schedules Load and fills the label. The loading flag keeps
 * that hand-over from happening twice.
 */
#include "zoq/game/story/load_main.hpp"

#include "zoq/engine/core/log.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/input/system_info.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/game/story/level_manager.hpp"

#include <string>

namespace zoq::game {

ZOQ_DEFINE_TYPE(LoadMain, "zoq::game::LoadMain") {
  t.field<&LoadMain::text>("text");
  t.field<&LoadMain::splash>("splash");
  t.field<&LoadMain::loading>("loading");
}

void LoadMain::start() {
  // After a restart the manager still holds the previous run's levels and maybe a load in progress.
  if (LevelManager* levels = LevelManager::Instance()) levels->Clean();
  if (!splash)
    log::warning("LoadMain " + gameObject().name() + ": no splash to wait for, the main scene loads at once");
}

void LoadMain::update() {
  // Later frames stop here; without this each one would schedule another Load.
  if (loading) return;
  const LoadingSplash* waitFor = splash.get();
  if (waitFor != nullptr && !waitFor->Ready()) return;
  // Load waits for kLoadDelay, while the label is filled within this same update.
  invokeAfter(kLoadDelay, [this] { Load(); });
  WriteDeviceInfo();
  loading = true;
}

void LoadMain::Load() {
  // The build list resolves the name without regard to case: the main scene's own name is "main".
  gameObject().world().scenes().loadSceneAsync("Main", LoadSceneMode::Single);
}

void LoadMain::WriteDeviceInfo() {
  Text* label = text.get();
  // Without a label the log lines are skipped as well, since this return comes before them.
  if (label == nullptr) return;
  const SystemInfo& info = SystemInfo::of(gameObject().world());
  const std::string memory = std::to_string(info.graphicsMemorySize);
  const std::string cores = std::to_string(info.processorCount);
  const std::string frequency = std::to_string(info.processorFrequency);
  const std::string ram = std::to_string(info.systemMemorySize);
  log::info("SystemInfo.graphicsDeviceType : " + info.graphicsDeviceType);
  log::info("SystemInfo.graphicsMemorySize : " + memory);
  log::info("SystemInfo.processorCount : " + cores);
  log::info("SystemInfo.processorFrequency : " + frequency);
  log::info("SystemInfo.systemMemorySize : " + ram);
  label->text = "Graphics Device : " + info.graphicsDeviceType + "\n" + "GPU Memory : " + memory + "\n" +
                "Processor count :  : " + cores + "\n" + "Processor Frequency  : " + frequency + "\n" + "RAM : " + ram +
                "\n" + "Loading...";
}

} // namespace zoq::game
