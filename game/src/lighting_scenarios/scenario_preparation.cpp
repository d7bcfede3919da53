#include "zoq/game/lighting_scenarios/scenario_preparation.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/scene.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end.hpp"
#include "zoq/game/lighting_scenarios/lss_front_end_base.hpp"
#include "zoq/game/lighting_scenarios/lss_uid.hpp"
#include "zoq/game/story/next_timeline_launcher.hpp"

#include "scenario_cache.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace zoq::game {

enum class ScenarioPreparation::Stage : std::uint8_t {
  Read,
  Textures,
  Probes,
  GameObjects,
  Terrains,
  Renderers,
  Lights,
  Flares,
  Done,
};

/// One read handed to the reading thread. The thread alone touches `result` from the hand-over
/// until it hands the task back; the rest is set before the hand-over and only read after.
struct ScenarioPreparation::ReadTask {
  detail::ScenarioSource source;
  std::uint64_t use = 0;        // its place in the cache's order of use, taken at the hand-over
  std::uint64_t generation = 0; // the cache's clears at the hand-over
  std::shared_ptr<detail::CachedScenario> result; // null when the read failed
};

/// The reading thread: one task at a time, handed over and taken back under its lock.
class ScenarioPreparation::Reader {
public:

  Reader() : thread_([this] { loop(); }) {}
  ~Reader() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    // A read under way ends first (a parse can't be cut short): nothing it uses is freed under it.
    thread_.join();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  void hand(std::unique_ptr<ReadTask> task) {
    {
      const std::lock_guard lock(mutex_);
      waiting_ = std::move(task);
    }
    changed_.notify_all();
  }
  /// The task when it is done, else null; never waits.
  std::unique_ptr<ReadTask> takeDone() {
    const std::lock_guard lock(mutex_);
    return std::move(done_);
  }
  /// The task, waited for when it is being read; taken back unread when it has not begun.
  std::unique_ptr<ReadTask> take(bool& wasRead) {
    std::unique_lock lock(mutex_);
    wasRead = waiting_ == nullptr;
    if (waiting_) return std::move(waiting_);
    // Now needed: read at the main thread's rank while it waits.
    if (reading_) setPolicy(&thread_, false);
    changed_.wait(lock, [&] { return !reading_; });
    return std::move(done_);
  }
  void waitWhileReading() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !reading_ && (waiting_ == nullptr || held_); });
  }
  void hold(bool held) {
    {
      const std::lock_guard lock(mutex_);
      held_ = held;
    }
    changed_.notify_all();
  }
  [[nodiscard]] bool busy() const {
    const std::lock_guard lock(mutex_);
    return waiting_ != nullptr || reading_ || done_ != nullptr;
  }

private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || (waiting_ != nullptr && !held_); });
      if (stop_) return;
      std::unique_ptr<ReadTask> task = std::move(waiting_);
      reading_ = true;
      // Under the lock: a load that comes to wait for this read raises it after, not before.
      setPolicy(nullptr, true);
      lock.unlock();
      try {
        task->result = detail::readScenarioFile(task->source);
      } catch (...) {
        task->result.reset(); // the load that needs it reads it again, and reports the fault
      }
      lock.lock();
      reading_ = false;
      done_ = std::move(task);
      changed_.notify_all();
    }
  }

  /// A read ahead of need runs only on time the cores have nothing else to do: where it shares a
  /// core with the main thread, the frame goes first. One the main thread waits for runs at the
  /// main thread's rank. Failing to set it changes only that.
  /// Of `thread`, or of the calling thread when null.
  static void setPolicy(std::thread* thread, bool idle) {
#if defined(__linux__)
    const sched_param param{};
    (void)::pthread_setschedparam(thread != nullptr ? thread->native_handle() : ::pthread_self(),
                                  idle ? backgroundClass() : SCHED_OTHER, &param);
#else
    (void)thread;
    (void)idle;
#endif
  }

#if defined(__linux__)
  /// The idle class, where the process may leave it again; else the batch class. An unprivileged
  /// process (RLIMIT_NICE below 20, as by default) can enter the idle class but not leave it, and a
  /// read held there while a load waits for it would get almost no time on a busy machine. The
  /// batch class never preempts the frame on waking and can always be left.
  static int backgroundClass() {
    static const int chosen = [] {
      rlimit limit{};
      const bool limitAllows = ::getrlimit(RLIMIT_NICE, &limit) == 0 &&
                               (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 20);
      return ::geteuid() == 0 || limitAllows ? SCHED_IDLE : SCHED_BATCH;
    }();
    return chosen;
  }
#endif

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<ReadTask> waiting_; // handed over, not begun
  std::unique_ptr<ReadTask> done_;    // read, not taken back
  bool reading_ = false;
  bool held_ = false;
  bool stop_ = false;
  std::thread thread_; // last: starts once the rest is made
};

