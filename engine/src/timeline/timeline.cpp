#include "zoq/engine/timeline/timeline.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/reflect/snapshot.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zoq {

ZOQ_DEFINE_RECORD(ClipCaps, "zoq::ClipCaps") {
  t.field<&ClipCaps::blending>("blending");
  t.field<&ClipCaps::looping>("looping");
  t.field<&ClipCaps::extrapolation>("extrapolation");
  t.field<&ClipCaps::clipIn>("clipIn");
  t.field<&ClipCaps::speed>("speed");
}

ZOQ_DEFINE_TYPE(PlayableBehaviour, "zoq::PlayableBehaviour") {}
ZOQ_DEFINE_TYPE(ClipAsset, "zoq::ClipAsset") {}

ZOQ_DEFINE_RECORD(TimelineClip, "zoq::TimelineClip") {
  t.field<&TimelineClip::displayName>("displayName");
  t.field<&TimelineClip::start>("start");
  t.field<&TimelineClip::duration>("duration");
  t.field<&TimelineClip::easeIn>("easeIn");
  t.field<&TimelineClip::easeOut>("easeOut");
  t.field<&TimelineClip::asset>("asset");
}

ZOQ_DEFINE_TYPE(TrackAsset, "zoq::TrackAsset") {
  t.field<&TrackAsset::muted>("muted");
  t.field<&TrackAsset::clips>("clips");
}

ZOQ_DEFINE_RECORD(TimelineMarker, "zoq::TimelineMarker") {
  t.field<&TimelineMarker::time>("time");
  t.field<&TimelineMarker::name>("name");
}

ZOQ_DEFINE_TYPE(TimelineAsset, "zoq::TimelineAsset") {
  t.field<&TimelineAsset::fixedDuration>("duration");
  t.field<&TimelineAsset::tracks>("tracks");
  t.field<&TimelineAsset::markers>("markers");
}

ZOQ_DEFINE_RECORD(TrackBinding, "zoq::TrackBinding") {
  t.field<&TrackBinding::track>("track");
  t.field<&TrackBinding::value>("value");
}

ZOQ_DEFINE_TYPE(TimelinePlayer, "zoq::TimelinePlayer") {
  t.field<&TimelinePlayer::playableAsset>("playableAsset");
  t.field<&TimelinePlayer::playOnAwake>("playOnAwake");
  t.field<&TimelinePlayer::wrapMode>("wrapMode");
  t.field<&TimelinePlayer::initialTime>("initialTime");
  t.field<&TimelinePlayer::bindings_>("bindings");
  t.method<&TimelinePlayer::play>("Play");
  t.method<&TimelinePlayer::pause>("Pause");
  t.method<&TimelinePlayer::resume>("Resume");
  t.method<&TimelinePlayer::stop>("Stop");
  t.method<&TimelinePlayer::evaluate>("Evaluate");
  t.method<&TimelinePlayer::rebuildGraph>("RebuildGraph");
}

ZOQ_DEFINE_RECORD(TimelineEventReceiver::Reaction, "zoq::TimelineEventReceiver::Reaction") {
  t.field<&TimelineEventReceiver::Reaction::marker>("marker");
  t.field<&TimelineEventReceiver::Reaction::events>("events");
}

ZOQ_DEFINE_TYPE(TimelineEventReceiver, "zoq::TimelineEventReceiver") {
  t.field<&TimelineEventReceiver::reactions>("reactions");
}

// --- Clips and tracks ---------------------------------------------------------------------

namespace {
/// The shortest text that reads back as `seconds` ("1.5", not "1.500000").
std::string secondsText(double seconds) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return std::string(buffer, result.ptr);
}
} // namespace

PlayableBehaviour::~PlayableBehaviour() = default;

std::unique_ptr<PlayableBehaviour> ClipAsset::createBehaviour(TimelineGraph&, GameObject&) {
  return std::make_unique<PlayableBehaviour>();
}

TrackAsset::~TrackAsset() = default;

std::unique_ptr<PlayableBehaviour> TrackAsset::createMixer(TimelineGraph&, GameObject&, std::size_t) {
  return std::make_unique<PlayableBehaviour>();
}

