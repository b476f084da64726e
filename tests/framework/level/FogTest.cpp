// The fog zones in a level scene from a bundle built by the real hostwerk-pack: a walker boxes
// through a fog-change volume after the level's own fog, and the fog each frame is read from
// what the null renderer was handed.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/assets/SceneLoader.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSettings.h"
#include "framework/level/FogChange.h"
#include "framework/level/FogConfig.h"
#include "script/LuaState.h"
#include "tests/framework/level/LevelFixture.h"

using engine::Color;
using engine::FogMode;
using engine::FogSettings;
using engine::GameObject;

namespace {

// Time handed to each step. The walkers are placed by position, so it has no part in how far they
// get.
constexpr float kFrame = 0.1f;

// Grey linear fog for the whole cave; a red, denser fog in the volume around x = 10, the grey
// one again in the volume around x = -10.
constexpr const char* kCave = R"({"name": "Cave", "roots": [
  {"name": "Fog", "components": [{"type": "FogConfig", "fogColor": [0.5, 0.5, 0.5, 1], "fogMode": 1,
      "fogStart": 0, "fogEnd": 80}]},
  {"name": "Deep", "components": [
      {"type": "Transform", "localPosition": [10, 0, 0]},
      {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
      {"type": "FogChange", "fogColor": [1, 0, 0, 1], "fogMode": 3, "fogStart": 5, "fogEnd": 30,
       "fogDensity": 0.05}]},
  {"name": "Shallow", "components": [
      {"type": "Transform", "localPosition": [-10, 0, 0]},
      {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
      {"type": "FogChange", "fogColor": [0.5, 0.5, 0.5, 1], "fogMode": 1, "fogStart": 0, "fogEnd": 80}]}]})";
// Has no fog zone, so fog seen after loading it can only be left over from the scene before.
constexpr const char* kTown = R"({"name": "Town", "roots": [{"name": "Square"}]})";

// The density is what a zone is expected to have when its scene entry names none, as with "Fog"
// and "Shallow" in kCave. Both zones share these values, so one constant stands for either.
const FogSettings kGrey{true, {0.5f, 0.5f, 0.5f, 1}, FogMode::Linear, 0.015f, 0, 80};
const FogSettings kRed{true, {1, 0, 0, 1}, FogMode::ExponentialSquared, 0.05f, 5, 30};

// A float as Lua's tostring writes the double it becomes.
std::string Num(float v) {
  // Gives 0.5 as "0.5" and 80 as "80", where std::to_string would write six decimals and not match
  // the script's text.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.14g", static_cast<double>(v));
  return buf;
}

// Lets the tests compare fogs as text that reads well on failure. Numbers are rounded to six
// decimals, alpha is left out, and two disabled fogs are equal whatever their other values.
std::string Describe(const FogSettings& f) {
  if (!f.enabled) return "off";
  return "on (" + std::to_string(f.color.r) + "," + std::to_string(f.color.g) + "," + std::to_string(f.color.b) +
         ") mode " + std::to_string(static_cast<int>(f.mode)) + " density " + std::to_string(f.density) + " " +
         std::to_string(f.startDistance) + ".." + std::to_string(f.endDistance);
}

class FogTest : public LevelFixture {
 protected:
  void SetUp() override {
    // Must come first: it resets the engine's state and starts the script host, so anything
    // created before it would not last.
    LevelFixture::SetUp();
    ASSERT_NE(PackAndLoad("Levels/Cave", {{"levels/Cave.scene", kCave}, {"levels/Town.scene", kTown}}), nullptr);
    GameObject* eye = GameObject::Create("Eye");
    // The tests load scenes in Single mode, which replaces the current one; without this the
    // camera would go with it and camera_ would dangle.
    engine::SceneManager::DontDestroyOnLoad(eye);
    camera_ = eye->AddComponent<engine::Camera>();
  }

