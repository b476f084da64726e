// The event scripts: which texts count as numbers, and the four reactions on a target, reached
// through a cutscene's events.
#include <limits>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Log.h"
#include "framework/cutscene/CreateCube.h"
#include "framework/cutscene/EventAnyThing.h"
#include "framework/cutscene/Event_Animator.h"
#include "framework/cutscene/Event_Hide.h"
#include "tests/framework/cutscene/CutsceneFixture.h"

using engine::GameObject;

namespace {

// Hands the text's bytes to the decoder as a span that does not own them, so `json` only has to
// outlive the call. The caller owns the returned controller.
std::unique_ptr<engine::AnimatorController> Machine(const std::string& json) {
  return engine::AnimatorController::Decode(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(json.data()), json.size()), "Machine");
}

class EventScriptTest : public CutsceneFixture {
 protected:
  void SetUp() override {
    CutsceneFixture::SetUp();
    // The three parameters start at 0, the value the tests read when no event has written one.
    // "Speed" must stay undeclared here, since the Event_Animator test needs a name this machine
    // does not know.
    machine_ = Machine(R"({"parameters": {"Action": 0, "Move": 0, "State": 0}, "states": ["Idle"]})");
  }
  // Fires `id` at `target` through a cutscene event, as a cutscene would.
  static void Fire(GameObject* target, const std::string& id) { Event(0, id, target)->Play(); }

  // Puts an Animator beside the event script, on the same object. The controller goes in as a raw
  // pointer, so `machine_` has to stay alive as long as an animator uses it.
  engine::Animator* Animated(GameObject* go) {
    auto* a = go->AddComponent<engine::Animator>();
    a->set_controller(machine_.get());
    return a;
  }

  std::unique_ptr<engine::AnimatorController> machine_;
};

TEST_F(EventScriptTest, WhichTextsAreNumbers) {
  struct Case {
    const char* text;
    bool number;
    int value;
  };
  // One optional sign and decimal digits within the 32-bit range count as a number: 2147483647
  // passes and 2147483648 does not. Leading zeros do not mean octal, and blanks on either side are
  // refused.
  const Case cases[] = {
      {"3", true, 3},           {"-1", true, -1},           {"+7", true, 7},
      {"007", true, 7},         {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0}, {"-2147483649", false, 0},  {"99999999999", false, 0},
      {"", false, 0},           {"-", false, 0},            {"+", false, 0},
      {"1.5", false, 0},        {" 4", false, 0},           {"4 ", false, 0},
      {"0x10", false, 0},       {"--1", false, 0},          {"show", false, 0},
      {"\xd9\xa3", false, 0},  // an Arabic-Indic digit is no decimal digit here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EventAnyThing::IsInt(c.text), c.number) << '"' << c.text << '"';
    EXPECT_EQ(Event_Animator::IsInt(c.text), c.number) << '"' << c.text << '"';
    // The 0 in the refused rows is a filler and is not compared, because ToInt is tried only on
    // texts that IsInt accepts.
    if (c.number) {
      EXPECT_EQ(EventAnyThing::ToInt(c.text), c.value) << c.text;
    }
  }
}

