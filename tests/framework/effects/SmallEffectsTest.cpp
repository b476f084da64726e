// The small effects: the frame-rate counter's label (and its script face on the real VM), the
// speed line's mirroring by physics steps, a mesh placed between two canvases, and the
// rotation diagnostic's log lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/ui/Canvas.h"
#include "framework/effects/MeshRenderOrder.h"
#include "framework/effects/ShowFps.h"
#include "framework/effects/SpeedLine.h"
#include "framework/effects/UVAnim.h"
#include "framework/effects/chanying.h"
#include "framework/effects/test.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaManager.h"
#include "script/Binding.h"
#include "script/LuaState.h"

using namespace engine;

namespace {

// Checks several unrelated effects by stepping the player and reading the traces they leave: drawn
// labels, the sign of a scale, the order of draw records, and log lines. Label text is flattened
// into one string by Labels() and turned back into a number by Rate(), so the counter tests
// compare plain values. The script machine is built only when a test first runs script code. The
// last test stands outside the fixture because it creates its own machines, one before and one
// after a process-wide switch is set.
class SmallEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override { ProcessState::ResetAll(); }
  void TearDown() override { ProcessState::ResetAll(); }

  script::LuaState& Vm() {
    // Built on the first call and then reused, so globals set by one Run() are still there in the
    // next. The manager owns the machine; the fixture keeps only a pointer.
    if (!vm_) {
      GameObject::Create("GameManager");
      AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
      vm_ = LuaManager::Registered()->lua.get();
    }
    return *vm_;
  }
  script::Values Run(const std::string& code) { return Vm().DoString(code, "test"); }
  // The labels the last frame drew, as "text@x,y size colour".
  static std::vector<std::string> Labels() {
    std::vector<std::string> out;
    const FrameRecord* f = NullRenderer::Installed()->Frame(0);
    if (!f) return out;
    for (const LabelRecord& l : f->labels()) {
      // Compared exactly, so another shade, or a red that is not fully opaque, reads as "not red".
      const bool red = l.color == Color(1, 0, 0, 1);
      // The casts drop fractions. A typical entry is "FPS:60.00@400,0 400x100 size 20 red".
      out.push_back(l.text + "@" + std::to_string(static_cast<int>(l.position.x)) + "," +
                    std::to_string(static_cast<int>(l.position.y)) + " " + std::to_string(static_cast<int>(l.position.width)) +
                    "x" + std::to_string(static_cast<int>(l.position.height)) + " size " + std::to_string(l.fontSize) +
                    (red ? " red" : " not red"));
    }
    return out;
  }
  // The rate a counter's label shows, or -1 when it shows no number.
  static double Rate(const std::string& label) {
    // rfind with position 0 is a prefix test: it matches only at the very start.
    if (label.rfind("FPS:", 0) != 0) return -1;
    // Skips the four characters of the prefix and stops before the "@": "FPS:60.00@400,0" gives
    // "60.00".
    const std::string number = label.substr(4, label.find('@') - 4);
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    // Accepts the text only if all of it parses and a point stands third from the end, meaning two
    // decimals. "60.00" passes; "boss fight" gives -1. The size test comes first so that the index
    // cannot wrap below zero.
    return *end == '\0' && number.size() > 3 && number[number.size() - 3] == '.' ? v : -1;
  }

  script::LuaState* vm_ = nullptr;
};

