/*
 * Builds the scenes of a project's build list into a world, walks what was loaded and collects
 * mistakes as findings, each with a file and a JSON pointer. run() takes the scenes first, then
 * the world's assets, then the finish checks. walkObject, walkInstance and walkValue descend
 * through components, fields, lists, records and owned objects, and keep file_ and pointer_ in
 * step with the value at hand, because the places given to checks are made from them. The checks
 * live in process-wide tables filled by the register functions, so registration has to come before
 * the run.
 */
#include "zoq/engine/reflect/content_check.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/reflect/content.hpp"
#include "zoq/engine/reflect/reflection.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>
#include <tuple>

namespace zoq {
namespace {

// A check tied to a type. walkInstance runs it on an instance when the instance's type passes isA
// for this one, so one entry for a base type also covers the types derived from it.
struct TypeCheck {
  const TypeInfo* type;
  ContentCheck check;
};
// A check tied to one operation. checkCall matches the receiver with isA and the method by its
// exact text, including case.
struct MethodCheck {
  const TypeInfo* type;
  std::string method;
  CallCheck check;
};

// The table is a function-local static, so it is constructed on first use and can be filled from
// static initialisers of other source files, whatever order those run in.
std::vector<TypeCheck>& typeChecks() {
  static std::vector<TypeCheck> checks;
  return checks;
}
std::vector<MethodCheck>& callChecks() {
  static std::vector<MethodCheck> checks;
  return checks;
}
std::vector<FinishCheck>& finishChecks() {
  static std::vector<FinishCheck> checks;
  return checks;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes from 0x80 up.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

/// Whether walkValue can find anything to check in a value of this codec: an event list, a list
/// of anything but plain values, a record or an owned object.
bool mayHoldChecks(const ValueCodec& codec) {
  // Codecs are compared by address, here and in walkValue, so an event list is recognised only
  // through the codec object that codecOf returns.
  if (&codec == &codecOf<EventList>()) return true;
  const ValueShape& shape = codec.shape;
  // walkInstance skips a field when this function returns false, so walkValue never sees it. A new
  // kind of walkable value therefore has to be added in both places.
  if (shape.item != nullptr) {
    const ValueCodec& item = *shape.item();
    return item.shape.item != nullptr || item.shape.type != nullptr || &item == &codecOf<EventList>();
  }
  if (shape.type == nullptr) return false;
  const std::string_view kind(codec.kind);
  return kind == "record" || (kind == "object" && shape.object != nullptr);
}

// Appends one key as a JSON pointer segment: "a/b~c" becomes "a~1b~0c". Each input character is
// replaced once, so the "~" of an escape already written is not escaped again.
void appendEscaped(std::string& out, std::string_view key) {
  // One pass over the key: find_first_of with a set searches the set once per character of it.
  if (std::none_of(key.begin(), key.end(), [](char ch) { return ch == '~' || ch == '/'; })) {
    out += key;
    return;
  }
  for (char ch : key) {
    if (ch == '~')
      out += "~0";
    else if (ch == '/')
      out += "~1";
    else
      out += ch;
  }
}

std::string escapePointer(std::string_view key) {
  std::string out;
  appendEscaped(out, key);
  return out;
}

// Names what an argument holds, in the same words kindText uses for what an operation takes, so
// that both halves of "takes an integer, not a text" match.
std::string argText(const EventArg& arg) {
  return std::visit(
      [](const auto& value) -> std::string {
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, std::monostate>) return "no argument";
        else if constexpr (std::is_same_v<V, bool>) return "a bool";
        else if constexpr (std::is_same_v<V, std::int64_t>) return "an integer";
        else if constexpr (std::is_same_v<V, double>) return "a number";
        else if constexpr (std::is_same_v<V, std::string>) return "a text";
        else return "an object";
      },
      arg);
}

const char* kindText(ArgKind kind) {
  switch (kind) {
  case ArgKind::None: return "no argument";
  case ArgKind::Bool: return "a bool";
  case ArgKind::Int: return "an integer";
  case ArgKind::Float: return "a number";
  case ArgKind::String: return "a text";
  case ArgKind::Object: return "an object";
  }
  // Reached only when the value is none of the listed enumerators; the switch has no default.
  return "?";
}

/// Whether a call's argument converts to what the operation takes (as the call's conversion does).
bool argumentFits(ArgKind kind, const EventArg& arg) {
  switch (kind) {
  // An operation without an argument accepts whatever is given here. checkEventList tests that
  // case first and turns a surplus argument into a warning.
  case ArgKind::None: return true;
  case ArgKind::Bool: return std::holds_alternative<bool>(arg);
  // Int takes no double, not even a whole one: 3.0 in a file is read as a double and is refused
  // here, while Float accepts both 3.0 and 3.
  case ArgKind::Int: return std::holds_alternative<std::int64_t>(arg);
  case ArgKind::Float: return std::holds_alternative<double>(arg) || std::holds_alternative<std::int64_t>(arg);
  case ArgKind::String: return std::holds_alternative<std::string>(arg);
  case ArgKind::Object:
    // A null argument counts as an empty object reference, so it fits an operation that takes an
    // object.
    return std::holds_alternative<Handle<Object>>(arg) || std::holds_alternative<std::monostate>(arg);
  }
  return false;
}

/// Edit distance, for "did you mean" hints.
std::size_t distance(std::string_view a, std::string_view b) {
  // Only one row of the edit-distance table is kept. Before round i, row[j] is the distance
  // between the first i - 1 characters of a and the first j of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the old value of row[j - 1], which the loop has overwritten by the time it is needed
    // for a substitution.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      // The three candidates are a deletion, an insertion and a substitution. Letters that differ
      // only in case cost nothing, so "play" and "Play" are at distance 0.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

} // namespace

// Looks for the operation closest to a misspelt name, from the type itself up through its bases.
// The result is empty when nothing is close enough, and the caller then leaves the hint out.
std::string nearestOperation(const TypeInfo& type, std::string_view name) {
  std::string best;
  // A typo or another case, not another name: one edit per four letters at most.
  std::size_t bestDistance = std::max<std::size_t>(1, name.size() / 4) + 1;
  for (const TypeInfo* t = &type; t != nullptr; t = t->base()) {
    for (const MethodInfo& method : t->ownMethods()) {
      const std::size_t d = distance(method.name, name);
      // The limit starts one above the largest distance allowed. A name of 8 letters gives 3, so
      // two edits pass; a name of 3 letters gives 2, so one edit passes. On a tie the first one
      // found stays, which favours the more derived type.
      if (d < bestDistance) {
        bestDistance = d;
        best = method.name;
      }
    }
  }
  return best;
}

// size_ takes the length before anything is appended, and with it the point to which the pointer
// can be cut back. Nested segments must therefore end in the reverse of the order they began.
ContentChecker::Segment::Segment(std::string& pointer, std::string_view key) : pointer_(pointer), size_(pointer.size()) {
  pointer_ += '/';
  appendEscaped(pointer_, key);
}

ContentChecker::Segment::Segment(std::string& pointer, std::size_t index) : pointer_(pointer), size_(pointer.size()) {
  // Room for the slash and the 20 digits of the largest 64-bit index, so the conversion cannot run
  // out of space and no temporary string is made.
  std::array<char, 24> digits{};
  digits[0] = '/';
  const auto end = std::to_chars(digits.data() + 1, digits.data() + digits.size(), index).ptr;
  pointer_.append(digits.data(), end);
}

const char* findingLevelName(FindingLevel level) { return level == FindingLevel::Error ? "error" : "warning"; }

// Returns a new place one step deeper and leaves this one unchanged, so several places can be
// derived from the same parent.
ContentPlace ContentPlace::at(std::string_view key) const { return {file, pointer + "/" + escapePointer(key)}; }
ContentPlace ContentPlace::at(std::size_t index) const { return {file, pointer + "/" + std::to_string(index)}; }

// Registering the same pair again has no effect, so a check does not run twice on one instance.
// The same check may still be registered for several types.
void registerContentCheck(const TypeInfo& type, ContentCheck check) {
  for (const TypeCheck& known : typeChecks())
    if (known.type == &type && known.check == check) return;
  typeChecks().push_back({&type, check});
}

void registerCallCheck(const TypeInfo& type, std::string method, CallCheck check) {
  for (const MethodCheck& known : callChecks())
    if (known.type == &type && known.method == method && known.check == check) return;
  callChecks().push_back({&type, std::move(method), check});
}

void registerFinishCheck(FinishCheck check) {
  if (std::find(finishChecks().begin(), finishChecks().end(), check) == finishChecks().end())
    finishChecks().push_back(check);
}

// Walks from the object up to its root and puts each name in front, which gives "/Root/Child" for
// a child of a root object.
std::string scenePath(const GameObject& object) {
  std::string path;
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent())
    path.insert(0, "/" + t->gameObject().name());
  return path;
}

// Resolves a path such as "/Root/Child", with or without the leading slash. An empty path, or a
// lone "/", finds nothing.
GameObject* findInScene(const Scene& scene, std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  const std::size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (GameObject* root : scene.roots()) {
    if (root->name() != rootName) continue;
    if (rest.empty()) return root;
    // When the rest of the path is not found below this root the loop goes on, because several
    // roots may share a name and a later one may have the child.
    if (Transform* found = root->transform().find(rest)) return &found->gameObject();
  }
  return nullptr;
}

ContentChecker::ContentChecker(Project& project, World& world) : project_(project), world_(world) {}

// The objects were built into the world, so they are removed from it here. A destructor's body
// runs before its members are destroyed, so the scenes in built_ still exist during these calls.
ContentChecker::~ContentChecker() {
  for (const std::unique_ptr<Scene>& scene : built_) world_.destroySceneObjects(*scene);
}

void ContentChecker::report(const ContentPlace& place, FindingLevel level, std::string message) {
  findings_.push_back(Finding{place.file, place.pointer, level, std::move(message)});
}

std::vector<Finding> ContentChecker::findings() const {
  // One mistake seen from two places (a template named twice) is one finding: the first.
  std::vector<Finding> sorted;
  // The tuples hold views into findings_, which this const method does not change, so they stay
  // valid without copying text.
  std::set<std::tuple<std::string_view, std::string_view, FindingLevel, std::string_view>> seen;
  for (const Finding& finding : findings_)
    if (seen.emplace(finding.file, finding.place, finding.level, finding.message).second) sorted.push_back(finding);
  // Sorts by file only. The sort is stable, so findings within one file keep the order in which
  // the walk reported them.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Finding& a, const Finding& b) { return a.file < b.file; });
  return sorted;
}

// Finds a scene by name without regard to case, among those that were built. A scene that failed
// to build is absent here, though inBuildList still reports its name as present.
Scene* ContentChecker::scene(std::string_view name) const {
  const std::string wanted = lower(name);
  for (Scene* scene : sceneList_)
    if (lower(scene->name()) == wanted) return scene;
  return nullptr;
}

bool ContentChecker::inBuildList(std::string_view name) const {
  const std::string wanted = lower(name);
  for (const BuildScene& entry : project_.settings().scenes)
    if (lower(entry.name) == wanted) return true;
  return false;
}

std::string ContentChecker::buildListText() const {
  std::string text;
  for (const BuildScene& entry : project_.settings().scenes) text += (text.empty() ? "" : ", ") + entry.name;
  return text;
}

void ContentChecker::buildScenes() {
  const std::vector<BuildScene>& entries = project_.settings().scenes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The scene gets its position in the build list, so a scene that fails to build does not shift
    // the numbers of those after it.
    auto scene = std::make_unique<Scene>(entries[i].name, entries[i].path, static_cast<int>(i));
    try {
      project_.buildScene(entries[i], *scene, world_);
    } catch (const ContentError& e) {
      // Reading may have stopped halfway, so the objects already created are removed before the
      // scene itself goes. The error becomes a finding at the place the reader named, and the
      // other scenes are still built.
      world_.destroySceneObjects(*scene);
      findings_.push_back(Finding{e.file(), e.place(), FindingLevel::Error, e.message()});
      continue;
    }
    sceneList_.push_back(scene.get());
    built_.push_back(std::move(scene));
  }
}

