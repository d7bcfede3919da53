/*
 * Sets up scenes, timelines and a director for the binding tests without reading files. Scenes are
 * either made at once or loaded over several frames through a source that runs a callback, and
 * timelines and data assets are handed to the world's asset database. The id registry and the
 * mixer counter are static, so the constructor resets both, and the destructor clears the registry
 * again once the world is gone.
 */
#include "timeline_bindings_fixture.hpp"

namespace zoq::game::timeline_test {

ZOQ_DEFINE_TYPE(Lamp, "zoq::game::timeline_test::Lamp") {}
ZOQ_DEFINE_TYPE(Fan, "zoq::game::timeline_test::Fan") {}
ZOQ_DEFINE_TYPE(LampTrack, "zoq::game::timeline_test::LampTrack") {}
ZOQ_DEFINE_TYPE(ObjectTrack, "zoq::game::timeline_test::ObjectTrack") {}
ZOQ_DEFINE_TYPE(AssetTrack, "zoq::game::timeline_test::AssetTrack") {}
ZOQ_DEFINE_TYPE(SilentTrack, "zoq::game::timeline_test::SilentTrack") {}

TimelineBindingsTest::TimelineBindingsTest() {
  TimelineId::ResetRegistry();
  LampTrack::mixersCreated = 0;
  (void)Lamp::staticType();
  (void)Fan::staticType();
  world().scenes().setSource(&source_);
}

TimelineBindingsTest::~TimelineBindingsTest() {
  world_.reset(); // objects go before the registry is cleared for the next test
  TimelineId::ResetRegistry();
}

Scene& TimelineBindingsTest::loadScene(const std::string& name, std::function<void(Scene&, World&)> build) {
  buildList_.push_back(BuildScene{name, "Scenes/" + name + ".json"});
  world().scenes().setBuildList(buildList_);
  // Registered before the load starts, because the source looks the builder up by name while the
  // scene is being built.
  if (build) source_.builders[name] = std::move(build);
  const auto operation = world().scenes().loadSceneAsync(name, LoadSceneMode::Additive);
  EXPECT_NE(operation, nullptr);
  // The frame limit turns a load that never completes into a failed check instead of an endless
  // loop.
  for (int frame = 0; frame < 20 && operation && !operation->isDone(); ++frame) run();
  EXPECT_TRUE(operation && operation->isDone());
  const auto loaded = world().scenes().loadedScenes();
  // Takes the newest loaded scene as the requested one, so no other load should be pending when
  // this is called.
  return *loaded.back();
}

void TimelineBindingsTest::unloadScene(Scene& scene) {
  const auto operation = world().scenes().unloadSceneAsync(&scene);
  EXPECT_NE(operation, nullptr);
  for (int frame = 0; frame < 20 && operation && !operation->isDone(); ++frame) run();
}

GameObject* TimelineBindingsTest::child(GameObject* parent, const std::string& name) {
  GameObject* object = world().createGameObject(name, parent->scene());
  object->transform().setParent(&parent->transform(), false);
  return object;
}

GameObject* TimelineBindingsTest::chain(Scene& scene, const std::string& path) {
  GameObject* current = nullptr;
  std::size_t start = 0;
  // For "Stage/Room/Lamp" the slashes are at 5 and 10, giving root Stage, child Room and then
  // Lamp, where no slash is left and the loop ends. Existing objects are not reused: "Stage/A" and
  // "Stage/B" make two roots named Stage.
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    current = current == nullptr ? root(scene, name) : child(current, name);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return current;
}

TimelineAsset& TimelineBindingsTest::timeline(const std::string& name) {
  auto asset = std::make_unique<TimelineAsset>();
  asset->setName(name);
  // The number keeps paths apart when names repeat: two timelines called TL become TL-1 and TL-2
  // if made first.
  const std::string path = "Timelines/" + name + "-" + std::to_string(++assets_) + ".json";
  return *static_cast<TimelineAsset*>(world().assets().add(path, std::move(asset)));
}

TimelineData& TimelineBindingsTest::newData(const std::string& name) {
  auto data = std::make_unique<TimelineData>();
  data->setName(name);
  const std::string path = "Data/" + name + "-" + std::to_string(++assets_) + ".json";
  return *static_cast<TimelineData*>(world().assets().add(path, std::move(data)));
}

TimelineController& TimelineBindingsTest::director(Scene& scene, TimelineAsset& asset) {
  GameObject* object = root(scene, "Director");
  auto* player = object->addComponent<TimelinePlayer>();
  player->playOnAwake = false;
  player->playableAsset = &asset;
  auto* controller = object->addComponent<TimelineController>();
  controller->pd = player;
  // Fresh data per director, so controllers on the same timeline do not share records.
  controller->data = &newData(asset.name() + "_Data");
  return *controller;
}

std::vector<std::string> TimelineBindingsTest::trackNames(const TimelineAsset& asset) {
  std::vector<std::string> names;
  for (const auto& track : asset.tracks) names.push_back(track->name());
  return names;
}

} // namespace zoq::game::timeline_test