TEST_F(SmallEffectsTest, ShowFpsShowsZeroUntilItsFirstCountThenTheRateOrTheScriptsText) {
  Run(R"(
    fps = GameObject.New("Fps"):AddComponent("ShowFps")
    interval = fps.f_UpdateInterval
  )");
  EXPECT_EQ(Run("return interval").at(0).AsNumber(), 0.5);
  std::vector<double> shown;
  // 90 frames of 1/60 s make 1.5 s, enough for the first count and at least one more.
  for (int f = 0; f < 90; ++f) {
    Player::Step(1.0f / 60);
    const auto labels = Labels();
    ASSERT_EQ(labels.size(), 1u);
    shown.push_back(Rate(labels[0]));
  }
  EXPECT_EQ(Labels()[0].substr(Labels()[0].find('@')), "@400,0 400x100 size 20 red");
  // Until half a second has passed, nothing has been counted.
  for (int f = 0; f < 30; ++f) EXPECT_EQ(shown[static_cast<size_t>(f)], 0.0) << "frame " << f + 1;
  int recomputed = 0;
  // The first count lands on frame 31 or 32 (half a second, to a float's rounding).
  for (size_t f = 32; f < shown.size(); ++f) {
    // One frame more or less in half a second shifts the rate by 2 (31 / 0.5 = 62), which the
    // tolerance of 2.5 allows.
    EXPECT_NEAR(shown[f], 60, 2.5) << "frame " << f + 1;
    // Sees only changes of the shown number; a recount with the same result goes unnoticed, hence
    // an upper bound below and not an exact count.
    if (shown[f] != shown[f - 1]) ++recomputed;
  }
  EXPECT_LE(recomputed, 2) << "about twice a second";

  // The script's text replaces the number on every counter, until it is emptied.
  Run(R"(
    GameObject.New("Fps2"):AddComponent("ShowFps")
    ShowFps.str = "boss fight"
  )");
  Player::Step(1.0f / 60);
  const auto both = Labels();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].substr(0, both[0].find('@')), "FPS:boss fight");
  EXPECT_EQ(both[1].substr(0, both[1].find('@')), "FPS:boss fight");
  EXPECT_EQ(Run("return ShowFps.str").at(0).AsString(), "boss fight");
  Run(R"(ShowFps.str = "")");
  Player::Step(1.0f / 60);
  EXPECT_NEAR(Rate(Labels()[0]), 60, 2.5);
  // The second counter has lived for two frames, about 0.03 s, far short of its 0.5 s interval.
  EXPECT_EQ(Rate(Labels()[1]), 0.0) << "the new counter has counted nothing yet";
}

TEST_F(SmallEffectsTest, ShowFpsNeverDividesByANilElapsedTime) {
  Run(R"(
    fps = GameObject.New("Fps"):AddComponent("ShowFps")
    fps.f_UpdateInterval = -1
  )");
  // With a negative interval a count is due on every frame, including the two in which no time
  // passes.
  for (float dt : {1.0f / 60, 0.0f, 0.0f, 1.0f / 60}) {
    Player::Step(dt);
    const auto labels = Labels();
    ASSERT_EQ(labels.size(), 1u);
    // An infinite or NaN rate would be printed without two decimals, so Rate() would return -1 and
    // fail here.
    EXPECT_GE(Rate(labels[0]), 0) << labels[0] << " after a frame of " << dt << " s";
  }
  // 240 is 4 frames / (1/60 s): all four frames are counted, but only the last one's time.
  EXPECT_NEAR(Rate(Labels()[0]), 240, 0.01) << "the frames of no time count with the next that has some";
  // pcall returns a success flag and then the message; select(2, ...) takes the message, which has
  // to name the field.
  EXPECT_NE(Run("return select(2, pcall(function() fps.f_UpdateInterval = 'often' end))").at(0).AsString().find("f_UpdateInterval"),
            std::string::npos);
}

TEST_F(SmallEffectsTest, SpeedLineMirrorsOnEveryThirdPhysicsStep) {
  GameObject* line = GameObject::Create("Line");
  // A width of 2 and not 1, so an effect that wrote plain 1 or -1 would be caught.
  line->transform()->set_localScale({2, 1, 1});
  line->AddComponent<SpeedLine>();
  std::string signs;
  int mirrors = 0;
  float before = 2;
  for (int step = 0; step < 50; ++step) {  // one second of 0.02 s physics steps
    // Each step lasts exactly one physics interval, so one physics step is expected per call.
    Player::Step(Time::fixedDeltaTime());
    const float x = line->transform()->localScale().x;
    if (step < 9) signs += x > 0 ? "+" : "-";
    if (x != before) ++mirrors;
    before = x;
  }
  // The sign flips on steps 3, 6 and 9. Over 50 steps that makes 50 / 3 = 16 whole flips, the last
  // on step 48.
  EXPECT_EQ(signs, "++---+++-");
  EXPECT_EQ(mirrors, 16) << "16.7 a second at 50 steps a second";
  EXPECT_EQ(std::abs(before), 2.0f) << "only the sign changes";
}