void TrackAsset::clipWeights(double time, std::span<float> weights) const {
  const std::size_t n = std::min(clips.size(), weights.size());
  float total = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const TimelineClip& clip = clips[i];
    float w = 0.0f;
    if (time >= clip.start && time < clip.end()) {
      w = 1.0f;
      double blendIn = 0.0;
      double blendOut = 0.0;
      for (std::size_t j = 0; j < clips.size(); ++j) {
        if (j == i) continue;
        const TimelineClip& other = clips[j];
        // Another clip overlapping our start fades us in; one starting inside us fades us out.
        if (other.start < clip.start && other.end() > clip.start) blendIn = std::max(blendIn, other.end() - clip.start);
        if (other.start > clip.start && other.start < clip.end()) blendOut = std::max(blendOut, clip.end() - other.start);
      }
      const double local = time - clip.start;
      const double remaining = clip.end() - time;
      const double in = blendIn > 0.0 ? blendIn : clip.easeIn;
      const double out = blendOut > 0.0 ? blendOut : clip.easeOut;
      if (in > 0.0 && local < in) w = std::min(w, static_cast<float>(local / in));
      if (out > 0.0 && remaining < out) w = std::min(w, static_cast<float>(remaining / out));
    }
    weights[i] = w;
    total += w;
  }
  for (std::size_t i = n; i < weights.size(); ++i) weights[i] = 0.0f;
  if (total > 0.0f) return;
  // Exactly at the end of a clip with nothing after it (a held end): the clip shows its last state.
  for (std::size_t i = 0; i < n; ++i) {
    const TimelineClip& clip = clips[i];
    if (time == clip.end()) weights[i] = clip.easeOut > 0.0 ? 0.0f : 1.0f;
  }
}

void TrackAsset::validate(ReadContext& context) const {
  ReadContext::Scope clipsScope(context, "clips");
  // Reads as a field's place: the message names the member at fault.
  const auto failAt = [&context](std::string_view member, const std::string& message) {
    ReadContext::Scope scope(context, member);
    context.fail(message);
  };
  if (clips.size() > kMaxClipsPerTrack) {
    context.fail("a track holds at most " + std::to_string(kMaxClipsPerTrack) + " clips, this one " +
                 std::to_string(clips.size()));
  }
  // Every clip's own fields first: the tests between clips below sort by finite times.
  for (std::size_t i = 0; i < clips.size(); ++i) {
    ReadContext::Scope scope(context, i);
    const TimelineClip& clip = clips[i];
    if (!std::isfinite(clip.start) || clip.start < 0.0) failAt("start", "a clip's start must be 0 or more");
    if (!std::isfinite(clip.duration) || clip.duration <= 0.0) {
      failAt("duration", "a clip's duration must be more than 0");
    }
    if (!std::isfinite(clip.end())) failAt("duration", "the clip ends too far away to be played");
    if (!std::isfinite(clip.easeIn) || clip.easeIn < 0.0) failAt("easeIn", "ease-in must be 0 or more");
    if (!std::isfinite(clip.easeOut) || clip.easeOut < 0.0) failAt("easeOut", "ease-out must be 0 or more");
    if (clip.easeIn + clip.easeOut > clip.duration + 1e-9) {
      context.fail("ease-in and ease-out together are longer than the clip");
    }
    if (!clip.asset) failAt("asset", "the clip has no asset");
    if (const TypeInfo* expected = clipType(); expected != nullptr && !clip.asset->type().isA(*expected)) {
      ReadContext::Scope assetScope(context, "asset");
      failAt("type", "a " + clip.asset->type().name() + " clip can't go on a " + type().name() + " (it takes " +
                         expected->name() + " clips)");
    }
  }
  const std::vector<bool> covered = clipsInsideOthers();
  for (std::size_t i = 0; i < clips.size(); ++i) {
    if (covered[i]) {
      // The first clip found inside another: name the earliest clip that holds it.
      ReadContext::Scope scope(context, i);
      const TimelineClip& clip = clips[i];
      for (std::size_t j = 0; j < clips.size(); ++j) {
        if (j == i) continue;
        const TimelineClip& other = clips[j];
        const bool covers = other.start <= clip.start && other.end() >= clip.end();
        const bool same = other.start == clip.start && other.end() == clip.end();
        // Of two identical clips only the later one is reported.
        if (covers && (!same || j < i)) context.fail("the clip lies entirely inside clip " + std::to_string(j));
      }
    }
  }
  // At most two clips at any time: check at every clip start. The clips covering a time are those
  // started at or before it less those ended at or before it (every clip ends after its start).
  std::vector<double> starts;
  std::vector<double> ends;
  starts.reserve(clips.size());
  ends.reserve(clips.size());
  for (const TimelineClip& clip : clips) {
    starts.push_back(clip.start);
    ends.push_back(clip.end());
  }
  std::sort(starts.begin(), starts.end());
  std::sort(ends.begin(), ends.end());
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const double at = clips[i].start;
    const auto started = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin();
    const auto ended = std::upper_bound(ends.begin(), ends.end(), at) - ends.begin();
    if (started - ended > 2) {
      ReadContext::Scope scope(context, i);
      context.fail("more than two clips overlap at " + secondsText(clips[i].start) + " s");
    }
  }
}

