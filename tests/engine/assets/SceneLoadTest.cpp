/*
 * Checks loading scenes out of asset bundles, both at once and over several frames, in Single and
 * Additive mode. The fixture opens the bundles first, because a scene can be found only in a
 * loaded bundle. Successful loads are judged by the scene count, the active scene and the objects
 * found by name. Failed ones must report a reason and leave the scenes and objects already there
 * as they were.
 */
#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "SampleBundles.h"

using namespace engine;

namespace {

class SceneLoadTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    atlas = AssetBundle::LoadFromFile(SampleBundle("common/atlas"));
    battle = AssetBundle::LoadFromFile(SampleBundle("scenes/battle"));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use both
    // pointers without checking them.
    ASSERT_TRUE(atlas && battle);
  }
  AssetBundle* atlas = nullptr;
  AssetBundle* battle = nullptr;
};

// A Single load destroys the objects of the old scene, except those handed to DontDestroyOnLoad.
TEST_F(SceneLoadTest, SingleReplacesTheScenesButKeepsSurvivors) {
  GameObject* old = GameObject::Create("OldStuff");
  GameObject* keeper = GameObject::Create("Keeper");
  SceneManager::DontDestroyOnLoad(keeper);
  std::vector<std::string> heard;
  SceneManager::AddSceneLoadedListener([&](Scene* s, LoadSceneMode m) {
    heard.push_back(s->name() + (m == LoadSceneMode::Single ? " single" : " additive"));
    // Listeners hear of the load once the objects are in place and awake.
    GameObject* hud = GameObject::Find("Hud/Label");
    // Each call adds two entries, so a single load must give exactly "Battle single" and "awake".
    // A label that is not there yet counts as "asleep".
    heard.push_back(hud && hud->GetComponent<Text>()->awoken() ? "awake" : "asleep");
  });
  EXPECT_TRUE(SceneLoader::CanLoad("battle"));
  // Taken before the load, because afterwards only a Ref can tell that the object is gone.
  Ref<GameObject> oldRef = old;
  // The lookup ignores case, and the scene keeps its stored spelling: "BATTLE" gives "Battle".
  Scene* scene = SceneLoader::LoadScene("BATTLE", LoadSceneMode::Single);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->name(), "Battle");
  EXPECT_EQ(SceneManager::GetActiveScene(), scene);
  // Keeper has survived, yet the count is 1, so the place where survivors live is not counted as a
  // scene.
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_FALSE(oldRef);
  EXPECT_EQ(GameObject::Find("Keeper"), keeper);
  GameObject* arena = GameObject::Find("Arena");
  ASSERT_NE(arena, nullptr);
  EXPECT_EQ(arena->scene(), scene);
  EXPECT_EQ(arena->tag(), "Respawn");
  // Must be the very object the atlas bundle hands out, which shows that the reference across
  // bundles was resolved and not duplicated.
  EXPECT_EQ(arena->GetComponent<MeshRenderer>()->sharedMaterial(), atlas->LoadAsset<Material>("Tint"));
  EXPECT_EQ(arena->GetComponent<MeshRenderer>()->sortingOrder(), 2);
  EXPECT_EQ(heard, (std::vector<std::string>{"Battle single", "awake"}));
}

TEST_F(SceneLoadTest, AdditiveKeepsTheLoadedScenes) {
  GameObject* old = GameObject::Create("OldStuff");
  Scene* first = SceneManager::GetActiveScene();
  // The name may carry its ".scene" ending. The new scene is added without becoming the active
  // one.
  Scene* scene = SceneLoader::LoadScene("Battle.scene", LoadSceneMode::Additive);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  EXPECT_EQ(SceneManager::GetActiveScene(), first);
  EXPECT_EQ(GameObject::Find("OldStuff"), old);
  ASSERT_NE(GameObject::Find("Arena"), nullptr);
  EXPECT_EQ(GameObject::Find("Arena")->scene(), scene);
  EXPECT_EQ(scene->rootCount(), 2);
}

TEST_F(SceneLoadTest, ARoutineWaitsForAnAsynchronousLoad) {
  auto* host = GameObject::Create("host")->AddComponent<RoutineHost>();
  // The Single load destroys the old scene's objects, so without this the routine would lose the
  // component it runs on while waiting.
  SceneManager::DontDestroyOnLoad(host->gameObject());
  std::string seen;
  // A coroutine lambda reaches its captures through the closure object, so both routine and seen
  // must stay alive until it has finished. Calling an unnamed lambda here would leave it with
  // dangling captures.
  auto routine = [&]() -> Routine {
    auto op = SceneLoader::LoadSceneAsync("battle", LoadSceneMode::Single);
    seen = GameObject::Find("Arena") ? "early" : "pending";
    co_await op;
    seen += op->scene() && GameObject::Find("Arena") ? " loaded " + op->scene()->name() : " failed";
  };
  host->StartCoroutine(routine());
  // StartCoroutine runs the routine up to its first co_await, so seen is set before any frame has
  // been stepped.
  EXPECT_EQ(seen, "pending");
  // "pending" has 7 characters, so a longer string means the routine has resumed, whether the load
  // worked or failed.
  ASSERT_TRUE(Player::StepUntil([&] { return seen.size() > 7; }, 5));
  EXPECT_EQ(seen, "pending loaded Battle");
}

TEST_F(SceneLoadTest, AMissingOrBrokenSceneLeavesTheLoadedScenesAlone) {
  GameObject* old = GameObject::Create("OldStuff");
  {
    LogCapture log;
    EXPECT_EQ(SceneLoader::LoadScene("Nowhere", LoadSceneMode::Single), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "the scene 'Nowhere' is in no loaded asset bundle"));
  }
  TempDir dir;
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // NoRoots lacks its "roots" list. BadTree fails at its second root, after a sound first one, so
  // "Fine" must not be left behind.
  AssetBundleWriter::Write(dir / "broken", "broken",
                           {{"NoRoots.scene", AssetKind::Scene, bytes(R"({"name": "NoRoots"})")},
                            {"BadTree.scene", AssetKind::Scene,
                             bytes(R"({"roots": [{"name": "Fine"}, {"name": "Bad", "components": [{"type": "Text", "text": 1}]}]})")}});
  ASSERT_NE(AssetBundle::LoadFromFile((dir / "broken").string()), nullptr);
  for (const char* name : {"NoRoots", "BadTree"}) {
    // A new capture for each name, so the message for NoRoots cannot satisfy the check for
    // BadTree.
    LogCapture log;
    const size_t objects = World::Instance().objectCount();
    EXPECT_EQ(SceneLoader::LoadScene(name, LoadSceneMode::Single), nullptr) << name;
    EXPECT_TRUE(log.Contains(LogLevel::Error, "LoadScene: the scene")) << name;
    EXPECT_EQ(GameObject::Find("OldStuff"), old) << name;
    EXPECT_EQ(SceneManager::sceneCount(), 1) << name;
    EXPECT_EQ(World::Instance().objectCount(), objects) << name;
  }
  // The asynchronous form still returns an operation for a missing scene. It completes within one
  // step, with a null scene and the reason in error().
  auto op = SceneLoader::LoadSceneAsync("Nowhere", LoadSceneMode::Additive);
  Player::Step(1.0f / 30);
  ASSERT_TRUE(op->isCompleted());
  EXPECT_EQ(op->scene(), nullptr);
  EXPECT_NE(op->error().find("in no loaded asset bundle"), std::string::npos);
}

}  // namespace
