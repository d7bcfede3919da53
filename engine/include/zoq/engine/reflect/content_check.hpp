#pragma once
// Checking a project's content without running it (`zoq check`, docs/check.md).
//
// The checker builds every scene of the build list once, detached and never activated, as a run
// does before its first frame, then walks every component, template and data asset through the
// reflection tables: records, lists and owned objects (a timeline's tracks and clips) are entered
// field by field, so new types are covered as soon as they are registered. Every event list is
// checked (target, component type, operation, argument kind). Checks of a subsystem's own content
// are added by type: a check registered for a type runs on every value of that type (or of a
// derived type) met in the walk, with the file and JSON pointer where it was read.
//
//   void checkStep(ContentChecker& checker, const void* value, const ContentPlace& place) {
//     const auto& step = *static_cast<const ChapterStepConfig*>(value);
//     ...checker.error(place.at("levelIDs").at(i), "no scene 'Gardn' in the build list");
//   }
//   registerContentCheck(ChapterStepConfig::staticType(), &checkStep);

#include "zoq/engine/core/function_ref.hpp"
#include "zoq/engine/reflect/event_list.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace zoq {

class GameObject;
class Project;
class Scene;
class TypeInfo;
class World;

enum class FindingLevel : std::uint8_t { Error, Warning };
const char* findingLevelName(FindingLevel level);

/// One mistake: `file:place: error|warning: message`.
struct Finding {
  std::string file;
  std::string place; // JSON pointer, "line L, column C", or ""
  FindingLevel level = FindingLevel::Error;
  std::string message;
};

/// Where a value was read: a project-relative file and a JSON pointer in it.
struct ContentPlace {
  std::string file;
  std::string pointer;
  [[nodiscard]] ContentPlace at(std::string_view key) const;
  [[nodiscard]] ContentPlace at(std::size_t index) const;
};

class ContentChecker {
public:
  /// `world` has the project installed; the checker builds the scenes into it.
  ContentChecker(Project& project, World& world);
  ~ContentChecker();
  ContentChecker(const ContentChecker&) = delete;
  ContentChecker& operator=(const ContentChecker&) = delete;

  /// Builds the scenes and runs every check once.
  void run();
  /// Runs the call checks registered for `method` of `receiver` (or of a base) on a call made from
  /// elsewhere (an input script), reporting at `place`.
  void checkCall(const TypeInfo& receiver, const EventCall& call, const ContentPlace& place);

  void report(const ContentPlace& place, FindingLevel level, std::string message);
  void error(const ContentPlace& place, std::string message) { report(place, FindingLevel::Error, std::move(message)); }
  void warning(const ContentPlace& place, std::string message) {
    report(place, FindingLevel::Warning, std::move(message));
  }
  /// The findings, sorted by file, then in the order they were found.
  [[nodiscard]] std::vector<Finding> findings() const;

  [[nodiscard]] Project& project() const { return project_; }
  [[nodiscard]] World& world() const { return world_; }
  /// The scenes of the build list that built, in build order.
  [[nodiscard]] std::span<Scene* const> scenes() const { return sceneList_; }
  /// A built scene by name, compared without case as scene look-ups do.
  [[nodiscard]] Scene* scene(std::string_view name) const;
  /// Whether the build list has a scene of that name (compared without case), built or not.
  [[nodiscard]] bool inBuildList(std::string_view name) const;
  /// "MainLoader, main, Garden": the build list's names, for messages.
  [[nodiscard]] std::string buildListText() const;

  /// State a check keeps across the values it sees (one per type T, made on first use).
  template <class T>
  T& state() {
    std::shared_ptr<void>& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

private:
  /// Appends a segment to the walk's JSON pointer for its lifetime.
  class Segment {
  public:
    Segment(std::string& pointer, std::string_view key);
    Segment(std::string& pointer, std::size_t index);
    ~Segment() { pointer_.resize(size_); }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

  private:
    std::string& pointer_;
    std::size_t size_;
  };

  void buildScenes();
  void guarded(FunctionRef<void()> check);
  // The walk: file_ and pointer_ are where the value being walked was read.
  void walkObject(const GameObject& object);
  void walkInstance(const TypeInfo& type, const void* instance);
  void walkValue(const ValueCodec& codec, const void* value);
  void checkEventList(const EventList& list, const ContentPlace& place);

  Project& project_;
  World& world_;
  std::vector<std::unique_ptr<Scene>> built_;
  std::vector<Scene*> sceneList_;
  std::vector<Finding> findings_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  std::string file_;
  std::string pointer_;
};

/// Runs on every value of `type` or of a derived type: `value` points to the record, or to the
/// object (an `Object*` converted to `const void*`) for components, owned objects and assets.
using ContentCheck = void (*)(ContentChecker& checker, const void* value, const ContentPlace& place);
void registerContentCheck(const TypeInfo& type, ContentCheck check);

/// Runs on every event-list call of operation `method` of `type` (or of a derived type) whose
/// target, component and operation are sound; `place` is the call's.
using CallCheck = void (*)(ContentChecker& checker, const EventCall& call, const ContentPlace& place);
void registerCallCheck(const TypeInfo& type, std::string method, CallCheck check);

/// Runs once after the walk, for checks that need everything gathered first.
using FinishCheck = void (*)(ContentChecker& checker);
void registerFinishCheck(FinishCheck check);

/// The operation of `type` (or of a base) whose name is nearest to `name` (a typo or another case),
/// or "" when none is near.
std::string nearestOperation(const TypeInfo& type, std::string_view name);

/// "/Root/Child" of a scene object.
std::string scenePath(const GameObject& object);
/// The object at a scene path ("/Root/Child") in a scene, or null.
GameObject* findInScene(const Scene& scene, std::string_view path);

} // namespace zoq
