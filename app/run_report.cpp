/*
 * Gathers a run's history from a world and turns it into the JSON that the report page is built
 * from. Data comes in two ways: handlers set up by attach() and sampleFrame() react to log
 * records, chapter steps and timeline markers, while sampleFrame() polls scenes, players, pauses,
 * shader floats, mixers and requested fields. Both fill one shared State made of spans, ticks,
 * series and log lines. The calls go attach(), then sampleFrame() after each frame, then detach()
 * while the world still exists, then page(), which reads State alone.
 */
#include "run_report.hpp"

#include "report_page.hpp"
#include "scene_paths.hpp"

#include "zoq/engine/audio/audio.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/reflect/json.hpp"
#include "zoq/engine/reflect/reflection.hpp"
#include "zoq/engine/reflect/snapshot.hpp"
#include "zoq/engine/render/render_state.hpp"
#include "zoq/engine/timeline/timeline.hpp"
#include "zoq/game/story/chapter.hpp"
#include "zoq/game/story/chapter_step.hpp"
#include "zoq/game/story/pause.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>

namespace zoq::app {
namespace {

// Marks a gap in a series. NaN compares unequal even to itself, so gaps must be tested with
// std::isnan.
constexpr float kAbsent = std::numeric_limits<float>::quiet_NaN();
// The largest size_t, which cannot be a real index into the spans; close() ignores it.
constexpr std::size_t kNoSpan = static_cast<std::size_t>(-1);

const char* levelName(LogLevel level) {
  switch (level) {
  case LogLevel::Info: return "info";
  case LogLevel::Warning: return "warning";
  case LogLevel::Error: return "error";
  }
  return "info";
}

/// "/Root/Child" of an object in a scene.
std::string objectPath(const GameObject& object) {
  std::string path;
  // Walks from the object up to its root and puts each name in front, so "/Child" becomes
  // "/Root/Child".
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent())
    path.insert(0, "/" + t->gameObject().name());
  return path;
}

/// The field's value as a number, when it holds one (floats, integers and flags).
std::optional<float> numericField(const FieldInfo& field, void* instance) {
  void* at = field.access(instance);
  // The codec's address identifies the stored type, and the cast from void* is valid only because
  // that comparison matched. The instance must therefore be an object of the type that owns the
  // field.
  if (field.codec == &codecOf<float>()) return *static_cast<const float*>(at);
  if (field.codec == &codecOf<double>()) return static_cast<float>(*static_cast<const double*>(at));
  if (field.codec == &codecOf<bool>()) return *static_cast<const bool*>(at) ? 1.0f : 0.0f;
  // Integers beyond 2^24 may be rounded here: 16777217 becomes 16777216 as a float.
  if (field.codec == &codecOf<int>()) return static_cast<float>(*static_cast<const int*>(at));
  if (field.codec == &codecOf<std::int64_t>()) return static_cast<float>(*static_cast<const std::int64_t*>(at));
  if (field.codec == &codecOf<std::uint32_t>()) return static_cast<float>(*static_cast<const std::uint32_t*>(at));
  return std::nullopt;
}

} // namespace

std::optional<SeriesRequest> SeriesRequest::parse(std::string_view text) {
  // The component comes after the first colon past the path's last slash: type names may hold
  // "::" themselves ("zoq::Light").
  const std::size_t slash = text.rfind('/');
  // In "/Main/Sun:zoq::Light.intensity" the last slash is at 5 and the next colon at 9, so the
  // path is "/Main/Sun" and the member "zoq::Light.intensity". A text without a slash is searched
  // from its start.
  const std::size_t colon = text.find(':', slash == std::string_view::npos ? 0 : slash);
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view member = text.substr(colon + 1);
  const std::size_t dot = member.find('.');
  // The first dot splits the member, so a field name may hold further dots. An empty component
  // (dot at 0) or an empty field (dot at the end) is refused.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == member.size()) return std::nullopt;
  SeriesRequest request;
  request.objectPath = std::string(text.substr(0, colon));
  request.component = std::string(member.substr(0, dot));
  request.field = std::string(member.substr(dot + 1));
  request.text = std::string(text);
  return request;
}

