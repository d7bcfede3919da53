#pragma once
// Lighting scenarios prepared ahead of their switch. A component, clip or cue that names a
// scenario asks for it here when it is loaded; once per frame the queue does one piece of the
// preparation (read and check the file; load its lightmap textures; build its probe values;
// resolve up to `budget()` record targets), so that the frame that later applies the scenario only
// writes. What is prepared lives in the world's scenario cache: applying uses it when it is still
// valid and does the rest on the spot, so the result is the same as an unprepared load.
// See docs/lighting-scenarios.md.

#include "zoq/engine/core/world.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zoq::game {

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
  /// Does the next piece of work. Errors are not reported here: the scenario is left to the load
  /// that applies it, which reports them as it always does.
  void runFrame(World& world) override;

  [[nodiscard]] std::size_t budget() const { return budget_; }
  void setBudget(std::size_t records) { budget_ = records == 0 ? 1 : records; }
  /// Nothing waits.
  [[nodiscard]] bool idle() const { return jobs_.empty(); }

  /// What the queue has done since the world began, for tests and benchmarks.
  struct Counters {
    std::uint64_t reads = 0;           // scenario files read and checked
    std::uint64_t textureSets = 0;     // lightmap tables loaded
    std::uint64_t probeSets = 0;       // probe value sets built
    std::uint64_t recordsResolved = 0; // record targets looked up
    std::uint64_t lastFrameRecords = 0; // record targets looked up by the last runFrame
  };
  [[nodiscard]] const Counters& counters() const { return counters_; }

  enum class Stage : std::uint8_t;
  struct Job;

private:
  World& world_;
  std::vector<std::unique_ptr<Job>> jobs_; // oldest first
  std::size_t budget_ = kDefaultBudget;
  Counters counters_;
};

} // namespace zoq::game
