// Toggles and their groups through the real script host, with pointer and submit input through
// the event system and stepped frames. Every toggle's event notes "<name>+" or "<name>-" into
// the global list `log`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/script/ScriptHostFixture.h"
#include "framework/scripting/LuaBehaviour.h"
#include "framework/ui/ZBToggle.h"
#include "framework/ui/ZBToggleGroup.h"

namespace {

using engine::GameObject;
using engine::Vector2;

// Four toggles in a row on a 1280 x 720 overlay canvas: A, B and C in the group Tabs (A on),
// D alone in the group Side (on). Each toggle's marker is its child Mark with a child Label,
// two graphics that fade as one.
class ZBToggleFixture : public hosttest::ScriptHostTest {
 protected:
  void SetUp() override {
    hosttest::ScriptHostTest::SetUp();
    engine::Screen::SetResolution(1280, 720);
    es = GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    tabs = Child(canvas, "Tabs")->AddComponent<ZBToggleGroup>();
    side = Child(canvas, "Side")->AddComponent<ZBToggleGroup>();
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
      GameObject* go = Child(canvas, names[i]);
      go->AddComponent<engine::Image>()->rectTransform()->set_sizeDelta({100, 100});
      go->GetComponent<engine::RectTransform>()->set_anchoredPosition({-450.0f + 300 * i, 0});
      GameObject* mark = Child(go, "Mark");
      mark->AddComponent<engine::Image>()->rectTransform()->set_sizeDelta({80, 80});
      Child(mark, "Label")->AddComponent<engine::Image>();
      ZBToggle* t = go->AddComponent<ZBToggle>();
      t->graphic = mark->GetComponent<engine::RectTransform>();
      t->set_group(i < 3 ? tabs : side);
      if (i == 0 || i == 3) t->set_isOn(true);
      toggles.push_back(t);
    }
    Eval(R"(
      log = {}
      for _, n in ipairs({"A", "B", "C", "D"}) do
        local t = GameObject.Find("Canvas/" .. n):GetComponent("ZBToggle")
        _G[n] = t
        t.onValueChanged:AddListener(function(on) log[#log + 1] = n .. (on and "+" or "-") end)
      end
    )");
    engine::Player::Step(hosttest::kFrame);
  }
  static GameObject* Child(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  static Vector2 Center(int i) { return {190.0f + 300 * i, 360}; }
  std::string TakeLog() { return EvalString("local s = table.concat(log, ' '); log = {}; return s"); }
  std::string States() const {
    std::string s;
    for (ZBToggle* t : toggles) s += t->isOn() ? '+' : '-';
    return s;
  }
  // "click X" (primary button), "right X" (secondary button), "submit" (to the selected
  // object), "alloff" (Tabs.SetAllTogglesOff); anything else is Lua. A frame follows each.
  void Do(const std::string& step) {
    auto at = [&] { return Center(step.back() - 'A'); };
    using Button = engine::EventSystem::InputButton;
    if (step.rfind("click ", 0) == 0) {
      es->InjectTap(0, at());
    } else if (step.rfind("right ", 0) == 0) {
      es->InjectPointerDown(engine::EventSystem::kMousePointer, at(), Button::Right);
      es->InjectPointerUp(engine::EventSystem::kMousePointer, at(), Button::Right);
    } else if (step == "submit") {
      es->InjectSubmit();
    } else if (step == "alloff") {
      tabs->SetAllTogglesOff();
    } else {
      Eval(step);
    }
    engine::Player::Step(hosttest::kFrame);
  }
  float Alpha(int toggle, const char* path) const {
    return toggles[toggle]->transform()->Find(path)->gameObject()->GetComponent<engine::Image>()->GetAlpha();
  }

  engine::EventSystem* es = nullptr;
  GameObject* canvas = nullptr;
  ZBToggleGroup* tabs = nullptr;
  ZBToggleGroup* side = nullptr;
  std::vector<ZBToggle*> toggles;
};

struct GroupCase {
  const char* name;
  bool allowSwitchOff;
  std::vector<std::string> steps;
  const char* events;  // in the order raised
  const char* states;  // A B C D afterwards
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class ZBToggleGroupCases : public ZBToggleFixture, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(ZBToggleGroupCases, EventsAndStates) {
  const GroupCase& c = GetParam();
  tabs->set_allowSwitchOff(c.allowSwitchOff);
  ASSERT_EQ(TakeLog(), "");
  ASSERT_EQ(States(), "+--+");
  for (const std::string& step : c.steps) Do(step);
  EXPECT_EQ(TakeLog(), c.events);
  EXPECT_EQ(States(), c.states);
  EXPECT_EQ(tabs->allowSwitchOff(), c.allowSwitchOff);
}

const GroupCase kGroupCases[] = {
    {"ClickTurnsTheOtherOffFirstThenAgainDoesNothing", false, {"click B", "click B"}, "A- B+", "-+-+"},
    {"ClickOnTheOneOnKeepsItWithoutSwitchOff", false, {"click A"}, "", "+--+"},
    {"ClickOnTheOneOnTurnsItOffWithSwitchOff", true, {"click A"}, "A-", "---+"},
    {"RightClickDoesNothing", false, {"right B", "right A"}, "", "+--+"},
    {"SubmitFlipsTheSelected", false, {"B:Select()", "submit", "B:Select()", "submit", "A:Select()", "submit"},
     "A- B+ B- A+", "+--+"},
    {"CodeTurnsTheOnlyOneOffWhateverTheGroup", false, {"A.isOn = false"}, "A-", "---+"},
    {"CodeTurnsOneOn", false, {"C.isOn = true"}, "A- C+", "--++"},
    {"CodeSetsTheSameValue", false, {"A.isOn = true B.isOn = false"}, "", "+--+"},
    {"RegroupedWhileOnTurnsTheNewGroupOff", false, {"D.group = A.group", "D.group = B.group", "click B"},
     "A- D- B+", "-+--"},
    {"LeavesItsGroup", false, {"A.group = nil", "click B", "click A"}, "B+ A-", "-+-+"},
    {"AnInactiveToggleIsNotTurnedOffNorTurnsOthersOff", false, {"B.enabled = false", "B.isOn = true", "click C"},
     "B+ A- C+", "-+++"},
    // B rejoins while on, so two are on until SetAllTogglesOff; switching off stays refused.
    {"SetAllTogglesOff", false, {"B.enabled = false B.isOn = true B.enabled = true", "alloff", "click B", "click B"},
     "B+ A- B- B+", "-+-+"},
    {"NotInteractableIgnoresClicksAndSubmitsButNotCode", false,
     {"B.interactable = false", "click B", "B:Select()", "submit", "B.isOn = true"}, "A- B+", "-+-+"},
};

INSTANTIATE_TEST_SUITE_P(Toggles, ZBToggleGroupCases, ::testing::ValuesIn(kGroupCases),
                         [](const auto& info) { return std::string(info.param.name); });

using ZBToggleTest = ZBToggleFixture;

TEST_F(ZBToggleTest, TheMarkerFadesInRealTimeAndJumpsWithoutTransition) {
  // Enabling and the first frame show the state at once.
  EXPECT_EQ(Alpha(0, "Mark"), 1);
  EXPECT_EQ(Alpha(0, "Mark/Label"), 1);
  EXPECT_EQ(Alpha(1, "Mark/Label"), 0);

  engine::Time::set_timeScale(0);
  Eval("B.isOn = true");  // A fades out, B in
  engine::Player::Step(0.05f);
  EXPECT_FLOAT_EQ(Alpha(0, "Mark"), 0.5f);
  EXPECT_FLOAT_EQ(Alpha(0, "Mark/Label"), 0.5f);
  EXPECT_FLOAT_EQ(Alpha(1, "Mark/Label"), 0.5f);
  engine::Player::Step(0.05f);
  EXPECT_FLOAT_EQ(Alpha(0, "Mark/Label"), 0);
  EXPECT_FLOAT_EQ(Alpha(1, "Mark"), 1);

  Eval("B.toggleTransition = ZBToggle.ToggleTransition.None; B.isOn = false");
  EXPECT_EQ(Alpha(1, "Mark"), 0);
  EXPECT_EQ(Alpha(1, "Mark/Label"), 0);

  // A new group shows the state at once, and a toggle without a marker just changes state.
  Eval("A.toggleTransition = ZBToggle.ToggleTransition.Fade; A.isOn = true; A.group = nil");
  EXPECT_EQ(Alpha(0, "Mark"), 1);
  Eval("C.graphic = nil; C.isOn = true");
  EXPECT_TRUE(toggles[2]->isOn());
  engine::Time::set_timeScale(1);
}

TEST_F(ZBToggleTest, GroupsReachScriptsAsBehaviours) {
  EXPECT_TRUE(EvalBool("return A.group == B.group and A.group ~= D.group and A.group.name == 'Tabs'"));
  // A group made or found by name from a script is assignable as well.
  Eval(R"(
    local g = GameObject.Find("Canvas"):AddComponent("ZBToggleGroup")
    C.group = g
    C.isOn = true
    B.group = GameObject.Find("Canvas"):GetComponent("ZBToggleGroup")
    B.isOn = true
  )");
  EXPECT_EQ(TakeLog(), "C+ C- B+");
  EXPECT_EQ(toggles[1]->group(), toggles[2]->group());
  EXPECT_NE(toggles[1]->group(), tabs);

  EXPECT_NE(ScriptError("A.group = D").find("ZBToggle.group: D is a ZBToggle, not a ZBToggleGroup"), std::string::npos);
  EXPECT_NE(ScriptError("A.group = GameObject.Find('Canvas')").find("Behaviour expected"), std::string::npos);
  EXPECT_EQ(toggles[0]->group(), tabs);
}

TEST_F(ZBToggleTest, TheMembershipErrorReachesTheScript) {
  // Tab2 sits in a panel after a script behaviour. When the panel comes back, the behaviour's
  // OnEnable runs while Tab2 is active again but not yet back on its group's list.
  LuaBehaviour::initialize = true;
  tabs->gameObject()->set_name("Tabs");
  GameObject* panel = Child(canvas, "Panel");
  Child(panel, "Setup");
  GameObject* tab2 = Child(panel, "Tab2");
  tab2->AddComponent<ZBToggle>()->set_group(tabs);
  Eval(R"(
    local lb = GameObject.Find("Canvas/Panel/Setup"):AddComponent("LuaBehaviour")
    Setup = {}
    function Setup.OnEnable(self)
      local ok, err = pcall(function() GameObject.Find("Canvas/Panel/Tab2"):GetComponent("ZBToggle").isOn = true end)
      seen = tostring(err)
    end
    lb:OnInit(Setup, "")
    local panel = GameObject.Find("Canvas/Panel")
    panel:SetActive(false)
    panel:SetActive(true)
  )");
  EXPECT_NE(EvalString("return seen").find("Toggle Tab2 is not part of ZBToggleGroup Tabs"), std::string::npos)
      << EvalString("return seen");
  try {
    tabs->NotifyToggleOn(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Toggle null is not part of ZBToggleGroup Tabs");
  }
}

TEST_F(ZBToggleTest, AHandlerThatDisablesAToggleMidWalk) {
  // Each toggle of Tabs disables itself when it goes off, which takes it off the list ahead of
  // the next one. A walk that followed the list itself would then step over that next one.
  Eval(R"(
    for _, t in ipairs({A, B, C}) do
      t.onValueChanged:AddListener(function(on) if not on and disableOnOff then t.enabled = false end end)
    end
    C.enabled = false C.isOn = true C.enabled = true
    B.enabled = false B.enabled = true
    disableOnOff = true
  )");
  ASSERT_EQ(TakeLog(), "C+");  // the list: A C B, with A and C on
  Do("click B");
  EXPECT_EQ(TakeLog(), "A- C- B+");
  EXPECT_EQ(States(), "-+-+");

  Eval("disableOnOff = false A.isOn = true A.enabled = true C.enabled = true disableOnOff = true");
  ASSERT_EQ(TakeLog(), "A+");  // the list: B A C, with B and A on
  Do("alloff");
  EXPECT_EQ(TakeLog(), "B- A-");
  EXPECT_EQ(States(), "---+");
  EXPECT_FALSE(tabs->allowSwitchOff());
}

}  // namespace
