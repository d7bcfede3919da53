/*
 * Turns the mouse state of each frame into pointer events on game objects, and keeps track of the
 * selected object. Only the world's current event system acts in update(): it collects the overlay
 * graphics under the mouse, takes the topmost, and sends exit, enter, down, up and click in that
 * order. An event climbs from the hit object to the nearest ancestor with an active handler for
 * it, and send() then delivers it to that object's components. Hovered, pressed, clicked and
 * selected objects are remembered between frames and read again through get() before use.
 */
#include "zoq/engine/ui/ui_events.hpp"

#include "zoq/engine/core/error.hpp"
#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/transform.hpp"
#include "zoq/engine/ui/ui.hpp"

#include <algorithm>

namespace zoq {

ZOQ_DEFINE_RECORD(EventTrigger::Entry, "zoq::EventTrigger::Entry") {
  t.field<&EventTrigger::Entry::eventID>("eventID");
  t.field<&EventTrigger::Entry::callback>("callback");
}

ZOQ_DEFINE_TYPE(EventTrigger, "zoq::EventTrigger") { t.field<&EventTrigger::triggers>("triggers"); }

ZOQ_DEFINE_TYPE(EventSystem, "zoq::EventSystem") {
  t.field<&EventSystem::firstSelectedGameObject>("firstSelectedGameObject");
}

// --- Event triggers -----------------------------------------------------------------------

void EventTrigger::fire(EventTriggerType kind) const {
  // By index: a call may add entries (they fire from the next event on).
  const std::size_t count = triggers.size();
  // The second bound covers a callback that removes entries, after which the original count would
  // run past the end.
  for (std::size_t i = 0; i < count && i < triggers.size(); ++i)
    if (triggers[i].eventID == kind) triggers[i].callback.invoke();
}

void EventTrigger::onUIEvent(EventTriggerType kind, const PointerEventData&) { fire(kind); }

// --- Registry -----------------------------------------------------------------------------

EventSystemRegistry::~EventSystemRegistry() {
  // Clears the back pointers so that systems outliving the registry do not call into it.
  for (EventSystem* system : systems_) system->registry_ = nullptr;
}

void EventSystemRegistry::add(EventSystem& system) {
  if (system.registry_ != nullptr) return;
  system.registry_ = this;
  systems_.push_back(&system);
}

void EventSystemRegistry::remove(EventSystem& system) {
  if (system.registry_ != this) return;
  system.registry_ = nullptr;
  // Erasing keeps the remaining systems in the order in which they were added.
  std::erase(systems_, &system);
}

// --- Event system -------------------------------------------------------------------------

EventSystem::~EventSystem() {
  if (registry_ != nullptr) registry_->remove(*this);
}

EventSystem* EventSystem::current() {
  World* world = World::currentOrNull();
  return world != nullptr ? EventSystemRegistry::of(*world).current() : nullptr;
}

void EventSystem::onEnable() { EventSystemRegistry::of(gameObject().world()).add(*this); }

void EventSystem::onDisable() {
  if (registry_ != nullptr) registry_->remove(*this);
  // Forgetting these keeps a system enabled again later from sending an exit, up or click for a
  // state from before it was disabled. The selection is kept.
  hovered_ = nullptr;
  pressed_ = nullptr;
  clickTarget_ = nullptr;
}

void EventSystem::start() {
  // A selection made before start() wins over the configured first object.
  if (selected_.get() == nullptr && firstSelectedGameObject.get() != nullptr) {
    setSelectedGameObject(firstSelectedGameObject.get());
  }
}

void EventSystem::setSelectedGameObject(GameObject* object) {
  // Set while Deselect and Select are being sent, so a handler that tries to change the selection
  // gets an error instead of nested events.
  if (selecting_) {
    gameObject().world().log().error("Attempting to select " +
                                     (object != nullptr ? object->name() : std::string("nothing")) +
                                     " while already selecting an object.");
    return;
  }
  if (object == selected_.get()) return;
  selecting_ = true;
  const PointerEventData none;
  // Handlers of Deselect still see the old object as selected, while handlers of Select already
  // see the new one.
  if (GameObject* previous = selected_.get()) send(*previous, EventTriggerType::Deselect, none);
  selected_ = object;
  if (object != nullptr) send(*object, EventTriggerType::Select, none);
  selecting_ = false;
}

namespace {

/// True when `a` is drawn after `b`: a descendant after its ancestor, otherwise the later sibling
/// at the level where their branches part.
bool drawnAfter(const Transform* a, const Transform* b) {
  auto depth = [](const Transform* t) {
    int d = 0;
    for (; t->parent() != nullptr; t = t->parent()) ++d;
    return d;
  };
  int da = depth(a);
  int db = depth(b);
  const Transform* x = a;
  const Transform* y = b;
  // Lifting the deeper one to the other's level makes the two comparable. For A1 under A, and B as
  // A's next sibling, A1 is lifted to A, and the sibling indices then place B after A1.
  while (da > db) {
    x = x->parent();
    --da;
  }
  while (db > da) {
    y = y->parent();
    --db;
  }
  // Meeting here means that one contains the other, or that both are the same object, which must
  // give false for the sort to be valid.
  if (x == y) return depth(a) > depth(b);
  while (x->parent() != y->parent()) {
    x = x->parent();
    y = y->parent();
  }
  const std::size_t ix = x->siblingIndex();
  const std::size_t iy = y->siblingIndex();
  if (ix != iy) return ix > iy;
  return x->gameObject().instanceId() > y->gameObject().instanceId(); // roots of different scenes
}

} // namespace

void EventSystem::raycastAll(Vector2 screenPosition, std::vector<UIRaycastResult>& out) const {
  out.clear();
  for (Graphic* graphic : GraphicRegistry::of(gameObject().world()).graphics()) {
    if (!graphic->raycastTarget) continue;
    // The element's root canvas decides the mode and the sorting order.
    Canvas* root = nullptr;
    for (const Transform* t = &graphic->transform(); t != nullptr; t = t->parent()) {
      // No break here: the last match on the way up is the outermost enabled canvas.
      if (auto* c = t->gameObject().getComponent<Canvas>(); c != nullptr && c->enabled()) root = c;
    }
    if (root == nullptr || root->renderMode != RenderMode::ScreenSpaceOverlay) continue;
    const auto* rt = graphic->getComponent<RectTransform>();
    if (rt == nullptr) continue;
    // The screen position is used directly as a world point at z 0, matching the one unit per
    // pixel layout of root overlay canvases. The local result is measured from the pivot, as
    // rect() is.
    const Vector3 local = graphic->transform().inverseTransformPoint(Vector3{screenPosition, 0.0f});
    if (!rt->rect().contains(Vector2{local.x, local.y})) continue;
    out.push_back(UIRaycastResult{&graphic->gameObject(), graphic, root->sortingOrder});
  }
  // Topmost first, which update() relies on when it takes front(): higher sorting orders lead, and
  // within one order the element drawn later leads.
  std::sort(out.begin(), out.end(), [](const UIRaycastResult& a, const UIRaycastResult& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    const GameObject* ga = a.gameObject.get();
    const GameObject* gb = b.gameObject.get();
    if (ga == gb) return false;
    return drawnAfter(&ga->transform(), &gb->transform());
  });
}

GameObject* EventSystem::handlerObject(GameObject* object, EventTriggerType kind) {
  for (GameObject* o = object; o != nullptr;) {
    for (const auto& c : o->components()) {
      const auto* handler = dynamic_cast<const UIEventHandler*>(c.get());
      // Inactive components do not hold an event back; the search simply moves on to the parent. A
      // null start object gives null.
      if (handler != nullptr && c->isActiveAndEnabled() && handler->handlesUIEvent(kind)) return o;
    }
    const Transform* parent = o->transform().parent();
    o = parent != nullptr ? &parent->gameObject() : nullptr;
  }
  return nullptr;
}

void EventSystem::send(GameObject& object, EventTriggerType kind, const PointerEventData& data) {
  // Handles first: a handler may destroy or disable the others.
  std::vector<Handle<Component>> receivers;
  // The member buffer is taken over for the duration of the call, which reuses its memory. A
  // handler that calls send() again finds the member empty and fills its own list, leaving this
  // one intact.
  receivers.swap(receivers_);
  const std::size_t base = receivers.size();
  for (const auto& c : object.components()) receivers.emplace_back(c.get());
  for (std::size_t i = base; i < receivers.size(); ++i) {
    Component* c = receivers[i].get();
    // Checked right before delivery, so a component destroyed or disabled by an earlier receiver
    // is skipped.
    if (c == nullptr || !c->isActiveAndEnabled()) continue;
    auto* handler = dynamic_cast<UIEventHandler*>(c);
    if (handler == nullptr || !handler->handlesUIEvent(kind)) continue;
    try {
      handler->onUIEvent(kind, data);
    } catch (const ContentError&) {
      // ContentError is passed on to the caller. Other standard exceptions are logged, and the
      // remaining receivers still get the event.
      throw;
    } catch (const std::exception& error) {
      object.world().log().error(error.what());
    }
  }
  receivers.resize(base);
  receivers.swap(receivers_);
}

GameObject* EventSystem::sendUp(GameObject* object, EventTriggerType kind, const PointerEventData& data) {
  GameObject* target = handlerObject(object, kind);
  if (target != nullptr) send(*target, kind, data);
  // Tells the caller who handled the event, or null if nobody did; update() keeps this as the
  // pressed object.
  return target;
}

void EventSystem::update() {
  if (current() != this) return;
  World& world = gameObject().world();
  const Input& input = world.input();
  PointerEventData data;
  data.position = input.mousePosition();
  raycastAll(data.position, hits_);
  GameObject* over = hits_.empty() ? nullptr : hits_.front().gameObject.get();
  data.hit = over;

  // Compares the hit objects, not their handlers. Moving between two children of one button
  // therefore sends the button an exit followed by an enter.
  if (over != hovered_.get()) {
    if (GameObject* previous = hovered_.get()) sendUp(previous, EventTriggerType::PointerExit, data);
    hovered_ = over;
    if (over != nullptr) sendUp(over, EventTriggerType::PointerEnter, data);
  }
  if (input.getMouseButtonDown(0)) {
    pressed_ = sendUp(over, EventTriggerType::PointerDown, data);
    // Looked up separately because the click may be handled by a different ancestor than the
    // press.
    clickTarget_ = handlerObject(over, EventTriggerType::PointerClick);
  }
  if (input.getMouseButtonUp(0)) {
    // The release goes to the object that took the press, wherever the mouse is now. Since the
    // press is handled first, a press and release within one frame still make a click.
    if (GameObject* down = pressed_.get()) send(*down, EventTriggerType::PointerUp, data);
    GameObject* target = clickTarget_.get();
    // A click needs the press and the release to lead to the same handler, not the same graphic:
    // pressing a button's label and releasing on its icon counts.
    if (target != nullptr && handlerObject(over, EventTriggerType::PointerClick) == target) {
      send(*target, EventTriggerType::PointerClick, data);
    }
    pressed_ = nullptr;
    clickTarget_ = nullptr;
  }
}

} // namespace zoq
