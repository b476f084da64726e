// The test kit in the game's machine: only with the kit, input through the event system's own
// entry, taps on UI elements by path, waits inside routines.
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Shader.h"
#include "engine/ui/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/cutscene/Event_Hide.h"
#include "framework/cutscene/FollowCurve.h"
#include "framework/script/ScriptHostFixture.h"
#include "script/Binding.h"

namespace {

using engine::GameObject;
using engine::Vector2;

// Marker is made before either machine, so both look at the same object and differ only in the kit
// flag. Without the kit the four names are nil and both components show up as plain Behaviour;
// with it the names are tables and the components carry their own types.
TEST(TestKitVisibility, OnlyAMachineMadeWithTheKitHasTestKitAndTheTestOnlyClasses) {
  engine::ProcessState::ResetAll();
  GameObject* go = GameObject::Create("Marker");
  go->AddComponent<FollowCurve>();
  go->AddComponent<Event_Hide>();
  // What a script sees of the global names and of the components of the object.
  constexpr const char* kLook = R"(
    local go = GameObject.Find("Marker")
    return table.concat({type(TestKit), type(Curve), type(FollowCurve), type(Event_Hide),
                         tostring(go:GetComponent("FollowCurve")), tostring(go:GetComponent("Event_Hide"))}, " "))";
  {
    // The inner braces end this machine before the flag changes, since the flag counts for
    // machines made after it is set.
    script::LuaState vm;
    EXPECT_EQ(scripttest::EvalString(vm, kLook), "nil nil nil nil Marker (Behaviour) Marker (Behaviour)");
    // Seen as a bare Behaviour, the component offers the script no Play, so the call must raise an
    // error that names the missing member.
    EXPECT_NE(scripttest::ScriptError(vm, "GameObject.Find('Marker'):GetComponent('FollowCurve'):Play(0)").find("Play"),
              std::string::npos);
  }
  script::Binding::SetTestKit(true);
  {
    // Made after SetTestKit(true). The same script as before now has to give the opposite answer
    // for each of its six values.
    script::LuaState vm;
    EXPECT_EQ(scripttest::EvalString(vm, kLook), "table table table table Marker (FollowCurve) Marker (Event_Hide)");
    // Event_Hide reaches the operation of its test-only base.
    EXPECT_TRUE(scripttest::EvalBool(vm, R"(
      local go = GameObject.Find("Marker")
      go:GetComponent("Event_Hide"):OnEvent("HIDE")
      return not go.activeSelf)"));
  }
  engine::ProcessState::ResetAll();
}

// Panel x 440..840, y 210..510 of the 1280 x 720 screen, with the listener; Ok below it, a
// button at x 590..690, y 50..110.
class TestKitTest : public hosttest::ScriptHostTest {
 protected:
  // The order matters: the flag comes before the restart, the objects come before the script, and
  // one frame runs in between. The script looks up Canvas/Panel and Canvas/Ok by path and would
  // fail if they were not there yet.
  void SetUp() override {
    hosttest::ScriptHostTest::SetUp();
    // The base SetUp has already made a machine without the kit, so setting the flag alone would
    // change nothing for it; the restart replaces that machine.
    script::Binding::SetTestKit(true);
    mgr->Restart();  // a machine made with the kit
    engine::Screen::SetResolution(1280, 720);
    es = GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    // Centred on the 1280 x 720 screen at 640, 360, so a width of 400 gives x 640 - 200 = 440 to
    // 640 + 200 = 840, and a height of 300 gives y 210 to 510.
    Image(canvas, "Panel", {400, 300}, {0, 0});
    // The centre lies 280 below the middle of the screen, at y 360 - 280 = 80, so the 60 high
    // button covers y 50 to 110 and stays clear of the panel.
    ok = Image(canvas, "Ok", {100, 60}, {0, -280});
    ok->AddComponent<engine::Button>();
    engine::Player::Step(hosttest::kFrame);
    // The names seen and clicks are script globals on purpose, so that later Eval calls can read
    // them. Each pointer handler writes one word, such as onClick:3:0 for pointer 3 and button 0;
    // onCancel carries no pointer and is written bare.
    Eval(R"(
      seen = {}
      local l = UIEventListener.Get(GameObject.Find("Canvas/Panel"))
      for _, f in ipairs({"onDown", "onUp", "onClick", "onEnter", "onExit", "onBeginDrag", "onDrag", "onEndDrag", "onScroll"}) do
        l[f] = function(go, data) seen[#seen + 1] = f .. ":" .. data.pointerId .. ":" .. data.button end
      end
      l.onCancel = function() seen[#seen + 1] = "onCancel" end
      clicks = 0
      GameObject.Find("Canvas/Ok"):GetComponent("Button").onClick:AddListener(function() clicks = clicks + 1 end)
    )");
  }
  // Size and offset are in canvas units, and the offset counts from the middle of the parent.
  // Passing false to SetParent keeps the local values rather than the world placement.
  static GameObject* Image(GameObject* parent, const char* name, Vector2 size, Vector2 at) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    auto* rect = go->AddComponent<engine::Image>()->rectTransform();
    rect->set_sizeDelta(size);
    rect->set_anchoredPosition(at);
    return go;
  }
  // Reads and empties the record in one go, so each call returns just what happened since the
  // previous one.
  std::string TakeSeen() {
    // Injected input waits in the queue until a frame runs; without this step the record would
    // still be missing the gesture just made.
    engine::Player::Step(hosttest::kFrame);
    return EvalString("local s = table.concat(seen, ' '); seen = {}; return s");
  }
  engine::EventSystem* es = nullptr;
  GameObject* canvas = nullptr;
  GameObject* ok = nullptr;
};

// Each gesture is played twice from the same starting state, once through the script kit and once
// straight into the event system, and the two records must be the same text. This ties the kit to
// the real input path instead of to a list of expected events.
TEST_F(TestKitTest, GesturesReachTheListenerAsTheEventSystemsOwnInputDoes) {
  using Button = engine::PointerEventData::InputButton;
  struct Case {
    const char* kit;                           // through TestKit
    std::function<void(engine::EventSystem&)> direct;  // the same through the entry itself
    // An empty string means that the gesture must give no event at all.
    const char* includes;                      // an event the gesture must give
  };
  const Case cases[] = {
      {"TestKit.Tap(640, 360)", [](auto& e) { e.InjectTap(0, {640, 360}); }, "onClick:0:0"},
      {"TestKit.Tap(640, 360, 3)", [](auto& e) { e.InjectTap(3, {640, 360}); }, "onClick:3:0"},
      {"TestKit.Press(640, 360) TestKit.Move(700, 380) TestKit.Release(700, 380)",
       [](auto& e) {
         // The move covers 60 pixels across and 20 up, about 63 in all, which is well past the
         // drag threshold, so the release ends a drag as well as a press.
         e.InjectPointerDown(0, {640, 360});
         e.InjectPointerMove(0, {700, 380});
         e.InjectPointerUp(0, {700, 380});
       },
       "onEndDrag:0:0"},
      // The release names the button of the press (the event system ignores another).
      {"TestKit.Press(640, 360, 1, 1) TestKit.Release(640, 360, 1)",
       [](auto& e) {
         // The kit's press takes the button as its fourth argument, and its release takes the
         // pointer alone. The direct call has to name the button both times to match.
         e.InjectPointerDown(1, {640, 360}, Button::Right);
         e.InjectPointerUp(1, {640, 360}, Button::Right);
       },
       "onClick:1:1"},
      {"TestKit.Press(640, 360, -1) TestKit.Release(100, 100, -1)",
       [](auto& e) {
         e.InjectPointerDown(-1, {640, 360});
         // The point 100, 100 lies outside both elements, so the pointer leaves the panel and the
         // record must hold an exit.
         e.InjectPointerUp(-1, {100, 100});
       },
       "onExit:-1:0"},
      {"TestKit.Scroll(640, 360, 0, 2)", [](auto& e) { e.InjectScroll({640, 360}, {0, 2}); }, "onScroll:-1:0"},
      {"TestKit.Tap(640, 360) TestKit.Cancel()",
       [](auto& e) {
         // Cancel goes to the selected object. The tap selects the panel first; without it there
         // would be no receiver and onCancel would not appear.
         e.InjectTap(0, {640, 360});
         e.InjectCancel();
       },
       "onCancel"},
      {"TestKit.Tap(10, 10)", [](auto& e) { e.InjectTap(0, {10, 10}); }, ""},  // nothing there
  };
  // Each gesture from the same start: nothing selected, the mouse away from the panel.
  auto settle = [&] {
    // A selection left by the previous run would still receive a Cancel and could make the second
    // run differ from the first.
    es->SetSelectedGameObject(nullptr);
    es->InjectPointerMove(engine::EventSystem::kMousePointer, {1, 1});
    // Runs the queued mouse move and throws away what it caused, such as an exit from the panel,
    // so that it isn't counted as part of the next gesture.
    TakeSeen();
  };
  for (const Case& c : cases) {
    settle();
    Eval(c.kit);
    const std::string viaKit = TakeSeen();
    settle();
    c.direct(*es);
    const std::string direct = TakeSeen();
    // Equality alone would also hold if both ways gave nothing, so the check after it asks for a
    // known event, or for an empty record where nothing lies under the point.
    EXPECT_EQ(viaKit, direct) << c.kit;
    if (*c.includes)
      EXPECT_NE(viaKit.find(c.includes), std::string::npos) << c.kit << ": " << viaKit;
    else
      EXPECT_EQ(viaKit, "") << c.kit;
  }
}

// TapObject finds the element by path and queues a tap on it, so the click count moves only when
// the next frame runs. Submit needs no path: it acts on the object that the tap left selected.
TEST_F(TestKitTest, TapObjectClicksAButtonAndSubmitClicksTheSelectedOne) {
  Eval("TestKit.TapObject('Canvas/Ok')");
  EXPECT_DOUBLE_EQ(EvalNumber("return clicks"), 0) << "queued for the next frame";
  engine::Player::Step(hosttest::kFrame);
  EXPECT_DOUBLE_EQ(EvalNumber("return clicks"), 1);
  // The Submit below relies on this selection; with nothing selected it would have no button to
  // click.
  EXPECT_EQ(es->currentSelectedGameObject(), ok);
  Eval("TestKit.Submit()");
  engine::Player::Step(hosttest::kFrame);
  EXPECT_DOUBLE_EQ(EvalNumber("return clicks"), 2);

  // Moved since the last frame's layout: the tap goes where it is now.
  ok->GetComponent<engine::RectTransform>()->set_anchoredPosition({-500, 0});
  // The button's centre is now at x 640 - 500 = 140, y 360, far from the old centre at 640, 80. No
  // frame has run since, so a point taken from the old layout would hit nothing and the count
  // would stay at 2.
  Eval("TestKit.TapObject('Canvas/Ok')");
  engine::Player::Step(hosttest::kFrame);
  EXPECT_DOUBLE_EQ(EvalNumber("return clicks"), 3);
}

// Here the canvas is drawn through a camera, so the element's corners are no longer screen pixels
// by themselves. The tap point has to be worked out through that camera to land on the button.
TEST_F(TestKitTest, TapObjectThroughACameraCanvas) {
  GameObject* cam = GameObject::Create("Camera");
  cam->AddComponent<engine::Camera>();
  cam->transform()->set_position({0, 0, -10});
  auto* c = canvas->GetComponent<engine::Canvas>();
  c->set_renderMode(engine::RenderMode::ScreenSpaceCamera);
  c->set_worldCamera(cam->GetComponent<engine::Camera>());
  // Lets the canvas take up its place before the camera in the new mode before the tap is aimed.
  engine::Player::Step(hosttest::kFrame);
  Eval("TestKit.TapObject('Canvas/Ok')");
  engine::Player::Step(hosttest::kFrame);
  EXPECT_DOUBLE_EQ(EvalNumber("return clicks"), 1);
}

// Every row must raise a script error whose text contains the given part; the match is by
// substring, so traceback and position may surround it.
TEST_F(TestKitTest, BadArgumentsAndMissingElementsAreScriptErrorsNamingThem) {
  struct Case {
    const char* call;
    const char* says;
  };
  // In Lua 0/0 is not a number and 1/0 is infinite, yet both have the type number. They pass the
  // type check and must be stopped by the separate check for finite values.
  const Case cases[] = {
      {"TestKit.Press('x', 1)", "bad argument #1 to 'TestKit.Press' (number expected, got string)"},
      {"TestKit.Press(1, 1, 0, 7)", "bad argument #4 to 'TestKit.Press' (button 0, 1 or 2 expected, got 7)"},
      {"TestKit.Tap(1)", "bad argument #2 to 'TestKit.Tap'"},
      {"TestKit.Move(0/0, 1)", "bad argument #1 to 'TestKit.Move' (a finite number expected"},
      {"TestKit.Scroll(1, 1, 1/0, 0)", "bad argument #3 to 'TestKit.Scroll' (a finite number expected"},
      {"TestKit.TapObject(nil)", "bad argument #1 to 'TestKit.TapObject'"},
      {"TestKit.TapObject('Canvas/Nope')", "TestKit.TapObject: no active UI element at 'Canvas/Nope'"},
      {"GameObject.Find('Canvas/Ok'):SetActive(false) TestKit.TapObject('Canvas/Ok')",
       "TestKit.TapObject: no active UI element at 'Canvas/Ok'"},
      {"TestKit.TapObject('EventSystem')", "no active UI element at 'EventSystem'"},  // no rectangle
      {"TestKit.Frames(-1)", "bad argument #1 to 'TestKit.Frames' (whole number of 0 or more expected, got -1)"},
      {"TestKit.Frames(1.5)", "bad argument #1 to 'TestKit.Frames'"},
      {"TestKit.Until(1, 5)", "bad argument #1 to 'TestKit.Until' (function expected, got number)"},
      {"TestKit.Until(function() end, 'x')", "bad argument #2 to 'TestKit.Until'"},
      {"TestKit.Frames(1)", "coroutine.step"},  // outside a routine
  };
  // The rows share one scene and run in order. One of them switches Ok off for good, so a row that
  // needs it active has to stand before that one.
  for (const Case& c : cases) {
    const std::string error = ScriptError(c.call);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.call << ":\n" << error;
  }
  // Comes last because every other row needs the event system; es must not be used after this
  // line.
  engine::DestroyImmediate(es->gameObject());
  EXPECT_NE(ScriptError("TestKit.Tap(1, 1)").find("TestKit.Tap: there is no event system"), std::string::npos);
}

// The routine writes the frames passed since its start after each wait. Frames(0) doesn't wait,
// and Frames(3) brings the count to 3. Until with a condition that already holds returns true in
// the same frame, even with a limit of 0. The target two frames on is met at 5, within its limit
// of 5. The condition that never holds gives up after 4 more frames, returning false at 9.
TEST_F(TestKitTest, FramesAndUntilWaitInsideARoutine) {
  Eval(R"(
    log = {}
    coroutine.start(function()
      local f0 = Time.frameCount
      TestKit.Frames(0)
      log[#log + 1] = Time.frameCount - f0
      TestKit.Frames(3)
      log[#log + 1] = Time.frameCount - f0
      log[#log + 1] = tostring(TestKit.Until(function() return true end, 0))
      log[#log + 1] = Time.frameCount - f0
      local target = Time.frameCount + 2
      log[#log + 1] = tostring(TestKit.Until(function() return Time.frameCount >= target end, 5))
      log[#log + 1] = Time.frameCount - f0
      log[#log + 1] = tostring(TestKit.Until(function() return false end, 4))
      log[#log + 1] = Time.frameCount - f0
    end)
  )");
  // The routine needs 9 frames; 12 leave some over, so a wait that ran too long shows as a wrong
  // number rather than a missing one.
  for (int i = 0; i < 12; ++i) engine::Player::Step(hosttest::kFrame);
  EXPECT_EQ(EvalString("return table.concat(log, ' ')"), "0 3 true 3 true 5 false 9");
}

// The scene mixes a mesh seen by a camera with images and a text on an overlay canvas, so that one
// frame fills the list with entries of different kinds.
TEST_F(TestKitTest, TheDrawListIsTheLastFramesRecordInDrawingOrder) {
  // A lit rock before the camera, and a label on the Ok button of the overlay canvas.
  GameObject* camera = GameObject::Create("Camera");
  camera->AddComponent<engine::Camera>();
  camera->transform()->set_position({0, 0, -10});
  GameObject* rock = GameObject::Create("Rock");
  // The world takes ownership and hands back a plain pointer, so the mesh outlives this statement
  // while the filter refers to it. The material below is held the same way.
  auto* mesh = engine::World::Instance().Keep(std::make_unique<engine::Mesh>("Cube"));
  // The vertices go in first because the triangle's indices 0, 1 and 2 refer to them.
  mesh->set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(mesh->set_triangles({0, 1, 2}));
  rock->AddComponent<engine::MeshFilter>()->set_sharedMesh(mesh);
  auto* material = engine::World::Instance().Keep(std::make_unique<engine::Material>(engine::Shader::Register("Test/Rock")));
  material->set_name("RockMat");
  material->set_color({0, 1, 0, 1});
  rock->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(material);
  GameObject* label = GameObject::Create("Label");
  label->transform()->SetParent(ok->transform(), false);
  label->AddComponent<engine::Text>()->set_text("Ok");
  canvas->transform()->Find("Panel")->gameObject()->GetComponent<engine::Image>()->set_color({1, 0, 0, 0.5f});
  // The list is a record of a drawn frame, so the colours and the text set above show up only
  // after this step.
  engine::Player::Step(hosttest::kFrame);

  // The mesh is drawn before the overlay canvas. Within the canvas the order is that of the
  // hierarchy: Panel before its later sibling Ok, and Ok before its own child Label.
  EXPECT_EQ(EvalString(R"(
    local out = {}
    for _, d in ipairs(TestKit.DrawList()) do out[#out + 1] = d.kind .. " " .. d.path end
    return table.concat(out, ", "))"),
            "Renderer Rock, Image Canvas/Panel, Image Canvas/Ok, Text Canvas/Ok/Label");
  // Checks which fields each kind fills. The mesh has a material, a shader and a camera but no
  // rectangle; the overlay image has a rectangle in screen pixels but no camera; an entry that
  // isn't text has an empty text rather than nil.
  EXPECT_EQ(EvalString(R"(
    local l = TestKit.DrawList()
    local rock, panel, ok, label = l[1], l[2], l[3], l[4]
    local r = ok.rect
    return table.concat({rock.material, rock.shader, rock.color.g, rock.camera.name, tostring(rock.rect),
                         panel.color.r, panel.color.a, tostring(panel.camera), r.xMin, r.yMin, r.xMax, r.yMax,
                         label.text, tostring(ok.text == "")}, " "))"),
            "RockMat Test/Rock 1 Camera nil 1 0.5 nil 590 50 690 110 Ok true");

  // Clearing the renderer drops its record, which must read as an error and not as an empty list,
  // so a script can tell "nothing drawn" from "no frame yet".
  engine::NullRenderer::Installed()->Clear();
  EXPECT_NE(ScriptError("TestKit.DrawList()").find("TestKit.DrawList: no frame has been drawn yet"), std::string::npos);
}

}  // namespace
