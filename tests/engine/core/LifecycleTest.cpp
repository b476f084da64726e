/*
 * Records component lifecycle hooks as strings in one shared list and compares that list with the
 * expected order. Each scenario builds objects, steps the player loop by hand and may push a
 * marker such as "--activate", so that the result shows what happened before and after an action.
 * Because the list is shared, the fixture resets the process state and empties the list before
 * each test. The later tests use the same fixture for handles to destroyed objects, component
 * lookup, passes over many behaviours and fixed steps under scaled time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

// Kept at namespace scope because the scenario lambdas capture nothing and still have to push
// their markers here.
std::vector<std::string> events;

// Records every lifecycle call as "name:Hook".
class Probe : public Behaviour {
 public:
  // Optional action run after the Update record is pushed, so hooks it triggers appear behind that
  // record.
  std::function<void(Probe&)> onUpdate;
  void Awake() override { events.push_back(name() + ":Awake"); }
  void OnEnable() override { events.push_back(name() + ":OnEnable"); }
  void Start() override { events.push_back(name() + ":Start"); }
  void Update() override {
    events.push_back(name() + ":Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { events.push_back(name() + ":LateUpdate"); }
  void OnDisable() override { events.push_back(name() + ":OnDisable"); }
  void OnDestroy() override { events.push_back(name() + ":OnDestroy"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  // The list is cleared after the reset, so hooks that run while old objects are torn down cannot
  // leak into the next expectation.
  void SetUp() override {
    engine::ProcessState::ResetAll();
    events.clear();
  }
  void TearDown() override { engine::ProcessState::ResetAll(); }
};

// One row of the scenario table. The objects are built inside run, which the test body calls after
// SetUp; building them with the table would put them before the reset.
struct Scenario {
  const char* name;
  std::function<void()> run;
  std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of its raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class LifecycleScenarios : public LifecycleTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(LifecycleScenarios, CallsHooksInOrder) {
  GetParam().run();
  EXPECT_EQ(events, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, LifecycleScenarios,
    ::testing::Values(
        Scenario{"AddedToActiveObject",
                 [] {
                   GameObject::Create("a")->AddComponent<Probe>();
                   Player::Step(0.01f);
                 },
                 {"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}},
        Scenario{"AddedToInactiveObjectWaitsForActivation",
                 [] {
                   auto* go = GameObject::Create("a");
                   // The object is made inactive before the component is added; the other way
                   // round, Awake and OnEnable would be recorded at once.
                   go->SetActive(false);
                   go->AddComponent<Probe>();
                   Player::Step(0.01f);
                   // The marker comes first in the expected list, which proves that neither
                   // AddComponent nor the step above called a hook.
                   events.push_back("--activate");
                   go->SetActive(true);
                   Player::Step(0.01f);
                 },
                 {"--activate", "a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}},
        Scenario{"InactiveParentHoldsBackChild",
                 [] {
                   auto* parent = GameObject::Create("p");
                   parent->SetActive(false);
                   auto* child = GameObject::Create("c");
                   child->transform()->SetParent(parent->transform());
                   child->AddComponent<Probe>();
                   events.push_back("--activate");
                   // No frame is stepped here, so Awake and OnEnable must come from SetActive
                   // itself, reaching the child through its parent. Start is absent because it
                   // waits for a frame.
                   parent->SetActive(true);
                 },
                 {"--activate", "c:Awake", "c:OnEnable"}},
        Scenario{"DisableAndEnable",
                 [] {
                   auto* p = GameObject::Create("a")->AddComponent<Probe>();
                   Player::Step(0.01f);
                   // Drops the hooks of the first frame, so the expected list shows that enabling
                   // again repeats neither Awake nor Start.
                   events.clear();
                   p->set_enabled(false);
                   // A frame spent disabled: nothing may appear between OnDisable and OnEnable.
                   Player::Step(0.01f);
                   p->set_enabled(true);
                   Player::Step(0.01f);
                 },
                 {"a:OnDisable", "a:OnEnable", "a:Update", "a:LateUpdate"}},
        Scenario{"StartWaitsUntilFirstEnabledFrame",
                 [] {
                   auto* go = GameObject::Create("a");
                   auto* p = go->AddComponent<Probe>();
                   // Awake and OnEnable have already run inside AddComponent, so disabling now
                   // adds OnDisable, while Start is still owed and comes only after "--enable".
                   p->set_enabled(false);
                   Player::Step(0.01f);
                   events.push_back("--enable");
                   p->set_enabled(true);
                   Player::Step(0.01f);
                 },
                 {"a:Awake", "a:OnEnable", "a:OnDisable", "--enable", "a:OnEnable", "a:Start", "a:Update",
                  "a:LateUpdate"}},
        Scenario{"DestroyDuringUpdateTakesEffectAtFrameEnd",
                 [] {
                   auto* p = GameObject::Create("a")->AddComponent<Probe>();
                   // The destroy request is made in the middle of the frame, yet LateUpdate still
                   // runs before OnDisable and OnDestroy. The second step shows that nothing is
                   // called afterwards.
                   p->onUpdate = [](Probe& self) { Destroy(self.gameObject()); };
                   Player::Step(0.01f);
                   Player::Step(0.01f);
                 },
                 {"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"}},
        Scenario{"DestroyImmediateOfOneComponent",
                 [] {
                   auto* go = GameObject::Create("a");
                   auto* p = go->AddComponent<Probe>();
                   // Both closing hooks run inside this call. The step that follows would record
                   // Start if the component were still known to the loop.
                   DestroyImmediate(p);
                   Player::Step(0.01f);
                 },
                 {"a:Awake", "a:OnEnable", "a:OnDisable", "a:OnDestroy"}},
        Scenario{"DestroyingParentDisablesChildrenThenDestroysThem",
                 [] {
                   auto* parent = GameObject::Create("p");
                   parent->AddComponent<Probe>();
                   auto* child = GameObject::Create("c");
                   child->transform()->SetParent(parent->transform());
                   child->AddComponent<Probe>();
                   events.clear();
                   // The hooks run in two rounds over the hierarchy, parent first in each: every
                   // OnDisable comes before the first OnDestroy, so no OnDestroy sees a child that
                   // is still enabled.
                   DestroyImmediate(parent);
                 },
                 {"p:OnDisable", "c:OnDisable", "p:OnDestroy", "c:OnDestroy"}},
        Scenario{"NeverActiveObjectGetsNoOnDestroy",
                 [] {
                   auto* go = GameObject::Create("a");
                   go->SetActive(false);
                   go->AddComponent<Probe>();
                   // The component never got Awake, so it gets no OnDestroy either and the list
                   // stays empty.
                   DestroyImmediate(go);
                 },
                 {}}));

TEST_F(LifecycleTest, DestroyedObjectReadsEmptyThroughEveryReference) {
  auto* go = GameObject::Create("a");
  auto* p = go->AddComponent<Probe>();
  // Handles to the object, a component and its transform are taken while all are alive; one
  // Destroy of the object must empty all three.
  Ref<GameObject> rg(go);
  Ref<Behaviour> rb(p);
  Ref<Transform> rt(go->transform());
  Destroy(go);
  EXPECT_TRUE(rg) << "deferred until the end of the frame";
  Player::Step(0.01f);
  EXPECT_FALSE(rg);
  EXPECT_FALSE(rb);
  EXPECT_FALSE(rt);
  // A new object reusing the slot is not reachable through the old handle.
  auto* other = GameObject::Create("b");
  EXPECT_FALSE(rg);
  EXPECT_TRUE(Ref<GameObject>(other));
  // Only "b" is counted, so the destroyed object no longer takes up a place in the world.
  EXPECT_EQ(World::Instance().objectCount(), 1u);
}

TEST_F(LifecycleTest, ComponentLookupByClassAndName) {
  auto* go = GameObject::Create("a");
  auto* p = go->AddComponent<Probe>();
  EXPECT_EQ(go->GetComponent<Probe>(), p);
  // A lookup by base class also finds a component of a derived class.
  EXPECT_EQ(go->GetComponent<Behaviour>(), p);
  EXPECT_EQ(go->GetComponent("Transform"), go->transform());
  EXPECT_EQ(go->GetComponent("NoSuchThing"), nullptr);
  // The capture has to exist before the failing call, since the test reads the error from it.
  LogCapture log;
  EXPECT_EQ(go->AddComponent("NoSuchThing"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "NoSuchThing"));
}

// The passes look at eight behaviours at a time where none takes part: the calls are still
// exactly those of the runnable behaviours that take part, in order, across and within groups
// of eight and in the tail, with one disabled by an earlier one's Update in the same pass.
TEST_F(LifecycleTest, PassesCallExactlyTheRunnableBehavioursThatTakePartInOrder) {
  class Hooked : public Behaviour {
   public:
    std::function<void()> onUpdate;
    // Lets the test choose from outside which passes this behaviour takes part in; 0 means none.
    void Take(uint8_t hooks) { SetHooks(hooks); }
    void Update() override {
      events.push_back(name() + ":Update");
      if (onUpdate) onUpdate();
    }
    void LateUpdate() override { events.push_back(name() + ":LateUpdate"); }
  };
  std::vector<Hooked*> all;
  // Twenty behaviours make two full groups of eight (0 to 7 and 8 to 15) and a tail of four (16 to
  // 19).
  for (int i = 0; i < 20; ++i) {
    all.push_back(GameObject::Create("o" + std::to_string(i))->AddComponent<Hooked>());
    all.back()->Take(0);
  }
  // The picks cover the first and last place of a group or tail as well as places inside: 0 and 3,
  // then 9, 10, 12 and 15, then 16 and 19.
  for (int i : {0, 3, 9, 10, 12, 15, 16, 19}) all[static_cast<size_t>(i)]->Take(Behaviour::kUpdate);
  all[7]->Take(Behaviour::kLateUpdate);
  // This one takes part in Update but is not runnable, so "o3" must be missing from the result.
  all[3]->set_enabled(false);
  Player::Step(0.016f);  // Start
  // o12 comes later in the same group as o10, so a group's runnable members cannot be settled once
  // before the calls begin; o12 has to be left out although it was enabled when the pass started.
  all[10]->onUpdate = [&] { all[12]->set_enabled(false); };
  events.clear();
  Player::Step(0.016f);
  EXPECT_EQ(events, (std::vector<std::string>{"o0:Update", "o9:Update", "o10:Update", "o15:Update", "o16:Update",
                                              "o19:Update", "o7:LateUpdate"}));
}

TEST_F(LifecycleTest, FixedStepsFollowScaledTime) {
  int fixed = 0;
  class Fixed : public Behaviour {
   public:
    // Must be set before the first step, because FixedUpdate dereferences it unchecked.
    int* n = nullptr;
    void FixedUpdate() override { ++*n; }
  };
  auto* f = GameObject::Create("f")->AddComponent<Fixed>();
  f->n = &fixed;
  Player::Step(0.1f);  // Start happens this frame, then five 0.02 s steps
  EXPECT_EQ(fixed, 5);
  Time::set_timeScale(0.5f);
  Player::Step(0.1f);
  EXPECT_EQ(fixed, 7);  // 0.05 s of scaled time: two steps, 0.01 carried
  EXPECT_EQ(Time::frameCount(), 2);
  // Scaled time is 0.1 + 0.05 and unscaled time 0.1 + 0.1; the fixed steps add no frames to the
  // count.
  EXPECT_NEAR(Time::time(), 0.15, 1e-6);
  EXPECT_NEAR(Time::unscaledTime(), 0.2, 1e-6);
}

}  // namespace