  // The fog the camera's pass of the last frame was drawn with.
  FogSettings DrawnFog() const {
    // Frame 0 is the latest frame, so a test has to step the player before it asks for the fog.
    const engine::FrameRecord* f = engine::NullRenderer::Installed()->Frame(0);
    const engine::CameraPass* pass = f ? f->PassOf(camera_) : nullptr;
    // A fatal assertion cannot be used in a function that returns a value, so a missing pass is
    // recorded as a failure and default settings are returned.
    EXPECT_NE(pass, nullptr);
    return pass ? pass->fog : FogSettings{};
  }

  // A one-unit box on `layer` that walks along x, one unit a frame.
  static GameObject* Walker(const std::string& layer) {
    GameObject* go = GameObject::Create("Walker");
    // The layer is the one thing that differs between walkers, and it decides whether a fog volume
    // reacts.
    go->set_layer(engine::LayerMask::NameToLayer(layer));
    go->AddComponent<engine::BoxCollider>();
    return go;
  }

  // Belongs to the "Eye" object made in SetUp; used as the key to find the right pass in a frame.
  engine::Camera* camera_ = nullptr;
};

TEST_F(FogTest, OnlyThePlayerWalkingInChangesTheFogAndTheChangeStays) {
  struct Case {
    const char* layer;
    FogSettings inside, after;
  };
  // For the player, after equals inside: walking out does not bring the grey fog back. The other
  // layers expect grey throughout.
  const Case cases[] = {{"Player", kRed, kRed}, {"Enemy", kGrey, kGrey}, {"Default", kGrey, kGrey}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    // Loading again for each case brings back the level's grey fog after the player's case has
    // left it red.
    ASSERT_NE(engine::SceneLoader::LoadScene("Cave", engine::LoadSceneMode::Single), nullptr);
    GameObject* walker = Walker(c.layer);
    engine::Player::Step(kFrame);
    EXPECT_EQ(Describe(DrawnFog()), Describe(kGrey)) << "the level's fog from its first frame";
    std::vector<std::string> seen;
    // Entry i of seen belongs to x = i + 1, so seen[7] is the frame at x = 8.
    for (int x = 1; x <= 20; ++x) {
      walker->transform()->set_position({static_cast<float>(x), 0, 0});
      engine::Player::Step(kFrame);
      seen.push_back(Describe(DrawnFog()));
    }
    // Boxes touch from x = 7.5 to 12.5: entered at x = 8, left after x = 12.
    EXPECT_EQ(seen[5], Describe(kGrey)) << "x = 6, outside";
    // The volume reaches from 8 to 12 and the walker half a unit to each side, so at x = 8 it
    // covers 7.5 to 8.5 and overlaps.
    EXPECT_EQ(seen[7], Describe(c.inside)) << "x = 8, inside";
    EXPECT_EQ(seen[11], Describe(c.inside)) << "x = 12, inside";
    EXPECT_EQ(seen[19], Describe(c.after)) << "x = 20, left long ago";
    // What a test script reads back is the fog the frame was drawn with.
    script::LuaState vm;
    // A fresh Lua state holds no values from the walk, so what it reads comes from the engine's
    // settings.
    script::Values read = vm.DoString(R"(
      local c = RenderSettings.fogColor
      return table.concat({tostring(RenderSettings.fog), RenderSettings.fogMode, c.r, c.g, c.b,
                           RenderSettings.fogStartDistance, RenderSettings.fogEndDistance}, " "))",
                                      "test");
    // Fatal, because the next check indexes the first value.
    ASSERT_EQ(read.size(), 1u);
    const FogSettings& f = c.after;
    // For the player this is "true 3 1 0 0 5 30", for the others "true 1 0.5 0.5 0.5 0 80".
    EXPECT_EQ(read[0].AsString(), "true " + std::to_string(static_cast<int>(f.mode)) + " " + Num(f.color.r) + " " +
                                      Num(f.color.g) + " " + Num(f.color.b) + " " + Num(f.startDistance) + " " +
                                      Num(f.endDistance));
  }
}