std::vector<bool> TrackAsset::clipsInsideOthers() const {
  // Clip i lies inside another clip j when j starts at or before it and ends at or after it; of
  // two identical clips only the later one counts. Sorted by (start, end, index), a clip is inside
  // a clip of an earlier start group when the latest end of those groups reaches its end, inside
  // one of its own start group when that group ends later, and a repeat when the clip before it
  // in the order is identical.
  const std::size_t n = clips.size();
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    const TimelineClip& x = clips[a];
    const TimelineClip& y = clips[b];
    if (x.start != y.start) return x.start < y.start;
    if (x.end() != y.end()) return x.end() < y.end();
    return a < b;
  });
  std::vector<bool> inside(n, false);
  double earlierEnd = -std::numeric_limits<double>::infinity();
  for (std::size_t g = 0; g < n;) {
    std::size_t last = g;
    while (last + 1 < n && clips[order[last + 1]].start == clips[order[g]].start) ++last;
    const double groupEnd = clips[order[last]].end(); // ends ascend within the group
    for (std::size_t k = g; k <= last; ++k) {
      const TimelineClip& clip = clips[order[k]];
      const bool repeat = k > g && clips[order[k - 1]].end() == clip.end();
      inside[order[k]] = earlierEnd >= clip.end() || groupEnd > clip.end() || repeat;
    }
    earlierEnd = std::max(earlierEnd, groupEnd);
    g = last + 1;
  }
  return inside;
}

// --- Timeline asset -----------------------------------------------------------------------

double TimelineAsset::duration() const {
  if (fixedDuration > 0.0) return fixedDuration;
  double end = 0.0;
  for (const auto& track : tracks)
    if (track)
      for (const TimelineClip& clip : track->clips) end = std::max(end, clip.end());
  for (const TimelineMarker& marker : markers) end = std::max(end, marker.time);
  return end;
}

void TimelineAsset::validateContent(ReadContext& context) {
  if (!std::isfinite(fixedDuration) || fixedDuration < 0.0) {
    ReadContext::Scope scope(context, "duration");
    context.fail("the duration must be 0 (from the clips) or more");
  }
  {
    ReadContext::Scope tracksScope(context, "tracks");
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      ReadContext::Scope scope(context, i);
      if (!tracks[i]) context.fail("a track can't be null");
      tracks[i]->validate(context);
    }
  }
  ReadContext::Scope markerScope(context, "markers");
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (!std::isfinite(markers[i].time) || markers[i].time < 0.0) {
      ReadContext::Scope scope(context, i);
      context.fail("a marker's time must be 0 or more");
    }
  }
}

std::vector<TrackOutput> TimelineAsset::outputs() const {
  std::vector<TrackOutput> out;
  for (const auto& track : tracks)
    if (track && track->bindingType() != nullptr) out.push_back(TrackOutput{track.get(), track->name(), track->bindingType()});
  return out;
}

TrackAsset* TimelineAsset::findTrack(std::string_view name) const {
  for (const auto& track : tracks)
    if (track && track->name() == name) return track.get();
  return nullptr;
}

// --- Graph --------------------------------------------------------------------------------

