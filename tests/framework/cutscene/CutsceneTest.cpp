// The cutscene player: its timeline as the notifications the scripts' sendMsg gets frame by
// frame, its actions, a script's Play and Stop, handlers that fail or stop it, and the script
// host being away.
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/tween/PositionTween.h"
#include "engine/tween/RotationTween.h"
#include "framework/cutscene/CutsceneEventScript.h"
#include "framework/cutscene/EventAnyThing.h"
#include "framework/cutscene/FollowCurve.h"
#include "tests/framework/cutscene/CutsceneFixture.h"

using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// A quarter has an exact binary form, so the summed clock hits times such as 0.5 and 0.75 exactly
// and rounding cannot delay an event by a frame.
constexpr float kFrame = 0.25f;  // below the engine's longest frame

class CutsceneTest : public CutsceneFixture {
 protected:
  // The fields may be set after AddComponent because playing starts on the first frame, not when
  // the component is added. The scriptName is the word that follows CUTSCENE_START in the notes.
  Cutscene* MakeCutscene(float totalTime, bool playOnStart = true) {
    GameObject* go = GameObject::Create("Scene");
    auto* c = go->AddComponent<Cutscene>();
    c->totalTime = totalTime;
    c->playOnStart = playOnStart;
    c->scriptName = "intro";
    return c;
  }
  // Frames of kFrame seconds, and what sendMsg heard in each.
  std::vector<Notes> Frames(int n) {
    // The list is taken after each step, so notes written before the call land in the first entry;
    // take them beforehand if they should not.
    std::vector<Notes> out;
    for (int i = 0; i < n; ++i) {
      engine::Player::Step(kFrame);
      out.push_back(TakeNotes());
    }
    return out;
  }
};

// An event script that notes what it gets in the scripts' list, to order it among the notes.
class NotingScript : public CutsceneEventScript {
 public:
  // Set this before an event can reach the script: calling an empty std::function throws.
  std::function<void(const std::string&)> note;
  void OnEvent(const std::string& id) override { note("script " + id); }
};