void ContentChecker::run() {
  buildScenes();
  for (std::size_t i = 0; i < built_.size(); ++i) {
    const Scene& scene = *built_[i];
    // The name the scene reader gives the file: its path as the build list has it, made plain.
    file_ = std::filesystem::path(scene.path()).lexically_normal().generic_string();
    pointer_ = "/objects";
    std::size_t index = 0;
    for (const GameObject* root : scene.roots()) {
      const Segment segment(pointer_, index++);
      walkObject(*root);
    }
  }
  // Templates and data assets the scenes named; checks may load more (by index: the list grows).
  const std::vector<Object*>& assets = world_.assets().all();
  for (std::size_t i = 0; i < assets.size(); ++i) {
    Object* asset = assets[i];
    file_ = world_.assets().pathOf(*asset);
    // Without a path there is no file to name in a finding, so such an asset is skipped.
    if (file_.empty()) continue;
    if (const auto* root = objectCast<GameObject>(asset)) {
      pointer_ = "/template";
      walkObject(*root);
    } else if (asset->type().isAsset()) {
      pointer_.clear();
      walkInstance(asset->type(), static_cast<const void*>(asset));
    }
  }
  // These run after all scenes and assets have been walked, so a finish check can judge what the
  // other checks gathered along the way.
  for (FinishCheck check : finishChecks()) guarded([&] { check(*this); });
}

