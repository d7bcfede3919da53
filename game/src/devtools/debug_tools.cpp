/*
 * Gathers small aids for moving through scenes and loading them with objects by hand.
 * ScenesLauncher survives scene changes and steps sceneIndex through the build list by key, with
 * its on-screen hints following the same limits as the keys. Benchmark draws a button per object
 * and clones the latest copy on each press, keeping objects and compteurs in step by index.
 * GetName fills its label once from the examples list found two levels up the hierarchy.
 */
#include "zoq/game/devtools/debug_tools.hpp"

#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/ui/overlay.hpp"
#include "zoq/engine/ui/screen.hpp"
#include "zoq/engine/ui/ui.hpp"

namespace zoq::game {

ZOQ_DEFINE_TYPE(ScenesLauncher, "zoq::game::ScenesLauncher") { t.field<&ScenesLauncher::sceneIndex>("sceneIndex"); }

ZOQ_DEFINE_TYPE(Benchmark, "zoq::game::Benchmark") {
  t.field<&Benchmark::objects>("objects");
  t.field<&Benchmark::compteurs>("compteurs");
}

ZOQ_DEFINE_RECORD(ExamplesController::Example, "zoq::game::ExamplesController::Example") {
  t.field<&ExamplesController::Example::name>("name");
}

ZOQ_DEFINE_TYPE(ExamplesController, "zoq::game::ExamplesController") {
  t.field<&ExamplesController::examples>("examples");
}

ZOQ_DEFINE_TYPE(GetName, "zoq::game::GetName") { t.field<&GetName::m_Index>("m_Index"); }

ZOQ_DEFINE_TYPE(ThisIsComment, "zoq::game::ThisIsComment") { t.field<&ThisIsComment::Notes>("Notes"); }

ZOQ_DEFINE_TYPE(FPSLogger, "zoq::game::FPSLogger") {}

ZOQ_DEFINE_TYPE(FPSLoggerEnabler, "zoq::game::FPSLoggerEnabler") {}

namespace {
constexpr float kCloneSpacing = 0.25f;
} // namespace

void ScenesLauncher::start() {
  // The scene is loaded in Single mode, which would otherwise destroy this object along with the
  // scene it came from.
  gameObject().world().dontDestroyOnLoad(&gameObject());
  // Stepping before the first load means a sceneIndex of 0 opens build index 1.
  ++sceneIndex;
  load(sceneIndex);
}

void ScenesLauncher::update() {
  const Input& input = gameObject().world().input();
  if (input.getKeyDown("l")) {
    // Index 1 is the lowest that L can reach, so the scene at 0 is not entered again this way.
    if (sceneIndex < 2) return;
    --sceneIndex;
    load(sceneIndex);
  }
  const int count = static_cast<int>(gameObject().world().scenes().buildList().size());
  // The next index must still be in the list: with 5 scenes, M works up to index 3 and loads 4.
  if (input.getKeyDown("m") && sceneIndex <= count - 2) {
    ++sceneIndex;
    load(sceneIndex);
  }
}

void ScenesLauncher::load(int buildIndex) {
  SceneManager& scenes = gameObject().world().scenes();
  const auto list = scenes.buildList();
  // The check covers start, which steps the index without looking at the list. The caller has
  // already changed sceneIndex by then, and a refusal here does not put it back.
  if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
    log::warning("ScenesLauncher: no scene at build index " + std::to_string(buildIndex));
    return;
  }
  scenes.loadScene(list[static_cast<std::size_t>(buildIndex)].name, LoadSceneMode::Single);
}

void ScenesLauncher::onGUI() {
  World& world = gameObject().world();
  const int count = static_cast<int>(world.scenes().buildList().size());
  std::string name;
  // The name stays empty while no loaded scene has this build index.
  for (const Scene* scene : world.scenes().loadedScenes())
    if (scene->buildIndex() == sceneIndex) name = scene->name();
  std::string text = "current scene : " + std::to_string(sceneIndex) + "\n" + name + "\n";
  if (sceneIndex >= 2) text += "L : load Previous scene";
  // The line break is added whether or not the hint is, so the M hint stays on its own row when
  // the L hint is absent.
  text += "\n";
  if (sceneIndex < count - 1) text += "M : load Next Scene";
  text += "\n";
  const float width = static_cast<float>(Screen::of(world).width());
  gui::textArea(Rect{width - 200.0f, 0.0f, 200.0f, 100.0f}, text);
}

// Counts start at 1 because the original object is counted too. After three presses the label ends
// in "(4)".
void Benchmark::start() { compteurs.insert(compteurs.end(), objects.size(), 1); }

void Benchmark::onGUI() {
  World& world = gameObject().world();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    GameObject* object = objects[i].get();
    // Objects added to the list after start get their counter here, before the label reads it.
    if (i >= compteurs.size()) compteurs.push_back(1);
    const std::string label =
        "Add " + (object != nullptr ? object->name() : std::string()) + "(" + std::to_string(compteurs[i]) + ")";
    // The button is drawn first and the null test comes second, so an empty slot still shows a
    // button, but pressing it does nothing.
    if (!gui::button(Rect{0.0f, 50.0f * static_cast<float>(i), 300.0f, 50.0f}, label) || object == nullptr) continue;
    const Vector3 position = object->transform().position() + Vector3(-kCloneSpacing, 0.0f, 0.0f);
    const Quaternion rotation = object->transform().rotation();
    GameObject* clone = world.instantiate(*object);
    clone->transform().setPosition(position);
    clone->transform().setRotation(rotation);
    clone->setName(object->name());
    // The clone takes over the slot, so the next press copies from it and the copies form a row.
    // An original at x = 2 gives clones at 1.75, then 1.5.
    objects[i] = Handle<GameObject>(clone);
    ++compteurs[i];
  }
}

void GetName::start() {
  const Transform* parent = gameObject().transform().parent();
  // The browser must sit exactly two levels up. With any link missing, the label keeps the text it
  // had.
  const Transform* grandparent = parent != nullptr ? parent->parent() : nullptr;
  const ExamplesController* browser =
      grandparent != nullptr ? grandparent->gameObject().getComponent<ExamplesController>() : nullptr;
  if (browser == nullptr) return;
  if (m_Index < 0 || m_Index >= static_cast<int>(browser->examples.size())) {
    log::warning("GetName: the examples browser has no example " + std::to_string(m_Index));
    return;
  }
  if (Text* text = gameObject().getComponent<Text>())
    text->text = browser->examples[static_cast<std::size_t>(m_Index)].name;
}

} // namespace zoq::game