struct ScenarioPreparation::Job {
  std::string folder;
  std::string jsonFileName;
  std::string resourcePath;
  Stage stage = Stage::Read;
  bool handedOver = false;        // its read is with the reading thread
  std::size_t cursor = 0;         // next record of the array being resolved
  std::uint64_t resolvedIn = 0;   // mapping version the records so far were resolved in
};

namespace {

using detail::CachedScenario;

/// Resolves records of one array from `job.cursor`, at most `budget` look-ups, into the targets the
/// apply reuses while no registry entry changes meaning. Returns the look-ups made; the job moves
/// on when the array is done.
template <class R>
std::size_t resolveSome(ScenarioPreparation::Job& job, CachedScenario& scenario,
                        const std::optional<std::vector<R>> LightingScenarioModel::*infos, std::size_t budget,
                        bool& arrayDone) {
  arrayDone = false;
  const std::optional<std::vector<R>>& records = (*scenario.model).*infos;
  if (!records) {
    arrayDone = true;
    return 0;
  }
  detail::RecordTargets<R>& cache = scenario.targetsFor<R>();
  const std::uint64_t version = LSS_UID::allGuids.mappingVersion();
  const bool valid = cache.mappingVersion == version && cache.targets.size() == records->size();
  if (!valid) {
    // Resolved in an older mapping (or never): what was found then may mean something else now.
    cache.targets.assign(records->size(), detail::RecordTarget<R>{});
    job.cursor = 0;
  } else if (job.resolvedIn != version) {
    job.cursor = 0; // resolved by an apply since: only the targets it did not reach are looked up
  }
  job.resolvedIn = version;
  cache.mappingVersion = version;

  std::size_t lookups = 0;
  std::size_t i = job.cursor;
  for (; i < records->size() && lookups < budget; ++i) {
    detail::RecordTarget<R>& target = cache.targets[i];
    if (target.alive()) continue;
    ++lookups;
    const R& record = (*records)[i];
    LSS_UID* uid = LSS_UID::allGuids.find(record.GetUniqueID());
    if (uid == nullptr) continue; // looked up again when applied, and reported then
    GameObject& object = uid->gameObject();
    auto* part = R::ComponentObjectOf(object);
    if (part == nullptr) continue;
    target = detail::resolvedTarget(record, *uid, *part);
  }
  job.cursor = i;
  arrayDone = i == records->size();
  return lookups;
}

} // namespace

ScenarioPreparation::ScenarioPreparation(World& world) : world_(world) {
  world.addFrameSystem(FramePhase::Overlay, this);
  // The reader names these types in its messages: their tables are made here, on the main thread,
  // before any read runs elsewhere.
  (void)LightingScenarioModel::staticType();
  (void)Vector4Model::staticType();
  (void)SphericalHarmonicsModel::staticType();
  (void)GameObjectModel::staticType();
  (void)RendererModel::staticType();
  (void)TerrainModel::staticType();
  (void)FlareModel::staticType();
  (void)LightModel::staticType();
  sceneLoadedSubscription_ =
      world.scenes().onSceneLoaded([this](Scene& scene, LoadSceneMode) { requestNamedIn(scene); });
  // Scenes loaded before the first request made the queue are looked through now.
  for (Scene* scene : world.scenes().loadedScenes()) requestNamedIn(*scene);
  requestNamedIn(world.scenes().keptAliveScene());
}

ScenarioPreparation::~ScenarioPreparation() {
  reader_.reset(); // joins the reading thread
  world_.scenes().unsubscribe(sceneLoadedSubscription_);
  world_.removeFrameSystem(this);
}

void ScenarioPreparation::holdReads(bool held) {
  held_ = held;
  if (reader_) reader_->hold(held);
}

void ScenarioPreparation::waitForRead() {
  if (reader_) reader_->waitWhileReading();
}

bool ScenarioPreparation::reading() const { return reader_ != nullptr && reader_->busy(); }

std::shared_ptr<detail::CachedScenario> ScenarioPreparation::install(ReadTask& task) {
  detail::ScenarioCache& cache = detail::ScenarioCache::of(world_);
  std::shared_ptr<detail::CachedScenario> entry = std::move(task.result);
  // Not kept: a read that failed, a file whose identity is unknown, a cache cleared since, or a
  // text of it the world has come to hold (a load would use that text, and keep nothing).
  if (!entry || entry->identity.path.empty() || cache.generation() != task.generation) return nullptr;
  if (cache.holds(entry->resourcePath, entry->folder) || world_.assets().find(entry->fileName) != nullptr)
    return nullptr;
  if (!cache.putAt(entry, task.use)) return nullptr;
  return entry;
}