void ContentChecker::walkObject(const GameObject& object) {
  {
    const Segment components(pointer_, "components");
    std::size_t index = 0;
    for (const std::unique_ptr<Component>& component : object.components()) {
      // The transform is skipped before the index is raised, so that the numbers match the
      // component list in the file: the first component listed there is 0.
      if (component.get() == static_cast<const Component*>(&object.transform())) continue; // not listed in files
      const Segment segment(pointer_, index++);
      // The pointer is converted to Object before it becomes void, because converting from another
      // base could give a different address. The asset and owned-object calls pass an Object
      // address as well.
      walkInstance(component->type(), static_cast<const void*>(static_cast<const Object*>(component.get())));
    }
  }
  const Segment children(pointer_, "children");
  std::size_t child = 0;
  for (const Transform* t : object.transform().children()) {
    const Segment segment(pointer_, child++);
    walkObject(t->gameObject());
  }
}

// Runs the checks that apply to the whole instance, then descends into its fields. The instance
// must be of the given type, since the fields are reached through an untyped pointer.
void ContentChecker::walkInstance(const TypeInfo& type, const void* instance) {
  for (const TypeCheck& check : typeChecks())
    if (type.isA(*check.type)) guarded([&] { check.check(*this, instance, ContentPlace{file_, pointer_}); });
  type.forEachField([&](const FieldInfo& field) {
    if (!mayHoldChecks(*field.codec)) return; // most fields are plain values: no place made for them
    const Segment segment(pointer_, field.name);
    // The accessor takes a mutable pointer; the const is cast away to get the field's address, and
    // the walk passes it on as const again.
    walkValue(*field.codec, field.access(const_cast<void*>(instance)));
  });
}

