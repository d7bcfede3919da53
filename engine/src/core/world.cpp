/*
 * Owns the live objects of one world and advances them frame by frame. A component is indexed by
 * type when added, awoken and enabled once its object is active, started in a later pass and then
 * put in the per-frame lists. step() fixes the order of a frame, from input through starts,
 * updates, routines and delayed calls to deferred destroys. Hooks may create or destroy objects in
 * the middle of a pass, so passes use handles, indexes or queues taken out beforehand, and
 * removals leave holes or marks that a later sweep clears.
 */
#include "zoq/engine/core/world.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/reentry.hpp"
#include "zoq/engine/core/transform.hpp"

#include <algorithm>
#include <map>

namespace zoq {

namespace {
// Worlds nest: the constructor keeps the earlier value in previous_ and the destructor puts it
// back, so the world made last is the current one.
World* g_current = nullptr;

// Times that differ by less than this are the same instant: a wait of exactly k steps must end on
// the k-th step whatever the rounding of the step.
constexpr double kTimeTolerance = 1e-9;

// Built once, on first use. Indexes left out here, such as 3 and 6 to 31, stay empty strings,
// which nameToLayer() has to allow for.
const std::array<std::string, 32>& defaultLayerNames() {
  static const std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
} // namespace

// The handle tells whether the owner still exists, while the plain address stays usable as the key
// into routinesByOwner_ after the owner is gone. While running is set the coroutine is on the call
// stack and its frame must not be destroyed; finished entries stay in routines_ until the sweep in
// runRoutines().
struct World::RoutineEntry {
  Routine::Handle handle;
  Handle<Component> owner;
  const Component* ownerAddress = nullptr;
  RoutineId id;
  bool running = false;
  bool finished = false;
};

// As with routines, the address outlives the handle so that the count in delayedByOwner_ can still
// be lowered once the owner has been freed.
struct World::DelayedCall {
  Handle<Component> owner;
  const Component* ownerAddress = nullptr;
  double due = 0.0;
  std::function<void()> call;
  bool done = false;
};

// Holds a handle, so an object that is freed by other means before its due time reads as null and
// the request lapses.
struct World::PendingDestroy {
  Handle<Object> object;
  double due = 0.0;
};

// --- UpdateLists --------------------------------------------------------------------------

void UpdateLists::add(Component& component) {
  const std::uint32_t hooks = component.type().hooks();
  for (std::uint8_t list = 0; list < 3; ++list) {
    // Bit n of the hook mask stands for list n. A slot of zero or more means the component is
    // already listed, which makes a second add() harmless.
    if ((hooks & (1u << list)) == 0 || component.listSlot_[list] >= 0) continue;
    auto& groups = groups_[list];
    const std::size_t g = component.type().index();
    if (groups.size() <= g) groups.resize(g + 1);
    if (!groups[g].used) {
      groups[g].used = true;
      auto& used = used_[list];
      // The used group numbers stay sorted by type index whatever order the types first appear in:
      // with 2 and 7 present, adding 5 gives 2, 5, 7. The used flag keeps duplicates out.
      used.insert(std::upper_bound(used.begin(), used.end(), g), static_cast<std::uint32_t>(g));
    }
    // The slot is the component's position in its group, taken before the push, so remove() can
    // find it without a search.
    component.listSlot_[list] = static_cast<std::int32_t>(groups[g].items.size());
    groups[g].items.push_back(&component);
  }
}

void UpdateLists::remove(Component& component) {
  for (std::uint8_t list = 0; list < 3; ++list) {
    const std::int32_t slot = component.listSlot_[list];
    if (slot < 0) continue;
    Group& group = groups_[list][component.type().index()];
    // The entry is blanked, not erased, because erasing would shift the later components and make
    // their stored slots wrong, also for a pass that is walking the group.
    group.items[static_cast<std::size_t>(slot)] = nullptr;
    ++group.holes;
    component.listSlot_[list] = -1;
    // Passes skip the holes; closing them once they are half the group keeps a removal O(1)
    // amortised, so taking many components out (a scene unload) stays linear.
    if (!running_[list] && group.holes * 2 > group.items.size()) compactGroup(static_cast<List>(list), group);
  }
}

// Closes the holes in place and keeps the order. Items A, null, B, null, C become A, B, C, and the
// slots of B and C change from 2 and 4 to 1 and 2. The write position cannot overtake the read
// position, so nothing unread is overwritten.
void UpdateLists::compactGroup(List list, Group& group) {
  std::size_t out = 0;
  for (Component* c : group.items) {
    if (c == nullptr) continue;
    c->listSlot_[list] = static_cast<std::int32_t>(out);
    group.items[out++] = c;
  }
  group.items.resize(out);
  group.holes = 0;
}

void UpdateLists::compact(List list) {
  for (const std::uint32_t g : used_[list]) {
    Group& group = groups_[list][g];
    if (group.holes != 0) compactGroup(list, group);
  }
}

std::size_t UpdateLists::size(List list) const {
  std::size_t n = 0;
  // Holes still take up room in items, so they are subtracted: 5 items with 2 holes count as 3
  // components.
  for (const std::uint32_t g : used_[list]) n += groups_[list][g].items.size() - groups_[list][g].holes;
  return n;
}

// --- World --------------------------------------------------------------------------------

World::World(WorldSettings settings)
    : settings_(settings), previous_(g_current), random_(settings.seed), layerNames_(defaultLayerNames()),
      scenes_(*this) {
  g_current = this;
  scenes_.onSceneLoaded([this](Scene&, LoadSceneMode) { localization_.sceneLoaded(); });
}

World::~World() {
  // Suspended routines go first, while the components their frames may refer to still exist.
  for (auto& entry : routines_)
    if (entry->handle && !entry->running) entry->handle.destroy();
  routines_.clear();
  routinesByOwner_.clear();
  scenes_.clear();
  // Objects outside scenes (templates), then assets.
  while (!objects_.empty()) {
    GameObject* object = objects_.back().get();
    // Destroying from the root takes the whole hierarchy in one go, with its hooks in the usual
    // order, wherever in that hierarchy the last object of the pool sits.
    GameObject& root = object->transform().root().gameObject();
    destroyGameObjectNow(root);
  }
  // The onDisable and onDestroy hooks run above may have started routines of their own, so the
  // list is emptied a second time.
  for (auto& entry : routines_)
    if (entry->handle) entry->handle.destroy();
  routines_.clear();
  routinesByOwner_.clear();
  assets_.clear();
  while (!extensions_.empty()) extensions_.pop_back();
  // Restores the outer world only if this one is still current; a world constructed later and
  // still alive keeps its place.
  if (g_current == this) g_current = previous_;
}

// For callers that cannot work without a world; currentOrNull() is the variant that reports its
// absence as null.
World& World::current() {
  if (g_current == nullptr) throw Error("no engine world is running");
  return *g_current;
}

World* World::currentOrNull() { return g_current; }

int World::nameToLayer(std::string_view name) const {
  // Unnamed layers hold empty strings, so without this test an empty name would match the first of
  // them, which is 3 with the default names.
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < layerNames_.size(); ++i)
    if (layerNames_[i] == name) return static_cast<int>(i);
  return -1;
}

const std::string& World::layerToName(int layer) const {
  // The result is a reference, so an index outside 0 to 31 needs an empty string that outlives the
  // call.
  static const std::string none;
  if (layer < 0 || layer >= 32) return none;
  return layerNames_[static_cast<std::size_t>(layer)];
}

// --- Hooks --------------------------------------------------------------------------------

void World::callHook(Component& component, void (*hook)(Component&), const char* name) {
  // One failing component must not end the frame, so its exception is logged and the caller goes
  // on. ContentError is the exception to this and passes through to whoever drives the world.
  try {
    hook(component);
  } catch (const ContentError&) {
    throw;
  } catch (const std::exception& e) {
    log_.error(std::string(e.what()));
  } catch (...) {
    log_.error(std::string("unknown exception in ") + name + " of " + component.toString());
  }
}

void World::enableComponent(Component& component) {
  if (component.live_) return;
  // Set before onEnable() runs, so a hook that enables the component again returns at the test
  // above, and one that disables it is seen as a real change.
  component.live_ = true;
  // A component joins the per-frame lists once it has started, so the passes need not check.
  if (component.started_) lists_.add(component);
  // A component switched off and on several times before its first frame is queued once;
  // pendingStart_ stays set until runStarts() takes the entry out.
  if (!component.started_ && !component.pendingStart_) {
    component.pendingStart_ = true;
    pendingStarts_.emplace_back(&component);
  }
  callHook(component, [](Component& c) { c.onEnable(); }, "onEnable");
}

void World::disableComponent(Component& component) {
  if (!component.live_) return;
  component.live_ = false;
  // Taken out of the lists before the hook, so that if onDisable() enables the component again,
  // enableComponent() can add it afresh. An entry in pendingStarts_ is left alone; runStarts()
  // checks the state itself.
  lists_.remove(component);
  callHook(component, [](Component& c) { c.onDisable(); }, "onDisable");
}

void World::componentAdded(Component& component) {
  const std::size_t index = component.type().index();
  if (byType_.size() <= index) byType_.resize(index + 1);
  // The type index covers inactive and detached components too, so it is filled before the
  // activity test below. The slot serves releaseComponent() as listSlot_ serves the update lists.
  component.typeSlot_ = static_cast<std::int32_t>(byType_[index].size());
  byType_[index].push_back(&component);

  GameObject& object = component.gameObject();
  // On an inactive object awake() is put off; wakeObjects() runs it when the object first becomes
  // active.
  if (!object.activeInHierarchy()) return;
  // awake() may destroy this very component, so the handle is tested before the component is
  // touched again.
  Handle<Component> handle(&component);
  component.awoken_ = true;
  callHook(component, [](Component& c) { c.awake(); }, "awake");
  if (handle && component.isActiveAndEnabled()) enableComponent(component);
}

void World::componentEnabledChanged(Component& component) {
  // In an inactive hierarchy a change of the flag has no effect yet; wakeObjects() reads it when
  // the object becomes active.
  if (!component.gameObject().activeInHierarchy()) return;
  if (component.enabled()) {
    enableComponent(component);
  } else {
    disableComponent(component);
  }
}

// Updates the flags of a whole subtree and reports the changes, parents before children, without
// running a hook. The callers run hooks afterwards, when the flags of the subtree already agree
// with each other.
void World::refreshActive(GameObject& object, bool parentActive, std::vector<GameObject*>& becameActive,
                          std::vector<GameObject*>& becameInactive) {
  // A template is inactive whatever its own flag says, and since the result is passed down, so is
  // everything below it.
  const bool active = parentActive && object.activeSelf_ && !object.template_;
  if (active != object.activeInHierarchy_) {
    object.activeInHierarchy_ = active;
    (active ? becameActive : becameInactive).push_back(&object);
  }
  for (Transform* child : object.transform().children())
    refreshActive(child->gameObject(), active, becameActive, becameInactive);
}

void World::wakeObjects(std::span<GameObject* const> objects) {
  // Load-time hooks of every object first, then the enable hooks: a component's onEnable may
  // rely on any object of the batch having run awake().
  std::vector<Handle<Component>> components;
  // Handles are collected up front because a hook may destroy components later in the batch; those
  // then read as null and are skipped.
  for (GameObject* object : objects)
    for (const auto& c : object->components()) components.emplace_back(c.get());
  for (const Handle<Component>& h : components) {
    Component* c = h.get();
    // awoken_ limits awake() to one call in a component's life. The activity is tested again
    // because the awake() of an earlier component may have switched this object off.
    if (c == nullptr || c->awoken_ || !c->gameObject().activeInHierarchy()) continue;
    c->awoken_ = true;
    callHook(*c, [](Component& x) { x.awake(); }, "awake");
  }
  for (const Handle<Component>& h : components) {
    Component* c = h.get();
    if (c != nullptr && c->awoken_ && c->isActiveAndEnabled()) enableComponent(*c);
  }
}

void World::setActiveNow(GameObject& object, bool active) {
  // Hooks run from here may change activation again; a loop of them ends at the nesting limit.
  const ReentryGuard guard;
  if (guard.refused()) return;
  object.activeSelf_ = active;
  bool parentActive = false;
  // A child follows its parent; a root counts as having an active parent when its scene is loaded.
  // An object with neither, such as a detached one, stays inactive.
  if (Transform* parent = object.transform().parent()) {
    parentActive = parent->gameObject().activeInHierarchy();
  } else {
    parentActive = object.scene() != nullptr && object.scene()->isLoaded();
  }
  std::vector<GameObject*> becameActive;
  std::vector<GameObject*> becameInactive;
  refreshActive(object, parentActive, becameActive, becameInactive);

  if (!becameInactive.empty()) {
    std::vector<Handle<GameObject>> handles(becameInactive.begin(), becameInactive.end());
    for (const Handle<GameObject>& h : handles) {
      GameObject* o = h.get();
      if (o == nullptr) continue;
      std::vector<Handle<Component>> components;
      for (const auto& c : o->components()) components.emplace_back(c.get());
      for (const Handle<Component>& c : components) {
        if (Component* comp = c.get()) {
          disableComponent(*comp);
          // Deactivating the object ends its routines for good, and activating it again does not
          // resume them. Disabling just the component goes through componentEnabledChanged(),
          // which leaves routines running; a component that wants them stopped does so in
          // onDisable(), as DelayedEvent does.
          stopRoutines(*comp);
        }
      }
    }
  }
  if (!becameActive.empty()) {
    std::vector<Handle<GameObject>> handles(becameActive.begin(), becameActive.end());
    std::vector<GameObject*> alive;
    for (const Handle<GameObject>& h : handles)
      if (GameObject* o = h.get()) alive.push_back(o);
    wakeObjects(alive);
  }
}

// The flags of all roots are set before the first awake(), so a hook in one root already sees the
// objects of the others as active.
void World::activateScene(Scene& scene) {
  std::vector<GameObject*> becameActive;
  std::vector<GameObject*> becameInactive;
  const std::vector<GameObject*> roots(scene.roots().begin(), scene.roots().end());
  for (GameObject* root : roots) refreshActive(*root, true, becameActive, becameInactive);
  wakeObjects(becameActive);
}

// --- Creation -----------------------------------------------------------------------------

GameObject* World::createDetached(std::string name, Scene* scene, bool asTemplate) {
  return createDetached(std::move(name), scene, asTemplate, 0);
}

GameObject* World::createDetached(std::string name, Scene* scene, bool asTemplate, std::size_t components) {
  auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject* raw = object.get();
  if (components > 0) {
    // One more than asked for, to leave room for the Transform added below.
    raw->components_.reserve(components + 1);
    raw->componentTypes_.reserve(components + 1);
  }
  // The index in objects_ must match the object's place there, so it is read just before the push.
  // releaseObject() relies on it.
  raw->poolIndex_ = objects_.size();
  raw->template_ = asTemplate;
  raw->scene_ = scene;
  objects_.push_back(std::move(object));
  raw->addComponent(Transform::staticType());
  if (scene != nullptr) scene->addRoot(raw);
  return raw;
}

GameObject* World::createGameObject(std::string name, Scene* scene) {
  // Without a scene the object goes to the active one, and if there is none, to a new loaded
  // scene.
  if (scene == nullptr) scene = scenes_.activeScene();
  if (scene == nullptr) scene = &scenes_.createLoadedScene("Untitled");
  GameObject* object = createDetached(std::move(name), scene, false);
  // Set directly, without a pass over hooks. From here on componentAdded() finds an active object
  // and wakes a new component at once.
  if (scene->isLoaded()) object->activeInHierarchy_ = true;
  return object;
}

GameObject* World::instantiate(const GameObject& original, Transform* parent) {
  // Clone the hierarchy first without running any hook, then activate it as one batch.
  std::map<const Object*, Object*> clones;
  // Keeps source and copy together in the order of cloning, parents first, for the two later
  // passes over the clones.
  std::vector<std::pair<const GameObject*, GameObject*>> pairs;
  Scene* scene = parent != nullptr ? parent->gameObject().scene() : scenes_.activeScene();
  if (scene == nullptr) scene = &scenes_.createLoadedScene("Untitled");

  std::function<GameObject*(const GameObject&, Transform*)> cloneTree = [&](const GameObject& source,
                                                                            Transform* into) -> GameObject* {
    // Made without a scene, so that no clone is entered as a root; the scene is filled in once the
    // tree is complete. The template mark is not copied either, which lets the copy of a template
    // become active.
    GameObject* copy = createDetached(source.name(), nullptr, false);
    copy->activeSelf_ = source.activeSelf_;
    copy->layer_ = source.layer_;
    copy->tag_ = source.tag_;
    clones[&source] = copy;
    clones[&source.transform()] = &copy->transform();
    pairs.emplace_back(&source, copy);
    Transform& t = copy->transform();
    t.localPosition_ = source.transform().localPosition_;
    t.localRotation_ = source.transform().localRotation_;
    t.localScale_ = source.transform().localScale_;
    t.touchPose();
    if (into != nullptr) {
      // Linked by hand, with the local pose left as copied. Under an unrotated, unscaled parent at
      // x = 5, a local x of 2 therefore ends up at x = 7.
      t.parent_ = into;
      into->children_.push_back(&t);
    }
    for (const auto& c : source.components()) {
      // createDetached() has already given the copy its Transform, whose pose was copied above.
      if (c.get() == &source.transform()) continue;
      std::unique_ptr<Object> made = c->type().create();
      if (!made) continue;
      auto* component = static_cast<Component*>(made.release());
      component->gameObject_ = copy;
      component->setName(copy->name());
      copy->components_.emplace_back(component);
      // componentTypes_ runs parallel to components_, so both must grow together and in the same
      // order.
      copy->componentTypes_.push_back(&c->type());
      componentAdded(*component); // detached: no hooks yet
      clones[c.get()] = component;
    }
    for (Transform* child : source.transform().children()) cloneTree(child->gameObject(), &t);
    return copy;
  };
  GameObject* root = cloneTree(original, nullptr);
  root->setName(original.name() + "(Clone)");

  // References inside the cloned hierarchy are turned to the matching clone, while those to
  // outside objects stay as they are. If a door refers to its own handle and to a player
  // elsewhere, the copy refers to the copied handle and the same player.
  auto remap = [&](Object* object) -> Object* {
    auto it = clones.find(object);
    return it == clones.end() ? object : it->second;
  };
  CopyContext context{remap};
  // Fields are copied after the whole tree exists, because a component may refer to an object that
  // is cloned later than itself.
  for (const auto& [source, copy] : pairs) {
    for (std::size_t i = 0; i < source->components().size(); ++i) {
      const Component* from = source->components()[i].get();
      if (from == &source->transform()) continue;
      auto* to = static_cast<Component*>(clones[from]);
      copyFields(context, from->type(), static_cast<Object*>(to), static_cast<const Object*>(from));
    }
  }

  // Place it, then wake it.
  for (const auto& [source, copy] : pairs) {
    (void)source;
    copy->scene_ = scene;
  }
  // The new root is listed in one place, either the children of the parent or the roots of the
  // scene. Destruction relies on this when it unlinks the object.
  if (parent != nullptr) {
    root->transform().parent_ = parent;
    root->transform().touchPose();
    parent->children_.push_back(&root->transform());
  } else {
    scene->addRoot(root);
  }
  const bool parentActive = parent != nullptr ? parent->gameObject().activeInHierarchy() : scene->isLoaded();
  std::vector<GameObject*> becameActive;
  std::vector<GameObject*> becameInactive;
  refreshActive(*root, parentActive, becameActive, becameInactive);
  wakeObjects(becameActive);
  return root;
}

// --- Destruction --------------------------------------------------------------------------

void World::destroy(Object* object, double delay) {
  if (object == nullptr) return;
  // Even without a delay the object lives until runDeferredDestroys() at the end of a step. A
  // negative delay counts as zero; at time 2.0 a delay of 0.5 is due at 2.5. Asking twice is
  // harmless, since the second request finds the object gone.
  pendingDestroys_.push_back(PendingDestroy{Handle<Object>(object), time_.time + std::max(0.0, delay)});
}

void World::destroyImmediate(Object* object) {
  // The second test ends the recursion when a hook of a dying object asks for its destruction
  // again.
  if (object == nullptr || object->isBeingDestroyed()) return;
  if (auto* go = objectCast<GameObject>(object)) {
    destroyGameObjectNow(*go);
  } else if (auto* component = objectCast<Component>(object)) {
    destroyComponentNow(*component);
  } else {
    log_.warning("Destroying assets is not permitted: " + object->toString());
  }
}

void World::destroyComponentNow(Component& component) {
  GameObject& object = component.gameObject();
  // Other code reaches the Transform through the object without a null test, so it can go only
  // together with the object.
  if (&component == &object.transform()) {
    log_.error("Can't destroy the Transform of '" + object.name() + "'; destroy the object instead");
    return;
  }
  if (component.isBeingDestroyed()) return;
  // Marked before the hooks run, so a nested request from onDisable() or onDestroy() returns at
  // the test above.
  component.markDestroying();
  Handle<Component> handle(&component);
  disableComponent(component);
  // A component that was never awoken has nothing to undo, so it gets no onDestroy().
  if (handle && component.awoken_) callHook(component, [](Component& c) { c.onDestroy(); }, "onDestroy");
  if (!handle) return;
  // Comes after the hooks because they may have started routines or delayed calls themselves.
  stopRoutines(component);
  cancelInvokes(component);
  releaseComponent(component);
  auto& list = object.components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &component; });
  if (it != list.end()) {
    // The position is worked out while the iterator is valid. The erase from components_ must come
    // last, as it frees the component.
    object.componentTypes_.erase(object.componentTypes_.begin() + (it - list.begin()));
    list.erase(it);
  }
}