TEST_F(FogTest, WalkingBetweenTwoVolumesAlternatesTheirFogs) {
  ASSERT_NE(engine::SceneLoader::LoadScene("Cave", engine::LoadSceneMode::Single), nullptr);
  GameObject* walker = Walker("Player");
  engine::Player::Step(kFrame);
  // Jumps straight to x and runs one frame there; a volume needs no gradual approach to notice the
  // walker.
  auto visit = [&](float x) {
    walker->transform()->set_position({x, 0, 0});
    engine::Player::Step(kFrame);
  };
  std::vector<std::string> seen;
  // The stops at 0 lie in neither volume and must keep the last fog. The return to 10 shows that a
  // volume works again on a second entry.
  for (float x : {10.f, 0.f, -10.f, 0.f, 10.f}) {
    visit(x);
    seen.push_back(Describe(DrawnFog()));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{Describe(kRed), Describe(kRed), Describe(kGrey), Describe(kGrey),
                                            Describe(kRed)}));
}

TEST_F(FogTest, UnloadingTheLevelLeavesTheNextSceneWithoutFog) {
  ASSERT_NE(engine::SceneLoader::LoadScene("Cave", engine::LoadSceneMode::Single), nullptr);
  engine::Player::Step(kFrame);
  // Without fog to begin with, the checks after the change of scene would prove nothing.
  ASSERT_TRUE(DrawnFog().enabled);
  ASSERT_NE(engine::SceneLoader::LoadScene("Town", engine::LoadSceneMode::Single), nullptr);
  // Several frames are checked, so that fog switched back on a little later is caught too.
  for (int i = 0; i < 3; ++i) {
    engine::Player::Step(kFrame);
    EXPECT_FALSE(DrawnFog().enabled) << "frame " << i;
  }
  // The global setting has to be off as well, not just the fog handed to the camera's pass.
  EXPECT_FALSE(engine::RenderSettings::fog());
}

TEST_F(FogTest, DestroyingAnyOneZoneSwitchesTheFogOffForTheWholeScene) {
  // One zone is a FogConfig, the other a FogChange that nobody has walked into; ending either one
  // switches the fog off.
  for (const char* zone : {"Fog", "Shallow"}) {
    SCOPED_TRACE(zone);
    ASSERT_NE(engine::SceneLoader::LoadScene("Cave", engine::LoadSceneMode::Single), nullptr);
    engine::Player::Step(kFrame);
    ASSERT_TRUE(DrawnFog().enabled);
    GameObject* go = GameObject::Find(zone);
    // Looks the component up by the type both kinds share, and destroys only the component, not
    // its object.
    engine::World::Instance().Destroy(go->GetComponent<FogZone>());
    // Two frames run, so the fog checked belongs to a frame that began after a whole frame had
    // followed the Destroy call.
    engine::Player::Step(kFrame);
    engine::Player::Step(kFrame);
    EXPECT_FALSE(DrawnFog().enabled);
    EXPECT_NE(GameObject::Find("Deep"), nullptr) << "the other zones are still there";
  }
}

}  // namespace

namespace {

TEST_F(FogTest, AFogModeOutsideTheEnumerationIsReportedAndLeavesTheModeAsItWas) {
  // A known mode set beforehand is what makes "left as it was" checkable.
  engine::RenderSettings::set_fogMode(FogMode::Exponential);
  GameObject* go = GameObject::Create("Odd");
  auto* fog = go->AddComponent<FogConfig>();
  // The fields are set after AddComponent but before the first step, and it is that step which
  // applies them.
  fog->fogMode = static_cast<FogMode>(7);
  fog->fogEnd = 50;
  // Has to exist before the step, since the warning is written during it.
  engine::LogCapture log;
  engine::Player::Step(kFrame);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "fog mode 7"), 1u);
  EXPECT_EQ(engine::RenderSettings::fogMode(), FogMode::Exponential);
  EXPECT_TRUE(engine::RenderSettings::fog()) << "the rest is applied";
  EXPECT_EQ(engine::RenderSettings::fogEndDistance(), 50);
}

}  // namespace
