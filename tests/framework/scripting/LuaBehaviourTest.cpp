// Script tables as scene-object behaviours, through the real script host and a stepped scene.
// Every script function notes what it received into the global list `log`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Button.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaBehaviour.h"
#include "framework/scripting/LuaManager.h"
#include "framework/scripting/UtilScene.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Player;
using Log = std::vector<std::string>;

namespace {

class LuaBehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    GameObject::Create("GameManager");
    AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
    host_ = LuaManager::Registered();
    ASSERT_NE(host_, nullptr);
    vm_ = host_->lua.get();
    Run(R"(
      log = {}
      function note(...)
        local parts = {}
        for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
        log[#log + 1] = table.concat(parts, " ")
      end
      -- How a generic event's arguments look: whether self is the table, then the array.
      function shape(self, t, args)
        return tostring(self == t) .. " " .. type(args) .. " " .. (type(args) == "table" and #args or -1)
      end
    )");
    LuaBehaviour::initialize = true;
  }
  void TearDown() override {
    engine::ProcessState::ResetAll();
  }

  script::Values Run(const std::string& code) { return vm_->DoString(code, "test"); }
  script::TableRef Table(const std::string& global) { return vm_->GetTable(global); }
  Log TakeLog() {
    Log out;
    for (const script::Value& v : Run("local l = log; log = {}; return unpack(l)")) out.push_back(v.AsString());
    return out;
  }
  // A new object carrying a script behaviour bound to the global table `global`.
  LuaBehaviour* Attach(const std::string& name, const std::string& global) {
    GameObject* go = GameObject::Create(name);
    return UtilScene::AddLuaScript(go, Table(global));
  }
  static void Frame() { Player::Step(engine::Time::fixedDeltaTime()); }

  LuaManager* host_ = nullptr;
  script::LuaState* vm_ = nullptr;
};

// A table that notes every event it can receive.
constexpr const char* kEverything = R"(
  T = {}
  for _, name in ipairs({"Awake", "Start", "OnEnable", "OnDisable", "OnClick", "OnDestroy"}) do
    T[name] = function(self, args) note(name, shape(self, T, args)) end
  end
  for _, name in ipairs({"Update", "FixedUpdate", "LateUpdate", "OnApplicationFocus"}) do
    T[name] = function(self, a, b) note(name, tostring(self == T), tostring(a), tostring(b)) end
  end
)";

TEST_F(LuaBehaviourTest, NothingReachesAScriptBeforeInitialize) {
  LuaBehaviour::initialize = false;
  Run(kEverything);
  Run("Quiet = { Start = function() note('module Start') end, Awake = function() note('module Awake') end }");
  LuaBehaviour* lb = Attach("Thing", "T");
  auto* bare = GameObject::Create("Quiet")->AddComponent<LuaBehaviour>();
  Player::StepFrames(3, engine::Time::fixedDeltaTime());
  lb->set_enabled(false);
  lb->set_enabled(true);
  lb->OnClick();
  Player::SetApplicationFocus(false);
  engine::DestroyImmediate(lb->gameObject());
  engine::DestroyImmediate(bare->gameObject());
  EXPECT_EQ(TakeLog(), Log{});

  // OnInit while the flag is down reads no function: once it is up, the generic events run
  // but the bound ones wait for the next OnInit.
  lb = Attach("Thing2", "T");
  LuaBehaviour::initialize = true;
  Frame();
  EXPECT_EQ(TakeLog(), Log{"Start true table 0"});
  lb->OnInit({}, "");
  Frame();
  EXPECT_EQ(TakeLog(), (Log{"Awake true table 0", "FixedUpdate true nil nil", "Update true nil nil",
                            "LateUpdate true nil nil"}));
  // Lowered again, the flag holds back the bound functions too.
  LuaBehaviour::initialize = false;
  Frame();
  Player::SetApplicationFocus(true);
  EXPECT_EQ(TakeLog(), Log{});
}

