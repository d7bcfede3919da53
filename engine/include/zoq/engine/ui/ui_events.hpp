#pragma once
// The UI event system: the selected object, screen ray casts of UI elements, and pointer events
// from the mouse, delivered to components that implement UIEventHandler.
//
// Kept small (docs/ui-physics.md): the mouse is the only pointer and its left button the only
// button; only graphics under screen-space overlay canvases are hit; an event goes to the first
// object, from the one hit upwards, that has an active, enabled handler for it, and to every
// such handler on that object. Drags, scrolls, moves, submit and cancel are not generated.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/reflect/event_list.hpp"
#include "zoq/engine/core/math.hpp"
#include "zoq/engine/core/world.hpp"

#include <cstdint>
#include <vector>

namespace zoq {

class EventSystemRegistry;
class Graphic;

/// UI event kinds, numbered as content stores them.
enum class EventTriggerType : std::uint8_t {
  PointerEnter = 0,
  PointerExit = 1,
  PointerDown = 2,
  PointerUp = 3,
  PointerClick = 4,
  Drag = 5,
  Drop = 6,
  Scroll = 7,
  UpdateSelected = 8,
  Select = 9,
  Deselect = 10,
  Move = 11,
  InitializePotentialDrag = 12,
  BeginDrag = 13,
  EndDrag = 14,
  Submit = 15,
  Cancel = 16,
};
ZOQ_ENUM_NAMES(EventTriggerType, {EventTriggerType::PointerEnter, "PointerEnter"},
               {EventTriggerType::PointerExit, "PointerExit"}, {EventTriggerType::PointerDown, "PointerDown"},
               {EventTriggerType::PointerUp, "PointerUp"}, {EventTriggerType::PointerClick, "PointerClick"},
               {EventTriggerType::Drag, "Drag"}, {EventTriggerType::Drop, "Drop"}, {EventTriggerType::Scroll, "Scroll"},
               {EventTriggerType::UpdateSelected, "UpdateSelected"}, {EventTriggerType::Select, "Select"},
               {EventTriggerType::Deselect, "Deselect"}, {EventTriggerType::Move, "Move"},
               {EventTriggerType::InitializePotentialDrag, "InitializePotentialDrag"},
               {EventTriggerType::BeginDrag, "BeginDrag"}, {EventTriggerType::EndDrag, "EndDrag"},
               {EventTriggerType::Submit, "Submit"}, {EventTriggerType::Cancel, "Cancel"})

/// What an event carries. Null-valued for events raised without a pointer (selection).
struct PointerEventData {
  /// Mouse position in screen pixels from the bottom-left corner.
  Vector2 position{0.0f, 0.0f};
  /// The object the pointer hit (the UI element itself, not the handler's object).
  Handle<GameObject> hit;
};

/// Implemented by components that take UI events (beside their component base class).
class UIEventHandler {
public:
  virtual ~UIEventHandler() = default;
  /// Whether this component takes events of this kind (all kinds unless overridden).
  [[nodiscard]] virtual bool handlesUIEvent(EventTriggerType /*kind*/) const { return true; }
  virtual void onUIEvent(EventTriggerType kind, const PointerEventData& data) = 0;
};

/// Event lists by UI event kind: each event reaching the component fires, in entry order, the
/// entries of its kind.
class EventTrigger : public Behaviour, public UIEventHandler {
  ZOQ_OBJECT(EventTrigger, Behaviour)
public:
  struct Entry {
    ZOQ_RECORD(Entry)
    EventTriggerType eventID = EventTriggerType::PointerClick;
    EventList callback;
  };
  std::vector<Entry> triggers;

  /// Fires the entries of `kind`, in order.
  void fire(EventTriggerType kind) const;
  void onUIEvent(EventTriggerType kind, const PointerEventData& data) override;
};

/// One UI element under a screen position.
struct UIRaycastResult {
  Handle<GameObject> gameObject;
  Handle<Graphic> graphic;
  /// Sorting order of the element's root canvas.
  int sortingOrder = 0;
};

class EventSystem final : public Behaviour {
  ZOQ_OBJECT(EventSystem, Behaviour)
public:
  ~EventSystem() override;

  /// Selected when the event system starts, if nothing is selected by then.
  Handle<GameObject> firstSelectedGameObject;

  /// The first active, enabled event system of the current world, in the order they were
  /// enabled; null when there is none.
  static EventSystem* current();

  [[nodiscard]] GameObject* currentSelectedGameObject() const { return selected_.get(); }
  /// Sends Deselect to the previous object's handlers and Select to the new one's (each on that
  /// object only). Selecting from inside a Select or Deselect handler is refused with an error.
  void setSelectedGameObject(GameObject* object);

  /// UI elements under a screen position (pixels from the bottom-left corner), topmost first:
  /// raycast targets of active, enabled graphics under screen-space overlay canvases whose
  /// rectangle holds the point; higher canvas sorting orders first, then later in the hierarchy
  /// (drawn over) first. `out` is cleared first.
  void raycastAll(Vector2 screenPosition, std::vector<UIRaycastResult>& out) const;
  /// The mouse is over a UI element (as of this frame's pointer pass).
  [[nodiscard]] bool isPointerOverGameObject() const { return hovered_.get() != nullptr; }

  /// Sends `kind` to the first object from `object` upwards with a handler for it; returns that
  /// object, or null when none takes it.
  GameObject* sendUp(GameObject* object, EventTriggerType kind, const PointerEventData& data);
  /// Sends `kind` to the handlers on `object` itself.
  void send(GameObject& object, EventTriggerType kind, const PointerEventData& data);

  void onEnable() override;
  void onDisable() override;
  void start() override;
  /// The pointer pass (only the current event system makes it).
  void update() override;

private:
  static GameObject* handlerObject(GameObject* object, EventTriggerType kind);

  Handle<GameObject> selected_;
  Handle<GameObject> hovered_;
  Handle<GameObject> pressed_;
  Handle<GameObject> clickTarget_;
  std::vector<UIRaycastResult> hits_;
  std::vector<Handle<Component>> receivers_;
  bool selecting_ = false;
  friend class EventSystemRegistry;
  EventSystemRegistry* registry_ = nullptr; // set while on the registry's list
};

/// The active, enabled event systems of a world, in enable order.
class EventSystemRegistry final : public WorldExtension {
public:
  explicit EventSystemRegistry(World&) {}
  ~EventSystemRegistry() override;
  EventSystemRegistry(const EventSystemRegistry&) = delete;
  EventSystemRegistry& operator=(const EventSystemRegistry&) = delete;
  static EventSystemRegistry& of(World& world) { return world.extension<EventSystemRegistry>(); }
  [[nodiscard]] EventSystem* current() const { return systems_.empty() ? nullptr : systems_.front(); }
  void add(EventSystem& system);
  void remove(EventSystem& system);

private:
  std::vector<EventSystem*> systems_;
};

} // namespace zoq