void World::releaseComponent(Component& component) {
  lists_.remove(component);
  if (component.typeSlot_ >= 0) {
    auto& bucket = byType_[component.type().index()];
    // Leaves a hole so that the slots of the other components stay right and a search in progress
    // can go on. compactTypeIndex() closes it at the end of the step.
    bucket[static_cast<std::size_t>(component.typeSlot_)] = nullptr;
    component.typeSlot_ = -1;
    typeHoles_ = true;
  }
}

void World::destroyGameObjectNow(GameObject& object) {
  if (object.isBeingDestroyed()) return;
  std::vector<GameObject*> subtree;
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    const auto children = o->transform().children();
    // Pushed in reverse, so children come off the stack in their own order and subtree lists
    // parents before children.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  // The whole subtree is marked before the first hook. A hook that destroys one of these objects
  // then does nothing, and the plain pointers in subtree stay valid until the release at the end.
  for (GameObject* o : subtree) o->markDestroying();

  std::vector<Handle<Component>> components;
  for (GameObject* o : subtree)
    for (const auto& c : o->components()) components.emplace_back(c.get());
  // Every component is disabled before the first onDestroy() runs, so such a hook does not meet
  // siblings that are still enabled.
  for (const Handle<Component>& h : components) {
    if (Component* c = h.get()) {
      disableComponent(*c);
      stopRoutines(*c);
      cancelInvokes(*c);
    }
  }
  for (const Handle<Component>& h : components) {
    Component* c = h.get();
    // A component whose own destruction is already under way further up the call stack has had its
    // turn and is passed over.
    if (c != nullptr && c->awoken_ && !c->isBeingDestroyed()) {
      c->markDestroying();
      callHook(*c, [](Component& x) { x.onDestroy(); }, "onDestroy");
    }
  }

  // Unlink the root of the subtree from its parent or scene.
  Transform& t = object.transform();
  if (t.parent_ != nullptr) {
    std::erase(t.parent_->children_, &t);
    t.parent_ = nullptr;
  } else if (Scene* scene = object.scene()) {
    scene->removeRoot(&object);
  }
  // Children first, so no object outlives its parent's bookkeeping.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) releaseObject(**it);
}

