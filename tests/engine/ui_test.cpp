// UI elements: images, rectangles, texts, canvases, sliders, and the event system.

#include "probe.hpp"
#include "test_world.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace zoq::testing {

/// Journals the UI events it takes; takes only `kinds` when that is not empty.
class UIEventLog : public Behaviour, public UIEventHandler {
  ZOQ_OBJECT(UIEventLog, Behaviour)
public:
  // One list shared by all instances, so it keeps the order of events across objects and not just
  // within one of them.
  static std::vector<std::string>& journal() {
    static std::vector<std::string> entries;
    return entries;
  }
  std::vector<EventTriggerType> kinds;
  // Called after the entry is written, so a test can call back into the event system while an
  // event is still being delivered. Left empty, it is skipped.
  std::function<void(EventTriggerType)> reaction;

  [[nodiscard]] bool handlesUIEvent(EventTriggerType kind) const override {
    return kinds.empty() || std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  }
  void onUIEvent(EventTriggerType kind, const PointerEventData& data) override {
    std::string name;
    for (const auto& [value, text] : zoqEnumNames(EventTriggerType{}))
      if (value == kind) name = text;
    const GameObject* hit = data.hit.get();
    // An entry reads receiver, kind, then the object under the pointer: "A.PointerUp@B" means A
    // took the event while the pointer was over B. Without a hit the "@" part is left out.
    journal().push_back(gameObject().name() + "." + name + (hit != nullptr ? "@" + hit->name() : ""));
    if (reaction) reaction(kind);
  }
};

ZOQ_DEFINE_TYPE(UIEventLog, "zoq::test::UIEventLog") {}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class UITest : public TestWorld {
protected:
  // Both journals are static and outlive a test, so entries of an earlier test would otherwise be
  // compared with the expectations of this one.
  UITest() {
    UIEventLog::journal().clear();
    Probe::journal().clear();
  }
  GameObject* make(const std::string& name, GameObject* parent = nullptr) {
    GameObject* o = world().createGameObject(name, &testScene());
    // Passing false keeps the child's local values, so it is placed relative to its parent instead
    // of holding its place in the world.
    if (parent != nullptr) o->transform().setParent(&parent->transform(), false);
    return o;
  }
  // Both anchors get the same point, so the parent's span adds nothing and sizeDelta is the
  // rectangle's full size.
  RectTransform* rectOn(GameObject& o, Vector2 size, Vector2 anchor = {0.5f, 0.5f}, Vector2 pivot = {0.5f, 0.5f},
                        Vector2 position = {0, 0}) {
    auto* rt = o.addComponent<RectTransform>();
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setPivot(pivot);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(position);
    return rt;
  }
  /// An image of `size` centred at `center` from the parent's anchor point: its bottom-left
  /// corner by default (screen pixels, under a root canvas), `anchor` otherwise.
  GameObject* button(GameObject& parent, const std::string& name, Vector2 center, Vector2 size,
                     Vector2 anchor = {0, 0}) {
    GameObject* o = make(name, &parent);
    rectOn(*o, size, anchor, {0.5f, 0.5f}, center);
    o->addComponent<Image>();
    return o;
  }
  GameObject* overlayCanvas(const std::string& name, int sortingOrder = 0) {
    GameObject* o = make(name);
    o->addComponent<RectTransform>();
    o->addComponent<Canvas>()->sortingOrder = sortingOrder;
    return o;
  }
  void moveMouseTo(Vector2 position) { world().input().setMousePosition(position); }
  // Uses the system pointer directly, so a test must have called eventSystem() before its first
  // call here.
  std::vector<std::string> under(Vector2 position) {
    std::vector<UIRaycastResult> hits;
    system->raycastAll(position, hits);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.gameObject->name());
    return names;
  }
  // Creates the event system on the first call and returns the same one afterwards, so a test
  // decides whether and when one exists in its world.
  EventSystem* eventSystem() {
    if (system == nullptr) system = make("EventSystem")->addComponent<EventSystem>();
    return system;
  }
  EventSystem* system = nullptr;
};

