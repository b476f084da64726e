// The engine API as scripts see it: scene objects, transforms, components, time, screen,
// application and logging.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "script/ClassBuilder.h"
#include "script/LuaState.h"
#include "tests/script/ScriptTestUtil.h"

using scripttest::Eval;
using scripttest::EvalBool;
using scripttest::EvalNumber;
using scripttest::EvalString;
using scripttest::ScriptError;

namespace enginetest {
// A component that exists only for these tests, registered with the engine and the scripts.
class Marker : public engine::Behaviour {
 public:
  // Set from Lua and read back through the C++ pointer in ComponentsByTypeName, so the test can
  // tell that both sides hold the same component.
  int hits = 0;
};
// Makes the type known by name: scripts ask for plain 'Marker', without the namespace.
HOSTWERK_COMPONENT(Marker, engine::Behaviour);
}  // namespace enginetest

// Binds only hits. The enabled, gameObject and GetComponent that the tests use on a Marker are not
// bound here, so they have to come through its base class.
HOSTWERK_WRAP(enginetest::Marker) {
  cls.field("hits", &enginetest::Marker::hits);
}

namespace {

// The engine's state belongs to the process, not to a test, so it is reset on both sides of each
// one. The machine is a member: it is built before SetUp runs and destroyed after TearDown, so the
// last reset happens while the Lua state still exists.
class EngineApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
  }
  void TearDown() override {
    engine::ProcessState::ResetAll();
  }
  script::LuaState vm;
};

// Each change made in Lua is checked on the C++ object and the other way round, which shows that
// scripts work on the engine's object and not on a copy.
TEST_F(EngineApiTest, GameObjectsAreMadeFoundAndChanged) {
  Eval(vm, R"(
    local go = GameObject.New('Hero')
    go.tag = 'Player'
    go.layer = 5
    made = go
  )");
  engine::GameObject* hero = engine::GameObject::Find("Hero");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->tag(), "Player");
  EXPECT_EQ(hero->layer(), 5);
  // rawequal skips any __eq metamethod, so this passes only if Find hands back the very same Lua
  // value that New returned, not merely one that compares equal.
  EXPECT_TRUE(EvalBool(vm, "return rawequal(GameObject.Find('Hero'), made)"));
  EXPECT_EQ(EvalString(vm, "return GameObject.New().name"), "New Game Object");
  EXPECT_TRUE(EvalBool(vm, "return GameObject.Find('Nobody') == nil"));
  Eval(vm, "made.name = 'Renamed'");
  EXPECT_EQ(hero->name(), "Renamed");
  EXPECT_TRUE(EvalBool(vm, "return made:CompareTag('Player') and made.transform.gameObject == made"));
  EXPECT_EQ(EvalNumber(vm, "return made:GetInstanceID()"), hero->GetInstanceID());
  // Only the hero was given the tag; the unnamed object made above was not, so the list has one
  // entry.
  EXPECT_EQ(EvalNumber(vm, "return #GameObject.FindGameObjectsWithTag('Player')"), 1);
}

// Switching the parent off leaves the child's own flag alone: activeSelf stays true while
// activeInHierarchy, which also depends on the ancestors, turns false.
TEST_F(EngineApiTest, ActiveStateFollowsTheHierarchy) {
  Eval(vm, R"(
    parent = GameObject.New('parent')
    child = GameObject.New('child')
    child.transform:SetParent(parent.transform)
    parent:SetActive(false)
  )");
  EXPECT_FALSE(EvalBool(vm, "return parent.activeSelf"));
  EXPECT_TRUE(EvalBool(vm, "return child.activeSelf"));
  EXPECT_FALSE(EvalBool(vm, "return child.activeInHierarchy"));
  EXPECT_NE(ScriptError(vm, "child.activeSelf = false").find("GameObject.activeSelf is read-only"),
            std::string::npos);
}

