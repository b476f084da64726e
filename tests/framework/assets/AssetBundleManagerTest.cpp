/*
 * Builds small real bundles in a temporary folder and drives AssetBundleManager through whole
 * loads, checking results, reference counts, stored errors and log lines. A test writes its files
 * first, then loads the manifest, then requests assets or levels, because a request needs the
 * manifest to find its dependencies. Operations advance only while the test steps the player, so a
 * test can look at the state between a request and its end. The manager is used mostly through
 * static calls whose state is shared by the process, which is why the fixture resets that state
 * around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/AsyncLoads.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/crypto/Md5.h"
#include "framework/assets/AssetBundleManager.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "script/Binding.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using engine::AssetKind;
using engine::LogLevel;

namespace {

// One simulated frame, a thirtieth of a second, handed to the player at every step so that tests
// do not depend on real frame timing.
constexpr float kFrame = 1.0f / 30;

// Copies just the characters, without a terminating zero, so an asset's text reads back equal to
// what was written.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A device (iPhone layout: the package content is a plain folder) with a patch data folder and
// a package folder, and the bundle manager on the boot object.
class AssetBundleManagerTest : public ::testing::Test {
 protected:
  // Platform and folders are set before the second reset because AppConst computes some values at
  // first use and keeps them. PatchDataPath is asked for only after that reset, so no folder of an
  // earlier test can survive in it. The platform and folders themselves outlast the reset.
  void SetUp() override {
    Reset();
    engine::Application::set_platform(engine::RuntimePlatform::IPhonePlayer);
    engine::Application::set_persistentDataPath((dir.path() / "persistent").string());
    engine::Application::set_dataPath((dir.path() / "app").string());
    engine::ProcessState::ResetAll();
    // With no patch root set this is the persistent folder followed by "/game/", so the patch
    // files land in persistent/game/ under the temporary folder.
    patchData = AppConst::PatchDataPath();
    // On this platform the manager looks for packaged files under "Raw" in the data path, so the
    // folder name must stay exactly this.
    content = dir.path() / "app" / "Raw";
    fs::create_directories(patchData);
    fs::create_directories(content);
    boot = engine::GameObject::Create("GameManager");
    manager = boot->AddComponent<AssetBundleManager>();
  }
  void TearDown() override { Reset(); }

  static void Reset() {
    engine::ProcessState::ResetAll();
  }

  // A bundle of text assets {name: text}.
  static void TextBundle(const fs::path& file, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& texts) {
    // Each pair becomes one text asset under its own name. The bundle name is passed apart from
    // the file path, so a test can make the two differ.
    std::vector<engine::BundleAsset> assets;
    for (auto& [n, t] : texts) assets.push_back({n, AssetKind::TextAsset, Bytes(t)});
    engine::AssetBundleWriter::Write(file, name, assets);
  }
  // The graph maps each bundle name to the list of its direct dependencies. A bundle without any
  // needs json::array(), since bare braces would not produce an empty list. The asset inside has
  // to be called "AssetBundleManifest", whatever the file is called.
  static void Manifest(const fs::path& file, const std::string& bundleName, const nlohmann::json& graph) {
    engine::AssetBundleWriter::Write(file, bundleName,
                                     {{"AssetBundleManifest", AssetKind::AssetBundleManifest, Bytes(graph.dump())}});
  }
  // "ui/login" depends on "common/atlas"; both in the patch data folder with the manifest.
  void StandardBuild() {
    // The file is "PublishAssets" while the name written inside is "publishassets". The manager
    // counts the bundle under the name it was asked for, which is the first of them.
    Manifest(patchData / "PublishAssets", "publishassets", {{"ui/login", {"common/atlas"}}, {"common/atlas", nlohmann::json::array()}});
    TextBundle(patchData / "ui/login", "ui/login", {{"strings.txt", "login"}});
    TextBundle(patchData / "common/atlas", "common/atlas", {{"palette.txt", "atlas"}});
  }
  // An ASSERT that fails here leaves only this helper, not the test that called it, so the test
  // goes on without a manifest and fails further down as well.
  void InitializeManifest() {
    auto op = AssetBundleManager::Initialize("PublishAssets");
    ASSERT_TRUE(engine::Player::StepUntil([&] { return op->IsDone(); }, 10, kFrame));
    ASSERT_NE(AssetBundleManager::manifest(), nullptr);
  }
  static std::string Text(engine::Object* o) {
    auto* t = dynamic_cast<engine::TextAsset*>(o);
    return t ? t->text() : std::string("<none>");
  }

  // A member, so each test has its own folder and the folder object still exists while TearDown
  // resets the process.
  TempDir dir;
  fs::path patchData;
  fs::path content;
  engine::GameObject* boot = nullptr;
  AssetBundleManager* manager = nullptr;
};

TEST_F(AssetBundleManagerTest, InitializeLoadsTheManifestAndLeavesNoOperationBehind) {
  StandardBuild();
  engine::LogCapture log;
  auto op = AssetBundleManager::Initialize("PublishAssets");
  EXPECT_EQ(AssetBundleManager::BaseDownloadingURLDataPath(), AppConst::PatchDataPath());
  EXPECT_EQ(AssetBundleManager::BaseDownloadingURLResPath(), AppConst::AppContentPath());
  // No frame has run since the call, so nothing can have finished yet. These two checks prove that
  // Initialize only starts the work.
  EXPECT_FALSE(op->IsDone());
  EXPECT_FALSE(AssetBundleManager::IsAssetBundleDownloaded("PublishAssets")) << "the fetch is still being processed";

  ASSERT_TRUE(engine::Player::StepUntil([&] { return op->IsDone(); }, 10, kFrame));
  ASSERT_NE(AssetBundleManager::manifest(), nullptr);
  EXPECT_EQ(AssetBundleManager::manifest()->GetAllDependencies("ui/login"), std::vector<std::string>{"common/atlas"});
  EXPECT_EQ(log.Count(LogLevel::Info, "set AssetBundleManifestObject"), 1u);
  EXPECT_EQ(AssetBundleManager::ReferenceCount("PublishAssets"), 1) << "the name is used unchanged";
  // The extra frame gives the manager an update in which to drop the finished operation before the
  // list is counted.
  engine::Player::Step(kFrame);
  EXPECT_EQ(AssetBundleManager::InProgressCount(), 0u);
  EXPECT_TRUE(op->isCompleted()) << "awaitable side completes with IsDone()";
  // The operation can also be driven as an enumerator: once it is done there is no next step and
  // no current value.
  EXPECT_FALSE(op->MoveNext());
  EXPECT_EQ(op->Current(), nullptr);
}

TEST_F(AssetBundleManagerTest, AManifestBundleThatCannotBeFetchedEndsTheOperationWithItsErrorLogged) {
  engine::LogCapture log;
  // Neither folder holds a file here, so the lookup falls through to the package folder. That is
  // why the expected message names AppContentPath and not the patch folder.
  auto op = AssetBundleManager::Initialize();  // the default name
  ASSERT_TRUE(engine::Player::StepUntil([&] { return op->IsDone(); }, 10, kFrame));
  EXPECT_EQ(AssetBundleManager::manifest(), nullptr);
  auto error = AssetBundleManager::DownloadingError("AssetBundleManifest");
  ASSERT_TRUE(error);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
  // reason after the colon depends on the system and is left open.
  EXPECT_EQ(error->rfind("Failed downloading bundle AssetBundleManifest from " + AppConst::AppContentPath() +
                             "AssetBundleManifest: ", 0),
            0u)
      << *error;
  EXPECT_EQ(log.Count(LogLevel::Error, "Failed downloading bundle AssetBundleManifest"), 1u) << "logged once";
  // Further frames show that the failed fetch is neither retried nor logged again by itself.
  engine::Player::StepFrames(3, kFrame);
  EXPECT_EQ(AssetBundleManager::InProgressCount(), 0u);
  EXPECT_EQ(log.Count(LogLevel::Error, "Failed downloading bundle AssetBundleManifest"), 1u);
}

TEST_F(AssetBundleManagerTest, APatchFolderCopyWinsOverThePackagedOneAndTheOtherComesFromThePackage) {
  // Both folders hold a "ui/login" with the same asset name but different text, so the text that
  // comes back tells which file was read.
  Manifest(content / "PublishAssets", "publishassets", {{"ui/login", nlohmann::json::array()}});
  TextBundle(content / "ui/login", "ui/login", {{"strings.txt", "from the package"}});
  TextBundle(patchData / "ui/login", "ui/login", {{"strings.txt", "from the patch"}});
  InitializeManifest();  // from the package: the patch folder has no manifest

  // Bundle and asset are both asked for in another case than they were written in, so this also
  // covers the matching of names without regard to case.
  auto op = AssetBundleManager::LoadAssetAsync("UI/Login", "Strings.txt", "TextAsset");
  ASSERT_TRUE(engine::Player::StepUntil([&] { return op->IsDone(); }, 10, kFrame));
  EXPECT_EQ(Text(op->GetAssetObject()), "from the patch");
  EXPECT_EQ(AssetBundleManager::ReferenceCount("ui/login"), 1) << "stored under the lower-cased name";
}

TEST_F(AssetBundleManagerTest, TwoRequestsShareOneFetchAndCountTwiceOnTheBundleAndItsDependency) {
  StandardBuild();
  InitializeManifest();
  // One frame clears the manifest operation from the list. Otherwise it could still be counted
  // among the operations expected below.
  engine::Player::Step(kFrame);
  ASSERT_EQ(AssetBundleManager::InProgressCount(), 0u);

  auto a = AssetBundleManager::LoadAssetAsync("ui/login", "strings.txt", "TextAsset");
  auto b = AssetBundleManager::LoadAssetAsync("ui/login", "strings.txt", "TextAsset");
  EXPECT_EQ(AssetBundleManager::InProgressCount(), 4u) << "two fetches (bundle, dependency) and two asset loads";
  EXPECT_TRUE(AssetBundleManager::IsLoading("ui/login"));
  EXPECT_FALSE(AssetBundleManager::IsAssetBundleDownloaded("ui/login"));
  ASSERT_TRUE(engine::Player::StepUntil([&] { return a->IsDone() && b->IsDone(); }, 10, kFrame));

  EXPECT_EQ(Text(a->GetAssetObject()), "login");
  // Both requests give the very same object, not two copies of it.
  EXPECT_EQ(a->GetAssetObject(), b->GetAssetObject());
  // Each request adds one to the bundle and one to each dependency, even when the fetch is shared:
  // two requests make 2 and 2. The two unloads below take that to 1 and 1 and then to nothing.
  EXPECT_EQ(AssetBundleManager::ReferenceCount("ui/login"), 2);
  EXPECT_EQ(AssetBundleManager::ReferenceCount("common/atlas"), 2);
  EXPECT_EQ(AssetBundleManager::Dependencies("ui/login"), std::vector<std::string>{"common/atlas"});
  EXPECT_EQ(AssetBundleManager::InProgressCount(), 0u);

  // As many unloads as requests: the bundle goes, then its dependency at zero.
  engine::Ref<engine::Object> asset = a->GetAssetObject();
  // UnloadAssetBundle lower-cases the name, as a request does, so this call and the next one reach
  // the same entry.
  AssetBundleManager::UnloadAssetBundle("UI/Login");
  EXPECT_EQ(AssetBundleManager::ReferenceCount("ui/login"), 1);
  EXPECT_EQ(AssetBundleManager::ReferenceCount("common/atlas"), 1);
  AssetBundleManager::UnloadAssetBundle("ui/login");
  EXPECT_FALSE(AssetBundleManager::ReferenceCount("ui/login"));
  EXPECT_FALSE(AssetBundleManager::ReferenceCount("common/atlas"));
  EXPECT_FALSE(AssetBundleManager::Dependencies("ui/login"));
  // The Ref only observes the asset. Holding one does not keep the object alive once its bundle is
  // unloaded.
  EXPECT_TRUE(asset.empty()) << "objects loaded from the bundle go with it";
  EXPECT_EQ(engine::AssetBundle::FindLoaded("ui/login"), nullptr);
  EXPECT_EQ(engine::AssetBundle::FindLoaded("common/atlas"), nullptr);
}

TEST_F(AssetBundleManagerTest, UnloadReleasesTheBundleAloneAndIgnoresOneThatIsNotLoaded) {
  StandardBuild();
  InitializeManifest();
  auto op = AssetBundleManager::LoadAssetAsync("ui/login", "strings.txt", "TextAsset");
  ASSERT_TRUE(engine::Player::StepUntil([&] { return op->IsDone(); }, 10, kFrame));
  // Unlike UnloadAssetBundle, this call does not walk the dependencies. The count on
  // "common/atlas" stays at 1, and a caller has to release that one separately.
  AssetBundleManager::Unload("ui/login");
  EXPECT_FALSE(AssetBundleManager::ReferenceCount("ui/login"));
  EXPECT_EQ(AssetBundleManager::ReferenceCount("common/atlas"), 1) << "dependencies untouched";
  AssetBundleManager::Unload("UI/Login");  // names are used unchanged: nothing is loaded under that one
  AssetBundleManager::Unload("never/loaded");
  EXPECT_EQ(AssetBundleManager::ReferenceCount("common/atlas"), 1);

  // The manifest bundle is released the same way and loads again (a reboot does this).
  AssetBundleManager::Unload("PublishAssets");
  // The manifest object was loaded from this bundle and goes with it. After this, requests fail
  // until Initialize has run again.
  EXPECT_EQ(AssetBundleManager::manifest(), nullptr) << "the manifest went with its bundle";
  InitializeManifest();
}

TEST_F(AssetBundleManagerTest, BeforeTheManifestIsKnownARequestEndsAtOnceWithItsErrorLogged) {
  // The bundles are all in place, so the missing manifest is the sole cause of the failure.
  StandardBuild();
  engine::LogCapture log;
  auto op = AssetBundleManager::LoadAssetAsync("ui/login", "strings.txt", "TextAsset");
  // Checked without stepping a single frame: the operation comes back already finished, with a
  // null asset, and is never put in the list.
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(op->isCompleted()) << "a routine waiting on it resumes";
  EXPECT_EQ(op->GetAssetObject(), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "[AssetBundleManager] Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()"),
            1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "strings.txt of ui/login cannot load before the manifest is known"));
  EXPECT_FALSE(AssetBundleManager::IsLoading("ui/login")) << "no fetch was started";
  EXPECT_EQ(AssetBundleManager::InProgressCount(), 0u);

  // Level requests follow the same rule, and they too return an operation instead of null, so a
  // caller can wait on it without a check.
  auto level = AssetBundleManager::LoadLevelAsync("scenes/battle", "Battle", false);
  EXPECT_TRUE(level->IsDone());
}

TEST_F(AssetBundleManagerTest, AFailedBundleEndsItsWaitersAndIsFetchedAgainOnTheNextRequest) {
  // "ui/login" lists a dependency whose file is deliberately not written yet, while "ui/broken"
  // has no dependency and fails by its own content.
  Manifest(patchData / "PublishAssets", "publishassets", {{"ui/login", {"common/atlas"}}, {"ui/broken", nlohmann::json::array()}});
  TextBundle(patchData / "ui/login", "ui/login", {{"strings.txt", "login"}});
  WriteFileBytes(patchData / "ui/broken", "this is not a bundle");
  InitializeManifest();
  engine::LogCapture log;

  // A file that is no bundle.
  auto broken = AssetBundleManager::LoadAssetAsync("ui/broken", "x", "TextAsset");
  ASSERT_TRUE(engine::Player::StepUntil([&] { return broken->IsDone(); }, 10, kFrame));
  EXPECT_EQ(broken->GetAssetObject(), nullptr);
  EXPECT_EQ(AssetBundleManager::DownloadingError("ui/broken"),
            "Failed downloading bundle ui/broken from file:///" + (patchData / "ui/broken").string() +
                ": ui/broken is not a valid asset bundle.");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "ui/broken is not a valid asset bundle."));

  // A missing dependency: the dependent loads, but its requests end with the dependency's error.
  auto login = AssetBundleManager::LoadAssetAsync("ui/login", "strings.txt", "TextAsset");
  ASSERT_TRUE(engine::Player::StepUntil([&] { return login->IsDone(); }, 10, kFrame));
  EXPECT_EQ(login->GetAssetObject(), nullptr);
  ASSERT_TRUE(AssetBundleManager::DownloadingError("common/atlas"));
  // The waiting request takes over the error text of the dependency, so its caller sees the real
  // cause and not just a null asset.
  EXPECT_EQ(login->downloadingError(), *AssetBundleManager::DownloadingError("common/atlas"));
  engine::Player::Step(kFrame);
  EXPECT_EQ(AssetBundleManager::InProgressCount(), 0u) << "finished operations leave the list";
  EXPECT_FALSE(AssetBundleManager::IsLoading("common/atlas"));

  // Repaired: the next request fetches it again and the old error no longer stands.
  TextBundle(patchData / "common/atlas", "common/atlas", {{"palette.txt", "atlas"}});
  auto again = AssetBundleManager::LoadAssetAsync("ui/login", "strings.txt", "TextAsset");
  ASSERT_TRUE(engine::Player::StepUntil([&] { return again->IsDone(); }, 10, kFrame));
  EXPECT_EQ(Text(again->GetAssetObject()), "login");
  EXPECT_FALSE(AssetBundleManager::DownloadingError("common/atlas"));
  // The count is 1 after two requests, because the failed fetch left no count behind: only the
  // second request is counted.
  EXPECT_EQ(AssetBundleManager::ReferenceCount("common/atlas"), 1);
}

TEST_F(AssetBundleManagerTest, LevelLoadsAndTheLogMode) {
  Manifest(patchData / "PublishAssets", "publishassets", {{"scenes/battle", nlohmann::json::array()}});
  // The braces decide the JSON shape: the innermost pair is a key and its value, the next pair of
  // braces makes an object of it, and the outer one makes "roots" an array holding that object.
  nlohmann::json scene = {{"name", "Battle"}, {"roots", {{{"name", "Arena"}}}}};
  // The asset is stored as "Battle.scene" but requested as "Battle", so the load also shows that
  // the extension may be left out.
  engine::AssetBundleWriter::Write(patchData / "scenes/battle", "scenes/battle",
                                   {{"Battle.scene", AssetKind::Scene, Bytes(scene.dump())}});
  InitializeManifest();

  engine::LogCapture log;
  AssetBundleManager::set_logMode(AssetBundleManager::LogMode::JustErrors);
  // The message is written during the call itself, so the log can be checked before any frame
  // runs. It keeps the caller's spelling, while the fetch uses "scenes/battle".
  auto quiet = AssetBundleManager::LoadLevelAsync("Scenes/Battle", "Battle", true);
  EXPECT_FALSE(log.Contains("Loading Battle from Scenes/Battle bundle"));
  ASSERT_TRUE(engine::Player::StepUntil([&] { return quiet->IsDone(); }, 10, kFrame));
  ASSERT_TRUE(quiet->request());
  EXPECT_TRUE(quiet->request()->error().empty()) << quiet->request()->error();
  EXPECT_NE(engine::GameObject::Find("Arena"), nullptr);
  AssetBundleManager::SetDevelopmentAssetBundleServer();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "[AssetBundleManager] Development Server URL could not be found."))
      << "errors are logged in every mode";

  AssetBundleManager::set_logMode(AssetBundleManager::LogMode::All);
  // The returned operation is dropped on purpose, since only the log line written by the call
  // matters here.
  AssetBundleManager::LoadLevelAsync("Scenes/Battle", "Battle", true);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[AssetBundleManager] Loading Battle from Scenes/Battle bundle"));
}

TEST_F(AssetBundleManagerTest, TheLoadingRoutinesDeliverToTheirCallbacks) {
  StandardBuild();
  InitializeManifest();

  std::vector<std::string> got;
  // The callbacks write to a local list by reference, so the test has to wait for both before it
  // returns.
  manager->LoadAsyncPrefab2("Ui/Login", "strings.txt", [&](engine::Object* o) { got.push_back(Text(o)); });
  manager->LoadAsyncPrefab2("ui/login", "missing", [&](engine::Object* o) { got.push_back(Text(o)); });
  ASSERT_TRUE(engine::Player::StepUntil([&] { return got.size() == 2; }, 10, kFrame));
  // The template type asks for a prefab: a text asset of that name does not answer.
  EXPECT_EQ(got, (std::vector<std::string>{"<none>", "<none>"}));
  // Both requests count, although neither found an asset of the right type. A reference belongs to
  // the bundle request, not to a successful result.
  EXPECT_EQ(AssetBundleManager::ReferenceCount("ui/login"), 2) << "Ui/Login fetched the file ui/login";

  // A routine waits on an operation directly.
  struct Host : engine::Behaviour {};
  // A coroutine needs a behaviour to run on, and an empty one on the boot object is enough.
  auto* host = boot->AddComponent<Host>();
  std::string seen;
  auto op = AssetBundleManager::LoadAssetAsync("ui/login", "strings.txt", "");
  // The operation and the target are passed as parameters and not captured. Parameters are copied
  // into the coroutine's frame, whereas captures live in the lambda object, which is gone after
  // this statement, so a capture would dangle at the first resume. The copied shared_ptr also
  // keeps the operation alive while the routine waits.
  host->StartCoroutine([](std::shared_ptr<AssetBundleLoadAssetOperationFull> op, std::string* seen) -> engine::Routine {
    co_await op;
    *seen = Text(op->GetAssetObject());
  }(op, &seen));
  ASSERT_TRUE(engine::Player::StepUntil([&] { return !seen.empty(); }, 10, kFrame));
  EXPECT_EQ(seen, "login");
}

TEST_F(AssetBundleManagerTest, ScriptsStartTheLoadingRoutineByName) {
  StandardBuild();
  InitializeManifest();
  script::LuaState vm;
  script::Binding::BindAll(vm.L());
  vm.SetGlobal("mgr", manager);
  // The results go into a global table because the polling below runs separate chunks, which could
  // not see a local one. The last line goes through pcall, so the error it raises becomes the
  // value false and does not end the chunk.
  vm.DoString(R"(
    got = {}
    mgr:OnLoadAssetBundle("Ui/Login", "strings.txt", function(o) got[#got + 1] = tostring(IsNull(o)) end)
    mgr:OnLoadAssetBundle("ui/login", "missing.txt", function(o) got[#got + 1] = tostring(IsNull(o)) end)
    withAction = pcall(mgr.OnLoadAssetBundle, mgr, "ui/login", "strings.txt", nil, true)
  )");
  // The callbacks are Lua functions, so the wait lets both run while the state that owns them
  // still exists. The order in the table is the order in which they were called.
  ASSERT_TRUE(engine::Player::StepUntil([&] { return vm.DoString("return #got").at(0).AsNumber() == 2; }, 10, kFrame));
  auto got = vm.DoString("return got[1], got[2], withAction");
  EXPECT_EQ(got.at(0).AsString(), "false") << "the default type is the root object type: the text asset answers";
  EXPECT_EQ(got.at(1).AsString(), "true") << "a missing asset";
  EXPECT_FALSE(got.at(2).AsBool()) << "a script has no native action to give";
}

TEST_F(AssetBundleManagerTest, WithDigestNamesTheRoutineFetchesTheDigestOfKeyAndName) {
  // The name is lower-cased before hashing: the request below says "UI/Login", yet the digest that
  // must match is that of the key followed by "ui/login".
  const std::string digestName = engine::Md5::OfText(AppConst::GameKey() + "ui/login");
  Manifest(patchData / "PublishAssets", "publishassets", {{digestName, nlohmann::json::array()}});
  TextBundle(patchData / digestName, digestName, {{"strings.txt", "digest"}});
  InitializeManifest();
  // Set after the manifest has loaded, which shows that the flag is read at each request. The
  // reset in TearDown turns it off again.
  AppConst::set_UseMD5(true);
  bool called = false;
  manager->LoadAsyncPrefab2("UI/Login", "strings.txt", [&](engine::Object*) { called = true; });
  ASSERT_TRUE(engine::Player::StepUntil([&] { return called; }, 10, kFrame));
  // The bundle is counted under its digest, so code that asks for the count or unloads it must use
  // the digest and not the readable name.
  EXPECT_EQ(AssetBundleManager::ReferenceCount(digestName), 1);
  EXPECT_FALSE(AssetBundleManager::ReferenceCount("ui/login"));
}

}  // namespace
