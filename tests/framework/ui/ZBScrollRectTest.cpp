// The recycling scroll list end to end: a script loads the item template from a bundle built by
// the real hostwerk-pack, builds a list on an overlay canvas of 1280 x 720 (the list's 300 x 300
// viewport centred on the screen), and the tests drag it with pointer input through the event
// system, frame by frame. The script notes pool creation and centred entries in `log`, and
// which entry each item was last given in `shown`.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/assets/ResourceManager.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaManager.h"
#include "framework/ui/ZBScrollRect.h"
#include "support/PackTool.h"
#include "support/TempDir.h"

using engine::GameObject;
using engine::Vector2;
using Log = std::vector<std::string>;

namespace {

constexpr float kFrame = 1.0f / 60;
const Vector2 kCentre(640, 360);

// The script's side: building a list from the loaded template, and its callbacks.
constexpr const char* kListScript = R"(
log = {}
shown = {}
pool = {}
changes = 0
function note(s) log[#log + 1] = s end
local function rect(go) return go:AddComponent("RectTransform") end
function build(o)
  local vw, vh = o.vw or 300, o.vh or 300
  local canvas = GameObject.New("Canvas")
  canvas:AddComponent("Canvas")
  local list = GameObject.New("List")
  local lr = rect(list)
  list.transform:SetParent(canvas.transform, false)
  lr.sizeDelta = Vector2.New(vw, vh)
  list:AddComponent("Image")
  local view = GameObject.New("Viewport")
  local vr = rect(view)
  view.transform:SetParent(list.transform, false)
  vr.anchorMin = Vector2.New(0, 0)
  vr.anchorMax = Vector2.New(1, 1)
  vr.sizeDelta = Vector2.New(0, 0)
  local content = GameObject.New("Content")
  local cr = rect(content)
  content.transform:SetParent(view.transform, false)
  cr.anchorMin = Vector2.New(0, 1)
  cr.anchorMax = Vector2.New(0, 1)
  cr.sizeDelta = Vector2.New(vw, vh)
  sr = list:AddComponent("ZBScrollRect")
  sr.content = cr
  sr.viewport = vr
  sr.horizontal = o.horizontal or false
  sr.vertical = not o.horizontal
  sr.itemTemplate = templates[o.template or "Item"]
  sr.totalCount = o.total or 100
  sr.itemNumber = o.n or 1
  if o.gap then sr.itemSpace = o.gap end
  if o.padding then sr.padding = o.padding end
  if o.movement then sr.movementType = ZBScrollRect.MovementType[o.movement] end
  sr.createCallback = function(go, slot) pool[slot] = go; note("create " .. go.name .. " " .. slot) end
  sr.changeCallback = function(go, k) shown[go] = k; changes = changes + 1 end
  sr.onCenter = function(k) note("center " .. k) end
  return sr
end
)";

class ZBScrollRectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = std::make_unique<TempDir>();
    TempDir src;
    src.Write("bundles.json", R"({"UI/List": ["ui/Item.prefab", "ui/Cell.prefab"]})");
    src.Write("ui/Item.prefab", R"({"name": "Item", "components": [
      {"type": "RectTransform", "sizeDelta": [300, 100]}, {"type": "Image"}]})");
    src.Write("ui/Cell.prefab", R"({"name": "Cell", "components": [
      {"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "Image"}]})");
    const PackRun run = RunPack({"bundles", src.path().string(), (*app_ / "Raw").string()});
    ASSERT_EQ(run.status, 0) << run.output;
  }
  static void TearDownTestSuite() { app_.reset(); }

  void SetUp() override {
    engine::ProcessState::ResetAll();
    engine::Screen::SetResolution(1280, 720);
    engine::Application::set_platform(engine::RuntimePlatform::IPhonePlayer);
    engine::Application::set_dataPath(app_->path().string());
    engine::Application::set_persistentDataPath((*app_ / "persistent").string());
    GameObject::Create("GameManager");
    AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
    ASSERT_NE(LuaManager::Registered(), nullptr);
    vm_ = LuaManager::Registered()->lua.get();
    vm_->Start();
    AppFacade::Instance()->AddManager<ResourceManager>(ManagerName::Resource);
    es_ = GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    Run(kListScript);
    Run(R"(
      templates = {}
      local rm = LuaHelper.GetResManager()
      rm:Initialize("PublishAssets", function()
        rm:LoadPrefab("UI/List", {"Item", "Cell"}, function(objs)
          templates.Item, templates.Cell = objs[1], objs[2]
        end)
      end)
    )");
    ASSERT_TRUE(engine::Player::StepUntil([&] { return Run("return templates.Cell ~= nil")[0].AsBool(); }, 300, kFrame));
  }
  void TearDown() override {
    engine::ProcessState::ResetAll();
    engine::Application::set_platform(engine::RuntimePlatform::LinuxPlayer);
  }

  script::Values Run(const std::string& code) { return vm_->DoString(code, "test"); }
  double Num(const std::string& expr) { return Run("return " + expr)[0].AsNumber(); }
  // The error a piece of script raises, or "" when it runs through.
  std::string ErrorOf(const std::string& code) {
    const script::Values r = Run("local ok, e = pcall(function() " + code + " end) return ok and '' or tostring(e)");
    return r[0].AsString();
  }
  Log TakeLog() {
    Log out;
    for (const script::Value& v : Run("local l = log; log = {}; return unpack(l)")) out.push_back(v.AsString());
    return out;
  }
  // Builds a list with the script's options (a Lua table body) and refreshes it.
  ZBScrollRect* Build(const std::string& options, const std::string& refresh = "sr:RefreshList()") {
    Run("build({" + options + "}) " + refresh);
    sr_ = GameObject::Find("List")->GetComponent<ZBScrollRect>();
    return sr_;
  }
  engine::RectTransform* Content() const { return sr_->content(); }
  Vector2 Anchored() const { return Content()->anchoredPosition(); }

  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) engine::Player::Step(dt);
  }
  // Steps until the content has stopped and nothing is left to pull it; the frames it took.
  int Settle(int limit = 900) {
    for (int i = 1; i <= limit; ++i) {
      const Vector2 before = Anchored();
      engine::Player::Step(kFrame);
      if (sr_->velocity() == Vector2() && Anchored() == before && sr_->CalculateOffset(Vector2()) == Vector2())
        return i;
    }
    return -1;
  }
  // A finger pressed at the screen centre, moved past the drag threshold (where the drag
  // begins), then by `by` in `frames` equal steps, held for `hold` frames and lifted.
  void Drag(Vector2 by, int frames, int hold = 0, bool lift = true) {
    const Vector2 start = kCentre + by.normalized() * 10;
    es_->InjectPointerDown(0, kCentre);
    Frames(1);
    es_->InjectPointerMove(0, start);
    Frames(1);
    for (int i = 1; i <= frames; ++i) {
      es_->InjectPointerMove(0, start + by * (static_cast<float>(i) / frames));
      Frames(1);
    }
    Frames(hold);
    if (lift) {
      es_->InjectPointerUp(0, start + by);
      Frames(1);
    }
  }

  // The centre of entry k (1-based) in the content, as the layout places it.
  Vector2 Place(int k, float w, float h) const {
    const int n = sr_->itemNumber, i = k - 1, q = i / n, r = i % n;
    const int column = sr_->m_Vertical ? r : q, row = sr_->m_Vertical ? q : r;
    return {sr_->itemSpace.x * column + sr_->padding.x + w * (column + 0.5f),
            -sr_->padding.y - (row + 0.5f) * h - row * sr_->itemSpace.y};
  }
  // "ok", or what is wrong: each shown item sits where its entry goes, and every entry inside
  // the viewport is shown by an item.
  std::string CheckShown(float w, float h) {
    std::ostringstream bad;
    std::map<int, int> entries;
    for (int slot = 0; slot < sr_->itemCount(); ++slot) {
      GameObject* go = sr_->item(slot);
      if (!go || !go->activeSelf()) continue;
      const int k = static_cast<int>(Num("shown[pool[" + std::to_string(slot + 1) + "]] or -1"));
      ++entries[k];
      const Vector2 want = Place(k, w, h);
      const engine::Vector3 got = go->transform()->localPosition();
      if (std::fabs(got.x - want.x) > 1e-3f || std::fabs(got.y - want.y) > 1e-3f)
        bad << "entry " << k << " at " << got.x << "," << got.y << "; ";
    }
    const int n = sr_->itemNumber;
    const bool vertical = sr_->m_Vertical;
    const float step = vertical ? h + sr_->itemSpace.y : w + sr_->itemSpace.x;
    const float lead = vertical ? sr_->padding.y : sr_->padding.x;
    const float from = vertical ? Anchored().y : -Anchored().x;  // the view's leading edge, in the content
    for (int line = 0; line * n < sr_->totalCount; ++line) {
      const float begin = lead + line * step, end = begin + (vertical ? h : w);
      if (end <= from || begin >= from + 300) continue;
      for (int k = line * n + 1; k <= std::min((line + 1) * n, sr_->totalCount); ++k)
        if (entries[k] != 1) bad << "entry " << k << " shown " << entries[k] << " times; ";
    }
    return bad.str().empty() ? "ok" : bad.str();
  }
  // The 1-based entry whose centre is the viewport's centre, or 0.
  int CentredEntry(float w, float h) {
    for (int k = 1; k <= sr_->totalCount; ++k) {
      const Vector2 p = Place(k, w, h);
      if (std::fabs(sr_->centerX() - p.x) < 1e-3f && std::fabs(sr_->centerY() - p.y) < 1e-3f) return k;
    }
    return 0;
  }

  static inline std::unique_ptr<TempDir> app_;
  script::LuaState* vm_ = nullptr;
  engine::EventSystem* es_ = nullptr;
  ZBScrollRect* sr_ = nullptr;
};