TimelineGraph::TimelineGraph(TimelinePlayer& player, const TimelineAsset& asset) : player_(player), asset_(&asset) {
  GameObject& owner = player.gameObject();
  for (const auto& track : asset.tracks) {
    if (!track) continue;
    TrackInstance instance;
    instance.track = track.get();
    // The mixer first: a family may prepare its clips' templates before they are copied.
    instance.mixer = track->createMixer(*this, owner, track->clips.size());
    for (const TimelineClip& clip : track->clips) {
      std::unique_ptr<PlayableBehaviour> behaviour;
      if (clip.asset) behaviour = clip.asset->createBehaviour(*this, owner);
      if (!behaviour) behaviour = std::make_unique<PlayableBehaviour>(); // every input has a behaviour
      instance.clips.push_back(std::move(behaviour));
    }
    instance.weights.assign(track->clips.size(), 0.0f);
    if (instance.mixer) {
      instance.mixer->inputs_.resize(instance.clips.size());
      for (std::size_t i = 0; i < instance.clips.size(); ++i) instance.mixer->inputs_[i].behaviour = instance.clips[i].get();
    }
    tracks_.push_back(std::move(instance));
  }
}

TimelineGraph::~TimelineGraph() { stop(); }

void TimelineGraph::start() {
  if (started_) return;
  started_ = true;
  for (TrackInstance& t : tracks_) {
    for (auto& clip : t.clips) clip->onGraphStart(*this);
    if (t.mixer) t.mixer->onGraphStart(*this);
  }
}

void TimelineGraph::stop() {
  if (!started_) return;
  started_ = false;
  paused_ = false;
  for (TrackInstance& t : tracks_) {
    for (auto& clip : t.clips) clip->onGraphStop(*this);
    if (t.mixer) t.mixer->onGraphStop(*this);
  }
}

void TimelineGraph::pause() {
  if (!started_ || paused_) return;
  paused_ = true;
  for (TrackInstance& t : tracks_) {
    for (auto& clip : t.clips) clip->onGraphPause(*this);
    if (t.mixer) t.mixer->onGraphPause(*this);
  }
}

void TimelineGraph::resume() {
  if (!started_ || !paused_) return;
  paused_ = false;
  for (TrackInstance& t : tracks_) {
    for (auto& clip : t.clips) clip->onGraphResume(*this);
    if (t.mixer) t.mixer->onGraphResume(*this);
  }
}

void TimelineGraph::evaluate(const FrameData& frame) {
  if (!asset_) return; // the tracks went with their asset
  for (TrackInstance& t : tracks_) {
    // A behaviour may stop its own player: the rest of the graph is then not evaluated.
    if (!started_) return;
    const TrackAsset* track = t.track.get();
    // A track changed since the graph was built waits for a rebuild.
    if (track == nullptr || track->muted || track->clips.size() != t.clips.size()) continue;
    track->clipWeights(frame.time, t.weights);
    for (std::size_t i = 0; i < t.clips.size(); ++i) {
      PlayableBehaviour& clip = *t.clips[i];
      clip.weight_ = t.weights[i];
      clip.localTime_ = frame.time - track->clips[i].start;
      clip.processFrame(frame, nullptr);
      if (t.mixer) t.mixer->inputs_[i].weight = t.weights[i];
    }
    if (t.mixer && started_) t.mixer->processFrame(frame, player_.getBinding(*track));
  }
}

PlayableBehaviour* TimelineGraph::mixerOf(const TrackAsset& track) const {
  for (const TrackInstance& t : tracks_)
    if (t.track.get() == &track) return t.mixer.get();
  return nullptr;
}

// --- Player -------------------------------------------------------------------------------

TimelinePlayer::TimelinePlayer() = default;

TimelinePlayer::~TimelinePlayer() {
  // A player destroyed without its destroy hook (never awoken) still leaves the frame system, and
  // its mixers are told while the player is whole.
  if (registered_ && system_ != nullptr) system_->remove(*this);
  registered_ = false;
  destroyGraph();
}

double TimelinePlayer::duration() const {
  const TimelineAsset* asset = playableAsset.get();
  return asset != nullptr ? asset->duration() : 0.0;
}

void TimelinePlayer::awake() {
  // A player loaded with a scene starts from its initial time.
  time_ = initialTime;
  if (playOnAwake && playableAsset) play();
}

void TimelinePlayer::onEnable() {
  if (state_ != PlayState::Playing) return;
  setRegistered(true);
  if (graph_) graph_->resume();
}