void World::releaseObject(GameObject& object) {
  for (const auto& c : object.components_) {
    // Hooks may have started routines after the earlier stop, and a frame must not outlive the
    // component it works on.
    stopRoutines(*c);
    releaseComponent(*c);
  }
  // Removal in constant time: the last object takes the freed place. With 5 objects, freeing index
  // 1 moves the one at 4 to 1 and corrects its poolIndex_; when the last itself is freed, no swap
  // is needed.
  const std::size_t index = object.poolIndex_;
  if (index != objects_.size() - 1) {
    std::swap(objects_[index], objects_.back());
    objects_[index]->poolIndex_ = index;
  }
  objects_.pop_back(); // frees the object and its components; handles now read as absent
}

void World::dontDestroyOnLoad(GameObject* object) {
  if (object == nullptr) return;
  GameObject& root = object->transform().root().gameObject();
  if (&root != object) {
    log_.warning("DontDestroyOnLoad only works for root objects; keeping '" + root.name() + "' alive instead");
  }
  Scene& kept = scenes_.keptAliveScene();
  if (root.scene() == &kept) return;
  if (Scene* scene = root.scene()) scene->removeRoot(&root);
  kept.addRoot(&root);
  // scene_ is stored on each object, so the move has to reach every descendant, not just the root.
  std::vector<Transform*> stack{&root.transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject().scene_ = &kept;
    stack.insert(stack.end(), t->children_.begin(), t->children_.end());
  }
  // Works out the activity again under the new scene. Hooks run only where it changes, so an
  // object that was active and stays so notices nothing.
  setActiveNow(root, root.activeSelf());
}