TEST_F(ZBScrollRectTest, ThePoolCoversTheViewportPlusOneLineAndRecyclesBothWays) {
  Build("total = 1000");
  EXPECT_EQ(TakeLog(), (Log{"create Item(Clone)1 1", "create Item(Clone)2 2", "create Item(Clone)3 3",
                            "create Item(Clone)4 4", "center 2"}));
  EXPECT_EQ(sr_->itemCount(), 4);
  EXPECT_EQ(Content()->childCount(), 4);
  EXPECT_FLOAT_EQ(Content()->sizeDelta().y, 100000);
  EXPECT_TRUE(Run("return templates.Item.activeSelf")[0].AsBool());  // a bundle template has no parent
  EXPECT_EQ(CheckShown(300, 100), "ok");

  // Far down and back up by dragging and by jumps; at every frame each item holds its entry.
  for (float dy : {250.0f, 130.0f, -90.0f}) {
    es_->InjectPointerDown(0, kCentre);
    Frames(1);
    for (int i = 1; i <= 12; ++i) {
      es_->InjectPointerMove(0, kCentre + Vector2(0, 10 + dy * i / 12));
      Frames(1);
      ASSERT_EQ(CheckShown(300, 100), "ok") << "dy " << dy << " step " << i;
    }
    es_->InjectPointerUp(0, kCentre + Vector2(0, 10 + dy));
    for (int i = 0; i < 120; ++i) {
      Frames(1);
      ASSERT_EQ(CheckShown(300, 100), "ok") << "coasting after dy " << dy;
    }
  }
  for (float v : {0.5f, 0.0f, 0.25f, 1.0f}) {
    Run("sr.verticalNormalizedPosition = " + std::to_string(v));
    Frames(1);
    EXPECT_EQ(CheckShown(300, 100), "ok") << "at " << v;
  }
  EXPECT_EQ(sr_->curTopIndex(), 0);
}

