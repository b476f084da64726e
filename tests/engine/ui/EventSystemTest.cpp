// Gestures through the event system, frame by frame: which object hears which event, in
// which order; and what a pointer hits.
#include <functional>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Graphic.h"
#include "tests/engine/ui/UiFixture.h"

namespace uitest {
namespace {

// On the 1280 x 720 screen: Panel covers x 440..840, y 210..510; Child, inside it, x 590..690,
// y 310..410; Other, outside it, x 990..1090, y 310..410.
constexpr Vector2 kOnChild{640, 360}, kOnOther{1040, 360}, kOnNothing{100, 100};

// Panel and Other carry a Recorder, while Child has a PressRecorder, which in the expected lists
// hears enter, exit, down, up and click. Select, drag, drop and scroll over Child are therefore
// seen to climb to Panel, its parent.
class Gestures : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Canvas* canvas = MakeCanvas("Canvas");
    panel = MakeImage(canvas, "Panel", {0, 0}, {400, 300});
    panel->gameObject()->AddComponent<Recorder>();
    child = MakeImage(panel, "Child", {0, 0}, {100, 100});
    child->gameObject()->AddComponent<PressRecorder>();
    other = MakeImage(canvas, "Other", {400, 0}, {100, 100});
    other->gameObject()->AddComponent<Recorder>();
    // One frame runs before the log is cleared, so the expected lists start without entries from
    // the set-up.
    Player::Step(1.0f / 30);
    events().clear();
  }
  Image* panel = nullptr;
  Image* child = nullptr;
  Image* other = nullptr;
};

// One row of the gesture table: the steps are run in order and the complete log is then compared
// with expected, so an extra event fails the row just as a missing one does.
struct Gesture {
  const char* name;
  std::vector<std::function<void(EventSystem&)>> steps;  // one frame each
  std::vector<std::string> expected;
};

using Es = EventSystem&;
// The three helpers return closures that capture by value, because id and p are gone by the time
// the table runs them.
auto Down(int id, Vector2 p) { return [=](Es e) { e.InjectPointerDown(id, p); }; }
auto Move(int id, Vector2 p) { return [=](Es e) { e.InjectPointerMove(id, p); }; }
auto Up(int id, Vector2 p) { return [=](Es e) { e.InjectPointerUp(id, p); }; }