std::shared_ptr<detail::CachedScenario> ScenarioPreparation::takeRead(std::string_view resourcePath,
                                                                      std::string_view folder) {
  if (jobs_.empty() || !reader_) return nullptr;
  Job& job = *jobs_.front();
  if (!job.handedOver || job.resourcePath != resourcePath || job.folder != folder) return nullptr;
  job.handedOver = false;
  job.stage = Stage::Textures; // what the load does not leave done, the queue goes on with
  bool wasRead = false;
  std::unique_ptr<ReadTask> task = reader_->take(wasRead);
  if (!task || !wasRead) return nullptr;
  ++counters_.readsTaken;
  return install(*task);
}

void ScenarioPreparation::request(std::string_view folder, std::string_view jsonFileName) {
  if (folder.empty() || detail::resourcePathRefusal(folder) != nullptr) return;
  std::string resourcePath =
      LSS_FrontEndBase::JoinResourcePath(folder, LSS_FrontEndBase::CutExtension(jsonFileName));
  for (const auto& job : jobs_)
    if (job->resourcePath == resourcePath && job->folder == folder) return;
  auto job = std::make_unique<Job>();
  job->folder = std::string(folder);
  job->jsonFileName = std::string(jsonFileName);
  job->resourcePath = std::move(resourcePath);
  jobs_.push_back(std::move(job));
}

void ScenarioPreparation::runFrame(World& world) {
  counters_.lastFrameRecords = 0;
  if (jobs_.empty()) return;
  Job& job = *jobs_.front();
  bool finished = false;
  try {
    std::shared_ptr<CachedScenario> scenario;
    if (job.stage == Stage::Read && job.handedOver) {
      // Taken back when done; until then the queue waits, and the main thread does not.
      std::unique_ptr<ReadTask> task = reader_->takeDone();
      if (!task) return;
      job.handedOver = false;
      job.stage = Stage::Textures;
      if (!install(*task)) jobs_.erase(jobs_.begin());
      return;
    }
    if (job.stage == Stage::Read) {
      detail::ScenarioCache& cache = detail::ScenarioCache::of(world);
      scenario = cache.find(job.resourcePath, job.folder);
      job.stage = Stage::Textures;
      if (!scenario) {
        // Not read by this world's loads themselves (a text held instead, no file, a refused
        // path): nothing to prepare; the switch does what it always does.
        std::optional<detail::ScenarioSource> source = detail::locateScenarioFile(world, job.jsonFileName, job.folder);
        if (!source) {
          jobs_.erase(jobs_.begin());
          return;
        }
        ++counters_.reads;
        auto task = std::make_unique<ReadTask>();
        task->source = std::move(*source);
        task->use = cache.reserveUse();
        task->generation = cache.generation();
        if (!reader_ && !readerFailed_) {
          try {
            reader_ = std::make_unique<Reader>();
            reader_->hold(held_);
          } catch (const std::system_error&) {
            readerFailed_ = true; // no thread to be had: read here, as a load would
          }
        }
        if (reader_) {
          job.stage = Stage::Read;
          job.handedOver = true;
          reader_->hand(std::move(task));
          return;
        }
        try {
          task->result = detail::readScenarioFile(task->source);
        } catch (const std::exception&) {
          task->result.reset();
        }
        if (!install(*task)) jobs_.erase(jobs_.begin());
        return;
      }
      // Found already read: go straight on.
    } else {
      scenario = detail::ScenarioCache::of(world).find(job.resourcePath, job.folder);
      // Dropped from the cache (pushed out by others, or its file changed): a switch to it reads
      // it on the spot, as it would have without the request.
      if (!scenario) {
        jobs_.erase(jobs_.begin());
        return;
      }
    }
    if (job.stage == Stage::Textures) {
      job.stage = Stage::Probes;
      if (!scenario->texturesLoaded) {
        ++counters_.textureSets;
        detail::loadLightmapTextures(world, *scenario);
        return;
      }
    }
    if (job.stage == Stage::Probes) {
      job.stage = Stage::GameObjects;
      if (!scenario->probesBuilt) {
        ++counters_.probeSets;
        detail::buildProbes(*scenario);
        return;
      }
    }
    std::size_t left = budget_;
    while (job.stage != Stage::Done && left > 0) {
      bool arrayDone = false;
      std::size_t used = 0;
      switch (job.stage) {
      case Stage::GameObjects:
        used = resolveSome(job, *scenario, &LightingScenarioModel::gameObjectInfos, left, arrayDone);
        break;
      case Stage::Terrains:
        used = resolveSome(job, *scenario, &LightingScenarioModel::terrainInfos, left, arrayDone);
        break;
      case Stage::Renderers:
        used = resolveSome(job, *scenario, &LightingScenarioModel::rendererInfos, left, arrayDone);
        break;
      case Stage::Lights:
        used = resolveSome(job, *scenario, &LightingScenarioModel::lightInfos, left, arrayDone);
        break;
      case Stage::Flares:
        used = resolveSome(job, *scenario, &LightingScenarioModel::flareInfos, left, arrayDone);
        break;
      default: arrayDone = true; break;
      }
      left -= used;
      counters_.recordsResolved += used;
      counters_.lastFrameRecords += used;
      if (arrayDone) {
        job.stage = static_cast<Stage>(static_cast<std::uint8_t>(job.stage) + 1);
        job.cursor = 0;
        job.resolvedIn = 0;
      }
    }
    finished = job.stage == Stage::Done;
  } catch (const std::exception&) {
    // Left to the load that applies it: that load reports the fault, as it always has.
    finished = true;
  }
  if (finished) jobs_.erase(jobs_.begin());
}