TEST_F(ZBScrollRectTest, RecyclingMovesAWholeLineOnlyPastHalfAStep) {
  Build("total = 20");
  struct Case {
    float contentY;
    int top;
  };
  // Head line at entry 0, items 100 high, no gap: 1.0 item up leaves it, 1.1 moves one line,
  // 2.6 one more (the head's centre back within half a step of the edge, not past it on the
  // other side), a far jump as many as it takes, and back past the top stops at entry 0.
  for (const Case& c : {Case{100, 0}, Case{110, 1}, Case{260, 2}, Case{1000, 9}, Case{-500, 0}}) {
    Run("sr.content.anchoredPosition = Vector2.New(0, " + std::to_string(c.contentY) + ") sr:handleScrollRectValueChange(Vector2.New(0, 0))");
    EXPECT_EQ(sr_->curTopIndex(), c.top) << c.contentY;
  }
  // Near the end the lines past the list go inactive without a change call.
  Run("changes = 0 sr.content.anchoredPosition = Vector2.New(0, 1750) sr:handleScrollRectValueChange(Vector2.New(0, 0))");
  EXPECT_EQ(sr_->curTopIndex(), 17);
  int active = 0;
  for (int i = 0; i < 4; ++i) active += sr_->item(i)->activeSelf() ? 1 : 0;
  EXPECT_EQ(active, 3);  // entries 18, 19, 20
  EXPECT_EQ(Num("changes"), 16);  // entries 5 .. 20 given out; the 21st is past the end
  EXPECT_EQ(CheckShown(300, 100), "ok");
}