TEST_F(EngineApiTest, DestroyAtTheEndOfTheFrameAndAtOnce) {
  // The two calls differ in time: b is gone as soon as the script returns, while a is only marked
  // and stays usable until the frame ends.
  Eval(vm, "a = GameObject.New('a') b = GameObject.New('b') GameObject.Destroy(a) Object.DestroyImmediate(b)");
  EXPECT_TRUE(EvalBool(vm, "return IsNull(b) and not IsNull(a)"));
  engine::Player::Step(0.02f);
  EXPECT_TRUE(EvalBool(vm, "return IsNull(a)"));
  // The message names the class the member is reached through (Object) and then the type of the
  // dead object (GameObject), so a change in where name is bound would change this text.
  EXPECT_EQ(ScriptError(vm, "return a.name"), "Object.name: attempt to use a destroyed GameObject");
  Eval(vm, "GameObject.Destroy(a) GameObject.Destroy(nil)");  // nothing left to destroy
}

TEST_F(EngineApiTest, InstantiateClonesUnderAParent) {
  // Three call forms are covered: with a parent, with nothing else, and with a position and
  // rotation.
  Eval(vm, R"(
    template = GameObject.New('Enemy')
    template.transform.localPosition = Vector3.New(1, 2, 3)
    holder = GameObject.New('Holder')
    copy = GameObject.Instantiate(template, holder.transform)
    loose = Object.Instantiate(template)
    placed = GameObject.Instantiate(template, Vector3.New(7, 0, 0), Quaternion.identity)
  )");
  EXPECT_EQ(EvalString(vm, "return copy.name"), "Enemy(Clone)");
  EXPECT_TRUE(EvalBool(vm, "return copy.transform.parent == holder.transform"));
  // The clone keeps the template's local placement of (1, 2, 3) beneath its new parent.
  EXPECT_EQ(EvalNumber(vm, "return copy.transform.localPosition.z"), 3);
  EXPECT_TRUE(EvalBool(vm, "return loose.transform.parent == nil"));
  // The position passed in replaces the template's own, so x is 7 and not 1.
  EXPECT_EQ(EvalNumber(vm, "return placed.transform.position.x"), 7);
  // ScriptError gives "<no error>" when the script succeeds, so this asks only that nil is
  // refused, whatever the wording.
  EXPECT_NE(ScriptError(vm, "GameObject.Instantiate(nil)"), "<no error>");
}

TEST_F(EngineApiTest, ComponentsByTypeName) {
  Eval(vm, R"(
    root = GameObject.New('root')
    kid = GameObject.New('kid')
    kid.transform.parent = root.transform
    m = root:AddComponent('Marker')
    kid:AddComponent('Marker')
  )");
  EXPECT_EQ(EvalString(vm, "return tostring(m)"), "root (Marker)");
  EXPECT_TRUE(EvalBool(vm, "return rawequal(root:GetComponent('Marker'), m)"));
  EXPECT_TRUE(EvalBool(vm, "return m.enabled and m.gameObject == root"));
  Eval(vm, "m.hits = 4 m.enabled = false");
  auto* marker = engine::GameObject::Find("root")->GetComponent<enginetest::Marker>();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->hits, 4);
  EXPECT_FALSE(marker->enabled());
  // The search includes the object it starts from: one Marker on root and one on kid make 2. The
  // one on root was disabled just above and is still counted.
  EXPECT_EQ(EvalNumber(vm, "return #root:GetComponentsInChildren('Marker')"), 2);
  // An unknown type name gives nil from both calls and raises no error, so a script has to check
  // the result of AddComponent too.
  EXPECT_TRUE(EvalBool(vm, "return root:GetComponent('Nothing') == nil and root:AddComponent('Nothing') == nil"));
  // Asking a component for a component looks on the game object it sits on, and the transform is
  // found that way like the others.
  EXPECT_TRUE(EvalBool(vm, "return rawequal(m:GetComponent('Transform'), root.transform)"));
}

