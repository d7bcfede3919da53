#pragma once
// Shared set-up of the timeline binding tests: a tiny track family, scenes built in code, and a
// timeline player beside a controller.

#include "test_world.hpp"

#include "zoq/engine/engine.hpp"
#include "zoq/game/timeline_bindings/timeline_controller.hpp"
#include "zoq/game/timeline_bindings/timeline_id.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zoq::game::timeline_test {

/// What the test tracks drive.
class Lamp final : public Behaviour {
  ZOQ_OBJECT(Lamp, Behaviour)
};

/// A component no track drives (an object that has it but no Lamp lacks the recorded component).
class Fan final : public Behaviour {
  ZOQ_OBJECT(Fan, Behaviour)
};

/// Drives a Lamp. Counts the mixers it creates, that is how often a graph was built with it.
class LampTrack final : public TrackAsset {
  ZOQ_OBJECT(LampTrack, TrackAsset)
public:
  [[nodiscard]] const TypeInfo* bindingType() const override { return &Lamp::staticType(); }
  std::unique_ptr<PlayableBehaviour> createMixer(TimelineGraph& graph, GameObject& owner, std::size_t inputs) override {
    ++mixersCreated;
    return TrackAsset::createMixer(graph, owner, inputs);
  }
  static inline int mixersCreated = 0;
};

/// Drives a whole game object.
class ObjectTrack final : public TrackAsset {
  ZOQ_OBJECT(ObjectTrack, TrackAsset)
public:
  [[nodiscard]] const TypeInfo* bindingType() const override { return &GameObject::staticType(); }
};

/// Drives an asset (as an audio mixer track would).
class AssetTrack final : public TrackAsset {
  ZOQ_OBJECT(AssetTrack, TrackAsset)
public:
  [[nodiscard]] const TypeInfo* bindingType() const override { return &Asset::staticType(); }
};

/// Drives nothing, so it lists no output.
class SilentTrack final : public TrackAsset {
  ZOQ_OBJECT(SilentTrack, TrackAsset)
};

/// Builds scenes of the build list from functions.
class CodeSceneSource final : public SceneSource {
public:
  std::map<std::string, std::function<void(Scene&, World&)>> builders;
  void buildScene(const BuildScene& entry, Scene& scene, World& world) override {
    if (auto it = builders.find(entry.name); it != builders.end()) it->second(scene, world);
  }
};

class TimelineBindingsTest : public zoq::testing::TestWorld {
protected:
  TimelineBindingsTest();
  ~TimelineBindingsTest() override;

  /// An empty scene, loaded at once (it has no file, hence no path).
  Scene& scene(const std::string& name) { return world().scenes().createLoadedScene(name); }
  /// A scene of the build list with path "Scenes/<name>.json", loaded additively over frames;
  /// `build` makes its objects before it activates.
  Scene& loadScene(const std::string& name, std::function<void(Scene&, World&)> build = {});
  void unloadScene(Scene& scene);

  GameObject* root(Scene& scene, const std::string& name) { return world().createGameObject(name, &scene); }
  GameObject* child(GameObject* parent, const std::string& name);
  /// root/child/child... made afresh, returns the last one.
  GameObject* chain(Scene& scene, const std::string& path);

  /// An empty timeline owned by the asset database (several may share a name).
  TimelineAsset& timeline(const std::string& name);
  template <class T>
  T& addTrack(TimelineAsset& asset, const std::string& name) {
    auto track = std::make_unique<T>();
    track->setName(name);
    T& ref = *track;
    asset.tracks.push_back(std::move(track));
    return ref;
  }

  /// "Director" in `scene`: a stopped player of `asset` with a controller and a fresh data asset.
  TimelineController& director(Scene& scene, TimelineAsset& asset);
  TimelineData& newData(const std::string& name);

  static std::vector<std::string> trackNames(const TimelineAsset& asset);

  CodeSceneSource source_;
  int assets_ = 0;
  std::vector<BuildScene> buildList_;
};

} // namespace zoq::game::timeline_test
