// The guide helper through the real script host: lookups, positions through one camera and
// two, and presses of every kind of element, in stepped frames. Callbacks note into `log`.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "framework/script/ScriptHostFixture.h"
#include "framework/scripting/UIEventListener.h"
#include "framework/ui/ZBGuideHelper.h"
#include "framework/ui/ZBToggle.h"
#include "framework/ui/ZBToggleGroup.h"

namespace {

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Vector3;

// Guide
//   Panel (inactive)
//     Ok          world (100, 50, 0)
//   Btn           a button (not interactable) that also has a listener
//   Tog           a toolkit toggle, off
//   ZbTog, ZbTog2 ZBToggles of a group without switch-off, ZbTog on
//   Listener      a pointer event listener only
//   Plain         nothing pressable
// Other
//   Ok
// Hidden (inactive)
// Overlay         the rectangle positions are asked in, at world (20, 10, 0)
// UICamera        orthographic, half a screen of 360 units: one unit a pixel
// WorldCamera     perspective, 60 degrees, 1000 units back
class ZBGuideHelperTest : public hosttest::ScriptHostTest {
 protected:
  void SetUp() override {
    hosttest::ScriptHostTest::SetUp();
    engine::Screen::SetResolution(1280, 720);
    GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    GameObject* guide = GameObject::Create("Guide");
    GameObject* panel = Child(guide, "Panel");
    Child(panel, "Ok")->AddComponent<engine::Image>()->transform()->set_localPosition({100, 50, 0});
    panel->SetActive(false);
    GameObject* btn = Child(guide, "Btn");
    btn->AddComponent<engine::Button>()->set_interactable(false);
    btn->AddComponent<UIEventListener>();
    Child(guide, "Tog")->AddComponent<engine::Toggle>();
    auto* group = Child(guide, "Group")->AddComponent<ZBToggleGroup>();
    for (const char* name : {"ZbTog", "ZbTog2"}) Child(guide, name)->AddComponent<ZBToggle>()->set_group(group);
    guide->transform()->Find("ZbTog")->gameObject()->GetComponent<ZBToggle>()->set_isOn(true);
    Child(guide, "Listener")->AddComponent<UIEventListener>();
    Child(guide, "Plain");
    Child(GameObject::Create("Other"), "Ok");
    GameObject::Create("Hidden")->SetActive(false);
    GameObject::Create("Overlay")->AddComponent<engine::Image>()->transform()->set_position({20, 10, 0});
    auto* ui = GameObject::Create("UICamera")->AddComponent<engine::Camera>();
    ui->set_orthographic(true);
    ui->set_orthographicSize(360);
    ui->transform()->set_position({0, 0, -100});
    auto* world = GameObject::Create("WorldCamera")->AddComponent<engine::Camera>();
    world->set_fieldOfView(60);
    world->set_farClipPlane(5000);
    world->transform()->set_position({0, 0, -1000});

    helper = GameObject::Create("GuideHelper")->AddComponent<ZBGuideHelper>();
    Eval(R"(
      log = {}
      function note(what) log[#log + 1] = what end
      h = GameObject.Find("GuideHelper"):GetComponent("ZBGuideHelper")
      h.guideRoot = GameObject.Find("Guide").transform
      h.uiCamera = GameObject.Find("UICamera"):GetComponent("Camera")
      overlay = GameObject.Find("Overlay"):GetComponent("RectTransform")
      local function path(t)
        local p = t.name
        while t.parent ~= nil do t = t.parent p = t.name .. "/" .. p end
        return p
      end
      function found(name) local t = h:findUi(name) return t and path(t) or "nothing" end
      local guide = GameObject.Find("Guide").transform
      local function listen(name)
        local l = guide:Find(name):GetComponent("UIEventListener")
        l.onDown = function(go, data) note("down:" .. go.name) downData = data end
        l.onUp = function(go, data) note("up:" .. go.name) upData = data end
        l.onClick = function(go) note("click:" .. go.name) end
      end
      listen("Btn")
      listen("Listener")
      guide:Find("Btn"):GetComponent("Button").onClick:AddListener(function() note("button") end)
      guide:Find("Tog"):GetComponent("Toggle").onValueChanged:AddListener(function(on) note("tog " .. tostring(on)) end)
      guide:Find("ZbTog"):GetComponent("ZBToggle").onValueChanged:AddListener(function(on) note("zb " .. tostring(on)) end)
      guide:Find("ZbTog2"):GetComponent("ZBToggle").onValueChanged:AddListener(function(on) note("zb2 " .. tostring(on)) end)
    )");
    engine::Player::Step(hosttest::kFrame);
  }
  static GameObject* Child(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  std::string TakeLog() { return EvalString("local s = table.concat(log, ' '); log = {}; return s"); }
  std::string Position(const std::string& call) {
    return EvalString("local p = " + call + " return string.format('%.2f %.2f', p.x, p.y)");
  }

  ZBGuideHelper* helper = nullptr;
};

TEST_F(ZBGuideHelperTest, PathsUnderTheRootAndTheGlobalFallback) {
  struct Case {
    const char* uiName;
    bool exists;        // uiExists: below guideRoot only
    const char* found;  // findUi
  };
  const Case cases[] = {
      {"Panel/Ok", true, "Guide/Panel/Ok"},  // below an inactive object
      {"Panel", true, "Guide/Panel"},
      {"Ok", false, "Other/Ok"},  // no child Ok of the root: found elsewhere
      {"Other/Ok", false, "Other/Ok"},
      {"Hidden", false, "nothing"},  // the fallback wants active objects
      {"Panel/Missing", false, "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uiName);
    EXPECT_EQ(EvalBool(std::string("return h:uiExists('") + c.uiName + "')"), c.exists);
    EXPECT_EQ(EvalString(std::string("return found('") + c.uiName + "')"), c.found);
  }
}

TEST_F(ZBGuideHelperTest, PositionsThroughOneCameraAndThroughTwo) {
  // uiCamera renders both: one unit a pixel, so the offset from the overlay's origin.
  EXPECT_EQ(Position("h:getUiPosition('Panel/Ok', overlay)"), "80.00 40.00");
  // The world camera renders Ok: at 1000 units a pixel is tan(30) * 1000 / 360 units, so Ok
  // lands 100 / that = 62.354 and 50 / that = 31.177 pixels from the centre.
  EXPECT_EQ(Position("h:getUiPosition('Panel/Ok', overlay, GameObject.Find('WorldCamera'):GetComponent('Camera'))"),
            "42.35 21.18");
  EXPECT_EQ(Position("h:getUiPosition('Missing', overlay)"), "0.00 0.00");
  EXPECT_EQ(Position("h:getUiPosition('Panel/Ok', overlay.transform, h.uiCamera)"), "80.00 40.00");
}

TEST_F(ZBGuideHelperTest, WhatIsMissingIsNamed) {
  EXPECT_NE(ScriptError("h:getUiPosition('Panel/Ok', GameObject.Find('Other').transform)")
                .find("ZBGuideHelper.getUiPosition: trans Other is no UI rectangle"),
            std::string::npos);
  EXPECT_NE(ScriptError("h:getUiPosition('Panel/Ok', nil)").find("trans is nil"), std::string::npos);
  EXPECT_NE(ScriptError("h:getUiPosition('Panel/Ok', overlay, nil)").find("camera is nil"), std::string::npos);
  Eval("h.uiCamera = nil");
  EXPECT_NE(ScriptError("h:getUiPosition('Panel/Ok', overlay)").find("ZBGuideHelper.getUiPosition: uiCamera is not assigned"),
            std::string::npos);
  Eval("h.guideRoot = nil");
  for (const char* call : {"h:uiExists('Ok')", "h:findUi('Ok')", "h:tryClick('Ok')"})
    EXPECT_NE(ScriptError(call).find("guideRoot is not assigned"), std::string::npos) << call;

  // The first frame of a helper without its fields says so, once.
  LogCapture captured;
  GameObject::Create("Bare")->AddComponent<ZBGuideHelper>();
  engine::Player::Step(hosttest::kFrame);
  engine::Player::Step(hosttest::kFrame);
  EXPECT_EQ(captured.Texts(LogLevel::Error), std::vector<std::string>{"ZBGuideHelper not ready."});
}

TEST_F(ZBGuideHelperTest, TryClickPressesWhatTheElementHas) {
  struct Case {
    const char* uiName;
    const char* now;       // noted by the call
    const char* later;     // noted in the next frame
    const char* warning;   // logged by the call
  };
  const Case cases[] = {
      {"Btn", "button", "", ""},  // the button only, though not interactable
      {"Tog", "tog true", "", ""},
      {"ZbTog", "zb false", "", ""},  // off, though the group allows none off
      {"ZbTog2", "zb2 true", "", ""},  // on again, through its group
      {"Listener", "down:Listener", "up:Listener", ""},
      {"Plain", "", "", "ZBGuideHelper: can't click any widget"},
      {"Missing", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uiName);
    LogCapture captured;
    Eval(std::string("h:tryClick('") + c.uiName + "')");
    EXPECT_EQ(TakeLog(), c.now);
    engine::Player::Step(hosttest::kFrame);
    EXPECT_EQ(TakeLog(), c.later);
    engine::Player::Step(hosttest::kFrame);
    EXPECT_EQ(TakeLog(), "");
    const auto warnings = captured.Texts(LogLevel::Warning);
    EXPECT_EQ(warnings.empty() ? std::string() : warnings.front(), c.warning);
    EXPECT_LE(warnings.size(), 1u);
  }
  // The listener's press and release each had a record of their own, for the event system.
  EXPECT_TRUE(EvalBool("return downData ~= nil and upData ~= nil and downData ~= upData"));
  EXPECT_TRUE(EvalBool("return downData.pointerId == -1 and not downData.used"));
}

TEST_F(ZBGuideHelperTest, NoReleaseForAListenerGoneOrDisabledMeanwhile) {
  Eval("h:tryClick('Listener') Object.DestroyImmediate(GameObject.Find('Guide/Listener'))");
  EXPECT_EQ(TakeLog(), "down:Listener");
  engine::Player::Step(hosttest::kFrame);
  engine::Player::Step(hosttest::kFrame);
  EXPECT_EQ(TakeLog(), "");

  // Btn without its button is a listener object; disabled during the wait, it hears no release.
  Eval("Object.Destroy(GameObject.Find('Guide/Btn'):GetComponent('Button'))");
  engine::Player::Step(hosttest::kFrame);
  Eval("h:tryClick('Btn') GameObject.Find('Guide/Btn'):GetComponent('UIEventListener').enabled = false");
  EXPECT_EQ(TakeLog(), "down:Btn");
  engine::Player::Step(hosttest::kFrame);
  EXPECT_EQ(TakeLog(), "");

  // A release still pending when the helper goes ends with it.
  Eval("h:tryClick('Btn')");  // the listener is disabled: its press handler still runs
  EXPECT_EQ(TakeLog(), "down:Btn");
  Eval("GameObject.Find('Guide/Btn'):GetComponent('UIEventListener').enabled = true");
  Eval("Object.DestroyImmediate(h.gameObject)");
  engine::Player::Step(hosttest::kFrame);
  engine::Player::Step(hosttest::kFrame);
  EXPECT_EQ(TakeLog(), "");
}

}  // namespace