TEST_F(ZBScrollRectTest, AShortListFillsWhatItHasAndComesToRest) {
  Build("total = 2, gap = Vector2.New(0, 10)", "changes = 0 sr:RefreshList()");
  EXPECT_EQ(Num("changes"), 2);
  EXPECT_EQ(TakeLog().back(), "center 2");
  int active = 0;
  for (int i = 0; i < sr_->itemCount(); ++i) active += sr_->item(i)->activeSelf() ? 1 : 0;
  EXPECT_EQ(sr_->itemCount(), 4);  // ceil(300 / 110) lines + 1
  EXPECT_EQ(active, 2);
  EXPECT_FLOAT_EQ(Content()->sizeDelta().y, 220);

  // Shorter than its viewport: dragged, released, it rests at the top and stays there.
  Drag({0, 80}, 6);
  EXPECT_GT(Settle(), 0);
  EXPECT_NEAR(Anchored().y, 0, 1e-4f);
  Frames(30);
  EXPECT_NEAR(Anchored().y, 0, 1e-4f);
  EXPECT_EQ(sr_->velocity(), Vector2());

  // An empty list: every item inactive, no centre, content as long as its padding.
  Run("log = {} changes = 0 sr.totalCount = 0 sr:RefreshList()");
  for (int i = 0; i < sr_->itemCount(); ++i) EXPECT_FALSE(sr_->item(i)->activeSelf());
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_FLOAT_EQ(Content()->sizeDelta().y, 0);
}