// --- Images -------------------------------------------------------------------------------

TEST_F(UITest, AnImagesFillAmountStaysWithinZeroAndOne) {
  Image* image = make("Fill")->addComponent<Image>();
  // Each pair is the value set and the value read back. NaN compares false with everything, so a
  // clamp built on comparisons can let it through; here it must become 0, while infinity ends at 1
  // like any value that is too large.
  const std::vector<std::pair<float, float>> cases{
      {0.25f, 0.25f},
      {0.0f, 0.0f},
      {1.0f, 1.0f},
      {-0.5f, 0.0f},
      {1.0001f, 1.0f},
      {7.0f, 1.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {std::numeric_limits<float>::infinity(), 1.0f},
  };
  for (const auto& [set, read] : cases) {
    SCOPED_TRACE(set);
    image->setFillAmount(set);
    EXPECT_EQ(image->fillAmount(), read);
  }
}

TEST_F(UITest, AFillAmountReadFromContentIsClampedWhenRead) {
  Image* image = make("Fill")->addComponent<Image>();
  JsonDocument doc =
      JsonDocument::parse(R"({"fillAmount": 3, "color": [1, 0, 0, 0.5], "imageType": "Filled"})", "image.json");
  ReadContext context("image.json");
  // The 3 arrives through readFields, without the test calling setFillAmount, and fillAmount()
  // must still answer 1. The other two fields show that the rest of the same document is read as
  // well, the enum by its name.
  readFields(context, doc.root(), Image::staticType(), static_cast<Object*>(image));
  EXPECT_EQ(image->fillAmount(), 1.0f);
  EXPECT_EQ(image->color, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(image->imageType, ImageType::Filled);
}

// --- Rectangles ---------------------------------------------------------------------------

TEST_F(UITest, ARectanglesPivotSitsAtItsAnchorsPlusItsAnchoredPosition) {
  GameObject* roll = make("Roll");
  RectTransform* parent = rectOn(*roll, {600, 1000});
  GameObject* row = make("Row", roll);
  // Anchored at the top centre of the parent, pivot at its own top centre, 300 units down.
  RectTransform* rt = rectOn(*row, {270, 40}, {0.5f, 1}, {0.5f, 1}, {-150, -300});
  // The parent is 1000 high with a central pivot, so its top edge is at y = 500. The anchor point
  // is (0, 500), and adding (-150, -300) gives (-150, 200).
  EXPECT_EQ(row->transform().localPosition(), (Vector3{-150, 500 - 300, 0}));
  // The rectangle is measured from its own pivot: half of the width 270 lies to the left, hence x
  // = -135, and the whole height lies below the top pivot, hence y = -40.
  EXPECT_EQ(rt->rect(), (Rect{-135, -40, 270, 40}));

  // The parent growing moves the top edge, and the child with it.
  parent->setSizeDelta({600, 2000});
  EXPECT_EQ(row->transform().localPosition(), (Vector3{-150, 1000 - 300, 0}));

  // Stretched anchors add the parent's span to the size.
  rt->setAnchorMin({0, 1});
  rt->setAnchorMax({1, 1});
  rt->setSizeDelta({-60, 40});
  // In x the anchors span the parent's full 600, and 600 - 60 = 540. In y they still coincide, so
  // the height is sizeDelta's 40 alone.
  EXPECT_EQ(rt->size(), (Vector2{540, 40}));
  EXPECT_EQ(row->transform().localPosition(), (Vector3{-150, 700, 0}));
}

TEST_F(UITest, ARectangleWithoutAParentRectangleUsesItsAnchoredPositionAsItsPosition) {
  GameObject* o = make("Free");
  o->transform().setLocalPosition({0, 0, 3});
  rectOn(*o, {10, 10}, {0, 0}, {0, 0}, {7, 8});
  // With no parent rectangle there is no anchor point to add, so x and y are the anchored position
  // itself. The z of 3, set before the rectangle was added, must survive.
  EXPECT_EQ(o->transform().localPosition(), (Vector3{7, 8, 3}));
}

TEST_F(UITest, ARectanglesAuthoredValuesArePlacedWhenItsObjectWakes) {
  GameObject* parent = world().createDetached("Panel", &testScene(), false);
  auto* outer = parent->addComponent<RectTransform>();
  GameObject* child = world().createDetached("Label", &testScene(), false);
  child->transform().setParent(&parent->transform(), false);
  auto* inner = child->addComponent<RectTransform>();
  JsonDocument outerDoc = JsonDocument::parse(R"({"sizeDelta": [200, 100]})", "panel.json");
  JsonDocument innerDoc =
      JsonDocument::parse(R"({"anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [10, 20]})", "label.json");
  ReadContext context("scene.json");
  readFields(context, outerDoc.root(), RectTransform::staticType(), static_cast<Object*>(outer));
  readFields(context, innerDoc.root(), RectTransform::staticType(), static_cast<Object*>(inner));
  // Both objects were created detached and had their fields filled in before this call, as loaded
  // content would. The label's place depends on the panel's size, so it is checked only once the
  // whole scene has been activated.
  world().activateScene(testScene());
  // The label's pivot: the panel's bottom-left corner (-100, -50) plus (10, 20).
  EXPECT_EQ(child->transform().localPosition(), (Vector3{-90, -30, 0}));
}

// --- Texts --------------------------------------------------------------------------------

TEST_F(UITest, ATextMeasuresItsLinesWithTheHeadlessFont) {
  struct Case {
    const char* text;
    int fontSize;
    float width; // of its rectangle; 0: no rectangle
    HorizontalWrapMode wrap;
    float lineSpacing;
    // A trailing newline opens one more, empty line, so "Title\n" has 2, while an empty text has
    // 0. A word longer than the rectangle is cut: nine letters at 4 per line give 4 + 4 + 1, so 3
    // lines.
    int lines;
    // Lines times font size times line spacing: 3 * 10 * 1.5 = 45 for the spaced case.
    float height;
  };
  // fontSize 10: characters are 5 wide, so a 20-wide rectangle holds 4 per line.
  const std::vector<Case> cases{
      {"", 10, 20, HorizontalWrapMode::Wrap, 1, 0, 0},
      {"Lighting", 14, 0, HorizontalWrapMode::Wrap, 1, 1, 14},
      {"Title\n", 14, 0, HorizontalWrapMode::Wrap, 1, 2, 28},
      {"a\nb\nc", 10, 0, HorizontalWrapMode::Wrap, 1.5f, 3, 45},
      {"aaa bbb", 10, 20, HorizontalWrapMode::Wrap, 1, 2, 20},
      {"aa bb", 10, 25, HorizontalWrapMode::Wrap, 1, 1, 10},
      {"aa bb", 10, 20, HorizontalWrapMode::Wrap, 1, 2, 20}, // the space needs room too
      {"aaaaaaaaa", 10, 20, HorizontalWrapMode::Wrap, 1, 3, 30},
      {"aaa bbb", 10, 20, HorizontalWrapMode::Overflow, 1, 1, 10},
      {"\xc3\xa9t\xc3\xa9 ete", 10, 20, HorizontalWrapMode::Wrap, 1, 2, 20}, // accents count once
      {"Jean Dupont\nMarie Curie\n", 10, 30, HorizontalWrapMode::Wrap, 1, 5, 50},
  };
  // The accented case has a first word of 3 characters but 5 bytes: counted in bytes it would no
  // longer fit in 4 per line and would be split. In the last case 30 units hold 6 characters, so
  // the lines are "Jean", "Dupont", "Marie", "Curie" and the empty one after the final newline.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GameObject* o = make("Text");
    if (c.width > 0) rectOn(*o, {c.width, 100});
    Text* text = o->addComponent<Text>();
    text->text = c.text;
    text->fontSize = c.fontSize;
    text->horizontalOverflow = c.wrap;
    text->lineSpacing = c.lineSpacing;
    // A width of 0 must mean no limit: "Lighting" stays on one line although its wrap mode is
    // Wrap.
    EXPECT_EQ(text->lineCount(c.width), c.lines);
    EXPECT_FLOAT_EQ(text->preferredHeight(), c.height);
    world().destroyImmediate(o);
  }
}