TEST_F(LuaBehaviourTest, TheEventsOfATableWithTheirArguments) {
  Run(kEverything);
  LuaBehaviour* lb = Attach("Thing", "T");
  // Creation and enabling passed nothing on (no table yet); OnInit called Awake.
  EXPECT_EQ(TakeLog(), Log{"Awake true table 0"});
  EXPECT_TRUE(Run("return T.gameObject.name == 'Thing' and T.transform == T.gameObject.transform").at(0).AsBool());

  Frame();  // one fixed step
  EXPECT_EQ(TakeLog(), (Log{"Start true table 0", "FixedUpdate true nil nil", "Update true nil nil",
                            "LateUpdate true nil nil"}));
  Player::Step(0.001f);  // no fixed step in this frame
  EXPECT_EQ(TakeLog(), (Log{"Update true nil nil", "LateUpdate true nil nil"}));

  lb->set_enabled(false);
  lb->set_enabled(true);
  EXPECT_EQ(TakeLog(), (Log{"OnDisable true table 0", "OnEnable true table 0"}));

  Player::SetApplicationFocus(false);
  Player::SetApplicationFocus(true);
  EXPECT_EQ(TakeLog(), (Log{"OnApplicationFocus true false nil", "OnApplicationFocus true true nil"}));

  lb->OnClick();
  Run("T.OnClick = function(self, args) note('new OnClick', self == T, args[1].name, #args) end");
  lb->OnClickEvent(lb->gameObject());  // looked up at the moment of the call
  EXPECT_EQ(TakeLog(), (Log{"OnClick true table 0", "new OnClick true Thing 1"}));

  engine::DestroyImmediate(lb->gameObject());
  EXPECT_EQ(TakeLog(), (Log{"OnDisable true table 0", "OnDestroy true table 0"}));
}

TEST_F(LuaBehaviourTest, WithoutATableTheModuleNamedAfterTheObjectIsCalled) {
  Run(R"(
    LoginPanel = {}
    for _, name in ipairs({"Awake", "Start", "OnEnable", "OnDisable", "OnClick", "OnDestroy", "Update"}) do
      LoginPanel[name] = function(...)
        local a = ...
        note("LoginPanel." .. name, select('#', ...), type(a) == "userdata" and a.name or tostring(a))
      end
    end
    Renamed = { OnDestroy = function(...) note("Renamed.OnDestroy", select('#', ...)) end }
  )");
  GameObject* go = GameObject::Create("LoginPanel");
  auto* lb = go->AddComponent<LuaBehaviour>();
  Frame();
  EXPECT_EQ(TakeLog(), Log{"LoginPanel.Start 0 nil"});
  lb->set_enabled(false);
  lb->set_enabled(true);
  Frame();  // no enable events and no bound calls without a table
  EXPECT_EQ(TakeLog(), Log{});
  lb->OnClickEvent(go);
  lb->OnInit({}, "");
  EXPECT_EQ(TakeLog(), (Log{"LoginPanel.OnClick 1 LoginPanel", "LoginPanel.Awake 0 nil"}));
  // The name is read when the call is made.
  go->set_name("Renamed");
  engine::DestroyImmediate(go);
  EXPECT_EQ(TakeLog(), Log{"Renamed.OnDestroy 0"});
}

TEST_F(LuaBehaviourTest, OnInitTwiceAndFunctionsReadOnce) {
  Run(R"(
    T = { Awake = function(self) note("Awake A") end, Update = function(self) note("Update A") end }
    U = { Awake = function(self) note("Awake U") end }
  )");
  LuaBehaviour* lb = Attach("Thing", "T");
  Frame();
  EXPECT_EQ(TakeLog(), (Log{"Awake A", "Update A"}));

  // Changing the table's function has no effect on the per-frame call...
  Run("T.Update = function(self) note('Update B') end");
  Frame();
  EXPECT_EQ(TakeLog(), Log{"Update A"});
  // ...until OnInit runs again; a none table keeps the table and calls its Awake again.
  lb->OnInit({}, "");
  Frame();
  EXPECT_EQ(TakeLog(), (Log{"Awake A", "Update B"}));
  EXPECT_TRUE(lb->getLuaScript().SameAs(lb->luaTableObject));

  // Another table: its functions replace the old ones, the missing Update included.
  lb->OnInit(Table("U"), "unused");
  Frame();
  EXPECT_EQ(TakeLog(), Log{"Awake U"});

  // setLuaScript attaches a table and binds nothing.
  lb->setLuaScript(Table("T"));
  Frame();
  EXPECT_EQ(TakeLog(), Log{});
  lb->OnClick();  // generic events use the table at once
  Run("T.OnClick = function() note('OnClick T') end");
  lb->OnClick();
  EXPECT_EQ(TakeLog(), Log{"OnClick T"});
}