TEST_F(ZBScrollRectTest, RefreshListScrollsToAZeroBasedEntryInBothOrientations) {
  Build("total = 40, gap = Vector2.New(0, 10)", "changes = 0 sr:RefreshList(10)");
  EXPECT_FLOAT_EQ(Content()->localPosition().y, 10 * 110);
  EXPECT_EQ(Num("changes"), sr_->itemCount());
  EXPECT_EQ(Num("shown[pool[" + std::to_string(10 % sr_->itemCount() + 1) + "]]"), 11);
  EXPECT_EQ(CheckShown(300, 100), "ok");
  Run("changes = 0");
  Frames(2);
  EXPECT_EQ(Num("changes"), 0);  // the head centre is half an item inside the band

  engine::ProcessState::ResetAll();
  SetUp();
  Build("horizontal = true, template = 'Cell', total = 40, gap = Vector2.New(20, 0)", "sr:RefreshList(3)");
  EXPECT_EQ(sr_->itemCount(), 4);                    // ceil(300 / 120) + 1
  EXPECT_FLOAT_EQ(sr_->padding.y, 100);              // centred across
  EXPECT_FLOAT_EQ(Content()->localPosition().x, -3 * 120);
  EXPECT_FLOAT_EQ(Content()->sizeDelta().x, 40 * 120);
  EXPECT_EQ(CheckShown(100, 100), "ok");
  // The fourth entry's left edge on the viewport's left edge.
  EXPECT_FLOAT_EQ(sr_->item(3)->transform()->localPosition().x - 50 + Content()->localPosition().x, 0);
}

TEST_F(ZBScrollRectTest, AFlingCoastsAndSettlesExactlyOnTheCentredEntry) {
  Build("total = 60");
  TakeLog();
  Drag({0, 300}, 5);  // quick: released moving
  EXPECT_GT(sr_->velocity().y, 1000);
  const float released = Anchored().y;
  EXPECT_GT(Settle(), 0);
  EXPECT_GT(Anchored().y, released + 50);  // carried on by its speed, the spring pulling it onto an entry
  const int centred = CentredEntry(300, 100);
  ASSERT_GT(centred, 0) << Anchored().y;
  EXPECT_EQ(TakeLog().back(), "center " + std::to_string(centred));
  EXPECT_EQ(CheckShown(300, 100), "ok");

  // Past the top edge: the rubber band gives less than the finger moved, the spring brings it back.
  Run("sr:RefreshList(0)");
  Drag({0, -200}, 10, 10, false);
  EXPECT_LT(Anchored().y, 0);
  EXPECT_GT(Anchored().y, -200 * 0.5f);
  es_->InjectPointerUp(0, kCentre);
  Frames(1);
  EXPECT_GT(Settle(), 0);
  EXPECT_EQ(CentredEntry(300, 100), 2);
  EXPECT_NEAR(Anchored().y, 0, 1e-4f);
}

TEST_F(ZBScrollRectTest, AReleaseJustPastATenthOfAnItemPagesToTheNeighbour) {
  struct Case {
    float drag;   // screen pixels up (toward later entries) after the drag began
    int centred;  // where it settles, from entry 12 in the middle
  };
  for (const Case& c : {Case{12, 13}, Case{8, 12}, Case{-12, 11}, Case{-8, 12}}) {
    engine::ProcessState::ResetAll();
    SetUp();
    Build("total = 30", "sr:RefreshList(10)");  // entries 11 .. 13 in view, 12 in the middle
    ASSERT_EQ(CentredEntry(300, 100), 12);
    Drag({0, c.drag}, 4, 60);  // held still before the lift: no speed left
    EXPECT_GT(Settle(), 0);
    EXPECT_EQ(CentredEntry(300, 100), c.centred) << "drag " << c.drag;
  }
}