TEST_F(Gestures, EachObjectHearsItsEventsInOrder) {
  // Shared by the first two rows. Child comes before Panel for enter and exit, and select goes to
  // Panel because Child does not take it. The exits follow the click, since a lifted touch no
  // longer hovers over anything. The second row moves by (5, 4), about 6.4 pixels, and still ends
  // in a click.
  const std::vector<std::string> tapOnChild = {"Child:enter", "Panel:enter", "Panel:select", "Child:down",
                                               "Panel:potentialDrag", "Child:up", "Child:click", "Child:exit",
                                               "Panel:exit"};
  // When a drag starts, the pressed object gets its up at once and no click later: Child:up stands
  // right after Panel:beginDrag, well before the release. With Other, which handles both press and
  // drag, up comes at the release, and there is no click because the pointer is no longer over it.
  // In the two pointer row, the press on Other moves the selection, so Panel:deselect comes before
  // Other:select.
  const Gesture gestures[] = {
      {"tap", {Down(0, kOnChild), Up(0, kOnChild)}, tapOnChild},
      {"a move under the threshold is still a tap", {Down(0, kOnChild), Move(0, {645, 364}), Up(0, {645, 364})}, tapOnChild},
      {"a drag begun on the child is taken by the panel and ends the child's press",
       {Down(0, kOnChild), Move(0, {660, 360}), Move(0, {670, 360}), Up(0, {670, 360})},
       {"Child:enter", "Panel:enter", "Panel:select", "Child:down", "Panel:potentialDrag", "Panel:beginDrag",
        "Child:up", "Panel:drag", "Panel:drag", "Panel:drop", "Panel:endDrag", "Child:exit", "Panel:exit"}},
      {"released elsewhere: no click",
       {Down(0, kOnOther), Up(0, kOnNothing)},
       {"Other:enter", "Other:select", "Other:down", "Other:potentialDrag", "Other:exit", "Other:beginDrag",
        "Other:drag", "Other:up", "Other:endDrag"}},
      {"a scroll goes to the nearest taker upward",
       {[](Es e) { e.InjectScroll(kOnChild, {0, 1}); }},
       {"Child:enter", "Panel:enter", "Panel:scroll"}},
      {"submit and cancel go to the selection",
       {[](Es e) { e.SetSelectedGameObject(GameObject::Find("Canvas/Other")); }, [](Es e) { e.InjectSubmit(); },
        [](Es e) { e.InjectCancel(); }},
       {"Other:select", "Other:submit", "Other:cancel"}},
      {"submit without a selection goes nowhere", {[](Es e) { e.InjectSubmit(); }}, {}},
      {"two pointers keep their own presses",
       {Down(0, kOnChild), Down(1, kOnOther), Up(0, kOnChild), Up(1, kOnOther)},
       {"Child:enter", "Panel:enter", "Panel:select", "Child:down", "Panel:potentialDrag", "Other:enter",
        "Panel:deselect", "Other:select", "Other:down", "Other:potentialDrag", "Child:up", "Child:click",
        "Child:exit", "Panel:exit", "Other:up", "Other:click", "Other:exit"}},
      {"the mouse hovers without a press: exit, then enter",
       {Move(-1, kOnChild), Move(-1, kOnOther), Move(-1, kOnNothing)},
       {"Child:enter", "Panel:enter", "Child:exit", "Panel:exit", "Other:enter", "Other:exit"}},
      {"input for a pointer never pressed is ignored", {Up(3, kOnChild), Move(4, kOnChild), Up(-1, kOnChild)}, {}},
      {"press, move and release in one frame", {[](Es e) {
         // Three inputs in a single frame must be handled one by one in the order given, not
         // merged into the last position. x 700 is past Child's right edge at 690 but inside
         // Panel, so Child:exit comes before the drag begins and Panel:exit waits for the release.
         e.InjectPointerDown(0, kOnChild);
         e.InjectPointerMove(0, {700, 360});
         e.InjectPointerUp(0, {700, 360});
       }},
       {"Child:enter", "Panel:enter", "Panel:select", "Child:down", "Panel:potentialDrag", "Child:exit",
        "Panel:beginDrag", "Child:up", "Panel:drag", "Panel:drop", "Panel:endDrag", "Panel:exit"}},
  };
  PointerEventData* record = nullptr;  // one per pointer, reused by every gesture
  for (const Gesture& g : gestures) {
    SCOPED_TRACE(g.name);
    // Clearing the selection can log a deselect, so a frame is run and the log emptied before the
    // gesture's own steps begin.
    es->SetSelectedGameObject(nullptr);
    Player::Step(1.0f / 30);
    events().clear();
    for (auto& step : g.steps) {
      // The step hands over the input and the frame after it delivers the events, so inputs of
      // separate steps never share a frame.
      step(*es);
      Player::Step(1.0f / 30);
    }
    EXPECT_EQ(events(), g.expected);
    if (PointerEventData* now = es->GetPointerEventData(0)) {
      // The first record seen for pointer 0 is kept, and later gestures must return the same
      // address: the data is reused, not allocated for each press. Code that holds on to it will
      // therefore see it change with the next gesture.
      if (!record) record = now;
      EXPECT_EQ(now, record);
    }
    // Every pointer is back up and outside.
    for (int id : {0, 1})
      if (auto* p = es->GetPointerEventData(id)) {
        // A released touch must hold neither a pressed nor a hovered object, or the next gesture
        // would begin with a stale target.
        EXPECT_FALSE(p->pressed);
        EXPECT_FALSE(p->pointerEnter);
      }
    // The mouse, pointer -1, hovers without being pressed, so it has to be moved off the graphics
    // to end its hover before the next row.
    es->InjectPointerMove(-1, kOnNothing);
    Player::Step(1.0f / 30);
  }
}

TEST_F(Gestures, TheDragThresholdIsASetting) {
  es->set_pixelDragThreshold(30);
  // The same 20 pixel move starts a drag in the table above; with the threshold at 30 it stays a
  // tap and gives a click.
  for (auto& step : std::vector<std::function<void(Es)>>{Down(0, kOnChild), Move(0, {660, 360}), Up(0, {660, 360})}) {
    step(*es);
    Player::Step(1.0f / 30);
  }
  EXPECT_NE(std::find(events().begin(), events().end(), "Child:click"), events().end()) << "20 px is under 30";
}

// Destroys its own object when pressed: the dispatch goes on without it.
class SelfDestroyer : public UIBehaviour, public IPointerDownHandler {
 public:
  void OnPointerDown(PointerEventData&) override {
    // Noted first, because the component goes together with its object in the next statement.
    // Nothing of this object may be touched after that.
    Note(this, "down");
    DestroyImmediate(gameObject());
  }
};