// Everything the recorder collects. Chapter and marker handlers hold it through a weak_ptr, so
// they neither keep it alive nor touch it once the recorder is gone. A null world means that
// nothing is being watched.
struct RunRecorder::State {
  World* world = nullptr;
  int logSink = 0;
  int stepSubscription = 0;
  double lastTime = 0.0;
  std::int64_t lastFrame = 0;

  std::vector<double> times; // one per sampled frame
  std::vector<Span> spans;
  std::vector<Tick> ticks;
  std::vector<Series> series;
  // Series name to position in `series`. Positions stay right when the vector grows, where
  // pointers would not.
  std::unordered_map<std::string, std::size_t> seriesIndex;

  // A loaded scene with its open span. The pointer is only compared, not followed, since the scene
  // may be gone by the next sample; `seen` is reset at each sample.
  struct OpenScene {
    const Scene* scene;
    std::string name;
    std::size_t span;
    bool seen;
  };
  std::vector<OpenScene> scenes;
  // What is remembered per timeline player, keyed by its instance id. The entry stays in the map
  // after the player is gone, with its span set to kNoSpan.
  struct WatchedPlayer {
    Handle<TimelinePlayer> player;
    std::string lane;
    std::string timeSeries;
    int markerListener = 0;
    std::size_t span = kNoSpan;
    int kind = -1; // 0 playing, 1 paused with its graph built, -1 neither
  };
  std::unordered_map<std::int32_t, WatchedPlayer> players;
  std::vector<std::int32_t> playerOrder;
  std::unordered_map<std::string, std::size_t> pauseSteps; // chapter path -> open PAUSE span
  std::size_t storyPause = kNoSpan;

  struct MixerWatch {
    Handle<AudioMixer> mixer;
    std::vector<std::string> names; // series per parameter
  };
  std::vector<MixerWatch> mixers;
  // Starts at a value no real count reaches, so the first sample builds the mixer list even when
  // there are no assets.
  std::size_t assetsSeen = static_cast<std::size_t>(-1);

  // Runs parallel to requests_. An entry is filled once its target is found and looked up again
  // whenever the handle yields null.
  std::vector<Handle<Object>> requested; // per request: the component or object found
  // Kept between frames so that their capacity is reused; each sample clears them first.
  std::vector<TimelinePlayer*> playerScratch;
  std::vector<game::Pause*> pauseScratch;

  struct LogLine {
    std::int64_t index;
    LogRecord record;
  };
  // `head` keeps the first info records, `tail` a sliding window of the latest ones, `problems`
  // the warnings and errors. The index in each line lets page() restore the common order.
  std::vector<LogLine> head;
  std::deque<LogLine> tail;
  std::vector<LogLine> problems;
  std::int64_t logCount = 0;
  // Indexed by the numeric value of LogLevel; page() reads 0 as info, 1 as warnings and 2 as
  // errors.
  std::int64_t counts[3] = {0, 0, 0};

  double now() const { return world != nullptr ? world->time().time : lastTime; }

  // Returns an index rather than a reference, because later spans may move the vector's storage.
  // Spans are not erased, so the index stays valid for a handler that closes the span much later.
  std::size_t openSpan(std::string lane, std::string label, std::string kind) {
    spans.push_back(Span{std::move(lane), std::move(label), std::move(kind), now(), -1.0});
    return spans.size() - 1;
  }
  void close(std::size_t span) {
    // Acts only on a span that is still open (end below start), so closing twice keeps the first
    // end. A span closed at its own start time counts as closed.
    if (span != kNoSpan && span < spans.size() && spans[span].end < spans[span].start) spans[span].end = now();
  }
};

RunRecorder::RunRecorder(std::vector<SeriesRequest> requests)
    : requests_(std::move(requests)), state_(std::make_shared<State>()) {
  // sampleFrame() uses the same index for requests_ and `requested`, so their sizes must match.
  state_->requested.resize(requests_.size());
}

RunRecorder::~RunRecorder() { detach(); }