// Reads the live list of roots instead of a copy, so a root that a hook adds during the teardown
// is destroyed as well.
void World::destroySceneObjects(Scene& scene) {
  while (!scene.roots_.empty()) destroyGameObjectNow(*scene.roots_.back());
}

void World::runDeferredDestroys() {
  if (pendingDestroys_.empty()) return;
  // Destroys requested by onDestroy hooks of this pass wait for the next frame's end.
  std::vector<PendingDestroy> due;
  // Due requests are moved out before a hook can run, since destroy() appends to this same vector.
  // They keep the order in which they were asked for.
  std::erase_if(pendingDestroys_, [&](const PendingDestroy& p) {
    if (p.due > time_.time + kTimeTolerance) return false;
    due.push_back(p);
    return true;
  });
  // If both a parent and its child were due and the parent went first, the child's handle gives
  // null here, which destroyImmediate() ignores.
  for (const PendingDestroy& p : due) destroyImmediate(p.object.get());
}

// --- Finding ------------------------------------------------------------------------------

GameObject* World::find(std::string_view nameOrPath) const {
  // A plain name such as "Hand" is looked for at any depth. "/Player" matches roots alone, and
  // "Player/Arm/Hand" takes the root "Player" and looks for "Arm/Hand" below it.
  std::string_view path = nameOrPath;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const auto slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  const bool isPath = slash != std::string_view::npos || nameOrPath.starts_with('/');

  auto search = [&](Scene& scene) -> GameObject* {
    for (GameObject* root : scene.roots()) {
      if (isPath) {
        if (root->name() != rootName) continue;
        Transform* t = rest.empty() ? &root->transform() : root->transform().find(rest);
        // An inactive match does not end the search; a later root of the same name may still
        // supply an active one.
        if (t != nullptr && t->gameObject().activeInHierarchy()) return &t->gameObject();
      } else {
        // Depth first over active objects.
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
          GameObject* o = stack.back();
          stack.pop_back();
          // Nothing below an inactive object can be active, so its whole subtree is skipped.
          if (!o->activeInHierarchy()) continue;
          if (o->name() == nameOrPath) return o;
          const auto children = o->transform().children();
          for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->gameObject());
        }
      }
    }
    return nullptr;
  };
  for (Scene* scene : scenes_.loadedScenes())
    if (GameObject* o = search(*scene)) return o;
  return search(scenes_.keptAliveScene());
}