// --- Scenarios named by event-list calls ---------------------------------------------------------

void ScenarioPreparation::requestNamedBy(const EventList& list) {
  const TypeInfo& launcher = NextTimeLineLauncher::staticType();
  for (const EventCall& call : list.calls) {
    if (call.method != "LoadLightmap") continue;
    const auto* folder = std::get_if<std::string>(&call.arg);
    if (folder == nullptr) continue; // an argument given another way is known only when called
    const TypeInfo* type = TypeRegistry::find(call.component);
    if (type == nullptr || !type->isA(launcher)) continue;
    // The call loads through the scenario loader, with its file name.
    const LSS_FrontEnd* loader = LSS_FrontEnd::instance.get();
    request(*folder, loader != nullptr ? std::string_view(loader->jsonFileName()) : "mapconfig.txt");
  }
}

namespace {

bool isEventList(const ValueCodec& codec) { return std::strcmp(codec.kind, Codec<EventList>::kind) == 0; }

/// Whether a value of this codec can hold an event list (in itself, its items or its fields).
bool codecMayHold(const ValueCodec& codec, int depth);

bool recordMayHold(const TypeInfo& type, int depth) {
  bool found = false;
  type.forEachField([&](const FieldInfo& field) { found = found || codecMayHold(*field.codec, depth + 1); });
  return found;
}

bool codecMayHold(const ValueCodec& codec, int depth) {
  if (depth > 8) return false; // records nest far less deep than this
  if (isEventList(codec)) return true;
  const ValueShape& shape = codec.shape;
  if (shape.item != nullptr) return codecMayHold(*shape.item(), depth + 1);
  if (shape.type != nullptr && shape.object == nullptr && shape.type().kind() == TypeKind::Record)
    return recordMayHold(shape.type(), depth);
  return false;
}

void requestInValue(ScenarioPreparation& queue, const ValueCodec& codec, void* value, int depth) {
  if (depth > 8) return;
  if (isEventList(codec)) {
    queue.requestNamedBy(*static_cast<const EventList*>(value));
    return;
  }
  const ValueShape& shape = codec.shape;
  if (shape.item != nullptr && shape.size != nullptr && shape.at != nullptr) {
    const ValueCodec& item = *shape.item();
    if (!codecMayHold(item, depth + 1)) return;
    for (std::size_t i = 0, n = shape.size(value); i < n; ++i)
      requestInValue(queue, item, const_cast<void*>(shape.at(value, i)), depth + 1);
    return;
  }
  if (shape.type != nullptr && shape.object == nullptr && shape.type().kind() == TypeKind::Record) {
    shape.type().forEachField(
        [&](const FieldInfo& field) { requestInValue(queue, *field.codec, field.access(value), depth + 1); });
  }
}

} // namespace

bool ScenarioPreparation::mayHoldEventLists(const TypeInfo& type) {
  const auto [it, made] = typesWithLists_.try_emplace(&type, false);
  if (made) it->second = recordMayHold(type, 0);
  return it->second;
}

void ScenarioPreparation::requestNamedIn(Scene& scene) {
  // Every object of the scene, inactive ones too: a call is as likely made from an object that is
  // switched on later.
  std::vector<Transform*> pending; // in scene order: the last pushed is taken first
  const auto roots = scene.roots();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) pending.push_back(&(*it)->transform());
  while (!pending.empty()) {
    Transform* transform = pending.back();
    pending.pop_back();
    for (const std::unique_ptr<Component>& component : transform->gameObject().components()) {
      const TypeInfo& type = component->type();
      if (!mayHoldEventLists(type)) continue;
      Object* object = component.get();
      type.forEachField([&](const FieldInfo& field) { requestInValue(*this, *field.codec, field.access(object), 0); });
    }
    const auto children = transform->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

} // namespace zoq::game