void RunRecorder::attach(World& world) {
  State& s = *state_;
  s.world = &world;
  // This handler holds a plain `this`, unlike the weak ones below, so detach() has to remove it
  // before the recorder dies.
  s.logSink = world.log().addSink([this](const LogRecord& record) { onLog(record); });
  const std::weak_ptr<State> weak = state_;
  s.stepSubscription = game::Chapter::OnStepExecutingEvent.Subscribe(
      [weak](const game::Chapter& chapter, int index, const game::ChapterStepConfig& config, game::ChapterStep* step) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || state->world == nullptr) return;
        // One lane per step, so that steps running side by side stay apart.
        const std::string chapterPath = objectPath(chapter.gameObject());
        // A PAUSE step has no step object to report completion, so the chapter's next step ends
        // its span.
        if (auto open = state->pauseSteps.find(chapterPath); open != state->pauseSteps.end()) {
          state->close(open->second);
          state->pauseSteps.erase(open);
        }
        // The index counts from zero but is shown from one: index 0 of LOAD_LEVELS reads
        // "LOAD_LEVELS 1".
        const std::string name = game::typeName(config.type) + " " + std::to_string(index + 1);
        const std::size_t span = state->openSpan("chapter " + chapterPath + " step " + name, name, "step");
        if (step == nullptr) {
          state->pauseSteps[chapterPath] = span; // a PAUSE step lasts until its chapter moves on
          return;
        }
        // Captures the span's index, not the span. A completion that arrives after detach()
        // changes nothing, because detach() has already ended every span.
        step->OnComplete.Subscribe([weak, span](game::ChapterStep&) {
          if (const std::shared_ptr<State> later = weak.lock()) later->close(span);
        });
      });
}

void RunRecorder::detach() {
  State& s = *state_;
  // Makes a second call do nothing, so the destructor may follow an explicit detach().
  if (s.world == nullptr) return;
  s.world->log().removeSink(s.logSink);
  game::Chapter::OnStepExecutingEvent.Unsubscribe(s.stepSubscription);
  for (auto& [id, watched] : s.players)
    if (TimelinePlayer* player = watched.player.get()) player->removeMarkerListener(watched.markerListener);
  // The time must be saved before the world pointer is cleared: from then on now() returns
  // lastTime, and the loop below ends the open spans at that value.
  s.lastTime = s.world->time().time;
  s.world = nullptr;
  for (std::size_t i = 0; i < s.spans.size(); ++i) s.close(i);
}

void RunRecorder::onLog(const LogRecord& record) {
  State& s = *state_;
  // Counts records of all levels, stored or not, so the index gives the overall order and the
  // total gives the number omitted.
  const std::int64_t index = s.logCount++;
  ++s.counts[static_cast<int>(record.level)];
  if (record.level != LogLevel::Info) {
    // Past the limit a problem is still counted above but its text is not kept.
    if (s.problems.size() < kMaxLogProblems) s.problems.push_back({index, record});
    return;
  }
  if (s.head.size() < kMaxLogHead) {
    s.head.push_back({index, record});
    return;
  }
  // Reached once the head is full. With 6000 info records, the head holds 0 to 3999 and the tail
  // ends up with 5000 to 5999; the 1000 between are dropped.
  s.tail.push_back({index, record});
  if (s.tail.size() > kMaxLogTail) s.tail.pop_front();
}

// Finds a series by name or starts one at the current sample. The frame's time must already be in
// `times`, or firstSample would be one too low. The reference lasts only until another series is
// added, so callers use it at once.
RunRecorder::Series& RunRecorder::series(const std::string& name) {
  State& s = *state_;
  auto [it, added] = s.seriesIndex.try_emplace(name, s.series.size());
  if (added) {
    Series made;
    made.name = name;
    made.firstSample = static_cast<std::int64_t>(s.times.size()) - 1;
    s.series.push_back(std::move(made));
  }
  return s.series[it->second];
}

void RunRecorder::record(Series& series, float value) {
  const auto sample = static_cast<std::int64_t>(state_->times.size()) - 1;
  if (series.lastSeen == sample) return; // one value per frame: the first one named wins
  // Position of this frame within the series. If it began at sample 10 and has values for 10 and
  // 11, a value at sample 14 belongs at 4: two NaNs fill positions 2 and 3 before it is appended.
  const auto at = static_cast<std::size_t>(sample - series.firstSample);
  if (series.values.size() < at) series.values.resize(at, kAbsent);
  series.values.push_back(value);
  series.lastSeen = sample;
}

