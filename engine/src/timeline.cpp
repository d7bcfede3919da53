/*
 * Plays timelines: an asset holds tracks of clips plus named markers, and a player on a game
 * object moves a time through it. Playing builds a TimelineGraph, which holds a behaviour for each
 * clip and a mixer for the track. Each frame TimelineSystem calls advance on its registered
 * players; advance moves the time, has the graph weigh and process the clips and then the mixer,
 * and fires the markers it passed. Registration and graph follow play, pause, stop and enabling
 * through setRegistered, ensureGraph and destroyGraph. Marker callbacks may destroy the player,
 * which is why handles are checked after them.
 */
#include "zoq/engine/timeline.hpp"

#include "zoq/engine/error.hpp"
#include "zoq/engine/game_object.hpp"
#include "zoq/engine/log.hpp"

#include <algorithm>
#include <cmath>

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

PlayableBehaviour::~PlayableBehaviour() = default;

std::unique_ptr<PlayableBehaviour> ClipAsset::createBehaviour(TimelineGraph&, GameObject&) {
  return std::make_unique<PlayableBehaviour>();
}

TrackAsset::~TrackAsset() = default;

std::unique_ptr<PlayableBehaviour> TrackAsset::createMixer(TimelineGraph&, GameObject&, std::size_t) {
  return std::make_unique<PlayableBehaviour>();
}

// Gives each clip its weight at `time`, with linear fades. An overlap sets the fade length in
// place of the ease values: with A at 0 to 4 and B at 3 to 6, time 3.25 gives A 0.75 and B 0.25.
void TrackAsset::clipWeights(double time, std::span<float> weights) const {
  const std::size_t n = std::min(clips.size(), weights.size());
  float total = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const TimelineClip& clip = clips[i];
    float w = 0.0f;
    // The end is exclusive, so where one clip ends and the next starts only the later one is live.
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
    // An ease-out has already brought the clip down to 0 here, so only a clip without one is held
    // at full weight. The exact comparison works because a duration() taken from the clips is this
    // same clip.end().
    if (time == clip.end()) weights[i] = clip.easeOut > 0.0 ? 0.0f : 1.0f;
  }
}

void TrackAsset::validate(ReadContext& context) const {
  ReadContext::Scope clipsScope(context, "clips");
  for (std::size_t i = 0; i < clips.size(); ++i) {
    ReadContext::Scope scope(context, i);
    const TimelineClip& clip = clips[i];
    if (!std::isfinite(clip.start) || clip.start < 0.0) context.fail("a clip's start must be 0 or more");
    if (!std::isfinite(clip.duration) || clip.duration <= 0.0) context.fail("a clip's duration must be more than 0");
    if (!std::isfinite(clip.easeIn) || !std::isfinite(clip.easeOut) || clip.easeIn < 0.0 || clip.easeOut < 0.0) {
      context.fail("ease-in and ease-out must be 0 or more");
    }
    // The small tolerance lets eases that fill the clip exactly pass despite rounding in the sum.
    if (clip.easeIn + clip.easeOut > clip.duration + 1e-9) {
      context.fail("ease-in and ease-out together are longer than the clip");
    }
    if (!clip.asset) context.fail("the clip has no asset");
    if (const TypeInfo* expected = clipType(); expected != nullptr && !clip.asset->type().isA(*expected)) {
      context.fail("a " + clip.asset->type().name() + " clip can't go on a " + type().name() + " (it takes " +
                   expected->name() + " clips)");
    }
    for (std::size_t j = 0; j < clips.size(); ++j) {
      if (j == i) continue;
      const TimelineClip& other = clips[j];
      // Of two clips with the same span only the later index is blamed, so the pair isn't reported
      // twice.
      if (other.start <= clip.start && other.end() >= clip.end() && (other.start < clip.start || j < i)) {
        context.fail("the clip lies entirely inside clip " + std::to_string(j));
      }
    }
  }
  // At most two clips at any time: check at every clip start.
  for (std::size_t i = 0; i < clips.size(); ++i) {
    // The number of live clips can rise only where one starts, so testing the starts covers every
    // moment. The clip counts itself.
    int covering = 0;
    for (const TimelineClip& other : clips)
      if (other.start <= clips[i].start && other.end() > clips[i].start) ++covering;
    if (covering > 2) {
      ReadContext::Scope scope(context, i);
      context.fail("more than two clips overlap at " + std::to_string(clips[i].start) + " s");
    }
  }
}