void World::findObjectsOfType(const TypeInfo& type, std::vector<Component*>& out, bool includeInactive) const {
  for (const TypeInfo* t : TypeRegistry::all()) {
    // Derived types count as matches, so results come grouped by type and are appended to out,
    // which is not cleared. byType_ grows as components are added; an index beyond its end means
    // that no component of that type has been registered.
    if (!t->isA(type) || t->index() >= byType_.size()) continue;
    for (Component* c : byType_[t->index()]) {
      if (c == nullptr || c->isBeingDestroyed()) continue;
      const GameObject& o = c->gameObject();
      // Templates, clones still being built and objects of scenes not yet loaded are hidden, even
      // when inactive ones are asked for.
      if (o.isTemplate() || o.scene() == nullptr || !o.scene()->isLoaded()) continue;
      if (!includeInactive && !c->isActiveAndEnabled()) continue;
      out.push_back(c);
    }
  }
}

Component* World::findObjectOfType(const TypeInfo& type, bool includeInactive) const {
  std::vector<Component*> found;
  // Gathers every match and returns the first, so the cost is that of the full search.
  findObjectsOfType(type, found, includeInactive);
  return found.empty() ? nullptr : found.front();
}

void World::findObjectsOfTypeAll(const TypeInfo& type, std::vector<Object*>& out) const {
  // Game objects are not in the per-type index, so they are read from the pool. Unlike
  // findObjectsOfType(), this function leaves in templates and inactive objects, and it adds
  // matching assets.
  if (type.kind() == TypeKind::GameObject) {
    for (const auto& o : objects_)
      if (!o->isBeingDestroyed()) out.push_back(o.get());
    return;
  }
  for (const TypeInfo* t : TypeRegistry::all()) {
    if (!t->isA(type) || t->index() >= byType_.size()) continue;
    for (Component* c : byType_[t->index()])
      if (c != nullptr && !c->isBeingDestroyed()) out.push_back(c);
  }
  for (Object* asset : assets_.all())
    if (asset->type().isA(type)) out.push_back(asset);
}