class Thrower : public UIBehaviour, public IPointerDownHandler {
 public:
  // The message text is what the test looks for in the captured log.
  void OnPointerDown(PointerEventData&) override { throw std::runtime_error("handler failed"); }
};

TEST_F(Gestures, AFailingHandlerIsLoggedAndADestroyedTargetSkipped) {
  // Created before the frame that fails, so that the error is captured.
  LogCapture log;
  // Child now has two handlers for the same press, and one of them throws. The exception must stop
  // neither the other handler nor the click that follows.
  child->gameObject()->AddComponent<Thrower>();
  es->InjectTap(0, kOnChild);
  Player::Step(1.0f / 30);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "handler failed"));
  EXPECT_NE(std::find(events().begin(), events().end(), "Child:down"), events().end()) << "the other handler still ran";
  EXPECT_NE(std::find(events().begin(), events().end(), "Child:click"), events().end());

  events().clear();
  // Other has a Recorder as well, so one press gives two "Other:down" entries, one from each
  // component.
  other->gameObject()->AddComponent<SelfDestroyer>();
  es->InjectTap(0, kOnOther);
  // Both taps are queued before a frame runs. The first destroys the object, so the second finds
  // no target there; had it been delivered too, the count would be above 2.
  es->InjectTap(0, kOnOther);
  Player::Step(1.0f / 30);
  Player::Step(1.0f / 30);
  EXPECT_EQ(GameObject::Find("Canvas/Other"), nullptr);
  EXPECT_EQ(std::count(events().begin(), events().end(), "Other:down"), 2) << "both on the object before it went";
}

// --- hit tests -----------------------------------------------------------------------------

class RefusingFilter : public Behaviour, public ICanvasRaycastFilter {
 public:
  // Refuses every point, whichever camera is given, so its effect does not depend on where the
  // test clicks.
  bool IsRaycastLocationValid(const Vector2&, Camera*) override { return false; }
};

class HitTests : public UiTest {};