void RunRecorder::sampleFrame(std::int64_t frame, double time) {
  State& s = *state_;
  if (s.world == nullptr) return;
  World& world = *s.world;
  s.lastFrame = frame;
  s.lastTime = time;
  // Comes before any call to series() or record(), as both take the last entry of `times` as the
  // current sample.
  s.times.push_back(time);

  // Scenes: a bar from the frame a scene is seen loaded to the frame it is gone.
  for (State::OpenScene& open : s.scenes) open.seen = false;
  for (const Scene* scene : world.scenes().loadedScenes()) {
    // Compares the name as well as the address, so a different scene that reuses a freed address
    // gets its own bar.
    auto found = std::find_if(s.scenes.begin(), s.scenes.end(), [&](const State::OpenScene& open) {
      return open.scene == scene && open.name == scene->name();
    });
    if (found != s.scenes.end()) {
      found->seen = true;
      continue;
    }
    s.scenes.push_back({scene, scene->name(), s.openSpan("scene " + scene->name(), scene->name(), "scene"), true});
  }
  // Scenes not marked in this sample have gone; their span is closed while the entry is removed.
  std::erase_if(s.scenes, [&](const State::OpenScene& open) {
    if (open.seen) return false;
    s.close(open.span);
    return true;
  });

  // Timeline players: playing and paused spans, their time, their markers.
  s.playerScratch.clear();
  world.findObjectsOfType(s.playerScratch, true);
  for (TimelinePlayer* player : s.playerScratch) {
    // Inserts an empty entry the first time an instance id appears, so the marker listener is
    // added once per player.
    auto [it, added] = s.players.try_emplace(player->instanceId());
    State::WatchedPlayer& watched = it->second;
    if (added) {
      watched.player = Handle<TimelinePlayer>(player);
      watched.lane = "player " + objectPath(player->gameObject());
      watched.timeSeries = "time " + objectPath(player->gameObject());
      const std::weak_ptr<State> weak = state_;
      const std::string lane = watched.lane;
      // Markers are recorded as they fire, not at sampling, with the world's time at that moment.
      // The lambda carries its own copy of the lane, so it does not depend on the map entry.
      watched.markerListener = player->addMarkerListener([weak, lane](const TimelineMarker& marker) {
        if (const std::shared_ptr<State> state = weak.lock(); state && state->world != nullptr)
          state->ticks.push_back({lane, marker.name, state->now()});
      });
      s.playerOrder.push_back(player->instanceId());
    }
    const int kind = player->state() == PlayState::Playing ? 0 : (player->graphBuilt() ? 1 : -1);
    // Spans change only when the kind does. Going from playing to paused closes one and opens the
    // next at the same time, leaving no gap between them.
    if (kind != watched.kind) {
      s.close(watched.span);
      watched.span = kind < 0 ? kNoSpan : s.openSpan(watched.lane, kind == 0 ? "playing" : "paused",
                                                     kind == 0 ? "playing" : "paused");
      watched.kind = kind;
    }
    if (player->graphBuilt()) record(series(watched.timeSeries), static_cast<float>(player->time()));
  }
  // A destroyed player is not among those found above, so its open span is ended here. Resetting
  // it to kNoSpan keeps this from happening again at the next sample.
  for (auto& [id, watched] : s.players) {
    if (watched.player.get() == nullptr && watched.span != kNoSpan) {
      s.close(watched.span);
      watched.span = kNoSpan;
      watched.kind = -1;
    }
  }

  // Story pauses: while any pause component holds the story paused.
  s.pauseScratch.clear();
  world.findObjectsOfType(s.pauseScratch, true);
  // Overlapping pauses merge into one span, which lasts until no pause component is set.
  const bool paused = std::any_of(s.pauseScratch.begin(), s.pauseScratch.end(),
                                  [](const game::Pause* pause) { return pause->Paused; });
  if (paused && s.storyPause == kNoSpan) s.storyPause = s.openSpan("story", "paused", "pause");
  if (!paused && s.storyPause != kNoSpan) {
    s.close(s.storyPause);
    s.storyPause = kNoSpan;
  }

  // Global shader floats.
  for (const ShaderProperties::Entry& entry : RenderState::of(world).globalShaderProperties().entries()) {
    // The type is tested first because std::get throws when the variant holds something else.
    if (entry.type() == ShaderPropertyType::Float) record(series("shader " + entry.name), std::get<float>(entry.value));
  }

  // Audio mixers' parameters; the list is looked for again only when the asset count changes.
  const std::vector<Object*>& assets = world.assets().all();
  if (assets.size() != s.assetsSeen) {
    s.assetsSeen = assets.size();
    // Rebuilding the watches loses no history: series are found by name, so a mixer with the same
    // name text continues its old ones.
    s.mixers.clear();
    for (Object* object : assets) {
      if (object == nullptr || !object->type().isA(AudioMixer::staticType())) continue;
      auto* mixer = static_cast<AudioMixer*>(object);
      State::MixerWatch watch{Handle<AudioMixer>(mixer), {}};
      const std::string prefix = "mixer " + snapshotReferenceText(world, *mixer, nullptr) + " ";
      for (const AudioMixer::Parameter& p : mixer->parameters) watch.names.push_back(prefix + p.name);
      s.mixers.push_back(std::move(watch));
    }
  }
  for (const State::MixerWatch& watch : s.mixers) {
    const AudioMixer* mixer = watch.mixer.get();
    if (mixer == nullptr) continue;
    // The names were taken when the list was built, while the parameters are live, so both lengths
    // bound the loop.
    for (std::size_t i = 0; i < watch.names.size() && i < mixer->parameters.size(); ++i)
      record(series(watch.names[i]), mixer->parameters[i].value);
  }

  // Fields asked for on the command line.
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    const SeriesRequest& request = requests_[i];
    Object* target = s.requested[i].get();
    // Retried each frame until found, so an object that appears late in the run is picked up then
    // and its series starts at that sample.
    if (target == nullptr) {
      GameObject* object = findByPath(world, request.objectPath);
      if (object == nullptr) continue;
      if (request.component == "GameObject") {
        target = object;
      } else {
        const TypeInfo* type = TypeRegistry::find(request.component);
        target = type == nullptr ? nullptr : object->getComponent(*type);
      }
      if (target == nullptr) continue;
      s.requested[i] = Handle<Object>(target);
    }
    // Handled before the reflected fields. The cast holds because a request for "GameObject" only
    // ever stores the object itself as its target.
    if (request.component == "GameObject" && request.field == "active") {
      record(series(request.text), static_cast<GameObject*>(target)->activeSelf() ? 1.0f : 0.0f);
      continue;
    }
    const FieldInfo* field = target->type().findField(request.field);
    if (field == nullptr) continue;
    // An unknown or non-numeric field records nothing, so it does not get a series at all.
    if (const std::optional<float> value = numericField(*field, target)) record(series(request.text), *value);
  }
}