// --- Routines and delayed calls -----------------------------------------------------------

namespace detail {
std::int64_t currentFrameForRoutines() { return World::current().time().frameCount; }
double currentTimeForRoutines() { return World::current().time().time; }
} // namespace detail

RoutineId World::startRoutine(Component& owner, Routine routine) {
  if (!routine.valid()) return {};
  if (!owner.gameObject().activeInHierarchy()) {
    log_.error("Routine couldn't be started because the game object '" + owner.gameObject().name() +
               "' is inactive!");
    return {};
  }
  auto entry = std::make_unique<RoutineEntry>();
  entry->handle = routine.release();
  entry->owner = Handle<Component>(&owner);
  entry->ownerAddress = &owner;
  entry->id = RoutineId{nextRoutineId_++};
  // Entries live on the heap, so this reference holds even if the routine starts others and
  // routines_ grows.
  RoutineEntry& ref = *entry;
  routinesByOwner_[&owner].push_back(&ref);
  routines_.push_back(std::move(entry));
  const RoutineId id = ref.id;
  // Runs the routine at once, up to its first wait, before startRoutine() returns. The entry is
  // registered beforehand so that the routine can be stopped from within this first stretch.
  resumeRoutine(ref);
  return id;
}

void World::resumeRoutine(RoutineEntry& entry) {
  auto& promise = entry.handle.promise();
  // The previous wait is cleared first, so what the promise holds after the resume was set by the
  // routine's next wait.
  promise.wait = WaitKind::None;
  promise.until = nullptr;
  promise.operation.reset();
  // Tells stopRoutine() and stopRoutines() to do no more than mark the entry; the frame in use is
  // then destroyed below, once it has suspended.
  entry.running = true;
  entry.handle.resume();
  entry.running = false;
  if (promise.error) {
    std::exception_ptr error = std::exchange(promise.error, nullptr);
    entry.finished = true;
    try {
      std::rethrow_exception(error);
    } catch (const ContentError&) {
      // The entry is dropped as finished by the next pass; a caller that handles the error and
      // goes on must not be left with the routine's frame.
      entry.handle.destroy();
      entry.handle = {};
      throw;
    } catch (const std::exception& e) {
      log_.error(std::string(e.what()));
    } catch (...) {
      log_.error("unknown exception in a routine of " + entry.owner->toString());
    }
  }
  if (entry.handle.done()) entry.finished = true;
  // Covers both a routine that ran to its end and one that was stopped while it ran.
  if (entry.finished && entry.handle) {
    entry.handle.destroy();
    entry.handle = {};
  }
}

void World::stopRoutine(RoutineId id) {
  for (auto& entry : routines_) {
    if (entry->id != id || entry->finished) continue;
    // Marked here and removed by the sweep in runRoutines(), so routines_ does not shrink under a
    // pass that is walking it.
    entry->finished = true;
    if (!entry->running && entry->handle) {
      entry->handle.destroy();
      entry->handle = {};
    }
  }
}

void World::stopRoutines(const Component& owner) {
  // By owner: a scene unload stops the routines of every component it destroys.
  const auto found = routinesByOwner_.find(&owner);
  if (found == routinesByOwner_.end()) return;
  // By index: a routine destroyed here may start another of the same owner.
  std::vector<RoutineEntry*>& entries = found->second;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    RoutineEntry* entry = entries[i];
    if (entry->finished) continue;
    entry->finished = true;
    // A routine stopping its own owner is destroyed once it has suspended.
    if (!entry->running && entry->handle) {
      entry->handle.destroy();
      entry->handle = {};
    }
  }
}

