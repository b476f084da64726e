// A cutscene prefab in a bundle built by the real hostwerk-pack, with its clip and state machine
// beside it, loaded by a script through the resource manager and played: what the script's
// sendMsg hears frame by frame, and what the cutscene did to its objects.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "framework/assets/ResourceManager.h"
#include "framework/cutscene/FollowCurve.h"
#include "support/PackTool.h"
#include "support/TempDir.h"
#include "tests/framework/cutscene/CutsceneFixture.h"

namespace fs = std::filesystem;
using engine::GameObject;

namespace {

// Every time here is a multiple of 0.25, the step the tests below use, so each action and event
// falls due exactly on a frame. The actions cover a curve run, a clip and a tween, and the events
// end in a hidden hero and a spawned cube. Sign starts inactive with its tween disabled, so the
// tween can only run if the slide action wakes both.
constexpr const char* kIntro = R"({"name": "Intro",
  "components": [{"type": "Cutscene", "totalTime": 1, "playOnStart": true, "scriptName": "intro",
    "actions": [
      {"name": "fly", "startTime": 0, "target": {"ref": "Camera"}, "actionType": 0, "actionId": 0},
      {"name": "wave", "startTime": 0.25, "target": {"ref": "Hero"}, "actionType": 1},
      {"name": "slide", "startTime": 0.5, "target": {"ref": "Sign"}, "actionType": 2}],
    "events": [
      {"name": "hi", "startTime": 0.25, "messageID": "3", "target": {"ref": "Hero"}},
      {"name": "spawn", "startTime": 0.5, "messageID": "drop", "target": {"ref": "Spawner"}},
      {"name": "bye", "startTime": 0.75, "messageID": "HIDE", "target": {"ref": "Hero"}}]}],
  "children": [
    {"name": "Path", "components": [{"type": "Curve"}], "children": [
      {"name": "A", "components": [{"type": "Transform", "localPosition": [0, 0, 0]}]},
      {"name": "B", "components": [{"type": "Transform", "localPosition": [0, 0, 8]}]}]},
    {"name": "Camera", "components": [{"type": "FollowCurve", "curveConfigs": [
      {"curve": {"ref": "Path", "component": "Curve"}, "time": 1, "autoLookDirection": true}]}]},
    {"name": "Hero", "components": [
      {"type": "Animation", "clip": {"asset": "Wave", "type": "Clip"}},
      {"type": "Animator", "controller": {"asset": "Hero", "type": "StateMachine"}},
      {"type": "EventAnyThing"}, {"type": "CutsceneTarget"}]},
    {"name": "Sign", "active": false, "components": [
      {"type": "PositionTween", "enabled": false, "from": [0, 0, 0], "to": [0, 2, 0], "duration": 0.25}]},
    {"name": "Spawner", "components": [{"type": "CreateCube", "prefab": {"asset": "Cube", "type": "Prefab"}}]}]})";

// Ends at y 1 after 0.5 s, the height the end-to-end test expects the hero to keep.
constexpr const char* kWave = R"({"length": 0.5, "wrap": "once", "curves": [
  {"property": "localPosition.y", "keys": [[0, 0, 2, 2], [0.5, 1, 2, 2]]}]})";

// The condition on Action is met by the intro's first event, whose messageID is the text "3";
// reaching Wave therefore shows that the text arrived as a number.
constexpr const char* kHero = R"({"parameters": {"Action": 0, "Move": 0}, "states": ["Idle", "Wave"],
  "initial": "Idle", "transitions": [{"from": "Idle", "to": "Wave", "conditions": [["Action", "==", 3]]}]})";

// Lays out one bundle with all four assets, so the prefab's clip, state machine and cube
// references resolve within it. A test that wants a broken asset writes over one file afterwards
// and before packing.
void WriteSources(TempDir& src, const std::string& clip) {
  src.Write("bundles.json", R"({"Cutscenes/Intro": ["cutscenes/Intro.prefab", "cutscenes/Wave.clip",
    "cutscenes/Hero.statemachine", "cutscenes/Cube.prefab"]})");
  src.Write("cutscenes/Intro.prefab", kIntro);
  src.Write("cutscenes/Wave.clip", clip);
  src.Write("cutscenes/Hero.statemachine", kHero);
  src.Write("cutscenes/Cube.prefab", R"({"name": "Cube"})");
}