void TimelinePlayer::onDisable() {
  setRegistered(false);
  if (graph_) graph_->pause();
}

void TimelinePlayer::onDestroy() {
  setRegistered(false);
  destroyGraph();
}

void TimelinePlayer::setRegistered(bool registered) {
  if (registered == registered_) return;
  registered_ = registered;
  if (registered) {
    system_ = &TimelineSystem::of(gameObject().world());
    system_->add(*this);
  } else if (system_ != nullptr) {
    system_->remove(*this);
    system_ = nullptr;
  }
}

void TimelinePlayer::ensureGraph() {
  const TimelineAsset* asset = playableAsset.get();
  // A graph of another asset (the field was reassigned) or of a destroyed one is replaced.
  if (graph_ && asset != nullptr && graph_->asset() == asset) return;
  destroyGraph();
  if (asset == nullptr) return;
  graph_ = std::make_unique<TimelineGraph>(*this, *asset);
  ++graphBuilds_;
  sortMarkers(*asset);
  graph_->start();
}

void TimelinePlayer::destroyGraph() {
  if (!graph_) return;
  // Mixers may look at the player while they are told: keep the graph until they are done.
  std::unique_ptr<TimelineGraph> graph = std::move(graph_);
  graph->stop();
  // Stopped from inside its own evaluation: it is still on the stack.
  if (evaluating_ > 0) retired_.push_back(std::move(graph));
}

