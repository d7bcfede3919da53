#pragma once
// The timeline: a small sequencer of tracks and clips, evaluated every frame by timeline players.
//
// A timeline asset holds tracks; a track holds clips (start, duration, ease-in, ease-out; two clips
// that overlap cross-fade over the overlap) and belongs to a track family. When a player builds its
// graph, every track creates its mixer (one input per clip) and every clip creates its behaviour (a
// copy of the clip's template). Each evaluated frame, every clip behaviour gets its local time and
// weight, then the track's mixer gets the bound object and its inputs' weights and behaviours. When
// the graph stops, every behaviour and mixer is told.
//
// Markers: a timeline carries named markers; a marker fires on the frame the play head reaches or
// passes its time, never skipped when one step jumps over it. Receivers beside the player
// (`TimelineEventReceiver`) map marker names to event lists; code can also listen on the player.
//
// The player takes the frame's time from the loop (phase 6) and keeps no clock of its own.

#include "zoq/engine/assets/asset.hpp"
#include "zoq/engine/core/component.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/core/world.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zoq {

class GameObject;
class TimelinePlayer;
class TimelineGraph;
class TimelineSystem;

/// What a clip of a family may do. Every family of this project allows blending only.
struct ClipCaps {
  ZOQ_RECORD(ClipCaps)
  bool blending = true;
  bool looping = false;
  bool extrapolation = false;
  bool clipIn = false;
  bool speed = false;
};

/// Frame data handed to behaviours and mixers.
struct FrameData {
  double time = 0.0;      // the player's time
  double deltaTime = 0.0; // the step of this evaluation (0 for a scrub or a paused evaluation)
  bool playing = false;   // the player is playing (not a manual evaluate)
};

/// Base of clip behaviours and mixers.
class PlayableBehaviour : public Object {
  ZOQ_OBJECT(PlayableBehaviour, Object)
public:
  ~PlayableBehaviour() override;
  /// The graph starts (play) or stops (stop, end of a timeline with wrap mode none, destroy).
  virtual void onGraphStart(TimelineGraph& /*graph*/) {}
  virtual void onGraphStop(TimelineGraph& /*graph*/) {}
  /// The running graph stops being evaluated for a while (its player is paused or disabled) and
  /// later goes on. Behaviours that keep something running between frames (an audio source)
  /// hold it here.
  virtual void onGraphPause(TimelineGraph& /*graph*/) {}
  virtual void onGraphResume(TimelineGraph& /*graph*/) {}
  /// Each evaluated frame. `binding` is the track's bound object (mixers only; null for clips).
  virtual void processFrame(const FrameData& /*frame*/, Object* /*binding*/) {}

  // Filled by the graph before processFrame.
  /// Inputs of a mixer: one per clip of the track, in clip order.
  [[nodiscard]] std::size_t inputCount() const { return inputs_.size(); }
  [[nodiscard]] float inputWeight(std::size_t index) const { return inputs_[index].weight; }
  [[nodiscard]] PlayableBehaviour* input(std::size_t index) const { return inputs_[index].behaviour; }
  /// Local time of a clip behaviour: seconds since its clip's start.
  [[nodiscard]] double localTime() const { return localTime_; }
  [[nodiscard]] float weight() const { return weight_; }

private:
  friend class TimelineGraph;
  struct Input {
    PlayableBehaviour* behaviour = nullptr;
    float weight = 0.0f;
  };
  std::vector<Input> inputs_;
  double localTime_ = 0.0;
  float weight_ = 0.0f;
};

/// A clip's asset: creates the clip's behaviour. Families derive one per family.
class ClipAsset : public Object {
  ZOQ_OBJECT(ClipAsset, Object)
public:
  /// A new behaviour for a playing graph (a copy of the clip's template).
  virtual std::unique_ptr<PlayableBehaviour> createBehaviour(TimelineGraph& graph, GameObject& owner);
  [[nodiscard]] virtual ClipCaps caps() const { return {}; }
};

/// One clip on a track.
/// Clips one track may hold (docs/limits.md).
inline constexpr std::size_t kMaxClipsPerTrack = 1'000'000;

struct TimelineClip {
  ZOQ_RECORD(TimelineClip)
  std::string displayName;
  double start = 0.0;
  double duration = 1.0;
  double easeIn = 0.0;
  double easeOut = 0.0;
  std::unique_ptr<ClipAsset> asset;

  [[nodiscard]] double end() const { return start + duration; }
};

/// A track: a family's type, with clips. Tracks are engine objects so bindings and records can refer
/// to them by handle.
class TrackAsset : public Object {
  ZOQ_OBJECT(TrackAsset, Object)
public:
  ~TrackAsset() override;
  bool muted = false;
  std::vector<TimelineClip> clips;

  /// The type a bound object must have to drive something (null: the track drives nothing and lists no
  /// output). Families override it.
  [[nodiscard]] virtual const TypeInfo* bindingType() const { return nullptr; }
  /// The family's clip asset type; clips of another family are refused at load.
  [[nodiscard]] virtual const TypeInfo* clipType() const { return nullptr; }
  /// Creates the mixer with one input per clip.
  virtual std::unique_ptr<PlayableBehaviour> createMixer(TimelineGraph& graph, GameObject& owner,
                                                         std::size_t inputCount);