TEST_F(UITest, ATextsPreferredWidthIsItsLongestLineUnwrapped) {
  GameObject* o = make("Text");
  rectOn(*o, {10, 10});
  Text* text = o->addComponent<Text>();
  text->fontSize = 10;
  text->text = "ab\nabcdef\nabc";
  // "abcdef" is 6 characters of 5 units each. The rectangle is only 10 wide, room for 2
  // characters, and must not influence the result.
  EXPECT_FLOAT_EQ(text->preferredWidth(), 30.0f);
}

// --- Canvases -----------------------------------------------------------------------------

TEST_F(UITest, ARootOverlayCanvasCoversTheScreen) {
  Screen::of(world()).setSize(800, 600);
  GameObject* canvas = make("Canvas");
  // A scale other than 1 is set before the canvas is added, so the later check proves that the
  // canvas resets it.
  canvas->transform().setLocalScale({2, 2, 2});
  auto* rt = canvas->addComponent<RectTransform>();
  canvas->addComponent<Canvas>();
  EXPECT_EQ(rt->size(), (Vector2{800, 600}));
  EXPECT_EQ(canvas->transform().position(), (Vector3{400, 300, 0}));
  EXPECT_EQ(canvas->transform().localScale(), (Vector3{1, 1, 1}));

  // A world-space canvas stays where it is.
  GameObject* world3d = make("WorldCanvas");
  // Kept inactive until renderMode is set. An active object could already be laid over the screen,
  // and lose its position, as soon as the canvas is added in its default mode.
  world3d->setActive(false);
  world3d->transform().setPosition({1, 2, 3});
  world3d->addComponent<RectTransform>();
  world3d->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  world3d->setActive(true);
  EXPECT_EQ(world3d->transform().position(), (Vector3{1, 2, 3}));
}