TEST_F(EventScriptTest, EventAnyThingReactsToNumbersShowAndHide) {
  GameObject* go = GameObject::Create("Prop");
  go->AddComponent<EventAnyThing>();
  engine::Animator* anim = Animated(go);
  struct Step {
    const char* text;
    int action;
    bool active;
  };
  // The rows share one object, so each expects what earlier rows left behind. "+7" sets Action to
  // 7, which no later row changes; "HIDE" then switches the object off, lower-case "show" leaves
  // it off, and "SHOW" switches it on. Reordering the rows changes the expected values.
  const Step steps[] = {
      {"3", 3, true},     {"-1", -1, true},  {"+7", 7, true},  {"HIDE", 7, false}, {"hide", 7, false},
      {"show", 7, false}, {"SHOW", 7, true}, {"", 7, true},    {"-", 7, true},     {"99999999999", 7, true},
  };
  for (const Step& s : steps) {
    Fire(go, s.text);
    EXPECT_EQ(anim->GetInteger("Action"), s.action) << '"' << s.text << '"';
    EXPECT_EQ(go->activeSelf(), s.active) << '"' << s.text << '"';
  }
  // Without a state machine numbers are ignored.
  GameObject* plain = GameObject::Create("Plain");
  // This object has no Animator, so the valid number "5" has nowhere to go and must not log
  // anything either.
  plain->AddComponent<EventAnyThing>();
  engine::LogCapture log;
  Fire(plain, "5");
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(EventScriptTest, EventAnimatorSetsItsParameterAndMove) {
  GameObject* go = GameObject::Create("Hero");
  auto* ev = go->AddComponent<Event_Animator>();
  engine::Animator* anim = Animated(go);
  EXPECT_EQ(ev->action, "Action");
  // Redirects the script from its default parameter to "State"; the check after the loop that
  // Action is still 0 shows that the default is no longer written.
  ev->action = "State";
  struct Step {
    const char* text;
    int state, move;
  };
  // A number goes into State, while Move ends at 1 for 2 and at 0 for 5. "x" and "" are no
  // numbers, so both parameters keep what "+2" gave them.
  const Step steps[] = {{"2", 2, 1}, {"5", 5, 0}, {"+2", 2, 1}, {"x", 2, 1}, {"", 2, 1}};
  for (const Step& s : steps) {
    Fire(go, s.text);
    EXPECT_EQ(anim->GetInteger("State"), s.state) << s.text;
    EXPECT_EQ(anim->GetInteger("Move"), s.move) << s.text;
  }
  EXPECT_EQ(anim->GetInteger("Action"), 0);
  // A parameter the machine does not declare: a warning, nothing set.
  ev->action = "Speed";
  engine::LogCapture log;
  Fire(go, "4");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "'Speed'"));
  // Move stood at 1 after the last step, so reading 0 here means the event still wrote Move
  // although its own parameter is unknown to the machine.
  EXPECT_EQ(anim->GetInteger("Move"), 0);
}

TEST_F(EventScriptTest, EventHideAndSeveralScriptsOnOneTarget) {
  GameObject* go = GameObject::Create("Door");
  go->AddComponent<Event_Hide>();
  Fire(go, "SHOW");
  EXPECT_TRUE(go->activeSelf());
  Fire(go, "HIDE");
  EXPECT_FALSE(go->activeSelf());
  // A hidden target still gets events: SHOW on an EventAnyThing beside it brings it back.
  go->AddComponent<EventAnyThing>();
  Fire(go, "SHOW");
  EXPECT_TRUE(go->activeSelf());
  // Both scripts on the door now receive the same text, and the door must end up hidden whichever
  // of them acts first.
  Fire(go, "HIDE");
  EXPECT_FALSE(go->activeSelf());
  // A disabled event script is called too: the cutscene calls them directly.
  go->GetComponent<EventAnyThing>()->set_enabled(false);
  Fire(go, "SHOW");
  EXPECT_TRUE(go->activeSelf());
}

TEST_F(EventScriptTest, CreateCubeCopiesItsTemplateOnEveryEvent) {
  GameObject* templ = GameObject::Create("Cube");
  templ->transform()->set_position({5, 5, 5});
  templ->transform()->set_localScale({2, 2, 2});
  templ->transform()->set_rotation(engine::Quaternion::Euler(0, 90, 0));
  GameObject* spawner = GameObject::Create("Spawner");
  spawner->transform()->set_position({1, 0, 0});
  spawner->transform()->set_localScale({0.5f, 0.5f, 0.5f});
  auto* cc = spawner->AddComponent<CreateCube>();
  {
    engine::LogCapture log;
    // With no prefab set, an event logs an error and adds no child.
    Fire(spawner, "x");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "CreateCube"));
    EXPECT_EQ(spawner->transform()->childCount(), 0);
  }
  cc->prefab = templ;
  // The text plays no part here: each of the three events, the empty one included, adds one copy
  // under the spawner.
  for (const char* text : {"", "1", "anything"}) Fire(spawner, text);
  ASSERT_EQ(spawner->transform()->childCount(), 3);
  for (engine::Transform* copy : spawner->transform()->children()) {
    EXPECT_EQ(copy->gameObject()->name(), "Cube(Clone)");
    // A copy takes its position from the spawner, not the template's {5, 5, 5}, but keeps the
    // template's rotation and world size. Under a parent scaled by 0.5 that needs a local scale of
    // 4, as 4 x 0.5 = 2.
    ExpectNear(copy->position(), {1, 0, 0});
    ExpectNear(copy->lossyScale(), {2, 2, 2}, 1e-4f, "world scale kept");
    EXPECT_TRUE(copy->rotation() == engine::Quaternion::Euler(0, 90, 0));
  }
}

}  // namespace