// Dispatches on the codec's shape: event list, list, record or owned object. Any other value ends
// the descent without a finding.
void ContentChecker::walkValue(const ValueCodec& codec, const void* value) {
  if (&codec == &codecOf<EventList>()) {
    checkEventList(*static_cast<const EventList*>(value), ContentPlace{file_, pointer_});
    return;
  }
  const ValueShape& shape = codec.shape;
  if (shape.item != nullptr) {
    const ValueCodec& item = *shape.item();
    // Lists of plain values hold nothing to walk.
    if (item.shape.item == nullptr && item.shape.type == nullptr && &item != &codecOf<EventList>()) return;
    const std::size_t count = shape.size(value);
    for (std::size_t i = 0; i < count; ++i) {
      const Segment segment(pointer_, i);
      walkValue(item, shape.at(value, i));
    }
  } else if (shape.type != nullptr && std::string_view(codec.kind) == "record") {
    walkInstance(shape.type(), value);
  } else if (shape.object != nullptr && std::string_view(codec.kind) == "object") {
    // An owned object is walked by its actual type, not the type the field declares, so that
    // fields and checks of a derived type are included. An empty owner is passed over.
    if (const Object* owned = shape.object(value)) walkInstance(owned->type(), static_cast<const void*>(owned));
  }
}