class CutsceneBundleTest : public CutsceneFixture {
 protected:
  // The base set-up goes first because it resets the process state and registers the script host;
  // the platform and paths are set after that reset, and before the resource manager is added.
  void SetUp() override {
    CutsceneFixture::SetUp();
    TempDir src;
    WriteSources(src, kWave);
    // The pack goes into Raw under the directory that becomes the data path below. The sources are
    // needed only while packing, so their directory is local, while the output lives in a member.
    PackRun run = RunPack({"bundles", src.path().string(), (app_ / "Raw").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    engine::Application::set_platform(engine::RuntimePlatform::IPhonePlayer);
    engine::Application::set_dataPath(app_.path().string());
    engine::Application::set_persistentDataPath((app_ / "persistent").string());
    AppFacade::Instance()->AddManager<ResourceManager>(ManagerName::Resource);
  }
  // Puts the platform back so that tests running later in this process do not see the phone
  // platform.
  void TearDown() override {
    CutsceneFixture::TearDown();
    engine::Application::set_platform(engine::RuntimePlatform::LinuxPlayer);
  }
  // Holds both the packed bundle and the persistent data, and has to last through the test body
  // because loading happens there.
  TempDir app_;
};

TEST_F(CutsceneBundleTest, APackedCutscenePlaysEndToEnd) {
  // Each step runs in the callback of the one before: the manager is ready, then the prefab is
  // loaded, then a copy is made. The note tells the C++ side that the copy exists.
  Run(R"(
    rm = LuaHelper.GetResManager()
    rm:Initialize("PublishAssets", function()
      rm:LoadPrefab("Cutscenes/Intro", "Intro", function(objs)
        intro = Object.Instantiate(objs[1])
        noteText("loaded")
      end)
    end)
  )");
  // The condition empties the list as it looks, so "loaded" is gone before the recording below
  // begins. The copy's CUTSCENE_START comes only in the next frame and is not lost with it.
  ASSERT_TRUE(engine::Player::StepUntil([&] { return !TakeNotes().empty(); }, 300, 0.25f));
  engine::LogCapture log;
  std::vector<Notes> frames;
  for (int i = 0; i < 6; ++i) {
    engine::Player::Step(0.25f);
    frames.push_back(TakeNotes());
  }
  // The clock reads 0.25, 0.5 and 0.75 in the first three frames, one event each. The fourth
  // reaches the total of 1 and is still a normal update; the fifth finds the time used up and
  // ends.
  EXPECT_EQ(frames, (std::vector<Notes>{{"CUTSCENE_START intro", "CUTSCENE_EVENT 3"},
                                        {"CUTSCENE_EVENT drop"},
                                        {"CUTSCENE_EVENT HIDE"},
                                        {},
                                        {"CUTSCENE_END"},
                                        {}}));

  GameObject* intro = GameObject::Find("Intro(Clone)");
  ASSERT_NE(intro, nullptr);
  engine::Transform* root = intro->transform();
  // The camera flew along the copy's own path, facing along it.
  engine::Transform* cam = root->Find("Camera");
  // With steps of 0.25 and a run time of 1, 0.75 is the last parameter the follower gets. On this
  // path from z 0 to z 8 the curve there is at 8 * 0.796875 = 6.375, hence the check for more than
  // 4.
  ExpectNear(cam->position(), root->Find("Path")->gameObject()->GetComponent<Curve>()->GetPosition(0.75f));
  EXPECT_GT(cam->position().z, 4);
  ExpectNear(cam->forward(), {0, 0, 1}, 1e-3f);
  // The hero played its clip, its state machine took the event's number, and it was hidden.
  engine::Transform* hero = root->Find("Hero");
  // The clip starts at 0.25 and lasts 0.5 s, so it is at its last key at 0.75, when HIDE arrives.
  EXPECT_NEAR(hero->localPosition().y, 1, 1e-4f);
  auto* animator = hero->gameObject()->GetComponent<engine::Animator>();
  EXPECT_EQ(animator->GetInteger("Action"), 3);
  EXPECT_EQ(animator->currentState(), "Wave");
  EXPECT_FALSE(hero->gameObject()->activeSelf());
  // The tween action activated its target and played its tween to the end; the spawner made a cube.
  EXPECT_TRUE(root->Find("Sign")->gameObject()->activeSelf());
  ExpectNear(root->Find("Sign")->localPosition(), {0, 2, 0});
  engine::Transform* spawner = root->Find("Spawner");
  // Exactly one child: the drop event ran its spawner once, although the cutscene went on for
  // several frames.
  ASSERT_EQ(spawner->childCount(), 1);
  EXPECT_EQ(spawner->GetChild(0)->gameObject()->name(), "Cube(Clone)");
}

TEST_F(CutsceneBundleTest, TheScriptDrivesALoadedCutscene) {
  // sendMsg is switched off in the loading callback, before the copies have their first frame, so
  // neither sends a start or end notification.
  Run(R"(
    rm = LuaHelper.GetResManager()
    rm:Initialize("PublishAssets", function()
      rm:LoadPrefab("Cutscenes/Intro", "Intro", function(objs)
        -- Two copies: each has records of its own, so both play their whole timeline.
        for i = 1, 2 do
          local cs = Object.Instantiate(objs[1]):GetComponent("Cutscene")
          cs.sendMsg = false
          noteText("loaded " .. cs.scriptName .. " " .. #cs.events .. " " .. cs.actions[2].target.name)
        end
      end)
    end)
  )");
  Notes loaded;
  // Here the condition keeps what it takes. Both notes are written in one callback, so a single
  // take gets the pair. Script arrays count from 1, so actions[2] is "wave" with target Hero.
  ASSERT_TRUE(engine::Player::StepUntil([&] { return !(loaded = TakeNotes()).empty(); }, 300, 0.25f));
  EXPECT_EQ(loaded, (Notes{"loaded intro 3 Hero", "loaded intro 3 Hero"}));
  engine::Player::StepFrames(6, 0.25f);
  // The copies advance in the same frames, so each message comes twice in a row. If they shared
  // event records, the first copy's playing mark would keep the second from firing.
  EXPECT_EQ(TakeNotes(), (Notes{"CUTSCENE_EVENT 3", "CUTSCENE_EVENT 3", "CUTSCENE_EVENT drop", "CUTSCENE_EVENT drop",
                                "CUTSCENE_EVENT HIDE", "CUTSCENE_EVENT HIDE"}));
}

// Needs only the pack tool, so it runs without the fixture and its script host.
TEST(CutscenePackTest, AMalformedClipOrStateMachineFailsThePackNamingFileAndField) {
  struct Case {
    const char* file;
    const char* text;
    const char* field;
  };
  // The cases are an unknown curve property, a text where a number belongs, and a transition to a
  // state that is not in the list. The third column is the text the tool's output must contain to
  // point at the field.
  const Case cases[] = {
      {"cutscenes/Wave.clip", R"({"length": 1, "curves": [{"property": "colour", "keys": []}]})", "curves[0].property"},
      {"cutscenes/Wave.clip", R"({"length": "long"})", "\"length\""},
      {"cutscenes/Hero.statemachine", R"({"states": ["Idle"], "transitions": [{"to": "Run"}]})", "transitions[0].to"},
  };
  for (const Case& c : cases) {
    TempDir src, out;
    WriteSources(src, kWave);
    // Replaces one good file, so the failure can only come from that file.
    src.Write(c.file, c.text);
    PackRun run = RunPack({"bundles", src.path().string(), out.path().string()});
    EXPECT_NE(run.status, 0) << c.text;
    EXPECT_NE(run.output.find(c.file), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.field), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out.path() / "cutscenes" / "intro")) << "nothing written";
  }
}

}  // namespace
