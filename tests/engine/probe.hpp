#pragma once
// A component that writes every life-cycle hook it receives into a shared journal.

#include "zoq/engine/engine.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zoq::testing {

class Probe : public Behaviour {
  ZOQ_OBJECT(Probe, Behaviour)
public:
  static std::vector<std::string>& journal();
  /// Runs inside the named hook, after it is journaled ("update", "awake", ...).
  std::function<void(Probe&, const std::string&)> reaction;

  void awake() override { note("awake"); }
  void onEnable() override { note("onEnable"); }
  void onDisable() override { note("onDisable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("lateUpdate"); }
  void onGUI() override { note("onGUI"); }
  void onDestroy() override { note("onDestroy"); }
  void onApplicationFocus(bool focus) override { note(focus ? "focus:true" : "focus:false"); }
  void onApplicationPause(bool paused) override { note(paused ? "pause:true" : "pause:false"); }

  void Ping() { note("Ping"); }
  void Say(std::string text) { note("Say:" + text); }

private:
  void note(const std::string& hook) {
    journal().push_back(gameObject().name() + "." + hook);
    if (reaction) reaction(*this, hook);
  }
};

/// Journal entries whose hook is one of `hooks` (all when empty).
std::vector<std::string> journalOf(std::initializer_list<const char*> hooks);

/// Builds scenes from functions instead of files.
class FunctionSceneSource : public SceneSource {
public:
  std::map<std::string, std::function<void(Scene&, World&)>> builders;
  void buildScene(const BuildScene& entry, Scene& scene, World& world) override {
    if (auto it = builders.find(entry.name); it != builders.end()) it->second(scene, world);
  }
};

} // namespace zoq::testing