TEST_F(LuaBehaviourTest, ATableWithoutUpdateCostsNoCallPerFrame) {
  Run(R"(
    if jit then jit.off() jit.flush() end  -- hooks see interpreted calls only
    calls = 0
    Idle = { Awake = function() end }
    Busy = { Update = function() end }
    function counting(on)
      if on then debug.sethook(function() calls = calls + 1 end, "c") else debug.sethook() end
    end
  )");
  // Calls into the machine over two frames (the hook also sees the calls that turn it off).
  auto count = [&] {
    Run("calls = 0 counting(true)");
    Frame();
    Frame();
    Run("counting(false)");
    return Run("return calls").at(0).AsNumber();
  };
  const double empty = count();
  for (int i = 0; i < 50; ++i) Attach("Idle" + std::to_string(i), "Idle");
  Frame();  // their Start (a generic event) is not a per-frame call
  EXPECT_EQ(count(), empty);
  for (int i = 0; i < 50; ++i) Attach("Busy" + std::to_string(i), "Busy");
  Frame();
  EXPECT_EQ(count(), empty + 2 * 50);
}

TEST_F(LuaBehaviourTest, AKeyThatIsNotAFunctionIsATypeError) {
  Run("T = { Update = 5 } S = { Start = 'no' }");
  GameObject* go = GameObject::Create("Thing");
  auto* lb = go->AddComponent<LuaBehaviour>();
  vm_->SetGlobal("lb", lb);
  // To the script that called OnInit...
  const std::string err = Run("local ok, e = pcall(lb.OnInit, lb, T, '') return tostring(e)").at(0).AsString();
  EXPECT_NE(err.find("'Update' is a number, not a function"), std::string::npos) << err;
  // ...and, for an engine event, to the log; the frame goes on.
  LogCapture log;
  UtilScene::AddLuaScript(GameObject::Create("Other"), Table("S"));
  Frame();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "'Start' is a string, not a function"));
  // Both arguments of OnInit must be given from a script.
  EXPECT_FALSE(Run("return (pcall(lb.OnInit, lb, T))").at(0).AsBool());
}

TEST_F(LuaBehaviourTest, AScriptErrorInAnEventIsLoggedAndTheFrameGoesOn) {
  Run(R"(
    Bad = { Update = function() error("kaput") end }
    Good = { Update = function() note("good") end }
  )");
  Attach("Bad", "Bad");
  Attach("Good", "Good");
  LogCapture log;
  Frame();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "kaput"));
  EXPECT_EQ(TakeLog(), Log{"good"});
}

TEST_F(LuaBehaviourTest, TriggersAndCollisionsReachTheTablesOfBothObjects) {
  Run(R"(
    function contacts(name)
      return {
        OnTriggerEnter = function(self, other) note(name, "enter", other.gameObject.name, other.isTrigger) end,
        OnTriggerExit = function(self, other) note(name, "exit", other.gameObject.name) end,
        OnCollisionEnter = function(self, c)
          note(name, "hit", c.gameObject.name, c.collider.gameObject.name, c.contactCount, c.contacts[1].normal.x)
        end,
      }
    end
    Zone, Hero, Wall = contacts("Zone"), contacts("Hero"), contacts("Wall")
  )");
  auto place = [&](const char* name, float x, bool trigger) {
    LuaBehaviour* lb = Attach(name, name);
    lb->transform()->set_position({x, 0, 0});
    lb->gameObject()->AddComponent<engine::BoxCollider>()->set_isTrigger(trigger);
    return lb->gameObject();
  };
  place("Zone", 0, true);
  GameObject* hero = place("Hero", 5, false);
  place("Wall", 10, false);
  Frame();
  EXPECT_EQ(TakeLog(), Log{});
  hero->transform()->set_position({0.5f, 0, 0});
  Frame();
  EXPECT_EQ(TakeLog(), (Log{"Zone enter Hero false", "Hero enter Zone true"}));
  hero->transform()->set_position({9.5f, 0, 0});
  Frame();
  EXPECT_EQ(TakeLog(), (Log{"Zone exit Hero", "Hero exit Zone", "Hero hit Wall Wall 1 -1", "Wall hit Hero Hero 1 1"}));
}