TEST_F(ZBScrollRectTest, NextAndPreviousPageAndStopAtBothEnds) {
  // A leading margin of one item lets the end entries reach the middle.
  Build("total = 5, padding = Vector2.New(0, 100)");
  ASSERT_EQ(CentredEntry(300, 100), 1);
  EXPECT_EQ(Num("sr:Previous()"), 1);
  EXPECT_GT(Settle(), 0);
  EXPECT_EQ(CentredEntry(300, 100), 1);
  TakeLog();
  for (int want : {2, 3, 4, 5, 5}) {
    EXPECT_EQ(Num("sr:Next()"), want);
    EXPECT_GT(Settle(), 0);
    EXPECT_EQ(CentredEntry(300, 100), want);
    EXPECT_EQ(sr_->destination(), Vector2());  // dropped once reached
  }
  EXPECT_EQ(TakeLog(), (Log{"center 2", "center 3", "center 4", "center 5"}));
  EXPECT_EQ(Num("sr:Previous()"), 4);
  EXPECT_GT(Settle(), 0);
  EXPECT_EQ(CentredEntry(300, 100), 4);

  // Without the margin the first and last entries cannot reach the middle: the list rests at
  // the edge instead of pulling past it for ever.
  engine::ProcessState::ResetAll();
  SetUp();
  Build("total = 5");
  EXPECT_EQ(Num("sr:Previous()"), 1);
  EXPECT_GT(Settle(), 0);
  EXPECT_NEAR(Anchored().y, 0, 1e-4f);
  EXPECT_EQ(sr_->destination(), Vector2());
  for (int want : {3, 4, 5}) {
    EXPECT_EQ(Num("sr:Next()"), want);
    EXPECT_GT(Settle(), 0);
  }
  EXPECT_EQ(Num("sr:Next()"), 5);
  EXPECT_GT(Settle(), 0);
  EXPECT_NEAR(Anchored().y, 200, 1e-3f);  // the bottom edge
  Frames(30);
  EXPECT_NEAR(Anchored().y, 200, 1e-3f);
}

TEST_F(ZBScrollRectTest, WheelScrollingPastTheTopByMovementType) {
  struct Case {
    const char* movement;
    float low, high;  // where the content is after the scroll's frame
    float rest;       // and two seconds later
    Log centred;      // what onCenter heard meanwhile
  };
  const Case cases[] = {
      {"Unrestricted", -150, -150, -150, {}},            // no bounds, no centring
      {"Elastic", -150, -100, 0, {"center 1", "center 2"}},  // past the edge, sprung back in its frame
      {"Clamped", 0, 0, 0, {}},                          // stopped at the edge
  };
  for (const Case& c : cases) {
    engine::ProcessState::ResetAll();
    SetUp();
    Build(std::string("total = 30, movement = '") + c.movement + "'");
    TakeLog();
    es_->InjectScroll(kCentre, {0, 150});  // wheel up: toward the top, past it
    Frames(1);
    EXPECT_GE(Anchored().y, c.low - 1e-3f) << c.movement;
    EXPECT_LE(Anchored().y, c.high + 1e-3f) << c.movement;
    Frames(120);
    EXPECT_NEAR(Anchored().y, c.rest, 1e-3f) << c.movement;
    EXPECT_EQ(TakeLog(), c.centred) << c.movement;
  }
  // Down the list, the wheel's sideways part ignored; then it settles on an entry.
  engine::ProcessState::ResetAll();
  SetUp();
  Build("total = 30");
  es_->InjectScroll(kCentre, {40, -260});
  Frames(1);
  EXPECT_NEAR(Anchored().y, 260, 5);  // the spring already pulls it onto an entry
  EXPECT_EQ(Anchored().x, 0);
  EXPECT_GT(Settle(), 0);
  EXPECT_EQ(CentredEntry(300, 100), 5);
}

TEST_F(ZBScrollRectTest, APressStopsACoastingListAndAFrameOfNoTimeChangesNothing) {
  Build("total = 200");
  sr_->centerOnChild = false;
  Drag({0, 300}, 5);
  Frames(3);
  ASSERT_GT(sr_->velocity().y, 100);
  es_->InjectPointerDown(0, kCentre);
  Frames(1);
  const float pressed = Anchored().y;
  EXPECT_EQ(sr_->velocity(), Vector2());
  Frames(10);
  EXPECT_FLOAT_EQ(Anchored().y, pressed);
  es_->InjectPointerUp(0, kCentre);
  Frames(1);

  // Frames of no time inside a drag and while coasting: nothing moves, nothing turns NaN.
  sr_->centerOnChild = true;
  es_->InjectPointerDown(0, kCentre);
  Frames(1);
  es_->InjectPointerMove(0, kCentre + Vector2(0, 10));
  Frames(1);
  es_->InjectPointerMove(0, kCentre + Vector2(0, 60));
  Frames(1);
  const Vector2 speed = sr_->velocity();
  Frames(3, 0.0f);
  EXPECT_EQ(sr_->velocity(), speed);
  es_->InjectPointerUp(0, kCentre + Vector2(0, 60));
  Frames(1);
  const Vector2 coasting = Anchored();
  Frames(3, 0.0f);
  EXPECT_EQ(Anchored(), coasting);
  EXPECT_TRUE(std::isfinite(sr_->velocity().y));
  EXPECT_GT(Settle(), 0);
  EXPECT_GT(CentredEntry(300, 100), 0);
}

