// The pointer event listener through the real script VM, with input through the event system.
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/script/ScriptHostFixture.h"
#include "framework/scripting/UIEventListener.h"

namespace {

using engine::GameObject;
using engine::Vector2;

// Panel x 440..840, y 210..510 of the 1280 x 720 screen; Child, inside it, x 590..690.
class UIEventListenerTest : public hosttest::ScriptHostTest {
 protected:
  // Child hangs under Panel and covers its middle, so a tap at 640, 360 hits Child first and
  // reaches a listener on Panel only by passing up the hierarchy.
  void SetUp() override {
    hosttest::ScriptHostTest::SetUp();
    engine::Screen::SetResolution(1280, 720);
    es = GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    panel = Image(canvas, "Panel", {400, 300});
    child = Image(panel, "Child", {100, 100});
    // One frame lets the event system and the layout get going before a test aims at pixels.
    engine::Player::Step(hosttest::kFrame);
  }
  // No position is set, so each image sits in the middle of its parent: both are centred on 640,
  // 360.
  static GameObject* Image(GameObject* parent, const char* name, Vector2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    go->AddComponent<engine::Image>()->rectTransform()->set_sizeDelta(size);
    return go;
  }
  // The injected tap is only queued; the frame after it carries it out, so callers can check
  // results straight away.
  void Tap(Vector2 at) {
    es->InjectTap(0, at);
    engine::Player::Step(hosttest::kFrame);
  }
  engine::EventSystem* es = nullptr;
  GameObject* panel = nullptr;
  GameObject* child = nullptr;
};

// The first Get adds the component and the second finds it. The script compares both results with
// GetComponent, and the count on the C++ side proves that no second one was added.
TEST_F(UIEventListenerTest, GetAddsOneListenerAndReturnsItAgain) {
  EXPECT_TRUE(EvalBool(R"(
    local go = GameObject.Find("Canvas/Panel")
    local a = UIEventListener.Get(go)
    local b = UIEventListener.Get(go)
    return a == b and go:GetComponent("UIEventListener") == a)"));
  EXPECT_EQ(panel->GetComponents<UIEventListener>().size(), 1u);
  // A nil object must come back as a script error, not as a nil listener.
  EXPECT_NE(ScriptError("UIEventListener.Get(nil)").find("null"), std::string::npos);
}

// Each callback gets the object that carries the listener, here Panel, even though Child was hit.
// Plain functions and functions wrapped in a delegate type are both accepted. The later onClick
// replaces the one set in the loop, so its words hold the listener's object, rawPointerPress and
// pointerPress: Panel, Child, Panel.
TEST_F(UIEventListenerTest, EveryCallbackGetsTheListenersObjectAndTheEventsData) {
  // The listener is on the panel; the taps land on its child. A drag that the pressed object
  // takes itself still ends in a click when released over it.
  Eval(R"(
    seen = {}
    local l = UIEventListener.Get(GameObject.Find("Canvas/Panel"))
    local function note(name)
      return function(go, data) seen[#seen + 1] = name .. ":" .. go.name .. ":" .. tostring(data.pointerId or "-") end
    end
    for _, f in ipairs({"onDown", "onUp", "onClick", "onEnter", "onExit", "onBeginDrag", "onDrag", "onEndDrag", "onScroll"}) do
      l[f] = note(f)
    end
    l.onSelect = UIEventListener.VoidBaseDelegate(function(go, data) seen[#seen + 1] = "onSelect:" .. go.name end)
    l.onCancel = function(go, data) seen[#seen + 1] = "onCancel:" .. go.name end
    l.onClick = UIEventListener.VoidPointerDelegate(function(go, data)
      seen[#seen + 1] = "onClick:" .. go.name .. ":" .. data.rawPointerPress.name .. ":" .. data.pointerPress.name
    end)
  )");
  Tap({640, 360});
  es->InjectPointerDown(0, {640, 360});
  // The 60 pixel move starts a drag and leaves Child, which ends at x 690, but stays on Panel.
  // Press and release thus share the same handler, and the click still comes.
  es->InjectPointerMove(0, {700, 360});
  es->InjectPointerUp(0, {700, 360});
  es->InjectScroll({640, 360}, {0, 2});
  es->InjectCancel();
  // All five inputs since the tap are carried out in this one frame, in the order they were
  // queued.
  engine::Player::Step(hosttest::kFrame);
  // Only one onSelect appears for two presses, because Panel is still selected at the second.
  // Pointer 0 leaves Panel after each release; the scroll belongs to pointer -1, which therefore
  // enters first. The cancel at the end reaches Panel as the selected object.
  EXPECT_EQ(EvalString("return table.concat(seen, ' ')"),
            "onEnter:Panel:0 onSelect:Panel onDown:Panel:0 onUp:Panel:0 onClick:Panel:Child:Panel onExit:Panel:0 "
            "onEnter:Panel:0 onDown:Panel:0 onBeginDrag:Panel:0 onDrag:Panel:0 onUp:Panel:0 onClick:Panel:Child:Panel "
            "onEndDrag:Panel:0 "
            "onExit:Panel:0 onEnter:Panel:-1 onScroll:Panel:-1 onCancel:Panel");
}

// The listener is also an event trigger with entries of its own. The tap does click Panel, but the
// click entry stays silent, while the entries for the potential drag and for losing the selection
// run.
TEST_F(UIEventListenerTest, UnsetFieldsAndTheTriggersOwnEntries) {
  // Starts before the callbacks are set and the tap is made, so that an error logged by an unset
  // field would be caught below.
  engine::LogCapture log;
  Eval(R"(
    entries = {}
    local l = UIEventListener.Get(GameObject.Find("Canvas/Panel"))
    l:AddListener(EventTrigger.EventTriggerType.PointerClick, function(data) entries[#entries + 1] = "click entry" end)
    l:AddListener(EventTrigger.EventTriggerType.Deselect, function(data) entries[#entries + 1] = "deselect entry" end)
    l:AddListener(EventTrigger.EventTriggerType.InitializePotentialDrag, function(data) entries[#entries + 1] = "drag entry" end)
  )");
  Tap({640, 360});  // no field set: nothing runs, nothing fails
  // The tap had selected Panel, so clearing the selection sends it a deselect. This happens at
  // once, with no frame needed before the check.
  es->SetSelectedGameObject(nullptr);
  EXPECT_EQ(EvalString("return table.concat(entries, ', ')"), "drag entry, deselect entry");
  EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
  // Cleared again, a field is unset once more.
  EXPECT_TRUE(EvalBool(R"(
    local l = UIEventListener.Get(GameObject.Find("Canvas/Panel"))
    l.onClick = function() end
    l.onClick = nil
    return l.onClick == nil)"));
}

// An error in one callback must not stop the events that follow. The press handler raises, yet the
// release and the click of the same tap still run.
TEST_F(UIEventListenerTest, ARaisingCallbackIsLoggedWithItsTracebackAndTheRestRuns) {
  engine::LogCapture log;
  Eval(R"(
    order = {}
    local l = UIEventListener.Get(GameObject.Find("Canvas/Panel"))
    l.onDown = function() error("down failed") end
    l.onUp = function() order[#order + 1] = "up" end
    l.onClick = function() order[#order + 1] = "click" end
  )");
  Tap({640, 360});
  EXPECT_EQ(EvalString("return table.concat(order, ' ')"), "up click");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "down failed"));
  // The message alone would not show where the script failed, so the log must carry the traceback
  // as well.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "traceback"));
}

}  // namespace

namespace {

// A broad pass over the toolkit as scripts see it. Each assert raises at the first value that is
// wrong, so the script returns true only when all of them hold.
TEST_F(UIEventListenerTest, ScriptsSeeTheToolkit) {
  // Panel's middle is at 640, 360, so the screen point 650, 370 becomes 10, 10 in local terms. In
  // the toggle part, switching b on switches a off through the group. Switching b off is refused
  // because it is the last one on, and the refusal raises no event: the list of changes holds a
  // single true.
  EXPECT_TRUE(EvalBool(R"(
    assert(EventSystem.current ~= nil and EventSystem.current.pixelDragThreshold == 10)
    local stage = CanvasUpdateRegistry.CanvasUpdate
    assert(stage.Prelayout == 0 and stage.PreRender == 3 and stage.LatePreRender == 4)
    assert(Canvas.RenderMode.WorldSpace == 2)
    assert(not CanvasUpdateRegistry.IsRebuildingLayout())
    local panel = GameObject.Find("Canvas/Panel")
    local rt = panel.transform
    rt.sizeDelta = Vector2.New(200, 50)
    assert(rt.rect.width == 200 and rt.rect.height == 50)
    local ok, local_ = RectTransformUtility.ScreenPointToLocalPointInRectangle(rt, Vector2.New(650, 370), nil)
    assert(ok and local_.x == 10 and local_.y == 10)
    local img = panel:GetComponent("Image")
    img.color = Color.New(1, 0, 0, 1)
    assert(img.canvas ~= nil and img.raycastTarget)

    local group = panel:AddComponent("ToggleGroup")
    local a = GameObject.New("A"):AddComponent("Toggle")
    local b = GameObject.New("B"):AddComponent("Toggle")
    local changes = {}
    b.onValueChanged:AddListener(function(on) changes[#changes + 1] = tostring(on) end)
    a.group = group
    b.group = group
    a.isOn = true
    b.isOn = true
    assert(not a.isOn and b.isOn and group:AnyTogglesOn())
    b.isOn = false  -- the last one on stays on
    assert(b.isOn and table.concat(changes, ",") == "true")
    return true)"));
}

}  // namespace