TEST_F(LuaBehaviourTest, OnOccurColliderPassesBothTransforms) {
  Run("T = { OnOccurCollider = function(self, a, b) note(self == T, a.gameObject.name, b.gameObject.name) end }");
  LuaBehaviour* lb = Attach("Thing", "T");
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  lb->OnOccurCollider(a->transform(), b->transform());
  EXPECT_EQ(TakeLog(), Log{"true A B"});
}

TEST_F(LuaBehaviourTest, TheClickRegistry) {
  Run("T = { OnClick = function(self, args) note('table OnClick', #args) end }");
  LuaBehaviour* lb = Attach("Panel", "T");
  auto button = [&](const char* name) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<engine::Button>();
    return go;
  };
  GameObject* ok = button("Ok");
  GameObject* ok2 = button("Ok");  // same name, another object
  GameObject* plain = GameObject::Create("Plain");
  GameObject* cancel = button("Cancel");
  vm_->SetGlobal("lb", lb);
  vm_->SetGlobal("ok", ok);
  vm_->SetGlobal("ok2", ok2);
  vm_->SetGlobal("plain", plain);
  vm_->SetGlobal("cancel", cancel);
  auto listeners = [](GameObject* go) { return go->GetComponent<engine::Button>()->onClick()->listenerCount(); };
  auto click = [](GameObject* go) { go->GetComponent<engine::Button>()->onClick()->Invoke(); };
  auto error = [&](const std::string& call) {
    return Run("local ok, e = pcall(function() " + call + " end) return ok and '' or tostring(e)").at(0).AsString();
  };

  // A handler gets the clicked object alone.
  Run("lb:AddClick(ok, function(...) note('ok handler', select('#', ...), (...).name) end)");
  click(ok);
  EXPECT_EQ(TakeLog(), Log{"ok handler 1 Ok"});
  // Empty arguments do nothing.
  EXPECT_EQ(error("lb:AddClick(nil, function() end) lb:AddClick(cancel, nil) lb:RemoveClick(nil)"), "");
  EXPECT_EQ(listeners(cancel), 0u);

  // A second button of the same name cannot have a handler: an error, nothing added to it.
  EXPECT_NE(error("lb:AddClick(ok2, function() note('ok2') end)").find("registered under the name 'Ok' already"),
            std::string::npos);
  EXPECT_EQ(listeners(ok2), 0u);

  // An object without a button: an error, after the handler was entered in the registry.
  EXPECT_NE(error("lb:AddClick(plain, function() end)").find("'Plain' has no Button"), std::string::npos);
  GameObject* plainButton = button("Plain");
  vm_->SetGlobal("plainButton", plainButton);
  EXPECT_NE(error("lb:AddClick(plainButton, function() end)").find("already"), std::string::npos);
  EXPECT_NE(error("lb:RemoveClick(plain)").find("has no Button"), std::string::npos);
  // The removal above reached the registry before the error: the name is free again.
  EXPECT_EQ(error("lb:AddClick(plainButton, function() note('plain') end)"), "");

  // RemoveClick of a button never registered still removes all of its listeners.
  cancel->GetComponent<engine::Button>()->onClick()->AddListener([] {});
  Run("lb:RemoveClick(cancel)");
  EXPECT_EQ(listeners(cancel), 0u);

  // ClearClick releases the handlers; the listeners stay and call nothing.
  const size_t refs = vm_->ReferenceCount();
  Run("lb:ClearClick()");
  EXPECT_EQ(vm_->ReferenceCount(), refs - 2);
  EXPECT_EQ(listeners(ok), 1u);
  click(ok);
  click(plainButton);
  EXPECT_EQ(TakeLog(), Log{});
  // The table's own OnClick is another path: OnClickEvent with the clicked object.
  lb->OnClickEvent(ok);
  EXPECT_EQ(TakeLog(), Log{"table OnClick 1"});
}