// Each case changes a cutscene before its first frame and lists the notes expected per frame; the
// length of that list is also the number of frames played. Trailing empty entries check that
// nothing more is sent.
TEST_F(CutsceneTest, TimelineNotificationsFrameByFrame) {
  struct Case {
    const char* what;
    std::function<void(Cutscene&)> setup;
    std::vector<Notes> frames;
  };
  // Captures the fixture and not the machine, so it reads vm_ when called. That matters because
  // the loop below replaces the machine after each case.
  auto noteFromScript = [this](const std::string& text) {
    script::Value v(text);
    vm_->CallFunction("noteText", std::span<const script::Value>(&v, 1));
  };
  const Case cases[] = {
      {"no length: start, and the end on the first clock frame",
       [](Cutscene& c) {
         // The end is tested before the clock moves on and before events are looked at, so even an
         // event due at 0 stays silent.
         c.totalTime = 0;
         c.events = {Event(0, "never")};
       },
       {{"CUTSCENE_START intro", "CUTSCENE_END"}, {}}},
      {"events fire when due, in array order, and the end comes a frame after the last update",
       [](Cutscene& c) {
         // The clock reads 0.25, 0.5, then 0.75, which is past 0.6. That third frame is still an
         // update; the fourth sees 0.75 >= 0.6 and ends. Events b and c are due together and keep
         // their array order, and a goes first only because it is due a frame earlier.
         c.totalTime = 0.6f;
         c.events = {Event(0.5f, "b"), Event(0, "a"), Event(0.5f, "c")};
       },
       {{"CUTSCENE_START intro", "CUTSCENE_EVENT a"}, {"CUTSCENE_EVENT b", "CUTSCENE_EVENT c"}, {}, {"CUTSCENE_END"}, {}}},
      {"without sendMsg only the events reach the scripts",
       [](Cutscene& c) {
         // Start and end notifications hang on sendMsg, while CUTSCENE_EVENT is sent regardless.
         // The two empty frames cover the time at which the end would be noted.
         c.totalTime = 0.25f;
         c.sendMsg = false;
         c.events = {Event(0.25f, "x")};
       },
       {{"CUTSCENE_EVENT x"}, {}, {}}},
      {"without playOnStart nothing plays",
       [](Cutscene& c) {
         c.playOnStart = false;
         c.events = {Event(0, "x")};
       },
       {{}, {}}},
      {"each event notifies the scripts before its event scripts run",
       [noteFromScript](Cutscene& c) {
         // Two scripts on one target and two events in one frame: the first event is finished,
         // notification and both scripts, before the second begins.
         GameObject* t = GameObject::Create("Target");
         t->AddComponent<NotingScript>()->note = noteFromScript;
         t->AddComponent<NotingScript>()->note = [noteFromScript](const std::string& s) { noteFromScript(s + " again"); };
         c.totalTime = 0.5f;
         c.events = {Event(0.25f, "one", t), Event(0.25f, "two", t)};
       },
       {{"CUTSCENE_START intro", "CUTSCENE_EVENT one", "script one", "script one again", "CUTSCENE_EVENT two",
         "script two", "script two again"},
        {},
        {"CUTSCENE_END"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Cutscene* c = MakeCutscene(1);
    k.setup(*c);
    EXPECT_EQ(Frames(static_cast<int>(k.frames.size())), k.frames);
    // Gives the next case a new world and script machine by hand, so no cutscene of this case can
    // add notes to the next. After the last case the framework's own TearDown clears the fresh
    // set.
    TearDown();
    SetUp();
  }
}

TEST_F(CutsceneTest, ActionsStartTheirTargetsBeforeTheEventsOfTheSameFrame) {
  // Reads the target's state at the moment of the event. The target starts inactive, so "target
  // true" can only be noted if its action ran earlier in the same frame.
  Run(R"(onMsg = function(kind, id) if kind == "CUTSCENE_EVENT" then notes[#notes + 1] = "target " .. tostring(target.activeSelf) end end)");
  GameObject* target = GameObject::Create("Prop");
  target->SetActive(false);
  vm_->SetGlobal("target", script::Value(target));
  GameObject* hidden = GameObject::Create("Later");
  hidden->SetActive(false);
  Cutscene* c = MakeCutscene(2);
  // Two actions are due at once and one at 0.75. The one without a target checks that a null
  // target neither stops the pass nor leaves the action waiting.
  c->actions = {Action(0, target, CutsceneActionType::Animation), Action(0.75f, hidden, CutsceneActionType::Curve),
                Action(0, nullptr, CutsceneActionType::Curve)};
  c->events = {Event(0, "go")};
  EXPECT_EQ(Frames(1), (std::vector<Notes>{{"CUTSCENE_START intro", "CUTSCENE_EVENT go", "target true"}}));
  EXPECT_TRUE(c->actions[0]->playing);
  EXPECT_TRUE(c->actions[2]->playing) << "an action without a target is marked started";
  EXPECT_FALSE(c->actions[1]->playing);
  EXPECT_FALSE(hidden->activeSelf());
  // Takes the clock from 0.25 to 1.0, past the start time of the later action.
  Frames(3);
  EXPECT_TRUE(hidden->activeSelf()) << "activated though it has no follower";
}

TEST_F(CutsceneTest, CurveActionsDriveTheFollowerWhileTheRunLasts) {
  Curve* path = MakeCurve({{0, 0, 0}, {8, 0, 0}});
  GameObject* cam = GameObject::Create("Cam");
  auto* f = cam->AddComponent<FollowCurve>();
  // The first entry has no curve, so the follower moves only if the action's id 1 picks the second
  // entry, counting from 0.
  CurveConfig other, run;
  other.curve = nullptr;
  run.curve = path;
  run.time = 1;
  f->curveConfigs = {other, run};
  Cutscene* c = MakeCutscene(5);
  c->actions = {Action(0.5f, cam, CutsceneActionType::Curve, 1)};
  // Clock 0.25, 0.5 (started), 0.75, 1.0, 1.25 (elapsed 0.25 .. 0.75), 1.5: elapsed 1 is never sent.
  std::vector<float> parameters;
  // The run takes 1 s, so the parameter equals the elapsed seconds. It stays at 0.75 although the
  // cutscene plays on to 5 s, so the camera rests a step short of the path's end.
  for (int i = 0; i < 8; ++i) {
    engine::Player::Step(kFrame);
    parameters.push_back(f->position());
  }
  EXPECT_EQ(parameters, (std::vector<float>{0, 0, 0.25f, 0.5f, 0.75f, 0.75f, 0.75f, 0.75f}));
  EXPECT_EQ(f->curve.get(), path);
  ExpectNear(cam->transform()->position(), path->GetPosition(0.75f));
}

TEST_F(CutsceneTest, AnimationAndTweenActionsPlayTheDefaultClipAndTheFirstTween) {
  GameObject* dancer = GameObject::Create("Dancer");
  auto* anim = dancer->AddComponent<engine::Animation>();
  // The 14 bytes are the text without its closing zero. The component gets a bare pointer, so this
  // local keeps the clip alive through the test. A length of 10 s keeps it from ending before the
  // check.
  auto clip = engine::AnimationClip::Decode(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("{\"length\": 10}"), 14), "Dance");
  anim->clip = clip.get();
  GameObject* tweened = GameObject::Create("Tweened");
  auto* slide = tweened->AddComponent<engine::PositionTween>();
  slide->set_enabled(false);  // as a prefab keeps it: waits for the cutscene
  slide->from = {0, 0, 0};
  slide->to = {4, 0, 0};
  slide->duration = 0.5f;
  tweened->AddComponent<engine::RotationTween>()->set_enabled(false);  // not the first: stays idle
  GameObject* plain = GameObject::Create("Plain");  // no tween: only activated
  plain->SetActive(false);
  tweened->SetActive(false);
  Cutscene* c = MakeCutscene(3);
  auto tween = Action(0, tweened, CutsceneActionType::Tween);
  tween->name = "slide";
  // All are due at 0, so one frame starts every kind tested here. The tweened and plain objects
  // were inactive and must be woken by their actions.
  c->actions = {Action(0, dancer, CutsceneActionType::Animation), tween, Action(0, plain, CutsceneActionType::Tween)};
  LogCapture log;
  Frames(1);
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_TRUE(tweened->activeSelf());
  EXPECT_TRUE(plain->activeSelf());
  EXPECT_TRUE(slide->running());
  EXPECT_FALSE(tweened->GetComponent<engine::RotationTween>()->running());
  // Adds 0.75 s, more than the tween's 0.5 s, so it must have stopped, exactly on its end value.
  Frames(3);
  EXPECT_FALSE(slide->running());
  EXPECT_EQ(tweened->transform()->localPosition(), engine::Vector3(4, 0, 0));
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(CutsceneTest, PlayAndStopFromScripts) {
  // Play before the first frame stands: the first frame does not reset it, and Play twice
  // notifies once.
  Cutscene* c = MakeCutscene(0.5f, false);
  // The cutscene has playOnStart off, so the one start note below comes from the script's first
  // call, at once and without a frame.
  c->events = {Event(0.25f, "e")};
  vm_->SetGlobal("cs", script::Value(c));
  Run("cs:Play(); cs:Play()");
  EXPECT_EQ(TakeNotes(), (Notes{"CUTSCENE_START intro"}));
  // Same timing as an automatic start: the event at 0.25, the last update at 0.5, the end one
  // frame later.
  EXPECT_EQ(Frames(3), (std::vector<Notes>{{"CUTSCENE_EVENT e"}, {}, {"CUTSCENE_END"}}));
  Run("cs:Play()");
  EXPECT_EQ(Frames(2), (std::vector<Notes>{{}, {}})) << "after the end Play does nothing";

  // Stop in mid-play with playEndDestroy: the object goes, later actions never start.
  Cutscene* d = MakeCutscene(4);
  d->playEndDestroy = true;
  GameObject* late = GameObject::Create("Late");
  late->SetActive(false);
  d->actions = {Action(0.5f, late, CutsceneActionType::Curve)};
  // A reference that turns false once the object is destroyed, so it can be tested afterwards
  // where a plain pointer would dangle.
  engine::Ref<GameObject> scene = d->gameObject();
  vm_->SetGlobal("cs", script::Value(d));
  EXPECT_EQ(Frames(1), (std::vector<Notes>{{"CUTSCENE_START intro"}}));
  Run("cs:Stop()");
  EXPECT_EQ(TakeNotes(), (Notes{"CUTSCENE_END"}));
  // Runs 1.5 s, well past the later action's start at 0.5, so its target would be active by now if
  // the timeline still ran. The empty notes below also show that the end is not sent a second
  // time.
  Frames(6);
  EXPECT_FALSE(scene) << "destroyed";
  EXPECT_FALSE(late->activeSelf());
  EXPECT_EQ(TakeNotes(), Notes{});

  // Stop before any start: only the end notification.
  Cutscene* e = MakeCutscene(1, false);
  // The end notification does not depend on a start having been sent, so a handler may hear
  // CUTSCENE_END alone.
  e->Stop();
  EXPECT_EQ(TakeNotes(), (Notes{"CUTSCENE_END"}));
}

TEST_F(CutsceneTest, ScriptsSeeTheFieldsAndRecords) {
  Cutscene* c = MakeCutscene(2, false);
  GameObject* prop = GameObject::Create("Prop");
  c->actions = {Action(0.5f, prop, CutsceneActionType::Animation)};
  vm_->SetGlobal("cs", script::Value(c));
  // The script keeps a record while the array around it is replaced, then puts it back at index 2.
  // Its changed startTime must still be there, both for the script and for C++. The assignment of
  // a text to a number runs in pcall, so its error comes back as text joined to "false" and can be
  // checked for the field's name.
  auto r = Run(R"(
    local kept = cs.actions[1]
    kept.startTime = 1.5                          -- a record's fields are writable
    local e = CutsceneEvent.New()
    e.messageID = "from script"; e.startTime = 0
    cs.events = { e }                             -- assigning replaces the array
    local a = CutsceneAction.New()
    a.actionType = CutsceneActionType.Tween
    cs.actions = { a, kept }
    cs.totalTime = 1; cs.sendMsg = false; cs.colliderTag = "Hero"
    local ok, err = pcall(function() cs.totalTime = "long" end)
    return kept.startTime, kept.target.name, #cs.actions, cs.actions[2].startTime, cs.colliderTag,
           CutsceneActionType.Animation, tostring(ok) .. " " .. tostring(err)
  )");
  ASSERT_EQ(r.size(), 7u);
  EXPECT_NE(r[6].AsString().find("false"), std::string::npos);
  EXPECT_NE(r[6].AsString().find("Cutscene.totalTime"), std::string::npos) << r[6].AsString();
  EXPECT_EQ(r[0].AsNumber(), 1.5);
  EXPECT_EQ(r[1].AsString(), "Prop");
  EXPECT_EQ(r[2].AsNumber(), 2);
  EXPECT_EQ(r[3].AsNumber(), 1.5) << "the kept record is the cutscene's own";
  EXPECT_EQ(r[4].AsString(), "Hero");
  EXPECT_EQ(r[5].AsNumber(), 1);
  // The same results seen from C++: index 1 here is index 2 in the script.
  ASSERT_EQ(c->actions.size(), 2u);
  EXPECT_EQ(c->actions[0]->actionType, CutsceneActionType::Tween);
  EXPECT_EQ(c->actions[1]->startTime, 1.5f);
  ASSERT_EQ(c->events.size(), 1u);
  EXPECT_EQ(c->events[0]->messageID, "from script");
  EXPECT_FALSE(c->sendMsg);
}

TEST_F(CutsceneTest, AFailingHandlerIsLoggedAndThePassGoesOn) {
  // Only the first of two events due in the same frame raises an error. Its note is still
  // expected, because sendMsg stores it before calling onMsg.
  Run(R"(onMsg = function(kind, id) if id == "bad" then error("handler broke") end end)");
  Cutscene* c = MakeCutscene(1);
  c->events = {Event(0, "bad"), Event(0, "good")};
  LogCapture log;
  EXPECT_EQ(Frames(1), (std::vector<Notes>{{"CUTSCENE_START intro", "CUTSCENE_EVENT bad", "CUTSCENE_EVENT good"}}));
  // The error is logged once, and "good" in the notes shows that it did not leave the loop over
  // the events.
  ASSERT_EQ(log.Count(LogLevel::Error, "handler broke"), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "stack traceback"));
}

TEST_F(CutsceneTest, AStopFromAHandlerEndsThePass) {
  GameObject* target = GameObject::Create("Target");
  // This script hides its object on HIDE, so a target that is still active at the end proves it
  // was never called.
  auto* any = target->AddComponent<EventAnyThing>();
  (void)any;
  GameObject* later = GameObject::Create("Later");
  later->SetActive(false);
  Cutscene* c = MakeCutscene(3);
  vm_->SetGlobal("cs", script::Value(c));
  // Stops the cutscene from inside the notification. The end is sent during that call, which is
  // why CUTSCENE_END directly follows the event, and "after", due in the same frame, is neither
  // sent nor marked as playing.
  Run(R"(onMsg = function(kind, id) if id == "HIDE" then cs:Stop() end end)");
  c->events = {Event(0, "HIDE", target), Event(0, "after")};
  c->actions = {Action(0, nullptr, CutsceneActionType::Curve)};
  EXPECT_EQ(Frames(3), (std::vector<Notes>{{"CUTSCENE_START intro", "CUTSCENE_EVENT HIDE", "CUTSCENE_END"}, {}, {}}));
  EXPECT_TRUE(target->activeSelf()) << "the stopped event's scripts did not run";
  EXPECT_FALSE(c->events[1]->playing);
}

TEST_F(CutsceneTest, NotificationsAreDroppedWithoutARunningScriptHost) {
  struct Case {
    const char* what;
    std::function<void()> breakHost;
  };
  const Case cases[] = {
      {"no script host", [] { AppFacade::ResetForTests(); }},
      {"closed", [this] { host_->Close(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Cutscene* c = MakeCutscene(0.5f);
    c->events = {Event(0, "x")};
    // The host goes away after the cutscene is set up but before its first frame, so every
    // notification of the run meets a missing or closed host.
    k.breakHost();
    LogCapture log;
    // Three frames are just enough for 0.5 s: clock 0.25, clock 0.5, then the end.
    engine::Player::StepFrames(3, kFrame);
    EXPECT_TRUE(c->events[0]->playing) << "the timeline ran";
    EXPECT_FALSE(c->isPlaying());
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0u);
    TearDown();
    SetUp();
  }
  // Not started: the machine exists but its start-up has not run.
  host_->Close();
  AppFacade::ResetForTests();
  GameObject::Create("GameManager2");
  AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
  LuaManager* fresh = LuaManager::Registered();
  ASSERT_FALSE(fresh->lua->started());
  // Code can be run in the machine before its start-up, so sendMsg does exist here. A count of 0
  // therefore means that the calls were held back, not that there was nothing to call.
  fresh->lua->DoString("heard = 0; function sendMsg() heard = heard + 1 end");
  Cutscene* c = MakeCutscene(0);
  engine::Player::StepFrames(2, kFrame);
  // With no length the cutscene has already ended, and isPlay still tells that it was played.
  EXPECT_TRUE(c->isPlay());
  EXPECT_EQ(fresh->lua->DoString("return heard")[0].AsNumber(), 0);
}

TEST_F(CutsceneTest, FirstFrameMakesTheBoxColliderATrigger) {
  Cutscene* c = MakeCutscene(1, false);
  // Added after the cutscene and still before the first frame, which is when the collider is
  // looked up. playOnStart is off, so the change does not depend on playing.
  auto* box = c->gameObject()->AddComponent<engine::BoxCollider>();
  EXPECT_FALSE(box->isTrigger());
  Frames(1);
  EXPECT_TRUE(box->isTrigger());
  // Without a collider it still plays.
  MakeCutscene(0);
  // The first cutscene is still in the world but never plays, so all these notes come from the
  // second.
  EXPECT_EQ(Frames(1), (std::vector<Notes>{{"CUTSCENE_START intro", "CUTSCENE_END"}}));
}

}  // namespace