std::size_t World::routineCount() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const auto& e) { return !e->finished; }));
}

void World::runRoutines(bool endOfFrame) {
  // The count is fixed, so routines started during the pass, which have already run to their first
  // wait, are not visited until the next one.
  const std::size_t count = routines_.size();
  const std::int64_t frame = time_.frameCount;
  for (std::size_t i = 0; i < count; ++i) {
    RoutineEntry& entry = *routines_[i];
    if (entry.finished) continue;
    // The owner has been freed, so its routine ends without being resumed.
    if (!entry.owner) {
      entry.finished = true;
      if (entry.handle) entry.handle.destroy();
      entry.handle = {};
      continue;
    }
    const auto& p = entry.handle.promise();
    bool ready = false;
    if (endOfFrame) {
      // The two passes split the work: this one resumes the end-of-frame waits and the earlier one
      // the rest. An entry is visited once per pass, so a routine that waits for the end of frame
      // in a loop runs once a frame.
      ready = p.wait == WaitKind::EndOfFrame;
    } else if (p.queuedFrame < frame) {
      // Reached only by waits queued in an earlier frame, so a routine that started or was resumed
      // in this frame is not resumed again by this pass.
      switch (p.wait) {
      case WaitKind::NextFrame: ready = true; break;
      // With the tolerance, a wake time of 0.3 is met at a clock of 0.3 even if rounding left the
      // clock a hair below it.
      case WaitKind::Seconds: ready = time_.time >= p.wakeTime - kTimeTolerance; break;
      case WaitKind::Until: ready = !p.until || p.until(); break;
      case WaitKind::Operation: ready = !p.operation || p.operation->isDone(); break;
      case WaitKind::None:
      case WaitKind::EndOfFrame: break;
      }
    }
    if (ready && !entry.finished) resumeRoutine(entry);
  }
  // The pass may have started routines (appended) and finished others.
  std::erase_if(routines_, [this](const auto& e) {
    if (!e->finished || e->running) return false;
    forgetRoutine(*e);
    return true;
  });
}

void World::forgetRoutine(const RoutineEntry& entry) {
  // Looked up by address, as the owner's handle may be empty by now. Dropping the empty list also
  // keeps a later component at the same address from finding old entries.
  const auto found = routinesByOwner_.find(entry.ownerAddress);
  if (found == routinesByOwner_.end()) return;
  std::erase(found->second, &entry);
  if (found->second.empty()) routinesByOwner_.erase(found);
}

void World::invokeAfter(Component& owner, double delay, std::function<void()> call) {
  // Counts the calls still in delayed_ for this owner, which lets cancelInvokes() skip the scan
  // for a component that has none.
  ++delayedByOwner_[&owner];
  delayed_.push_back(DelayedCall{Handle<Component>(&owner), &owner, time_.time + std::max(0.0, delay), std::move(call)});
}

void World::cancelInvokes(const Component& owner) {
  if (!delayedByOwner_.contains(&owner)) return; // most components never delay a call
  for (DelayedCall& d : delayed_)
    if (d.ownerAddress == &owner) d.done = true;
}

void World::runDelayedCalls() {
  const std::size_t count = delayed_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (delayed_[i].done || delayed_[i].due > time_.time + kTimeTolerance) continue;
    // Set before the call, so a call that ends in ContentError, which skips the sweep below, does
    // not run again in the next frame.
    delayed_[i].done = true;
    if (!delayed_[i].owner) continue;
    // The call may add delayed calls (and grow the vector), so move it out first.
    std::function<void()> call = std::move(delayed_[i].call);
    try {
      call();
    } catch (const ContentError&) {
      throw;
    } catch (const std::exception& e) {
      log_.error(std::string(e.what()));
    }
  }
  std::erase_if(delayed_, [this](const DelayedCall& d) {
    if (!d.done) return false;
    // Cancelled, dropped and completed calls lower the count alike. An owner with 2 calls of which
    // 1 has run goes from 2 to 1, and its entry goes with the last.
    const auto found = delayedByOwner_.find(d.ownerAddress);
    if (found != delayedByOwner_.end() && --found->second == 0) delayedByOwner_.erase(found);
    return true;
  });
}

// --- The frame ----------------------------------------------------------------------------

void World::addFrameSystem(FramePhase phase, FrameSystem* system) { systems_.emplace_back(phase, system); }

void World::removeFrameSystem(FrameSystem* system) {
  std::erase_if(systems_, [system](const auto& s) { return s.second == system; });
}

// Queued with true for focus and false for pause, then delivered in order by the next step(), so
// hooks run inside the frame and not in the caller.
void World::setApplicationFocus(bool hasFocus) { notifications_.emplace_back(true, hasFocus); }
void World::setApplicationPaused(bool paused) { notifications_.emplace_back(false, paused); }