TEST_F(LuaBehaviourTest, DestructionCallsOnDestroyThenReleasesTheHandlers) {
  Run(R"(
    T = { OnDestroy = function(self) note('OnDestroy'); okButton.onClick:Invoke() end }
    U = { OnDestroy = function(self) error('fails while going') end }
  )");
  GameObject* ok = GameObject::Create("Ok");
  ok->AddComponent<engine::Button>();
  vm_->SetGlobal("okButton", ok->GetComponent<engine::Button>());
  LuaBehaviour* lb = Attach("Panel", "T");
  vm_->SetGlobal("lb", lb);
  vm_->SetGlobal("ok", ok);
  Run("lb:AddClick(ok, function() note('clicked') end)");
  const size_t refs = vm_->ReferenceCount();
  engine::DestroyImmediate(lb);
  // OnDestroy ran while the handler was still registered; then it was released.
  EXPECT_EQ(TakeLog(), (Log{"OnDestroy", "clicked"}));
  EXPECT_LT(vm_->ReferenceCount(), refs);
  ok->GetComponent<engine::Button>()->onClick()->Invoke();
  EXPECT_EQ(TakeLog(), Log{});

  // A failing OnDestroy still releases everything.
  LuaBehaviour* lb2 = Attach("Panel2", "U");
  vm_->SetGlobal("lb2", lb2);
  Run("lb2:AddClick(ok, function() note('clicked again') end)");
  LogCapture log;
  engine::Destroy(lb2->gameObject());
  Frame();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "fails while going"));
  ok->GetComponent<engine::Button>()->onClick()->Invoke();
  EXPECT_EQ(TakeLog(), Log{});
}

TEST_F(LuaBehaviourTest, TablesOfAClosedMachineTakeNoCalls) {
  Run(kEverything);
  LuaBehaviour* lb = Attach("Thing", "T");
  TakeLog();
  host_->Restart();
  vm_ = host_->lua.get();
  Run(R"(
    log = {}
    Thing = { Start = function() log[#log + 1] = "new Start" end, OnDestroy = function() log[#log + 1] = "new OnDestroy" end }
  )");
  LogCapture errors;
  Frame();
  lb->OnClick();
  engine::DestroyImmediate(lb->gameObject());
  EXPECT_EQ(Run("return #log").at(0).AsNumber(), 0);
  EXPECT_FALSE(errors.Contains(LogLevel::Error, ""));
}

TEST_F(LuaBehaviourTest, ScriptsReachTheMembersByName) {
  Run("T = { Awake = function() note('Awake') end } U = {}");
  GameObject* go = GameObject::Create("Thing");
  vm_->SetGlobal("go", go);
  Run(R"(
    lb = go:AddComponent("LuaBehaviour")
    lb:OnInit(T, "")
    note(lb:getLuaScript() == T, lb.luaTableObject == T, LuaBehaviour.initialize)
    lb.luaTableObject = U
    note(lb:getLuaScript() == U)
    lb:setLuaScript(T)
    note(lb.luaTableObject == T, lb.gameObject.name, lb.enabled)
    LuaBehaviour.initialize = false
  )");
  EXPECT_EQ(TakeLog(), (Log{"Awake", "true true true", "true", "true Thing true"}));
  EXPECT_FALSE(LuaBehaviour::initialize);
}

TEST_F(LuaBehaviourTest, WithoutTheScriptHostOnInitBindsNothing) {
  Run("T = { Awake = function() note('Awake') end, Update = function() note('Update') end }");
  script::TableRef t = Table("T");
  AppFacade::Instance()->RemoveManager(ManagerName::Lua);
  LuaBehaviour* lb = UtilScene::AddLuaScript(GameObject::Create("Thing"), t);
  // Awake is generic and the table is set; the functions were not read, and no keys were set.
  EXPECT_EQ(TakeLog(), Log{"Awake"});
  EXPECT_TRUE(Run("return T.gameObject == nil").at(0).AsBool());
  EXPECT_TRUE(lb->luaTableObject.valid());
}

}  // namespace