TEST_F(EngineApiTest, TransformsPlaceAndParent) {
  Eval(vm, R"(
    p = GameObject.New('p').transform
    c = GameObject.New('c').transform
    p.localPosition = Vector3.New(10, 0, 0)
    c.localPosition = Vector3.New(1, 0, 0)
    c:SetParent(p, false)
  )");
  // Passing false keeps the local x of 1, so the world x becomes 10 + 1 = 11.
  EXPECT_EQ(EvalNumber(vm, "return c.position.x"), 11);  // the local placement was kept
  EXPECT_EQ(EvalNumber(vm, "return p.childCount"), 1);
  // Child indices start at 0, as in the engine and unlike Lua lists. An index past the end gives
  // nil, not an error.
  EXPECT_TRUE(EvalBool(vm, "return p:GetChild(0) == c and p:GetChild(1) == nil"));
  EXPECT_TRUE(EvalBool(vm, "return p:Find('c') == c and c.parent == p and c.root == p"));
  Eval(vm, "c:SetParent(nil)");  // keeps the world placement by default
  // Detached, the child has no parent offset left, so the kept world x of 11 is now its local x.
  EXPECT_EQ(EvalNumber(vm, "return c.localPosition.x"), 11);
  Eval(vm, "c.localEulerAngles = Vector3.New(0, 90, 0)");
  // A quarter turn about y swings forward from (0, 0, 1) to (1, 0, 0). The angle goes through
  // float trigonometry, hence the tolerance.
  EXPECT_NEAR(EvalNumber(vm, "return c.forward.x"), 1, 1e-5);
  EXPECT_NEAR(EvalNumber(vm, "return c.rotation.eulerAngles.y"), 90, 1e-3);
  Eval(vm, "c.localScale = Vector3.New(2, 2, 2) c:Translate(Vector3.New(0, 1, 0))");
  // The scale gives 2 and the move gives 1. The turn about y leaves the y direction as it was, and
  // the move is not multiplied by the new scale, which would make the sum 4.
  EXPECT_EQ(EvalNumber(vm, "return c.localScale.y + c.localPosition.y"), 3);
}

TEST_F(EngineApiTest, TimeScreenAndApplication) {
  engine::Player::StepFrames(2, 0.1f);
  // Lua holds numbers as doubles, and 0.1f widened to a double is not exactly 0.1. The 0.5 used
  // for timeScale below has no such error and can be compared exactly.
  EXPECT_NEAR(EvalNumber(vm, "return Time.deltaTime"), 0.1, 1e-6);
  EXPECT_EQ(EvalNumber(vm, "return Time.frameCount"), engine::Time::frameCount());
  Eval(vm, "Time.timeScale = 0.5");
  EXPECT_EQ(engine::Time::timeScale(), 0.5f);
  engine::Time::set_timeScale(1);
  EXPECT_EQ(EvalNumber(vm, "return Screen.width"), engine::Screen::width());
  EXPECT_NE(ScriptError(vm, "Screen.width = 3").find("Screen.width is read-only"), std::string::npos);

  EXPECT_TRUE(EvalBool(vm, "return Application.platform == RuntimePlatform.LinuxPlayer"));
  EXPECT_EQ(EvalString(vm, "return Application.persistentDataPath"), engine::Application::persistentDataPath());
  Eval(vm, "Application.targetFrameRate = 30");
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);
  engine::Application::set_targetFrameRate(-1);
  // Quit only records the request and the exit code; the process goes on, which is why both can be
  // checked afterwards.
  Eval(vm, "Application.Quit(3)");
  EXPECT_TRUE(engine::Application::quitRequested());
  EXPECT_EQ(engine::Application::exitCode(), 3);
}

TEST_F(EngineApiTest, LoggingGoesToTheEngineLog) {
  // Has to exist before the script runs, or the lines below would be logged without being
  // captured.
  engine::LogCapture log;
  Eval(vm, R"(
    print('a', 1, nil, true)
    Debug.Log('info line')
    Debug.LogWarning('warn line')
    Debug.LogError({})
  )");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "a\t1\tnil\ttrue"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "info line"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "warn line"));
  // The text of a table ends in an address that differs from run to run, so only its start is
  // compared.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "table: "));
}

}  // namespace