TEST_F(ZBScrollRectTest, SeveralEntriesPerLine) {
  // Lines of three cells 100 wide with gaps of 20 (the lines centred across: padding.x 10),
  // rows 100 high.
  Build("template = 'Cell', n = 3, total = 31, vw = 360, gap = Vector2.New(20, 0)");
  EXPECT_EQ(sr_->itemCount(), 3 * 4);
  EXPECT_FLOAT_EQ(sr_->padding.x, 10);
  EXPECT_FLOAT_EQ(Content()->sizeDelta().y, 11 * 100);
  EXPECT_EQ(TakeLog().back(), "center 5");  // row 2, the middle cell
  Run("sr.content.anchoredPosition = Vector2.New(0, 110) sr:handleScrollRectValueChange(Vector2.New(0, 0))");
  EXPECT_EQ(sr_->curTopIndex(), 3);
  EXPECT_EQ(CheckShown(100, 100), "ok");
  Run("sr:RefreshList(0)");
  TakeLog();
  for (int want : {8, 11}) {
    EXPECT_EQ(Num("sr:Next()"), want);
    EXPECT_GT(Settle(), 0);
    EXPECT_NEAR(sr_->centerY(), Place(want, 100, 100).y, 1e-3f);
  }
  EXPECT_EQ(Num("sr:Previous()"), 8);
  EXPECT_GT(Settle(), 0);
  EXPECT_EQ(TakeLog(), (Log{"center 8", "center 11", "center 8"}));
  // Fling to the end: the last line is partly filled and shown as it is.
  Drag({0, 900}, 4);
  EXPECT_GT(Settle(), 0);
  EXPECT_EQ(CheckShown(100, 100), "ok");
  EXPECT_NEAR(Anchored().y, 1100 - 300, 1e-3f);
}

TEST_F(ZBScrollRectTest, RefreshListRefusesWhatCannotBeLaidOutAndChangesNothing) {
  struct Case {
    const char* setup;
    const char* error;
  };
  const Case cases[] = {
      {"sr.itemTemplate = nil", "no itemTemplate"},
      {"sr.content = nil", "no content"},
      {"sr.viewport = nil", "no viewport"},
      {"sr.itemTemplate = GameObject.New('Plain')", "has no RectTransform"},
      {"sr.itemNumber = 0", "itemNumber must be at least 1"},
      {"sr.itemSpace = Vector2.New(0, -100)", "item height plus itemSpace.y must be positive"},
      {"sr.horizontal = true sr.vertical = false sr.itemSpace = Vector2.New(-400, 0)",
       "item width plus itemSpace.x must be positive"},
  };
  for (const Case& c : cases) {
    engine::ProcessState::ResetAll();
    SetUp();
    Run("build({total = 10}) " + std::string(c.setup));
    sr_ = GameObject::Find("List")->GetComponent<ZBScrollRect>();
    const std::string error = ErrorOf("sr:RefreshList()");
    EXPECT_NE(error.find(c.error), std::string::npos) << c.setup << ": " << error;
    EXPECT_FALSE(sr_->isInit()) << c.setup;
    EXPECT_EQ(TakeLog(), Log{}) << c.setup;
    EXPECT_EQ(GameObject::Find("Content")->transform()->childCount(), 0) << c.setup;
  }
  // After the pool exists, a later bad itemNumber is refused the same way.
  engine::ProcessState::ResetAll();
  SetUp();
  Build("total = 10");
  Run("sr.itemNumber = 0");
  EXPECT_NE(ErrorOf("sr:RefreshList()").find("itemNumber must be at least 1"), std::string::npos);
}

