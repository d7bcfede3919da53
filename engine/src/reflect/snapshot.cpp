/*
 * Turns the state of a world into JSON text: frame times, then the loaded scenes and the
 * kept-alive scene as trees of game objects, then a run of named sections. Each section comes from
 * a callback in a process-wide table that other subsystems extend or override, so a section has to
 * be registered before the snapshot that should show it. One short-lived writer walks the world
 * and shares its JSON writer and write context with the field code and the callbacks. References
 * to objects become readable text, and how much of the path they carry depends on the scene being
 * written at that moment.
 */
#include "zoq/engine/reflect/snapshot.hpp"

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/localization/localization.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"

#include <utility>
#include <vector>

namespace zoq {
namespace {

// One top-level key of the document and the callback for its value. The key is already written
// when the callback runs, so the callback must write exactly one JSON value, even if it has
// nothing to report.
struct Section {
  std::string name;
  SnapshotSectionWriter writer;
};

// Placeholder for a section whose value is an object; it writes {} because a key without a value
// would break the document.
void writeEmptyObject(World&, JsonWriter& writer, WriteContext&) {
  writer.beginObject();
  writer.endObject();
}

// The same for a section whose value is a list, so a reader finds [] and can loop over it without
// a special case.
void writeEmptyList(World&, JsonWriter& writer, WriteContext&) {
  writer.beginArray();
  writer.endArray();
}

void writeLocalization(World& world, JsonWriter& writer, WriteContext&) {
  const Localization& localization = world.localization();
  writer.beginObject();
  writer.key("locales");
  writer.beginArray();
  for (const Locale* locale : localization.locales()) writer.value(locale->code);
  writer.endArray();
  writer.key("selected");
  // No selection is written as null, which keeps it distinct from a locale whose code is empty.
  if (localization.selected() == nullptr)
    writer.null();
  else
    writer.value(localization.selectedCode());
  writer.key("hasSettings");
  writer.value(localization.hasSettings());
  writer.endObject();
}

void writeHeadset(World& world, JsonWriter& writer, WriteContext&) {
  const Headset& headset = world.headset();
  writer.beginObject();
  writer.key("present");
  writer.value(headset.present());
  writer.key("inputFocus");
  writer.value(headset.hasInputFocus());
  writer.key("vrFocus");
  writer.value(headset.hasVrFocus());
  writer.key("runtimeName");
  writer.value(headset.runtimeName());
  writer.key("eyeTextureResolutionScale");
  writer.value(headset.eyeTextureResolutionScale());
  writer.key("recenterCount");
  writer.value(headset.recenterCount());
  writer.endObject();
}

// The sections in document order. Subsystems that do not exist yet have placeholders, so the
// document keeps its shape as they arrive.
std::vector<Section>& sections() {
  // Never destroyed, as every process-wide table a world reaches.
  static std::vector<Section>& table = *new std::vector<Section>([] {
    // Runs once, on the first call to sections(). Registration goes through sections() as well, so
    // these entries come first however early a subsystem registers.
    std::vector<Section> t;
    t.push_back({"localization", &writeLocalization});
    t.push_back({"headset", &writeHeadset});
    // A placeholder gives way when a subsystem registers under the same name: the writer is
    // swapped and the position stays.
    t.push_back({"globalShaderProperties", &writeEmptyObject});
    t.push_back({"lightmaps", &writeEmptyList});
    t.push_back({"lightProbes", &writeEmptyList});
    t.push_back({"renderSettings", &writeEmptyObject});
    t.push_back({"qualitySettings", &writeEmptyObject});
    t.push_back({"audioMixers", &writeEmptyObject});
    t.push_back({"timelinePlayers", &writeEmptyList});
    return t;
  }());
  return table;
}

// Supplies the text for object references met while fields are written. It remembers the scene
// being written, so that references within that scene can leave out the scene name.
class SnapshotReferences final : public ReferenceWriter {
public:
  explicit SnapshotReferences(World& world) : world_(world) {}

  std::string referenceText(const Object& object) override { return snapshotReferenceText(world_, object, scene_); }
  // Call this before writing the objects of a scene. With null, every reference to an object in a
  // scene carries the scene's name.
  void setScene(const Scene* scene) { scene_ = scene; }

private:
  World& world_;
  const Scene* scene_ = nullptr;
};

// Good for one snapshot: write() takes the finished text out of the JSON writer at the end.
class SnapshotWriter {
public:
  // The context holds a pointer to this object's own references_ member, so a copy of the writer
  // would still point into the object it was copied from.
  explicit SnapshotWriter(World& world) : world_(world), references_(world), context_{&references_} {}

  std::string write() {
    const Time& time = world_.time();
    writer_.beginObject();
    writer_.key("frame");
    writer_.value(static_cast<std::int64_t>(time.frameCount));
    writer_.key("time");
    writer_.value(time.time);
    writer_.key("unscaledTime");
    writer_.value(time.unscaledTime);
    writer_.key("timeScale");
    writer_.value(time.timeScale);

    SceneManager& scenes = world_.scenes();
    writer_.key("activeScene");
    if (const Scene* active = scenes.activeScene())
      writer_.value(active->sceneName());
    else
      writer_.null();
    writer_.key("scenes");
    writer_.beginArray();
    for (const Scene* scene : scenes.loadedScenes()) writeScene(*scene);
    writer_.endArray();
    // Kept-alive objects get the same form as a loaded scene but under a key of their own, so they
    // are not mistaken for an entry of "scenes".
    writer_.key("keptAlive");
    writeScene(scenes.keptAliveScene());
    // Sections belong to no single scene. Without this reset, references to kept-alive objects
    // would appear there without their scene name.
    references_.setScene(nullptr);

    for (const Section& section : sections()) {
      writer_.key(section.name);
      section.writer(world_, writer_, context_);
    }
    writer_.endObject();
    std::string text = writer_.take();
    text.push_back('\n');
    return text;
  }

private:
  void writeScene(const Scene& scene) {
    // This has to come before any object is written, since component fields further down may refer
    // to objects in this scene or another.
    references_.setScene(&scene);
    writer_.beginObject();
    writer_.key("name");
    writer_.value(scene.sceneName());
    writer_.key("path");
    writer_.value(scene.path());
    writer_.key("buildIndex");
    writer_.value(scene.buildIndex());
    writer_.key("objects");
    writer_.beginArray();
    for (const GameObject* root : scene.roots()) writeObject(*root);
    writer_.endArray();
    writer_.endObject();
  }