void TimelinePlayer::sortMarkers(const TimelineAsset& asset) {
  markerAsset_ = asset.instanceId();
  markerOrder_.resize(asset.markers.size());
  for (std::size_t i = 0; i < markerOrder_.size(); ++i) markerOrder_[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(markerOrder_.begin(), markerOrder_.end(), [&asset](std::uint32_t a, std::uint32_t b) {
    return asset.markers[a].time < asset.markers[b].time;
  });
}

void TimelinePlayer::play() {
  if (!playableAsset) return;
  ++playSerial_;
  ensureGraph();
  state_ = PlayState::Playing;
  firstEvaluation_ = true;
  if (isActiveAndEnabled()) {
    setRegistered(true);
    if (graph_) graph_->resume();
  }
}

void TimelinePlayer::pause() {
  if (state_ != PlayState::Playing) return;
  state_ = PlayState::Paused;
  setRegistered(false);
  if (graph_) graph_->pause();
}

void TimelinePlayer::resume() {
  if (!graph_ || state_ == PlayState::Playing) return;
  state_ = PlayState::Playing;
  if (isActiveAndEnabled()) {
    setRegistered(true);
    graph_->resume();
  }
}

void TimelinePlayer::stop() {
  const bool hadGraph = graph_ != nullptr;
  ++playSerial_;
  state_ = PlayState::Paused;
  setRegistered(false);
  destroyGraph();
  time_ = initialTime;
  firstEvaluation_ = true;
  if (!hadGraph) return;
  Handle<TimelinePlayer> self(this);
  const auto callbacks = stopped; // a callback may change the list
  for (const auto& callback : callbacks) {
    if (!self) return; // destroyed by an earlier callback
    callback(*this);
  }
}

void TimelinePlayer::evaluate() {
  ensureGraph();
  evaluateAt(0.0);
}

void TimelinePlayer::rebuildGraph() {
  if (!graph_) return;
  const double speed = graph_->rootSpeed();
  destroyGraph();
  ensureGraph();
  if (graph_) graph_->setRootSpeed(speed);
}

double TimelinePlayer::rootSpeed() const { return graph_ ? graph_->rootSpeed() : 1.0; }

void TimelinePlayer::setRootSpeed(double speed) {
  if (graph_) graph_->setRootSpeed(speed);
}

void TimelinePlayer::evaluateAt(double deltaTime) {
  if (!graph_) return;
  TimelineGraph& graph = *graph_;
  struct Depth {
    TimelinePlayer& player;
    ~Depth() {
      if (--player.evaluating_ == 0) player.retired_.clear();
    }
  };
  ++evaluating_;
  const Depth depth{*this};
  graph.evaluate(FrameData{time_, deltaTime, state_ == PlayState::Playing});
}

void TimelinePlayer::advance(double deltaTime) {
  if (state_ != PlayState::Playing) return;
  ensureGraph(); // the asset may have been reassigned or destroyed since the last frame
  if (!graph_) return;
  Handle<TimelinePlayer> self(this);
  const std::uint32_t serial = playSerial_;
  // False once something called during the step stopped, restarted or destroyed the player: the
  // rest of the step (its markers, the stop at the end) belonged to the play that ended.
  const auto samePlay = [&] { return self && playSerial_ == serial; };
  if (firstEvaluation_) {
    // The first evaluation after play shows the start time itself.
    firstEvaluation_ = false;
    evaluateAt(0.0);
    if (samePlay()) fireMarkers(time_, time_, true);
    return;
  }
  const double step = deltaTime * graph_->rootSpeed();
  if (step == 0.0) {
    evaluateAt(0.0);
    return;
  }
  const double end = duration();
  const double from = time_;
  const double to = from + step;
  if (to < end || step < 0.0) {
    time_ = std::max(0.0, to);
    evaluateAt(step);
    if (samePlay()) fireMarkers(from, time_, false);
    return;
  }
  switch (wrapMode) {
  case WrapMode::Hold:
    time_ = end;
    evaluateAt(step);
    if (samePlay()) fireMarkers(from, end, false);
    break;
  case WrapMode::Loop: {
    if (end <= 0.0) {
      time_ = 0.0;
      evaluateAt(step);
      break;
    }
    // fmod rather than repeated subtraction: a step far longer than the timeline costs the same.
    const double wrapped = std::fmod(to, end);
    const bool wholeLoop = to >= 2.0 * end; // the step also ran through at least one whole loop
    time_ = wrapped;
    evaluateAt(step);
    // Markers up to the end, those of the loops run through (once), then from the new start.
    if (samePlay()) fireMarkers(from, end, false);
    if (wholeLoop && samePlay()) fireMarkers(0.0, end, true);
    if (samePlay()) fireMarkers(0.0, wrapped, true);
    break;
  }
  case WrapMode::None:
    time_ = end;
    evaluateAt(step);
    if (samePlay()) fireMarkers(from, end, false);
    if (samePlay() && state_ == PlayState::Playing) stop();
    break;
  }
}

void TimelinePlayer::fireMarkers(double from, double to, bool includeFrom) {
  const TimelineAsset* asset = playableAsset.get();
  if (asset == nullptr || asset->markers.empty() || to < from) return;
  if (markerAsset_ != asset->instanceId() || markerOrder_.size() != asset->markers.size()) sortMarkers(*asset);
  // The first marker in time order at `from` (included) or after it.
  const auto before = [&](std::uint32_t i) {
    const double time = asset->markers[i].time;
    return includeFrom ? time < from : time <= from;
  };
  const auto first = std::partition_point(markerOrder_.begin(), markerOrder_.end(), before);
  Handle<TimelinePlayer> self(this);
  const Handle<const TimelineAsset> assetHandle(asset);
  const std::uint32_t serial = playSerial_;
  for (auto k = static_cast<std::size_t>(first - markerOrder_.begin()); k < markerOrder_.size(); ++k) {
    const TimelineAsset* current = assetHandle.get();
    // Handlers may destroy the asset or change its markers: stop where the order no longer holds.
    if (current == nullptr || current->markers.size() != markerOrder_.size()) return;
    const TimelineMarker& next = current->markers[markerOrder_[k]];
    if (next.time > to) return;
    const TimelineMarker marker = next; // kept whole while handlers run
    std::vector<TimelineEventReceiver*> receivers;
    gameObject().getComponents(receivers);
    std::vector<Handle<TimelineEventReceiver>> handles(receivers.begin(), receivers.end());
    for (const auto& receiver : handles)
      if (receiver && receiver->isActiveAndEnabled()) receiver->receive(marker);
    if (!self || playSerial_ != serial) return;
    const auto listeners = markerListeners_;
    for (const auto& [id, listener] : listeners) {
      listener(marker);
      if (!self || playSerial_ != serial) return;
    }
  }
}


void TimelinePlayer::TrackIndex::clear() {
  std::fill(entries_.begin(), entries_.end(), Entry{});
  size_ = 0;
}

std::size_t TimelinePlayer::TrackIndex::home(const TrackAsset* track) const {
  // Fibonacci hashing of the address: its low bits are alignment and say nothing.
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(track));
  return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (entries_.size() - 1);
}