TEST_F(ZBScrollRectTest, BeforeThePoolExistsNothingIsCentredAndPagingIsAnError) {
  Run("build({total = 10})");
  sr_ = GameObject::Find("List")->GetComponent<ZBScrollRect>();
  Run("sr:handleScrollRectValueChange(Vector2.New(0, 0))");
  EXPECT_NE(ErrorOf("sr:Next()").find("call RefreshList first"), std::string::npos);
  EXPECT_NE(ErrorOf("sr:Previous()").find("call RefreshList first"), std::string::npos);
  es_->InjectScroll(kCentre, {0, -50});
  Frames(60);
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_TRUE(std::isfinite(Anchored().y));
  EXPECT_EQ(sr_->itemCount(), 0);
}

TEST_F(ZBScrollRectTest, DisablingTheListDuringADragEndsTheDrag) {
  Build("total = 40");
  Drag({0, 140}, 5, 0, false);
  ASSERT_TRUE(sr_->dragging());
  Run("sr.enabled = false");
  EXPECT_FALSE(sr_->dragging());
  es_->InjectPointerUp(0, kCentre + Vector2(0, 150));
  Frames(1);
  Run("sr.enabled = true");
  EXPECT_GT(Settle(), 0);
  EXPECT_GT(CentredEntry(300, 100), 0);
}

TEST_F(ZBScrollRectTest, ScriptErrorsReachTheCallerOrAreLoggedByTheFrameStep) {
  Build("total = 40");
  Run("sr.changeCallback = function(go, k) error('no data for ' .. k) end");
  EXPECT_NE(ErrorOf("sr:RefreshList()").find("no data for 1"), std::string::npos);

  // From the frame step: logged with the traceback, and the list still moves and settles.
  engine::LogCapture captured;
  Run("sr.changeCallback = function(go, k) if k == 6 then error('entry six is broken') end shown[go] = k end");
  Drag({0, 230}, 6);
  EXPECT_TRUE(captured.Contains(engine::LogLevel::Error, "entry six is broken"));
  EXPECT_TRUE(captured.Contains(engine::LogLevel::Error, "stack traceback"));
  EXPECT_GT(Settle(), 0);
  EXPECT_GT(CentredEntry(300, 100), 2);
}

TEST_F(ZBScrollRectTest, FarJumpsAndHugeValuesStayQuickAndBounded) {
  Build("total = 50");
  // A content thrown absurdly far hides every item and comes back filled.
  Run("sr.content.anchoredPosition = Vector2.New(0, 1e30) sr:handleScrollRectValueChange(Vector2.New(0, 0))");
  for (int i = 0; i < sr_->itemCount(); ++i) EXPECT_FALSE(sr_->item(i)->activeSelf());
  Run("sr.content.anchoredPosition = Vector2.New(0, 0) sr:handleScrollRectValueChange(Vector2.New(0, 0))");
  EXPECT_EQ(sr_->curTopIndex(), 0);
  EXPECT_EQ(CheckShown(300, 100), "ok");
  // A top index at the end of the integers: the pool starts there, every slot past the list.
  Run("sr:RefreshList(2147483647)");
  for (int i = 0; i < sr_->itemCount(); ++i) EXPECT_FALSE(sr_->item(i)->activeSelf());
  EXPECT_GT(Settle(), 0);  // sprung back into the list
  EXPECT_EQ(CheckShown(300, 100), "ok");
  EXPECT_NEAR(Anchored().y, 4700, 1e-2f);
}

}  // namespace
