/*
 * Gives story tests a world whose levels come from callbacks in code, plus helpers for the
 * players, chapters and step descriptions they combine. The constructor installs the level source
 * first; addLevels then grows the build list from which scenes can be loaded, and each build is
 * logged with its frame and name. Tests advance time through runUntil and compare plain lists of
 * scene names or log lines. The destructor clears the chapter events, which are shared by the
 * whole process.
 */
#include "story_fixture.hpp"

#include <algorithm>
#include <memory>
#include <string_view>

namespace zoq::game::story_test {

ZOQ_DEFINE_TYPE(CountingInit, "zoq::game::story_test::CountingInit") {}
ZOQ_DEFINE_TYPE(StoryObjectTrack, "zoq::game::story_test::StoryObjectTrack") {}

void LevelSource::buildScene(const BuildScene& entry, Scene& scene, World& world) {
  // Noted before the builder is looked up, so a level without a builder is still logged and simply
  // stays empty.
  builds.push_back({world.time().frameCount, entry.name});
  if (auto it = builders.find(entry.name); it != builders.end()) it->second(scene, world);
}

std::vector<std::string> LevelSource::builtNames() const {
  std::vector<std::string> out;
  for (const Build& b : builds) out.push_back(b.scene);
  return out;
}

StoryTest::StoryTest() {
  (void)CountingInit::staticType();
  (void)StoryObjectTrack::staticType();
  world().scenes().setSource(&source_);
  // The first loaded scene: the chapter's scene clean-up never unloads it.
  (void)testScene();
}

StoryTest::~StoryTest() {
  // These events are static, so a handler left by one test would still be called in the next,
  // after the objects it captured are gone.
  Chapter::OnStepStartedEvent.clear();
  Chapter::OnStepFinishedEvent.clear();
}

void StoryTest::addLevels(std::initializer_list<std::string> names) {
  // Names accumulate across calls and the whole list is handed over again: adding A, then B,
  // leaves both, with paths scenes/A.json and scenes/B.json.
  for (const std::string& name : names) buildList_.push_back(BuildScene{name, "scenes/" + name + ".json"});
  world().scenes().setBuildList(buildList_);
}

LevelManager& StoryTest::levels() {
  LevelManager* manager = LevelManager::Instance();
  EXPECT_NE(manager, nullptr);
  manager->Init();
  return *manager;
}

bool StoryTest::runUntil(const std::function<bool()>& done, int limit) {
  // The condition is tested before each frame, so one that already holds costs no frame. The final
  // test covers the last frame: a limit of 2 gives test, run, test, run, test.
  for (int i = 0; i < limit; ++i) {
    if (done()) return true;
    run();
  }
  return done();
}

std::vector<std::string> StoryTest::loadedScenes() {
  std::vector<std::string> out;
  for (Scene* scene : world().scenes().loadedScenes()) out.push_back(scene->sceneName());
  return out;
}

TimelinePlayer& StoryTest::player(const std::string& name, double duration, WrapMode wrap, bool playing, Scene* scene) {
  auto asset = std::make_unique<TimelineAsset>();
  asset->fixedDuration = duration;
  asset->setName(name + "_timeline");
  auto* timeline = static_cast<TimelineAsset*>(
      world().assets().add("timelines/story" + std::to_string(++timelines_) + ".json", std::move(asset)));
  GameObject* object = world().createGameObject(name, scene != nullptr ? scene : &testScene());
  auto* director = object->addComponent<TimelinePlayer>();
  director->playOnAwake = false;
  director->wrapMode = wrap;
  director->playableAsset = timeline;
  if (playing) director->play();
  return *director;
}

Chapter& StoryTest::chapter(std::vector<ChapterStepConfig> steps, const std::string& name, bool init) {
  GameObject* object = world().createGameObject(name, &testScene());
  auto* chapter = object->addComponent<Chapter>();
  // Steps go in before Init. With init false the caller gets a chapter that has its steps but has
  // not been initialised.
  chapter->stepConfigs = std::move(steps);
  if (init) chapter->Init();
  return *chapter;
}

ChapterStepConfig StoryTest::step(types type, bool wait) {
  ChapterStepConfig config;
  config.type = type;
  config.waitCompleteBeforeContinue = wait;
  return config;
}

ChapterStepConfig StoryTest::load(std::vector<std::string> ids, bool wait) {
  ChapterStepConfig config = step(types::LOAD_LEVELS, wait);
  config.levelIDs = std::move(ids);
  return config;
}

ChapterStepConfig StoryTest::unload(std::vector<std::string> ids, bool wait) {
  ChapterStepConfig config = step(types::UNLOAD_LEVELS, wait);
  config.levelIDs = std::move(ids);
  return config;
}

ChapterStepConfig StoryTest::play(TimelinePlayer& director, bool wait) {
  ChapterStepConfig config = step(types::PLAY_TIMELINES, wait);
  config.playableDirector = &director;
  return config;
}

std::vector<std::string> StoryTest::linesStartingWith(std::initializer_list<const char*> prefixes) const {
  std::vector<std::string> out;
  for (const std::string& line : messages()) {
    for (const char* prefix : prefixes) {
      if (std::string_view(line).starts_with(prefix)) {
        out.push_back(line);
        // Stops at the first match, so a line that fits two prefixes is listed once.
        break;
      }
    }
  }
  return out;
}

} // namespace zoq::game::story_test