// --- Timeline asset -----------------------------------------------------------------------

double TimelineAsset::duration() const {
  // A fixed duration wins even when clips run past it. Otherwise the latest clip end or marker
  // decides, so clips up to 6 s and a marker at 8 s give 8. Muted tracks count too.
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
  ReadContext::Scope tracksScope(context, "tracks");
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    ReadContext::Scope scope(context, i);
    if (!tracks[i]) context.fail("a track can't be null");
    tracks[i]->validate(context);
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

TimelineGraph::TimelineGraph(TimelinePlayer& player, const TimelineAsset& asset) : player_(player) {
  GameObject& owner = player.gameObject();
  for (const auto& track : asset.tracks) {
    if (!track) continue;
    TrackInstance instance;
    instance.track = track.get();
    // The mixer first: a family may prepare its clips' templates before they are copied.
    instance.mixer = track->createMixer(*this, owner, track->clips.size());
    for (const TimelineClip& clip : track->clips) {
      // A clip without an asset still gets a behaviour, because index i must mean the same clip in
      // clips, weights and the mixer's inputs_. start() and evaluate() dereference these entries
      // unchecked, while a null mixer is allowed.
      std::unique_ptr<PlayableBehaviour> behaviour =
          clip.asset ? clip.asset->createBehaviour(*this, owner) : std::make_unique<PlayableBehaviour>();
      instance.clips.push_back(std::move(behaviour));
    }
    instance.weights.assign(track->clips.size(), 0.0f);
    if (instance.mixer) {
      instance.mixer->inputs_.resize(instance.clips.size());
      // Plain pointers to behaviours that instance.clips owns. Moving the instance into tracks_
      // moves the owning pointers, not the behaviours, so these stay valid.
      for (std::size_t i = 0; i < instance.clips.size(); ++i) instance.mixer->inputs_[i].behaviour = instance.clips[i].get();
    }
    tracks_.push_back(std::move(instance));
  }
}

TimelineGraph::~TimelineGraph() { stop(); }

// The flag goes up before the callbacks, so a nested start() returns at once. On each track the
// clips are told first, then the mixer, as in stop, pause and resume.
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

// Brings every track that isn't muted to frame.time. The clip list must still match the one the
// graph was built from, since entries are paired by index; after edits to it, call rebuildGraph().
void TimelineGraph::evaluate(const FrameData& frame) {
  for (TrackInstance& t : tracks_) {
    if (t.track->muted) continue;
    t.track->clipWeights(frame.time, t.weights);
    for (std::size_t i = 0; i < t.clips.size(); ++i) {
      PlayableBehaviour& clip = *t.clips[i];
      clip.weight_ = t.weights[i];
      // Not clamped: a clip starting at 3 has a local time of -1 at time 2. Behaviours are
      // processed even at weight 0, so they also see frames outside their clip.
      clip.localTime_ = frame.time - t.track->clips[i].start;
      clip.processFrame(frame, nullptr);
      if (t.mixer) t.mixer->inputs_[i].weight = t.weights[i];
    }
    // Runs after all clips of the track, so the mixer finds their weights and local times already
    // updated. Only it receives the bound object.
    if (t.mixer) t.mixer->processFrame(frame, player_.getBinding(*t.track));
  }
}

PlayableBehaviour* TimelineGraph::mixerOf(const TrackAsset& track) const {
  for (const TrackInstance& t : tracks_)
    if (t.track == &track) return t.mixer.get();
  return nullptr;
}

// --- Player -------------------------------------------------------------------------------

TimelinePlayer::TimelinePlayer() = default;
TimelinePlayer::~TimelinePlayer() = default;

double TimelinePlayer::duration() const {
  const TimelineAsset* asset = playableAsset.get();
  return asset != nullptr ? asset->duration() : 0.0;
}

void TimelinePlayer::awake() {
  if (playOnAwake && playableAsset) play();
}

// A disabled player keeps its Playing state, so enabling it picks up where it was. This also
// completes a play() made while inactive.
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
  TimelineSystem& system = TimelineSystem::of(gameObject().world());
  if (registered) {
    system.add(*this);
  } else {
    system.remove(*this);
  }
}