TEST_F(SmallEffectsTest, MeshRenderOrderPutsTheMeshBetweenTwoCanvases) {
  Camera* cam = GameObject::Create("Camera")->AddComponent<Camera>();
  for (auto [name, order] : {std::pair{"Back", 0}, std::pair{"Front", 10}}) {
    auto* c = GameObject::Create(name)->AddComponent<Canvas>();
    c->set_renderMode(RenderMode::ScreenSpaceCamera);
    c->set_worldCamera(cam);
    c->set_sortingOrder(order);
  }
  Mesh* quad = World::Instance().Keep(std::make_unique<Mesh>("quad"));
  quad->set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  GameObject* model = GameObject::Create("Model");
  // Kept inactive while it is put together, so that order is already 5 when the component is first
  // enabled.
  model->SetActive(false);
  model->AddComponent<MeshFilter>()->set_sharedMesh(quad);
  model->AddComponent<MeshRenderer>();
  model->AddComponent<MeshRenderOrder>()->order = 5;
  // Each call steps one frame before reading, so it shows the effect of whatever was changed just
  // before. A draw record without a renderer belongs to a canvas.
  auto order = [&] {
    Player::Step(1.0f / 30);
    std::string names;
    for (const DrawRecord& d : NullRenderer::Installed()->Frame(0)->PassOf(cam)->draws)
      names += (names.empty() ? "" : " ") + (d.renderer ? d.renderer->gameObject()->name() : d.canvas->gameObject()->name());
    return names;
  };
  EXPECT_EQ(order(), "Back Front");
  model->SetActive(true);
  EXPECT_EQ(order(), "Back Model Front");
  // The value set by hand stays: 20 lies past the front canvas at 10, and the component does not
  // write its 5 again on every frame.
  model->GetComponent<MeshRenderer>()->set_sortingOrder(20);
  EXPECT_EQ(order(), "Back Front Model");
  model->GetComponent<MeshRenderOrder>()->set_enabled(false);
  model->GetComponent<MeshRenderOrder>()->set_enabled(true);
  EXPECT_EQ(order(), "Back Model Front") << "each enabling sets the order again";

  LogCapture log;
  GameObject::Create("NoMesh")->AddComponent<MeshRenderOrder>();
  // No frame has been stepped since the component was added, so the warning must come from adding
  // it to an active object.
  EXPECT_EQ(log.Count(LogLevel::Warning, "MeshRenderOrder on 'NoMesh': no MeshRenderer to order"), 1u);
  EXPECT_EQ(order(), "Back Model Front");
}

TEST_F(SmallEffectsTest, TheDiagnosticLogsTheRotationBeforeAndAfterTurning) {
  Transform* cube = GameObject::Create("Cube")->transform();
  Transform* sphere = GameObject::Create("Sphere")->transform();
  sphere->set_position({5, -0.5f, 0});  // looked at 0.5 higher: straight along +x
  auto* diag = GameObject::Create("Diag")->AddComponent<test>();
  diag->cube = cube;
  diag->sphere = sphere;
  LogCapture log;
  Player::StepFrames(2, 1.0f / 30);
  // Two lines per frame, the second marked "==". Facing +x is a quarter turn about y, and sin(45°)
  // = 0.7071068 is the quaternion's y. The second frame starts already turned, so its two lines
  // agree.
  EXPECT_EQ(log.Texts(LogLevel::Info),
            (std::vector<std::string>{"0   0  0", "==0   0.7071068  0", "0   0.7071068  0", "==0   0.7071068  0"}));
  World::Instance().DestroyImmediate(sphere->gameObject());
  Player::Step(1.0f / 30);
  EXPECT_EQ(log.Texts(LogLevel::Info).size(), 4u) << "nothing to face: nothing logged, nothing thrown";
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// The effects are kept from the game's scripts; a machine made with the test kit reaches their
// saved fields.
TEST(EffectsWithTheTestKit, OnlyTheKitsMachineSeesTheEffectsAndTheirSavedFields) {
  engine::ProcessState::ResetAll();
  GameObject* go = GameObject::Create("Water");
  auto* anim = go->AddComponent<UVAnim>();
  anim->xSpeed = 0.25f;
  go->AddComponent<MeshRenderOrder>();
  // In Lua, type() of an undefined global is "nil", while a bound class shows up as "table".
  constexpr const char* kLook = "return type(UVAnim) .. ' ' .. type(MeshRenderOrder) .. ' ' .. type(chanying)";
  {
    script::LuaState vm;
    EXPECT_EQ(vm.DoString(kLook, "test").at(0).AsString(), "nil nil nil");
  }
  // Set before the next machine is constructed; the first one was made and gone while the switch
  // was off.
  script::Binding::SetTestKit(true);
  {
    script::LuaState vm;
    EXPECT_EQ(vm.DoString(kLook, "test").at(0).AsString(), "table table table");
    // The script finds the object made in C++ by its name and writes to the same component: 0.25 *
    // 2 = 0.5, exact in a float.
    vm.DoString("local a = GameObject.Find('Water'):GetComponent('UVAnim'); a.ySpeed = a.xSpeed * 2", "test");
    EXPECT_EQ(anim->ySpeed, 0.5f);
  }
  // The switch belongs to the process and not to one machine, so it is turned off again for the
  // tests that follow.
  script::Binding::SetTestKit(false);
  engine::ProcessState::ResetAll();
}

}  // namespace