  // Writes the object's own state, its transform and its components, then calls itself for each
  // child. The recursion goes as deep as the hierarchy, and inactive objects are written as well.
  void writeObject(const GameObject& object) {
    writer_.beginObject();
    writer_.key("name");
    writer_.value(object.name());
    writer_.key("active");
    writer_.value(object.activeSelf());
    writer_.key("activeInHierarchy");
    writer_.value(object.activeInHierarchy());
    writer_.key("layer");
    writer_.value(object.layer());
    writer_.key("tag");
    writer_.value(object.tag());

    const Transform& transform = object.transform();
    writer_.key("transform");
    writer_.beginObject();
    // These values are relative to the parent, so moving a parent changes its own entry and leaves
    // those of its children as they were.
    writeVector("position", transform.localPosition());
    writeVector("rotation", transform.localEulerAngles());
    writeVector("scale", transform.localScale());
    writer_.endObject();

    writer_.key("components");
    writer_.beginArray();
    for (const auto& component : object.components()) {
      // The transform is written above, as in scene files.
      if (component.get() == &transform) continue;
      writeComponent(*component);
    }
    writer_.endArray();

    writer_.key("children");
    writer_.beginArray();
    for (const Transform* child : transform.children()) writeObject(child->gameObject());
    writer_.endArray();
    writer_.endObject();
  }

  void writeComponent(const Component& component) {
    // This is the component's run-time type, so fields of derived classes are included. findField
    // also searches the base types, so an "enabled" field declared in a base class counts.
    const TypeInfo& type = component.type();
    writer_.beginObject();
    writer_.key("type");
    writer_.value(type.name());
    // Behaviours persist their enabled flag as a reflected field; other components have none.
    if (component.hasEnabledFlag() && type.findField("enabled") == nullptr) {
      writer_.key("enabled");
      writer_.value(component.enabled());
    }
    writeFields(context_, writer_, type, static_cast<const Object*>(&component));
    writer_.endObject();
  }

  // Writes a named array of x, y and z, so it may only be called inside an open JSON object.
  void writeVector(std::string_view name, const Vector3& v) {
    writer_.key(name);
    // Adding 0 turns a negative zero (from rotation arithmetic) into 0, so equal poses read alike.
    writer_.beginArray();
    writer_.value(v.x + 0.0f);
    writer_.value(v.y + 0.0f);
    writer_.value(v.z + 0.0f);
    writer_.endArray();
  }

  World& world_;
  SnapshotReferences references_;
  WriteContext context_;
  JsonWriter writer_{true};
};

} // namespace

// Replaces the writer if the name exists, otherwise appends. Registering "headset" keeps second
// place, while a new name goes last. It must not be called from within a section writer, because
// appending can move the table that write() is looping over.
void registerSnapshotSection(std::string name, SnapshotSectionWriter writer) {
  for (Section& section : sections()) {
    if (section.name == name) {
      section.writer = std::move(writer);
      return;
    }
  }
  sections().push_back({std::move(name), std::move(writer)});
}

std::string writeSnapshot(World& world) { return SnapshotWriter(world).write(); }

// The cases run from the most specific to the most general. With a null scene, a zoq::Camera on an
// object with path P in scene Level gives "Level:P (Camera)"; with Level passed as the scene it
// gives "P (Camera)".
std::string snapshotReferenceText(World& world, const Object& object, const Scene* scene) {
  const TypeInfo& type = object.type();
  if (type.isComponent()) {
    const auto& component = static_cast<const Component&>(object);
    // A component is named by its game object with the short type name added, so two components of
    // the same type on one object read alike.
    return snapshotReferenceText(world, component.gameObject(), scene) + " (" + type.shortName() + ")";
  }
  if (type.kind() == TypeKind::GameObject) {
    const auto& gameObject = static_cast<const GameObject&>(object);
    // A template is named by the asset path of its root, or by the root's name if it has no asset
    // path. The root itself stops there, and an object below it adds its own path after a colon.
    if (gameObject.isTemplate()) {
      const GameObject& root = gameObject.transform().root().gameObject();
      std::string path = world.assets().pathOf(root);
      if (path.empty()) path = root.name();
      if (&root == &gameObject) return path;
      return path + ":" + gameObject.path();
    }
    const Scene* owner = gameObject.scene();
    // The scene name is left out when there is no owning scene or when the owner is the scene
    // being written.
    if (owner == nullptr || owner == scene) return gameObject.path();
    return owner->sceneName() + ":" + gameObject.path();
  }
  if (&type == &Scene::staticType()) return static_cast<const Scene&>(object).sceneName();
  // Other objects, such as assets, use their asset path; one without a path falls back to its own
  // description.
  std::string path = world.assets().pathOf(object);
  if (!path.empty()) return path;
  return object.toString();
}

} // namespace zoq