  /// Weight of every clip at `time` (ease-in/out ramps; cross-fade over an overlap; 0 outside).
  void clipWeights(double time, std::span<float> weights) const;
  /// Checks clip times (non-negative, finite, at most two clips overlapping at any time, each
  /// clip's asset of this family). Throws ContentError through the context.
  void validate(ReadContext& context) const;

private:
  /// For each clip, whether it lies entirely inside another (in O(n log n)).
  [[nodiscard]] std::vector<bool> clipsInsideOthers() const;
};

struct TimelineMarker {
  ZOQ_RECORD(TimelineMarker)
  double time = 0.0;
  std::string name;
};

/// One output of a timeline: a track that drives something.
struct TrackOutput {
  TrackAsset* track = nullptr;
  std::string streamName; // the track's name
  const TypeInfo* targetType = nullptr;
};

class TimelineAsset final : public Asset {
  ZOQ_OBJECT(TimelineAsset, Asset)
public:
  std::vector<std::unique_ptr<TrackAsset>> tracks;
  std::vector<TimelineMarker> markers;
  /// Explicit length in seconds; when 0 the end of the last clip or marker.
  double fixedDuration = 0.0;

  [[nodiscard]] double duration() const;
  void validateContent(ReadContext& context) override;
  /// One output per track that has a binding type, in track order.
  [[nodiscard]] std::vector<TrackOutput> outputs() const;
  /// The same outputs without building a list: `visit(track, targetType)` for each, in track order
  /// (an output's stream name is its track's name).
  template <class Visit>
  void forEachOutput(Visit&& visit) const {
    for (const auto& track : tracks)
      if (track)
        if (const TypeInfo* type = track->bindingType()) visit(*track, *type);
  }
  [[nodiscard]] TrackAsset* findTrack(std::string_view name) const;
};

/// The running graph of a player: one mixer per track, one behaviour per clip.
class TimelineGraph {
public:
  TimelineGraph(TimelinePlayer& player, const TimelineAsset& asset);
  ~TimelineGraph();
  TimelineGraph(const TimelineGraph&) = delete;
  TimelineGraph& operator=(const TimelineGraph&) = delete;

  [[nodiscard]] TimelinePlayer& player() const { return player_; }
  /// The asset the graph was built from; null once that asset is destroyed.
  [[nodiscard]] const TimelineAsset* asset() const { return asset_.get(); }
  [[nodiscard]] bool started() const { return started_; }
  /// Speed of the root of the graph: multiplies the step. 0 freezes the time.
  [[nodiscard]] double rootSpeed() const { return rootSpeed_; }
  void setRootSpeed(double speed) { rootSpeed_ = speed; }

  void start();
  void stop();
  /// Tells every behaviour and mixer that evaluation is suspended / goes on (once each way).
  void pause();
  void resume();
  [[nodiscard]] bool paused() const { return paused_; }
  /// Evaluates every unmuted track at the player's time.
  void evaluate(const FrameData& frame);
  [[nodiscard]] PlayableBehaviour* mixerOf(const TrackAsset& track) const;

private:
  struct TrackInstance {
    Handle<TrackAsset> track;
    std::unique_ptr<PlayableBehaviour> mixer;
    std::vector<std::unique_ptr<PlayableBehaviour>> clips;
    std::vector<float> weights;
  };
  TimelinePlayer& player_;
  Handle<const TimelineAsset> asset_;
  std::vector<TrackInstance> tracks_;
  double rootSpeed_ = 1.0;
  bool started_ = false;
  bool paused_ = false;
};

enum class PlayState : std::uint8_t { Paused, Playing, Delayed };
ZOQ_ENUM_NAMES(PlayState, {PlayState::Paused, "Paused"}, {PlayState::Playing, "Playing"}, {PlayState::Delayed, "Delayed"})

enum class WrapMode : std::uint8_t { Hold, Loop, None };
ZOQ_ENUM_NAMES(WrapMode, {WrapMode::Hold, "Hold"}, {WrapMode::Loop, "Loop"}, {WrapMode::None, "None"})

/// A player's binding of one track.
struct TrackBinding {
  ZOQ_RECORD(TrackBinding)
  std::string track; // the track's name in the asset (persisted)
  Handle<Object> value;
  mutable const TrackAsset* resolved = nullptr; // the track itself, found by name on first use
  mutable std::int32_t resolvedIn = 0;          // instance id of the asset `resolved` belongs to
};

/// Plays a timeline asset on its object.
class TimelinePlayer final : public Behaviour {
  ZOQ_OBJECT(TimelinePlayer, Behaviour)
public:
  TimelinePlayer();
  ~TimelinePlayer() override;

  Handle<TimelineAsset> playableAsset;
  bool playOnAwake = true;
  WrapMode wrapMode = WrapMode::None;
  double initialTime = 0.0;