void TimelinePlayer::ensureGraph() {
  if (graph_ || !playableAsset) return;
  // graph_ is set before start(), so onGraphStart callbacks can already reach the graph through
  // the player; createMixer and createBehaviour, called from the constructor, can't.
  graph_ = std::make_unique<TimelineGraph>(*this, *playableAsset);
  graph_->start();
}

void TimelinePlayer::destroyGraph() {
  if (!graph_) return;
  // Mixers may look at the player while they are told: keep the graph until they are done.
  std::unique_ptr<TimelineGraph> graph = std::move(graph_);
  // graph_ is already empty here, so a callback that calls destroyGraph() again returns at once
  // and rootSpeed() gives 1.
  graph->stop();
}

void TimelinePlayer::play() {
  if (!playableAsset) return;
  ensureGraph();
  state_ = PlayState::Playing;
  // The time itself stays where it is: after a pause, play() shows that moment once more before
  // moving on. stop() is what returns to initialTime.
  firstEvaluation_ = true;
  if (isActiveAndEnabled()) {
    setRegistered(true);
    graph_->resume();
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
  state_ = PlayState::Paused;
  setRegistered(false);
  destroyGraph();
  time_ = initialTime;
  firstEvaluation_ = true;
  if (!hadGraph) return;
  // Copied because a callback may change the list. The player is fully reset by now, so a callback
  // can call play() again.
  const auto callbacks = stopped;
  for (const auto& callback : callbacks) callback(*this);
}

void TimelinePlayer::evaluate() {
  ensureGraph();
  evaluateAt(0.0);
}

void TimelinePlayer::rebuildGraph() {
  if (!graph_) return;
  // The speed lives in the graph, so it has to be carried over to the new one.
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
  graph_->evaluate(FrameData{time_, deltaTime, state_ == PlayState::Playing});
}

void TimelinePlayer::advance(double deltaTime) {
  if (state_ != PlayState::Playing || !graph_) return;
  // Marker callbacks can destroy this player; the handle then turns false and no member may be
  // touched.
  Handle<TimelinePlayer> self(this);
  if (firstEvaluation_) {
    // The first evaluation after play shows the start time itself.
    firstEvaluation_ = false;
    evaluateAt(0.0);
    // Later steps leave out their starting time, so a marker exactly at the start has to fire
    // here.
    fireMarkers(time_, time_, true);
    return;
  }
  const double step = deltaTime * graph_->rootSpeed();
  if (step == 0.0) {
    evaluateAt(0.0);
    return;
  }
  const double end = duration();
  const double from = time_;
  double to = from + step;
  // Backward steps stop at 0 and fire nothing, because no marker time lies above `from` and at or
  // below a smaller time_.
  if (to < end || step < 0.0) {
    time_ = std::max(0.0, to);
    evaluateAt(step);
    fireMarkers(from, time_, false);
    return;
  }
  switch (wrapMode) {
  case WrapMode::Hold:
    // The state stays Playing, so the last moment is evaluated again each frame, without firing
    // its markers twice.
    time_ = end;
    evaluateAt(step);
    fireMarkers(from, end, false);
    break;
  case WrapMode::Loop:
    // Subtracting a zero length would keep the loop below running forever.
    if (end <= 0.0) {
      time_ = 0.0;
      evaluateAt(step);
      break;
    }
    // Markers up to the end, then from the start of each new loop.
    fireMarkers(from, end, false);
    // With end 10, from 9 and a step of 12, `to` is 21: markers after 9 up to 10 have fired above,
    // a whole loop from 0 to 10 fires here, then `to` is 1 and the rest fires below up to 1.
    while (self && to >= end) {
      to -= end;
      if (to >= end) fireMarkers(0.0, end, true);
    }
    if (!self) return;
    time_ = to;
    evaluateAt(step);
    fireMarkers(0.0, time_, true);
    break;
  case WrapMode::None:
    time_ = end;
    evaluateAt(step);
    fireMarkers(from, end, false);
    // A callback may have paused or stopped the player already. stop() also puts the time back to
    // initialTime.
    if (self && state_ == PlayState::Playing) stop();
    break;
  }
}

// Without includeFrom it fires the markers after `from` up to and including `to`, so neighbouring
// steps don't fire one twice. Markers fire in list order, not by time.
void TimelinePlayer::fireMarkers(double from, double to, bool includeFrom) {
  const TimelineAsset* asset = playableAsset.get();
  if (asset == nullptr || asset->markers.empty()) return;
  Handle<TimelinePlayer> self(this);
  Handle<TimelineAsset> assetHandle(playableAsset);
  // The size is read afresh on each turn and the marker is copied, because a callback may edit the
  // list.
  for (std::size_t i = 0; i < assetHandle->markers.size(); ++i) {
    const TimelineMarker marker = assetHandle->markers[i];
    const bool reached = includeFrom ? (marker.time >= from && marker.time <= to) : (marker.time > from && marker.time <= to);
    if (!reached) continue;
    std::vector<TimelineEventReceiver*> receivers;
    gameObject().getComponents(receivers);
    // Handles, because one receiver's reaction may destroy another.
    std::vector<Handle<TimelineEventReceiver>> handles(receivers.begin(), receivers.end());
    for (const auto& receiver : handles)
      if (receiver && receiver->isActiveAndEnabled()) receiver->receive(marker);
    if (!self) return;
    // Iterates over a copy, so a listener may add or remove listeners; one removed now still hears
    // this marker.
    const auto listeners = markerListeners_;
    for (const auto& [id, listener] : listeners) listener(marker);
    if (!self || !assetHandle) return;
  }
}

const TrackBinding* TimelinePlayer::findBinding(const TrackAsset& track) const {
  for (const TrackBinding& b : bindings_) {
    // Entries loaded by name find their track on first use and keep the pointer.
    if (b.resolved == nullptr && playableAsset) b.resolved = playableAsset->findTrack(b.track);
    if (b.resolved == &track) return &b;
  }
  return nullptr;
}

Object* TimelinePlayer::getBinding(const TrackAsset& track) const {
  const TrackBinding* b = findBinding(track);
  return b != nullptr ? b->value.get() : nullptr;
}

void TimelinePlayer::setBinding(const TrackAsset& track, Object* value) {
  if (const TrackBinding* b = findBinding(track)) {
    const_cast<TrackBinding*>(b)->value = Handle<Object>(value); // one of our own entries
    return;
  }
  bindings_.push_back(TrackBinding{track.name(), Handle<Object>(value), &track});
}

void TimelinePlayer::clearBinding(const TrackAsset& track) {
  std::erase_if(bindings_, [&](TrackBinding& b) {
    if (b.resolved == nullptr && playableAsset) b.resolved = playableAsset->findTrack(b.track);
    return b.resolved == &track;
  });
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

// Markers are matched by name alone, so each reaction with that name is invoked, in list order.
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
  // Leaving a gap keeps the other indices steady while runFrame is walking the list.
  if (it != players_.end()) *it = nullptr; // compacted after the pass
}

void TimelineSystem::runFrame(World& world) {
  const double dt = world.time().deltaTime;
  // Players added during the pass wait for the next frame. Access by index survives the list
  // growing, which could invalidate iterators.
  const std::size_t count = players_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (TimelinePlayer* player = players_[i]) player->advance(dt);
  }
  std::erase(players_, nullptr);
}

} // namespace zoq