TEST_F(UITest, AGraphicBelongsToTheNearestEnabledCanvasAbove) {
  GameObject* outer = make("Outer");
  Canvas* outerCanvas = outer->addComponent<Canvas>();
  GameObject* inner = make("Inner", outer);
  Canvas* innerCanvas = inner->addComponent<Canvas>();
  Image* image = make("Image", inner)->addComponent<Image>();
  EXPECT_EQ(image->canvas(), innerCanvas);
  // No frame runs between these checks, so canvas() has to follow the enabled flags at once: first
  // to the outer canvas, then to null when none above is enabled.
  innerCanvas->setEnabled(false);
  EXPECT_EQ(image->canvas(), outerCanvas);
  outerCanvas->setEnabled(false);
  EXPECT_EQ(image->canvas(), nullptr);
}

// --- Sliders ------------------------------------------------------------------------------

TEST_F(UITest, ASliderKeepsItsValueWithinItsBounds) {
  Slider* slider = make("Zoom")->addComponent<Slider>();
  slider->minValue = 2;
  slider->maxValue = 6;
  slider->setValue(10);
  EXPECT_EQ(slider->value(), 6.0f);
  slider->setValue(-1);
  EXPECT_EQ(slider->value(), 2.0f);
  slider->setValue(3);
  // (3 - 2) / (6 - 2) = 0.25: the share is measured from minValue, not from zero.
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.25f);
  slider->wholeNumbers = true;
  // Rounded to the nearest whole number; cutting off the fraction would give 3.
  slider->setValue(3.6f);
  EXPECT_EQ(slider->value(), 4.0f);
  // Bounds moved after the value was set still hold it.
  slider->maxValue = 3;
  EXPECT_EQ(slider->value(), 3.0f);
}

// --- Event system -------------------------------------------------------------------------