  [[nodiscard]] double time() const { return time_; }
  void setTime(double time) { time_ = time; }
  [[nodiscard]] double duration() const;
  [[nodiscard]] PlayState state() const { return state_; }

  void play();
  void pause();
  void resume();
  void stop();
  /// Evaluates the graph at the current time without advancing (builds it if needed).
  void evaluate();
  void rebuildGraph();
  [[nodiscard]] bool graphBuilt() const { return graph_ != nullptr; }
  [[nodiscard]] TimelineGraph* graph() const { return graph_.get(); }
  /// Graphs built over the player's life (a rebuild builds one).
  [[nodiscard]] std::uint32_t graphBuildCount() const { return graphBuilds_; }
  /// Speed of the running graph's root; 1 when no graph is built.
  [[nodiscard]] double rootSpeed() const;
  void setRootSpeed(double speed);

  [[nodiscard]] std::vector<TrackOutput> outputs() const;
  [[nodiscard]] Object* getBinding(const TrackAsset& track) const;
  void setBinding(const TrackAsset& track, Object* value);
  void clearBinding(const TrackAsset& track);
  [[nodiscard]] const std::vector<TrackBinding>& bindings() const { return bindings_; }
  /// Writes every binding's track name as its track is named now (after tracks were renamed), so
  /// the bindings are saved under the current names.
  void refreshBindingNames();

  /// Called with each marker's name as it fires (after the receivers).
  int addMarkerListener(std::function<void(const TimelineMarker&)> listener);
  void removeMarkerListener(int id);
  /// Called when the player stops by reaching the end (wrap mode none) or by stop().
  std::vector<std::function<void(TimelinePlayer&)>> stopped;

  /// Advances by the frame's time (called by the timeline frame system).
  void advance(double deltaTime);

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

private:
  void fireMarkers(double from, double to, bool includeFrom);
  void sortMarkers(const TimelineAsset& asset);
  void ensureGraph();
  void destroyGraph();
  void evaluateAt(double deltaTime);
  const TrackBinding* findBinding(const TrackAsset& track) const;
  void setRegistered(bool registered);

  void refreshBindingIndex() const;

  std::vector<TrackBinding> bindings_;
  /// Track -> position in bindings_: a flat table (open addressing, at most half full), so that a
  /// look-up is one or two reads of one array however many tracks there are.
  class TrackIndex {
  public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    void clear();
    [[nodiscard]] std::size_t find(const TrackAsset* track) const;
    /// Keeps the position already held for `track`, if any.
    void insert(const TrackAsset* track, std::size_t position);

  private:
    struct Entry {
      const TrackAsset* track = nullptr; // null: free
      std::size_t position = 0;
    };
    [[nodiscard]] std::size_t home(const TrackAsset* track) const;
    void grow();
    std::vector<Entry> entries_;
    std::size_t size_ = 0;
  };

  // Rebuilt when the asset or the number of bindings changes.
  mutable TrackIndex bindingIndex_;
  mutable std::int32_t indexedAsset_ = -1;
  mutable std::size_t indexedCount_ = 0;
  std::unique_ptr<TimelineGraph> graph_;
  // Graphs stopped while they were being evaluated (by a behaviour that stops or rebuilds its own
  // player); freed once the evaluation has unwound.
  std::vector<std::unique_ptr<TimelineGraph>> retired_;
  std::vector<std::pair<int, std::function<void(const TimelineMarker&)>>> markerListeners_;
  std::vector<std::uint32_t> markerOrder_; // marker indices by time (then list order)
  TimelineSystem* system_ = nullptr;       // while registered
  double time_ = 0.0;
  std::int32_t markerAsset_ = 0; // instance id of the asset `markerOrder_` was sorted for
  std::uint32_t playSerial_ = 0; // bumped by play() and stop(): ends a firing of markers
  std::uint32_t graphBuilds_ = 0;
  int evaluating_ = 0;
  PlayState state_ = PlayState::Paused;
  int nextListener_ = 1;
  bool firstEvaluation_ = true;
  bool registered_ = false;
};

/// Maps marker names to event lists; placed beside a timeline player.
class TimelineEventReceiver final : public Behaviour {
  ZOQ_OBJECT(TimelineEventReceiver, Behaviour)
public:
  struct Reaction {
    ZOQ_RECORD(Reaction)
    std::string marker;
    EventList events;
  };
  std::vector<Reaction> reactions;

  void receive(const TimelineMarker& marker) const;
};

/// Registers the "timelinePlayers" snapshot section (every player: time, state, bindings).
void registerTimelineSnapshot();

/// Advances every playing timeline player once per frame (phase 6). Players register themselves
/// while enabled; the cost is proportional to the players that are playing.
class TimelineSystem final : public FrameSystem, public WorldExtension {
public:
  explicit TimelineSystem(World& world);
  ~TimelineSystem() override;
  static TimelineSystem& of(World& world) { return world.extension<TimelineSystem>(); }
  void add(TimelinePlayer& player);
  void remove(TimelinePlayer& player);
  void runFrame(World& world) override;

private:
  World& world_;
  std::vector<TimelinePlayer*> players_;
};

} // namespace zoq