std::size_t TimelinePlayer::TrackIndex::find(const TrackAsset* track) const {
  if (entries_.empty()) return none;
  const std::size_t mask = entries_.size() - 1;
  for (std::size_t at = home(track);; at = (at + 1) & mask) {
    const Entry& entry = entries_[at];
    if (entry.track == track) return entry.position;
    if (entry.track == nullptr) return none;
  }
}

void TimelinePlayer::TrackIndex::insert(const TrackAsset* track, std::size_t position) {
  if ((size_ + 1) * 2 > entries_.size()) grow();
  const std::size_t mask = entries_.size() - 1;
  for (std::size_t at = home(track);; at = (at + 1) & mask) {
    Entry& entry = entries_[at];
    if (entry.track == track) return;
    if (entry.track == nullptr) {
      entry = Entry{track, position};
      ++size_;
      return;
    }
  }
}

void TimelinePlayer::TrackIndex::grow() {
  std::vector<Entry> old = std::move(entries_);
  entries_.assign(std::max<std::size_t>(16, old.size() * 2), Entry{});
  size_ = 0;
  for (const Entry& entry : old)
    if (entry.track != nullptr) insert(entry.track, entry.position);
}

void TimelinePlayer::refreshBindingIndex() const {
  const TimelineAsset* asset = playableAsset.get();
  const std::int32_t assetId = asset != nullptr ? asset->instanceId() : 0;
  if (assetId == indexedAsset_ && bindings_.size() == indexedCount_) return;
  bindingIndex_.clear();
  // Tracks by name only when some entry still has to find its track (a new player has none).
  const bool resolving = std::any_of(bindings_.begin(), bindings_.end(), [&](const TrackBinding& b) {
    return b.resolvedIn != assetId || b.resolved == nullptr;
  });
  std::unordered_map<std::string_view, const TrackAsset*> byName;
  if (asset != nullptr && resolving) {
    byName.reserve(asset->tracks.size());
    for (const auto& t : asset->tracks)
      if (t) byName.emplace(t->name(), t.get()); // the first track of a name wins, as findTrack
  }
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    const TrackBinding& b = bindings_[i];
    if (b.resolvedIn != assetId || b.resolved == nullptr) {
      b.resolvedIn = assetId;
      auto it = byName.find(b.track);
      b.resolved = it != byName.end() ? it->second : nullptr;
    }
    if (b.resolved != nullptr) bindingIndex_.insert(b.resolved, i); // the first entry wins
  }
  indexedAsset_ = assetId;
  indexedCount_ = bindings_.size();
}

const TrackBinding* TimelinePlayer::findBinding(const TrackAsset& track) const {
  refreshBindingIndex();
  const std::size_t at = bindingIndex_.find(&track);
  return at != TrackIndex::none ? &bindings_[at] : nullptr;
}

Object* TimelinePlayer::getBinding(const TrackAsset& track) const {
  const TrackBinding* b = findBinding(track);
  return b != nullptr ? b->value.get() : nullptr;
}

void TimelinePlayer::setBinding(const TrackAsset& track, Object* value) {
  if (const TrackBinding* b = findBinding(track)) {
    bindings_[static_cast<std::size_t>(b - bindings_.data())].value = Handle<Object>(value);
    return;
  }
  const TimelineAsset* asset = playableAsset.get();
  const std::int32_t assetId = asset != nullptr ? asset->instanceId() : 0;
  // A player that binds one track usually binds most of them.
  if (bindings_.empty() && asset != nullptr) bindings_.reserve(asset->tracks.size());
  bindings_.push_back(TrackBinding{track.name(), Handle<Object>(value), &track, assetId});
  bindingIndex_.insert(&track, bindings_.size() - 1);
  indexedCount_ = bindings_.size();
}

void TimelinePlayer::clearBinding(const TrackAsset& track) {
  refreshBindingIndex();
  if (bindingIndex_.find(&track) == TrackIndex::none) return;
  // Entries after the first one of this track shift down; later duplicates of it go too.
  std::erase_if(bindings_, [&](const TrackBinding& b) { return b.resolved == &track; });
  bindingIndex_.clear();
  for (std::size_t i = 0; i < bindings_.size(); ++i)
    if (bindings_[i].resolved != nullptr) bindingIndex_.insert(bindings_[i].resolved, i);
  indexedCount_ = bindings_.size();
}

