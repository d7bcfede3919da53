#pragma once
// `zoq run --report FILE.html`: what happened during a run, gathered frame by frame and written as
// one self-contained page (docs/report.md).
//
// The recorder keeps plain data only (names, times, values), so it outlives the world it watched
// and can still write the page after a run that ended with a content error. Nothing here runs
// unless a report was asked for.

#include "zoq/engine/core/log.hpp"
#include "zoq/engine/core/object.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoq {
class Component;
class World;
} // namespace zoq

namespace zoq::app {

/// A value to plot, named on the command line as "/Object/Path:Component.field". The component
/// "GameObject" with the field "active" reads the object's own active flag.
struct SeriesRequest {
  std::string objectPath;
  std::string component;
  std::string field;
  std::string text; // as given

  /// Parses the command-line form; nullopt when it does not have that shape.
  static std::optional<SeriesRequest> parse(std::string_view text);
};

/// The run's summary, filled in by the runner as the run ends.
struct ReportSummary {
  std::string project;
  std::string commandLine;
  std::int64_t frames = 0;
  double simulatedSeconds = 0.0;
  std::optional<double> wallSeconds; // only when asked for: it differs from run to run
  int exitStatus = 0;
  std::string failure; // the message of a run that failed, empty otherwise
};

class RunRecorder {
public:
  /// Display limits: each series is thinned to at most this many points, and the log table keeps
  /// at most this many records (docs/report.md says which).
  static constexpr std::size_t kMaxPlotPoints = 2000;
  static constexpr std::size_t kMaxLogHead = 4000;
  static constexpr std::size_t kMaxLogTail = 1000;
  static constexpr std::size_t kMaxLogProblems = 5000;

  explicit RunRecorder(std::vector<SeriesRequest> requests);
  ~RunRecorder();
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  /// Starts watching a world: its log, its chapters' steps, its timeline players' markers.
  void attach(World& world);
  /// Stops watching (before the world goes away); spans still open end at the last frame seen.
  void detach();

  /// Samples the world after a frame.
  void sampleFrame(std::int64_t frame, double time);

  /// The page, with the summary given.
  [[nodiscard]] std::string page(const ReportSummary& summary) const;

  struct Span {
    std::string lane;  // "chapter /Main/Chapter step LOAD_LEVELS 1", "scene Garden", "player /Timeline", "story"
    std::string label; // "LOAD_LEVELS 1", "Garden", "playing", "paused"
    std::string kind;  // "step", "scene", "playing", "paused", "pause"
    double start = 0.0;
    double end = -1.0; // below start while open
  };
  struct Tick {
    std::string lane;
    std::string label;
    double time = 0.0;
  };
  struct Series {
    std::string name;
    std::int64_t firstSample = 0;  // index of the sample of `values[0]` in `times_`
    std::vector<float> values;     // NaN where the value was not there
    std::int64_t lastSeen = -1;
  };

private:
  struct State;
  void onLog(const LogRecord& record);
  Series& series(const std::string& name);
  void record(Series& series, float value);

  std::vector<SeriesRequest> requests_;
  std::shared_ptr<State> state_; // shared with the handlers a run's objects hold
};

} // namespace zoq::app