std::string RunRecorder::page(const ReportSummary& summary) const {
  const State& s = *state_;
  JsonWriter w(false);
  w.beginObject();

  w.key("summary");
  w.beginObject();
  w.key("project");
  w.value(summary.project);
  w.key("command");
  w.value(summary.commandLine);
  w.key("frames");
  w.value(summary.frames);
  w.key("simulatedSeconds");
  w.value(summary.simulatedSeconds);
  w.key("wallSeconds");
  if (summary.wallSeconds) {
    w.value(*summary.wallSeconds);
  } else {
    w.null();
  }
  w.key("exitStatus");
  w.value(summary.exitStatus);
  w.key("failure");
  w.value(summary.failure);
  w.key("info");
  w.value(s.counts[0]);
  w.key("warnings");
  w.value(s.counts[1]);
  w.key("errors");
  w.value(s.counts[2]);
  w.endObject();

  w.key("spans");
  w.beginArray();
  for (const Span& span : s.spans) {
    w.beginArray();
    w.value(span.lane);
    w.value(span.label);
    w.value(span.kind);
    w.value(span.start);
    // A span still open, as when the page is made before detach(), is drawn up to the last sampled
    // time without being changed.
    w.value(span.end < span.start ? s.lastTime : span.end);
    w.endArray();
  }
  w.endArray();

  w.key("ticks");
  w.beginArray();
  for (const Tick& tick : s.ticks) {
    w.beginArray();
    w.value(tick.lane);
    w.value(tick.label);
    w.value(tick.time);
    w.endArray();
  }
  w.endArray();

  w.key("series");
  w.beginArray();
  for (const Series& series : s.series) {
    const std::size_t count = series.values.size();
    float first = kAbsent;
    float last = kAbsent;
    // The infinities let any first value replace them. If a series has no real value they remain,
    // and number() writes them as null.
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    for (float v : series.values) {
      if (std::isnan(v)) continue;
      if (std::isnan(first)) first = v;
      last = v;
      low = std::min(low, v);
      high = std::max(high, v);
    }
    w.beginObject();
    w.key("name");
    w.value(series.name);
    w.key("samples");
    w.value(static_cast<std::int64_t>(count));
    // JSON has no form for NaN or infinity, so both become null.
    auto number = [&](float v) {
      if (std::isfinite(v)) {
        w.value(v);
      } else {
        w.null();
      }
    };
    w.key("first");
    number(first);
    w.key("last");
    number(last);
    w.key("min");
    number(low);
    w.key("max");
    number(high);
    // Points as [time, value]; null breaks the line where the value was absent. Long series keep
    // the lowest and highest value of each bucket, in the order they came, so no peak is lost.
    w.key("points");
    w.beginArray();
    auto point = [&](std::size_t i) {
      const float v = series.values[i];
      if (std::isnan(v)) {
        w.null();
        return;
      }
      w.beginArray();
      // values[i] belongs to sample firstSample + i, which gives its time.
      w.value(s.times[static_cast<std::size_t>(series.firstSample) + i]);
      number(v);
      w.endArray();
    };
    if (count <= kMaxPlotPoints) {
      for (std::size_t i = 0; i < count; ++i) point(i);
    } else {
      const std::size_t buckets = kMaxPlotPoints / 2;
      for (std::size_t b = 0; b < buckets; ++b) {
        // Splits the samples into 1000 nearly equal ranges without gaps or overlap. With 2500
        // samples, bucket 0 covers 0 to 1 and bucket 1 covers 2 to 4. There are more than 2000
        // samples here, so each bucket has at least two.
        const std::size_t from = b * count / buckets;
        const std::size_t to = (b + 1) * count / buckets;
        // `to` lies outside the bucket and so stands for "none found yet".
        std::size_t lowAt = to;
        std::size_t highAt = to;
        for (std::size_t i = from; i < to; ++i) {
          const float v = series.values[i];
          if (std::isnan(v)) continue;
          if (lowAt == to || v < series.values[lowAt]) lowAt = i;
          if (highAt == to || v > series.values[highAt]) highAt = i;
        }
        // The whole bucket was absent, so one null breaks the line.
        if (lowAt == to) {
          w.null();
          continue;
        }
        // Writes the earlier of the two first so that time keeps rising. When lowest and highest
        // are the same sample it is written once, so a bucket gives at most two entries and the
        // series at most kMaxPlotPoints.
        point(std::min(lowAt, highAt));
        if (lowAt != highAt) point(std::max(lowAt, highAt));
      }
    }
    w.endArray();
    w.endObject();
  }
  w.endArray();

  // The log table: every warning and error (up to a limit), the first and the last info records.
  std::vector<const State::LogLine*> lines;
  lines.reserve(s.head.size() + s.tail.size() + s.problems.size());
  for (const State::LogLine& line : s.head) lines.push_back(&line);
  for (const State::LogLine& line : s.tail) lines.push_back(&line);
  for (const State::LogLine& line : s.problems) lines.push_back(&line);
  // Merges the three lists back into the order of logging. Only pointers are sorted; they stay
  // valid because page() does not change State.
  std::sort(lines.begin(), lines.end(),
            [](const State::LogLine* a, const State::LogLine* b) { return a->index < b->index; });
  w.key("log");
  w.beginArray();
  for (const State::LogLine* line : lines) {
    w.beginArray();
    w.value(line->record.frame);
    w.value(line->record.time);
    w.value(levelName(line->record.level));
    w.value(line->record.message);
    w.endArray();
  }
  w.endArray();
  w.key("logOmitted");
  // Records logged minus records listed: the dropped middle of the info records plus the problems
  // past their limit.
  w.value(s.logCount - static_cast<std::int64_t>(lines.size()));
  w.endObject();

  return reportPage(w.str());
}

} // namespace zoq::app
