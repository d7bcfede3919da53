#pragma once
// Keeps a timeline player's track bindings alive across additively loaded scenes.
//
// Authoring (editor tooling): every track output gets a stable name, the timeline's name + "###" +
// a number handed out by the data asset's counter; then each bound track is saved as a record (and
// as a marker on the bound object). Run time: `ResolveBindings` binds every unbound track to the
// object its record finds in the scenes loaded at that moment. Records and markers are matched to
// tracks by (timeline name, stream name).

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/timeline/timeline.hpp"
#include "zoq/game/timeline_bindings/timeline_binding.hpp"
#include "zoq/game/timeline_bindings/timeline_data.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zoq {
class Scene;
}

namespace zoq::game {

class TimelineController final : public Behaviour {
  ZOQ_OBJECT(TimelineController, Behaviour)
public:
  /// The player whose bindings are managed; its asset is the timeline.
  Handle<TimelinePlayer> pd;
  Handle<TimelineData> data;

  // Pass-through to the data asset (empty and 0 without one; writes are then dropped).
  [[nodiscard]] std::vector<std::string> SceneDependencies() const;
  void SetSceneDependencies(std::vector<std::string> scenes);
  [[nodiscard]] std::int32_t Counter() const;
  void SetCounter(std::int32_t counter);

  /// Binds every output whose track has no bound object to the first record of this timeline and
  /// stream name that finds something. Tracks already bound keep their binding; nothing else of the
  /// player changes. A matching record whose object is missing throws (Error, "Can't find object at
  /// path ..."): the pass ends there and outputs after it stay unbound.
  void ResolveBindings();
  /// Re-saves the records (and markers) of every bound track, after naming the tracks.
  void SaveBindings();
  /// Gives a new name to every track whose name is not this timeline's name + "###" + something.
  /// Only the first of several tracks sharing such a name keeps it, and a number already held by a
  /// kept name is not handed out again, so names stay unique.
  void UpdateTrackNames();
  /// Names every track with an output "NONE" and restarts the counter at 0.
  void ResetTrackNames();
  /// Binds unbound tracks from the markers in the loaded scenes, then saves.
  void ConvertOldBindings();
  /// Destroys every marker in every loaded scene, whatever timeline it belongs to.
  void RemoveAllBindings();
  /// Every marker in the loaded scenes (inactive objects included), in scene, root and hierarchy order.
  [[nodiscard]] std::vector<TimelineBinding*> GetAllSceneBindings() const;
  [[nodiscard]] std::vector<TimelineBinding*> GetSceneBindings(Scene* scene) const;

private:
  /// The player's timeline, or null (with a warning naming `operation`) when something is missing.
  TimelineAsset* timeline(const char* operation, bool needData) const;
};

} // namespace zoq::game