TEST_F(HitTests, TargetsFiltersAndTransparentPixels) {
  Canvas* canvas = MakeCanvas("Canvas");
  // Covers the whole 1280 x 720 screen, so a hit refused by the graphics above falls through to a
  // name that can be checked.
  MakeImage(canvas, "Back", {0, 0}, {1280, 720});
  Image* panel = MakeImage(canvas, "Panel", {0, 0}, {400, 300});
  Image* child = MakeImage(panel, "Child", {0, 0}, {100, 100});
  // Left half transparent, right half opaque.
  auto* tex = new Texture2D(2, 1);
  // The texture is two pixels wide and stretched over Half, which spans x 990 to 1090. x 1015
  // falls in the left pixel with alpha 0, below the threshold of 0.5, and the hit goes to Back. x
  // 1065 falls in the right pixel with full alpha and counts.
  tex->SetPixel32(0, 0, {255, 255, 255, 0});
  tex->SetPixel32(1, 0, {255, 255, 255, 255});
  auto* sprite = new Sprite("half", tex, Rect(0, 0, 2, 1));
  Image* half = MakeImage(canvas, "Half", {400, 0}, {100, 100});
  half->set_sprite(sprite);
  half->set_alphaHitTestMinimumThreshold(0.5f);

  // The rows share one scene and a change is not undone, so their order matters: Child stays off
  // as a target from its row onwards, and the filter row adds the component that the next row
  // disables. Child spans 590 to 690 by 310 to 410, so (590, 310) is in it and (690, 410) is not.
  // A "-" stands for no hit.
  struct Case {
    const char* what;
    std::function<void()> change;
    Vector2 at;
    const char* top;
  } cases[] = {
      {"the top graphic", [] {}, {640, 360}, "Child"},
      {"edges: the lower left one counts, the upper right one does not", [] {}, {590, 310}, "Child"},
      {"just outside", [] {}, {690, 410}, "Panel"},
      {"nothing there", [] {}, {1279, 719}, "Back"},
      {"off the screen's graphics", [] {}, {-5, -5}, "-"},
      {"a transparent half", [] {}, {1015, 360}, "Back"},
      {"an opaque half", [] {}, {1065, 360}, "Half"},
      {"not a raycast target", [&] { child->set_raycastTarget(false); }, {640, 360}, "Panel"},
      {"a refusing filter above refuses the graphics below it",
       [&] { panel->gameObject()->AddComponent<RefusingFilter>(); }, {640, 360}, "Back"},
      {"a disabled filter refuses nothing", [&] { panel->gameObject()->GetComponent<RefusingFilter>()->set_enabled(false); },
       {640, 360}, "Panel"},
      {"an inactive graphic is not hit", [&] { panel->gameObject()->SetActive(false); }, {640, 360}, "Back"},
      {"moved", [&] {
         // The row before left Panel inactive, so it is switched on again before it is moved. Its
         // centre goes from x 640 to 240.
         panel->gameObject()->SetActive(true);
         panel->rectTransform()->set_anchoredPosition({-400, 0});
       }, {240, 360}, "Panel"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(TopAt(c.at), c.top);
  }
  // Both were made with new here and are deleted here, after the last alpha test that reads them.
  // The sprite goes first, as it was built on the texture.
  delete sprite;
  delete tex;
}

TEST_F(HitTests, CanvasesBySortOrderAndACameraCanvas) {
  Canvas* low = MakeCanvas("Low", 0);
  Canvas* high = MakeCanvas("High", 5);
  MakeImage(low, "LowImage", {0, 0}, {200, 200});
  MakeImage(high, "HighImage", {0, 0}, {100, 100});
  // Both images cover the centre, so the canvas order decides. HighImage ends at x 690 and
  // LowImage at 740, which leaves (720, 360) to the lower canvas.
  EXPECT_EQ(TopAt({640, 360}), "HighImage");
  EXPECT_EQ(TopAt({720, 360}), "LowImage") << "outside the upper canvas's image";
  low->set_sortingOrder(10);
  EXPECT_EQ(TopAt({640, 360}), "LowImage");
  std::vector<RaycastResult> hits;
  PointerEventData probe(es);
  probe.position = {640, 360};
  es->RaycastAll(probe, hits);
  // An ASSERT, since the lines below index hits[1]. The list runs from the topmost hit down and
  // index gives the place in it, so the canvas just overtaken is at 1.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].gameObject->name(), "HighImage");
  EXPECT_EQ(hits[1].index, 1);

  // A camera canvas fills its camera's view; overlays stay above it.
  low->gameObject()->SetActive(false);
  high->gameObject()->SetActive(false);
  GameObject* camGo = GameObject::Create("Camera");
  camGo->transform()->set_position({3, 1, -10});
  auto* cam = camGo->AddComponent<Camera>();
  cam->set_fieldOfView(50);
  Canvas* world = MakeCanvas("CameraCanvas");
  world->set_renderMode(RenderMode::ScreenSpaceCamera);
  world->set_worldCamera(cam);
  world->set_planeDistance(5);
  MakeImage(world, "CamImage", {0, 0}, {100, 100});
  // Seen through the camera, the image keeps its pixel size: 100 x 100 around the centre spans x
  // 590 to 690 and y 310 to 410. The points at 689 and 409 are just inside, while 691 and 305 are
  // outside.
  for (auto [at, top] : std::vector<std::pair<Vector2, const char*>>{
           {{640, 360}, "CamImage"}, {{689, 409}, "CamImage"}, {{691, 360}, "-"}, {{640, 305}, "-"}})
    EXPECT_EQ(TopAt(at), top) << at.x << "," << at.y;
  es->InjectPointerDown(0, {600, 330});
  Player::Step(1.0f / 30);
  const RaycastResult& r = es->GetPointerEventData(0)->pointerPressRaycast;
  EXPECT_EQ(r.eventCamera.get(), cam);
  // The camera stands at z -10 looking along +z, and the plane distance is 5, so the hit lies at z
  // -5.
  EXPECT_NEAR(r.worldPosition.z, -5, 1e-3);
  // Turned and moved, the camera carries its canvas along.
  camGo->transform()->set_eulerAngles({0, 30, 0});
  camGo->transform()->set_position({-7, 2, 4});
  EXPECT_EQ(TopAt({640, 360}), "CamImage");
  // Without perspective the canvas must be sized anew to fill the view, and the image's right edge
  // stays at pixel 690.
  cam->set_orthographic(true);
  EXPECT_EQ(TopAt({689, 360}), "CamImage");
  EXPECT_EQ(TopAt({691, 360}), "-");
  high->gameObject()->SetActive(true);
  // The order is far below the camera canvas's, and the overlay still wins: the render mode is
  // compared before the sorting order.
  high->set_sortingOrder(-100);
  EXPECT_EQ(TopAt({640, 360}), "HighImage") << "an overlay is above a camera canvas whatever its order";
}

}  // namespace
}  // namespace uitest