TEST_F(UITest, AScreenRayCastListsTheElementsUnderThePointTopmostFirst) {
  Screen::of(world()).setSize(800, 600);
  eventSystem();
  // The higher sorting order wins though its canvas comes first in the scene.
  GameObject* high = overlayCanvas("High", 5);
  // Covers x from 390 to 450, so of the points tried below only the one at 405 hits it. Front
  // covers 350 to 450, Badge 390 to 410 and Back 200 to 600.
  button(*high, "Popup", {420, 300}, {60, 60});
  GameObject* low = overlayCanvas("Low", 0);
  button(*low, "Back", {400, 300}, {400, 400});
  GameObject* front = button(*low, "Front", {400, 300}, {100, 100});
  button(*front, "Badge", {0, 0}, {20, 20}, {0.5f, 0.5f}); // a child draws over its parent
  GameObject* space = make("Space");
  space->setActive(false);
  space->addComponent<RectTransform>();
  space->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  space->setActive(true);
  // Big enough to lie under every point tried below if its units were taken for screen pixels, yet
  // it must appear in none of the lists.
  button(*space, "InTheWorld", {400, 300}, {1000, 1000});

  // Badge sits at its parent's pivot: (400, 300) on screen.
  EXPECT_THAT(under({405, 305}), ElementsAre("Popup", "Badge", "Front", "Back"));
  EXPECT_THAT(under({360, 300}), ElementsAre("Front", "Back"));
  EXPECT_THAT(under({210, 300}), ElementsAre("Back"));
  EXPECT_THAT(under({100, 300}), IsEmpty());

  front->getComponent<Image>()->raycastTarget = false;
  EXPECT_THAT(under({360, 300}), ElementsAre("Back"));
  // Front is already skipped because of raycastTarget, so what this adds is the loss of Badge: an
  // inactive parent takes its children out of the ray cast too.
  front->setActive(false);
  EXPECT_THAT(under({405, 305}), ElementsAre("Popup", "Back"));
}

TEST_F(UITest, ThePointerEntersExitsAndClicksTheElementsUnderTheMouse) {
  Screen::of(world()).setSize(800, 600);
  eventSystem();
  GameObject* canvas = overlayCanvas("Canvas");
  GameObject* a = button(*canvas, "A", {100, 100}, {50, 50});
  GameObject* b = button(*canvas, "B", {300, 100}, {50, 50});
  a->addComponent<UIEventLog>();
  b->addComponent<UIEventLog>();

  // Input is set first and the following run(1) turns it into events, so each frame stands for one
  // state of the mouse. Press and release on A in separate frames give down, then up and click.
  moveMouseTo({100, 100});
  run(1);
  world().input().pressMouseButton(0);
  run(1);
  world().input().releaseMouseButton(0);
  run(1);
  // Pressed on A, released on B: no click for either.
  world().input().pressMouseButton(0);
  run(1);
  moveMouseTo({300, 100});
  // Move and release fall in the same frame. The exit and enter are reported before the release,
  // and PointerUp still goes to A, which took the press, although the pointer is now over B.
  world().input().releaseMouseButton(0);
  run(1);
  moveMouseTo({500, 500});
  // Nothing lies under this point, so B's exit is journalled without an "@" part.
  run(1);
  EXPECT_THAT(UIEventLog::journal(),
              ElementsAre("A.PointerEnter@A", "A.PointerDown@A", "A.PointerUp@A", "A.PointerClick@A", "A.PointerDown@A",
                          "A.PointerExit@B", "B.PointerEnter@B", "A.PointerUp@B", "B.PointerExit"));
}

TEST_F(UITest, AnEventGoesUpToTheFirstObjectThatTakesIt) {
  Screen::of(world()).setSize(800, 600);
  eventSystem();
  GameObject* canvas = overlayCanvas("Canvas");
  GameObject* panel = button(*canvas, "Panel", {400, 300}, {300, 300});
  GameObject* icon = button(*panel, "Icon", {0, 0}, {20, 20}, {0.5f, 0.5f});
  panel->addComponent<UIEventLog>();
  icon->addComponent<UIEventLog>()->kinds = {EventTriggerType::PointerEnter};
  auto* disabled = icon->addComponent<UIEventLog>();
  // With no kinds set this second log would take every event. If disabled handlers counted, the
  // press would stop at Icon instead of reaching Panel.
  disabled->setEnabled(false);

  moveMouseTo({400, 300});
  world().input().pressMouseButton(0);
  run(1);
  // Each event stops at the first taker, so Panel hears no PointerEnter. The press climbs from
  // Icon to Panel, but the hit it carries is still Icon.
  EXPECT_THAT(UIEventLog::journal(), ElementsAre("Icon.PointerEnter@Icon", "Panel.PointerDown@Icon"));
}