void World::deliverNotifications() {
  if (notifications_.empty()) return;
  const auto notifications = std::exchange(notifications_, {});
  for (const auto& [isFocus, value] : notifications) {
    if (isFocus) {
      // Repeats are dropped by comparing with the last delivered value. While focused, a queued
      // gain does nothing, but a loss followed by a gain delivers both.
      if (focus_ == value) continue;
      focus_ = value;
    } else {
      if (paused_ == value) continue;
      paused_ = value;
    }
    std::vector<Component*> targets;
    findObjectsOfType(Component::staticType(), targets, false);
    std::vector<Handle<Component>> handles(targets.begin(), targets.end());
    for (const Handle<Component>& h : handles) {
      Component* c = h.get();
      // The hook of an earlier component may have destroyed or disabled this one since the list
      // was made.
      if (c == nullptr || !c->isActiveAndEnabled()) continue;
      if (isFocus) {
        try {
          c->onApplicationFocus(value);
        } catch (const ContentError&) {
          throw;
        } catch (const std::exception& e) {
          log_.error(std::string(e.what()));
        }
      } else {
        try {
          c->onApplicationPause(value);
        } catch (const ContentError&) {
          throw;
        } catch (const std::exception& e) {
          log_.error(std::string(e.what()));
        }
      }
    }
  }
}

void World::runStarts() {
  if (pendingStarts_.empty()) return;
  // The queue is taken out, so a component enabled by a start() hook goes into the new queue and
  // starts in the next step.
  auto pending = std::exchange(pendingStarts_, {});
  for (const Handle<Component>& h : pending) {
    Component* c = h.get();
    if (c == nullptr) continue;
    // Cleared before the enabled test, as enableComponent() queues a component again only when
    // this is false.
    c->pendingStart_ = false;
    if (c->started_) continue;
    if (!c->isActiveAndEnabled()) continue; // queued again when enabled
    // Set before the hook, so that a start() which disables and enables its component does not
    // queue it a second time; enableComponent() then lists it directly and the add below finds the
    // slot taken.
    c->started_ = true;
    callHook(*c, [](Component& x) { x.start(); }, "start");
    // start() may have destroyed or disabled the component. A start() that threw was logged and
    // does not keep it out of the lists.
    if (h && c->live_) lists_.add(*c);
  }
  // Keep the buffer's capacity for the next frame.
  pending.clear();
  // Swapped back only if no hook queued a new start, which would otherwise be lost.
  if (pendingStarts_.empty()) pendingStarts_ = std::move(pending);
}

// Does for the type index what compactGroup() does for the update lists. typeHoles_ spares the
// scan in frames where nothing was released.
void World::compactTypeIndex() {
  if (!typeHoles_) return;
  for (auto& bucket : byType_) {
    std::size_t out = 0;
    for (Component* c : bucket) {
      if (c == nullptr) continue;
      c->typeSlot_ = static_cast<std::int32_t>(out);
      bucket[out++] = c;
    }
    bucket.resize(out);
  }
  typeHoles_ = false;
}

void World::step() {
  const double dt = settings_.fixedDeltaTime;
  // Counted up first, so the waits queued in the previous step compare as older in runRoutines().
  ++time_.frameCount;
  time_.unscaledDeltaTime = static_cast<float>(dt);
  time_.deltaTime = static_cast<float>(dt * time_.timeScale);
  // Time is a count of (scaled) steps times the step, so it never drifts from n * step by summing.
  scaledSteps_ += static_cast<double>(time_.timeScale);
  // With a step of 0.02, 100 steps at scale 1 and 50 at scale 0.5 make 125 scaled steps, so time
  // is 2.5. The unscaled time below counts all 150 and gives 3.0, if the count began at zero.
  time_.time = scaledSteps_ * dt;
  time_.unscaledTime = static_cast<double>(time_.frameCount) * dt;
  log_.setClock(time_.frameCount, time_.time);

  // 1. Input, focus and suspension.
  input_.beginFrame();
  headset_.beginFrame();
  deliverNotifications();
  // 2. Scene operations.
  scenes_.progress();
  // 3. First-frame hooks.
  runStarts();
  // 4. Per-frame hooks.
  const auto hookFailed = [this](Component* c, const std::exception* e) {
    // A null exception means that something not derived from std::exception was thrown, so there
    // is no text to log.
    if (e != nullptr) {
      log_.error(std::string(e->what()));
    } else {
      log_.error("unknown exception in a per-frame hook" + (c != nullptr ? " of " + c->toString() : std::string()));
    }
  };
  lists_.run(UpdateLists::Update, [](Component& c) { c.update(); }, hookFailed);
  // 5. Routines and delayed calls.
  runRoutines(false);
  // A call without delay made in an update() runs here in the same frame; one made in a
  // lateUpdate(), or by another delayed call, waits for the next frame.
  runDelayedCalls();
  // 6. Audio play heads, then timelines, then trigger volumes.
  for (std::size_t i = 0; i < systems_.size(); ++i)
    if (systems_[i].first == FramePhase::Audio) systems_[i].second->runFrame(*this);
  // Walked by index, as are the other phases, because a system may add another while it runs and
  // make the vector grow.
  for (std::size_t i = 0; i < systems_.size(); ++i)
    if (systems_[i].first == FramePhase::Timelines) systems_[i].second->runFrame(*this);
  for (std::size_t i = 0; i < systems_.size(); ++i)
    if (systems_[i].first == FramePhase::Physics) systems_[i].second->runFrame(*this);
  // 7. After all updates.
  lists_.run(UpdateLists::LateUpdate, [](Component& c) { c.lateUpdate(); }, hookFailed);
  // 8. Overlay.
  lists_.run(UpdateLists::GUI, [](Component& c) { c.onGUI(); }, hookFailed);
  for (std::size_t i = 0; i < systems_.size(); ++i)
    if (systems_[i].first == FramePhase::Overlay) systems_[i].second->runFrame(*this);
  // 9. End of frame.
  runRoutines(true);
  // After the last hooks and routines of the frame, so an object given to destroy() without delay
  // stays usable until here.
  runDeferredDestroys();
  // Follows the destroys so that the holes they leave are closed in the same step.
  compactTypeIndex();
  localization_.endFrame();
}

} // namespace zoq