void TimelinePlayer::refreshBindingNames() {
  refreshBindingIndex();
  for (TrackBinding& b : bindings_)
    if (b.resolved != nullptr) b.track = b.resolved->name();
}

std::vector<TrackOutput> TimelinePlayer::outputs() const {
  const TimelineAsset* asset = playableAsset.get();
  return asset != nullptr ? asset->outputs() : std::vector<TrackOutput>{};
}

int TimelinePlayer::addMarkerListener(std::function<void(const TimelineMarker&)> listener) {
  markerListeners_.emplace_back(nextListener_, std::move(listener));
  return nextListener_++;
}

void TimelinePlayer::removeMarkerListener(int id) {
  std::erase_if(markerListeners_, [id](const auto& l) { return l.first == id; });
}

void TimelineEventReceiver::receive(const TimelineMarker& marker) const {
  for (const Reaction& reaction : reactions)
    if (reaction.marker == marker.name) reaction.events.invoke();
}

// --- System -------------------------------------------------------------------------------

TimelineSystem::TimelineSystem(World& world) : world_(world) { world_.addFrameSystem(FramePhase::Timelines, this); }

TimelineSystem::~TimelineSystem() { world_.removeFrameSystem(this); }

void TimelineSystem::add(TimelinePlayer& player) {
  if (std::find(players_.begin(), players_.end(), &player) == players_.end()) players_.push_back(&player);
}

void TimelineSystem::remove(TimelinePlayer& player) {
  auto it = std::find(players_.begin(), players_.end(), &player);
  if (it != players_.end()) *it = nullptr; // compacted after the pass
}

void TimelineSystem::runFrame(World& world) {
  // The step in double precision: a float step summed over minutes drifts off the frame times.
  const double dt = world.fixedDeltaTime() * static_cast<double>(world.time().timeScale);
  const std::size_t count = players_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TimelinePlayer* player = players_[i];
    if (player == nullptr) continue;
    // A failing track or marker handler costs its player this frame, not the frame loop.
    try {
      player->advance(dt);
    } catch (const ContentError&) {
      throw;
    } catch (const std::exception& e) {
      world.log().error(std::string(e.what()));
    } catch (...) {
      // A player destroyed on the way has left the list.
      const std::string owner = players_[i] != nullptr ? players_[i]->gameObject().name() : std::string("?");
      world.log().error("unknown exception in the timeline of '" + owner + "'");
    }
  }
  std::erase(players_, nullptr);
}

} // namespace zoq

// --- Snapshot -----------------------------------------------------------------------------

namespace zoq {
namespace {
void writeTimelinePlayers(World& world, JsonWriter& w, WriteContext&) {
  std::vector<TimelinePlayer*> players;
  world.findObjectsOfType(players, true);
  w.beginArray();
  for (TimelinePlayer* player : players) {
    w.beginObject();
    w.key("player");
    w.value(snapshotReferenceText(world, *player, nullptr));
    w.key("asset");
    if (const TimelineAsset* asset = player->playableAsset.get()) {
      w.value(snapshotReferenceText(world, *asset, nullptr));
    } else {
      w.null();
    }
    w.key("time");
    w.value(player->time());
    w.key("duration");
    w.value(player->duration());
    w.key("state");
    WriteContext none;
    Codec<PlayState>::write(none, w, player->state());
    w.key("wrapMode");
    Codec<WrapMode>::write(none, w, player->wrapMode);
    w.key("graphBuilt");
    w.value(player->graphBuilt());
    w.key("rootSpeed");
    w.value(player->rootSpeed());
    w.key("bindings");
    w.beginArray();
    for (const TrackOutput& output : player->outputs()) {
      w.beginObject();
      w.key("track");
      w.value(output.streamName);
      w.key("value");
      if (Object* bound = player->getBinding(*output.track)) {
        w.value(snapshotReferenceText(world, *bound, nullptr));
      } else {
        w.null();
      }
      w.endObject();
    }
    w.endArray();
    w.endObject();
  }
  w.endArray();
}
} // namespace

void registerTimelineSnapshot() { registerSnapshotSection("timelinePlayers", &writeTimelinePlayers); }

} // namespace zoq