TEST_F(UITest, EventTriggerEntriesFireTheEventListsOfTheirKindInOrder) {
  GameObject* o = make("Button");
  o->addComponent<Probe>();
  auto* trigger = o->addComponent<EventTrigger>();
  // Adds one entry of the given kind whose single call makes the Probe on the same object say the
  // text, so the journal shows which entries fired and in what order.
  auto entry = [&](EventTriggerType kind, const std::string& text) {
    EventTrigger::Entry e;
    e.eventID = kind;
    EventCall call;
    call.target = o;
    call.component = "Probe";
    call.method = "Say";
    call.arg = text;
    e.callback.calls.push_back(call);
    trigger->triggers.push_back(e);
  };
  entry(EventTriggerType::PointerClick, "click 1");
  entry(EventTriggerType::Submit, "submit");
  entry(EventTriggerType::PointerClick, "click 2");
  Probe::journal().clear();
  eventSystem()->send(*o, EventTriggerType::PointerClick, {});
  // "Say:submit" is asked for as well, so that an entry of the wrong kind would show up if it had
  // fired.
  EXPECT_THAT(journalOf({"Say:click 1", "Say:click 2", "Say:submit"}),
              ElementsAre("Button.Say:click 1", "Button.Say:click 2"));
}

TEST_F(UITest, SelectingAnObjectDeselectsThePreviousOne) {
  GameObject* first = make("First");
  GameObject* second = make("Second");
  first->addComponent<UIEventLog>();
  second->addComponent<UIEventLog>();
  EventSystem* events = eventSystem();
  EXPECT_EQ(EventSystem::current(), events);

  events->setSelectedGameObject(first);
  // Selecting the object that is already selected must send nothing: the journal holds one Select
  // for First, not two.
  events->setSelectedGameObject(first);
  events->setSelectedGameObject(second);
  events->setSelectedGameObject(nullptr);
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  EXPECT_THAT(UIEventLog::journal(), ElementsAre("First.Select", "First.Deselect", "Second.Select", "Second.Deselect"));
}

TEST_F(UITest, SelectingFromInsideASelectionHandlerIsRefused) {
  GameObject* first = make("First");
  GameObject* second = make("Second");
  EventSystem* events = eventSystem();
  // Runs inside First's Select event, while the outer call is still under way. The inner call must
  // change nothing and only log an error, so First stays selected.
  first->addComponent<UIEventLog>()->reaction = [&](EventTriggerType) { events->setSelectedGameObject(second); };
  events->setSelectedGameObject(first);
  EXPECT_EQ(events->currentSelectedGameObject(), first);
  EXPECT_THAT(messages(LogLevel::Error), ElementsAre("Attempting to select Second while already selecting an object."));
}

TEST_F(UITest, TheFirstEnabledEventSystemIsCurrentAndSelectsItsFirstObjectAtStart) {
  GameObject* menu = make("Menu");
  EventSystem* first = eventSystem();
  first->firstSelectedGameObject = menu;
  EventSystem* second = make("Other")->addComponent<EventSystem>();
  EXPECT_EQ(EventSystem::current(), first);
  // The first selection is made when the system starts, which takes a frame; current(), checked
  // above, needs none.
  run(1);
  EXPECT_EQ(first->currentSelectedGameObject(), menu);
  first->setEnabled(false);
  EXPECT_EQ(EventSystem::current(), second);
  // The first system still exists but is disabled, so once the second is gone no enabled one is
  // left and current() is null.
  world().destroyImmediate(&second->gameObject());
  EXPECT_EQ(EventSystem::current(), nullptr);
}

} // namespace
} // namespace zoq::testing
