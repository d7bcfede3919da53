#pragma once
// Lighting scenarios prepared ahead of their switch. A component, clip, cue or event-list call that
// names a scenario asks for it here when it is loaded; once per frame the queue does one piece of
// the preparation (hand the file to the reading thread, or take its result back; load its lightmap
// textures; build its probe values; resolve up to `budget()` record targets), so that the frame that
// later applies the scenario only writes. The reading thread reads, parses and checks the file into
// an entry it alone holds until it hands it back; it touches nothing of the world. What is prepared
// lives in the world's scenario cache: applying uses it when it is still valid and does the rest on
// the spot, so the result is the same as an unprepared load. See docs/lighting-scenarios.md.

#include "zoq/engine/core/world.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zoq {
class EventList;
class Scene;
class TypeInfo;
} // namespace zoq

namespace zoq::game {

namespace detail {
struct CachedScenario;
}

class ScenarioPreparation final : public WorldExtension, public FrameSystem {
public:
  /// Record targets resolved per frame by default: about 1 ms on one core with nothing in cache
  /// (see docs/benchmarks.md).
  static constexpr std::size_t kDefaultBudget = 2048;

  explicit ScenarioPreparation(World& world);
  ~ScenarioPreparation() override;
  ScenarioPreparation(const ScenarioPreparation&) = delete;
  ScenarioPreparation& operator=(const ScenarioPreparation&) = delete;
  static ScenarioPreparation& of(World& world) { return world.extension<ScenarioPreparation>(); }

  /// Asks for the scenario file `jsonFileName` of `folder` to be prepared. An empty or refused
  /// folder, or one already waiting, is ignored; one prepared before costs only the checks that
  /// find it prepared.
  void request(std::string_view folder, std::string_view jsonFileName = "mapconfig.txt");
  /// Asks for the scenario of every `NextTimeLineLauncher.LoadLightmap` call of `list` whose
  /// argument is a text (the folder it loads). Lists of the components of every scene loaded are
  /// looked through this way.
  void requestNamedBy(const EventList& list);
  /// Does the next piece of work. Errors are not reported here: the scenario is left to the load
  /// that applies it, which reports them as it always does.
  void runFrame(World& world) override;

  [[nodiscard]] std::size_t budget() const { return budget_; }
  void setBudget(std::size_t records) { budget_ = records == 0 ? 1 : records; }
  /// Nothing waits.
  [[nodiscard]] bool idle() const { return jobs_.empty(); }

  /// For a load that needs the scenario now: the entry of `resourcePath` for `folder` that the
  /// reading thread is reading, waited for, put in the cache and returned; null when it is not being
  /// read (or its read failed, or is not kept): the load then reads it on the spot. A read handed
  /// over but not begun is taken back rather than waited for.
  std::shared_ptr<detail::CachedScenario> takeRead(std::string_view resourcePath, std::string_view folder);

  /// For tests and benchmarks, which choose when the reading thread is done. While held, it begins
  /// no read (one handed over stays unread until released; a load that needs it reads on the spot).
  void holdReads(bool held);
  /// Waits until the reading thread is done with what it was handed (at once when it was handed
  /// nothing, or is held and has not begun).
  void waitForRead();
  /// A read is with the reading thread, not yet taken back.
  [[nodiscard]] bool reading() const;

  /// What the queue has done since the world began, for tests and benchmarks.
  struct Counters {
    std::uint64_t reads = 0;           // scenario files handed over to be read and checked
    std::uint64_t readsTaken = 0;      // reads a load waited for or took before the queue did
    std::uint64_t textureSets = 0;     // lightmap tables loaded
    std::uint64_t probeSets = 0;       // probe value sets built
    std::uint64_t recordsResolved = 0; // record targets looked up
    std::uint64_t lastFrameRecords = 0; // record targets looked up by the last runFrame
  };
  [[nodiscard]] const Counters& counters() const { return counters_; }

  enum class Stage : std::uint8_t;
  struct Job;
  struct ReadTask;
  class Reader;

private:
  /// Puts a finished read in the cache, as a load on the spot at the hand-over would have.
  std::shared_ptr<detail::CachedScenario> install(ReadTask& task);
  void requestNamedIn(Scene& scene);
  bool mayHoldEventLists(const TypeInfo& type);

  World& world_;
  std::vector<std::unique_ptr<Job>> jobs_; // oldest first
  std::size_t budget_ = kDefaultBudget;
  Counters counters_;
  std::unique_ptr<Reader> reader_; // made on the first hand-over
  bool readerFailed_ = false;      // no thread could be made: reads are made on the spot
  bool held_ = false;
  int sceneLoadedSubscription_ = 0;
  std::unordered_map<const TypeInfo*, bool> typesWithLists_;
};

} // namespace zoq::game