// Resolves each call the way invokeCall does at run time, but reports what fails and moves on to
// the next call instead of throwing. Changes to how invokeCall finds its receiver belong here too.
void ContentChecker::checkEventList(const EventList& list, const ContentPlace& place) {
  for (std::size_t i = 0; i < list.calls.size(); ++i) {
    const EventCall& call = list.calls[i];
    const ContentPlace at = place.at(i);
    const GameObject* target = call.target.get();
    if (target == nullptr) {
      error(at.at("target"), "the call has no target object");
      continue;
    }
    const Object* receiver = target;
    // An empty component name, or either spelling of GameObject, addresses the target object
    // itself, so no component is looked up.
    if (!call.component.empty() && call.component != "GameObject" && call.component != "zoq::GameObject") {
      const TypeInfo* type = TypeRegistry::find(call.component);
      if (type == nullptr) {
        error(at.at("component"), "unknown component type '" + call.component + "'");
        continue;
      }
      if (!type->isComponent()) {
        error(at.at("component"), "'" + call.component + "' is not a component type");
        continue;
      }
      receiver = target->getComponent(*type);
      if (receiver == nullptr) {
        error(at.at("component"), "the object at '" + scenePath(*target) + "' has no " + type->name() + " component");
        continue;
      }
    }
    const TypeInfo& type = receiver->type();
    const MethodInfo* method = type.findMethod(call.method);
    if (method == nullptr) {
      const std::string hint = nearestOperation(type, call.method);
      error(at.at("method"), type.name() + " has no operation '" + call.method + "'" +
                                 (hint.empty() ? std::string() : " (did you mean '" + hint + "'?)"));
      continue;
    }
    // A surplus argument is only a warning, so the call still goes on to the registered checks. A
    // wrong argument is an error and ends the work on this call.
    if (method->arg == ArgKind::None && !std::holds_alternative<std::monostate>(call.arg)) {
      warning(at.at("arg"), type.name() + "." + method->name + " takes no argument; " + argText(call.arg) +
                                " is ignored");
    } else if (!argumentFits(method->arg, call.arg)) {
      error(at.at("arg"), type.name() + "." + method->name + " takes " + kindText(method->arg) + ", not " +
                              argText(call.arg));
      continue;
    }
    checkCall(type, call, at);
  }
}

void ContentChecker::checkCall(const TypeInfo& receiver, const EventCall& call, const ContentPlace& place) {
  for (const MethodCheck& check : callChecks())
    if (receiver.isA(*check.type) && check.method == call.method) guarded([&] { check.check(*this, call, place); });
}

void ContentChecker::guarded(FunctionRef<void()> check) {
  // A check that throws (content it did not expect) reports at the place it was given and the walk
  // goes on: one bad value must not hide the rest.
  const ContentPlace place{file_, pointer_};
  try {
    check();
  } catch (const ContentError& e) {
    // ContentError derives from std::runtime_error, so its handler has to come first; it keeps the
    // more exact file and place that the error carries.
    findings_.push_back(Finding{e.file(), e.place(), FindingLevel::Error, e.message()});
  } catch (const std::exception& e) {
    error(place, std::string("the check failed: ") + e.what());
  }
}

} // namespace zoq
