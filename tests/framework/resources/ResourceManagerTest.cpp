// The bundle resource manager on bundles built by the real hostwerk-pack, read from a package
// folder and a patch folder, through the deterministic frame loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AsyncLoads.h"
#include "engine/assets/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/World.h"
#include "framework/assets/ResourceManager.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaManager.h"
#include "framework/startup/StartUpCommand.h"
#include "script/LuaState.h"
#include "support/PackTool.h"
#include "support/TempDir.h"
#include "tests/framework/resources/FileOpens.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using Objects = ResourceManager::Objects;

namespace {

// Writes a bundle source tree and builds it with hostwerk-pack into `out`. `mainName` is the
// name of the object inside UI/Main's template, so that two builds can be told apart.
void BuildBundles(const fs::path& out, const std::string& mainName) {
  // The sources go into a temporary folder of their own, so that `out` receives only what the pack
  // tool writes.
  TempDir src;
  // Bundle names are written in mixed case here, while the tests look for the packed files and the
  // loaded entries under lower-cased names such as "ui/main". UI/Main holds two prefabs so that a
  // test can ask one bundle for several objects.
  src.Write("bundles.json", R"({
    "UI/Main": ["ui/Main.prefab", "ui/Extra.prefab"],
    "UI/Login": ["ui/Login.prefab"],
    "Common/Atlas": ["common/Tint.mat", "common/Icon.prefab"],
    "Common/Base": ["common/Base.mat"]
  })");
  // `mainName` is spliced into the JSON without escaping, so it must not contain quotes or
  // backslashes. "PatchMain" gives {"name": "PatchMain"}. The asset is still asked for as "Main",
  // after its file, whatever name the object inside carries.
  src.Write("ui/Main.prefab", R"({"name": ")" + mainName + R"("})");
  src.Write("ui/Extra.prefab", R"({"name": "Extra"})");
  // bundles.json states no dependencies; they come from references like this one, which names both
  // the asset and the bundle that holds it.
  src.Write("ui/Login.prefab", R"({"name": "Login", "components": [
    {"type": "MeshRenderer", "sharedMaterials": [{"asset": "Tint", "bundle": "Common/Atlas"}]}]})");
  src.Write("common/Tint.mat", R"({"shader": "Mobile/Diffuse"})");
  // UI/Login needs Common/Atlas, which needs Common/Base.
  src.Write("common/Icon.prefab", R"({"name": "Icon", "components": [
    {"type": "MeshRenderer", "sharedMaterials": [{"asset": "Base", "bundle": "Common/Base"}]}]})");
  src.Write("common/Base.mat", R"({"shader": "Mobile/Diffuse"})");
  PackRun run = RunPack({"bundles", src.path().string(), out.string()});
  // A failed ASSERT returns from this function only and the caller runs on, so the tool's output
  // is put into the message to show why later checks fail.
  ASSERT_EQ(run.status, 0) << run.output;
}

// The package's content, built once per program.
const fs::path& PackageContent() {
  // The lambda runs on the first call and later calls reuse the folder, which saves a pack run per
  // test. Tests must not change this folder, as they all share it; SetUp hands each one a copy.
  static std::unique_ptr<TempDir> dir = [] {
    auto d = std::make_unique<TempDir>();
    BuildBundles(d->path(), "Main");
    return d;
  }();
  return dir->path();
}

// Copies the content of `from` into `to`, creating missing parents first. Overwriting is allowed
// because a test may call SetUp again on the same `app_` folder, where Raw is already filled.
void CopyTree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// A null element becomes "", so that the list keeps one entry per requested name and positions can
// be compared: Main, a missing asset and Extra give {"Main", "", "Extra"}.
std::vector<std::string> Names(const Objects& objs) {
  std::vector<std::string> out;
  for (engine::Object* o : objs) out.push_back(o ? o->name() : "");
  return out;
}

// Gives each test a private copy of the package and a newly registered manager. The manifest is
// not loaded here: a test calls Initialize() itself, so that it can first set a patch root, take a
// bundle away or try a load without a manifest.
class ResourceManagerTest : public ::testing::Test {
 protected:
  // Can be run again inside one test, after TearDown, to get an empty manager; `mgr_` then points
  // to the new one.
  void SetUp() override {
    // The reset comes first, so that the platform, the paths and the manager set below are not
    // lost to it.
    engine::ProcessState::ResetAll();
    // A phone whose package content is the folder <dataPath>/Raw/.
    CopyTree(PackageContent(), app_ / "Raw");
    engine::Application::set_platform(engine::RuntimePlatform::IPhonePlayer);
    engine::Application::set_dataPath(app_.path().string());
    engine::Application::set_persistentDataPath((app_ / "persistent").string());
    engine::GameObject::Create("GameManager");
    AppFacade::Instance()->AddManager<ResourceManager>(ManagerName::Resource);
    // The pointer is borrowed from the facade and must be fetched again after every reset.
    mgr_ = AppFacade::Instance()->GetManager<ResourceManager>(ManagerName::Resource);
    ASSERT_NE(mgr_, nullptr);
  }

  // The platform is set after the reset, so that a later test in this program does not start out
  // as a phone.
  void TearDown() override {
    engine::ProcessState::ResetAll();
    engine::Application::set_platform(engine::RuntimePlatform::LinuxPlayer);
  }

  // This is the test's own copy, so bundles may be moved out of it and back.
  fs::path Package() const { return app_ / "Raw"; }
  // The patch folder: the data folder of the game plus the active patch root.
  fs::path PatchFolder() const { return app_ / "persistent" / "game" / AppConst::patchRoot(); }

  // Runs frames until `done` holds or the bound is reached, and tells which. Tests assert the
  // result, so that a callback that never comes fails the test instead of hanging it.
  static bool StepUntil(const std::function<bool()>& done) { return engine::Player::StepUntil(done, 300); }

  // The callback writes to the local `ok`, so the frames have to run here until it has been
  // called. A manifest must be there afterwards, or the loads of the test would fail for another
  // reason than the one under test.
  void Initialize() {
    bool ok = false;
    mgr_->Initialize("PublishAssets", [&] { ok = true; });
    ASSERT_TRUE(StepUntil([&] { return ok; }));
    ASSERT_NE(mgr_->manifest(), nullptr);
  }

  // Takes the lower-cased name, except for the manifest bundle. A bundle that is not loaded fails
  // the test and gives -99, a value that cannot be mistaken for a real count, since -1 and 0 do
  // occur.
  int Count(const std::string& bundle) const {
    auto it = mgr_->loadedAssetBundles().find(bundle);
    EXPECT_NE(it, mgr_->loadedAssetBundles().end()) << bundle << " is not loaded";
    return it == mgr_->loadedAssetBundles().end() ? -99 : it->second.m_ReferencedCount;
  }
  // Looks the name up as given, without lower-casing it, so Loaded("UI/Main") is false even while
  // "ui/main" is loaded.
  bool Loaded(const std::string& bundle) const { return mgr_->loadedAssetBundles().count(bundle) != 0; }

  // Lives as long as the fixture, so its files stay in place when a test runs TearDown and SetUp
  // again.
  TempDir app_;
  ResourceManager* mgr_ = nullptr;
};

// The manifest name is exempt only when it matches exactly, case included. "PUBLISHASSETS" and
// "PublishAssets " with a trailing space are lower-cased like other names, and the space is kept.
TEST_F(ResourceManagerTest, NamesAreLowerCasedExceptTheManifestBundle) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"UI/Main", "ui/main"}, Case{"ui/main", "ui/main"}, Case{"PublishAssets", "PublishAssets"},
                        Case{"publishassets", "publishassets"}, Case{"PUBLISHASSETS", "publishassets"},
                        Case{"PublishAssets ", "publishassets "}})
    EXPECT_EQ(ResourceManager::GetRealAssetPath(c.in), c.out) << c.in;
}

TEST_F(ResourceManagerTest, ConcurrentRequestsShareOneFetchAndAreServedInCallOrder) {
  Initialize();
  // Made after Initialize, so that the opens of the manifest bundle and those of the copy in SetUp
  // are not counted.
  FileOpens opens(Package());
  std::vector<std::string> calls;
  mgr_->LoadPrefab("UI/Main", "Main", [&](const Objects& r) { calls.push_back("first " + Names(r)[0]); });
  // Written differently, the same bundle.
  mgr_->LoadPrefab("ui/MAIN", std::vector<std::string>{"Extra"}, [&](const Objects& r) { calls.push_back("second " + Names(r)[0]); });
  // One frame lets the routine get under way before the third request arrives; stepping until the
  // first callback would test a different case.
  engine::Player::Step(1.0f / 30);
  // One that joins while the routine is under way is served in the same pass.
  mgr_->LoadPrefab("UI/Main", "Main", [&](const Objects& r) { calls.push_back("third " + Names(r)[0]); });
  ASSERT_TRUE(StepUntil([&] { return calls.size() == 3; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"first Main", "second Extra", "third Main"}));
  // Three requests cost one open, yet the reference count is 3: it follows the requests served,
  // not the fetches. An owner therefore has to unload once per request.
  EXPECT_EQ(opens.Count("ui/main"), 1);
  EXPECT_EQ(Count("ui/main"), 3);
  EXPECT_FALSE(Loaded("UI/Main"));
  // The pending entry must be gone once its requests are served; a leftover would make other
  // tests' waits for zero run out.
  EXPECT_EQ(mgr_->pendingBundles(), 0u);

  // Loaded now: a later request is served without a fetch.
  bool again = false;
  mgr_->LoadPrefab("UI/Main", "Main", [&](const Objects&) { again = true; });
  ASSERT_TRUE(StepUntil([&] { return again; }));
  // The open count stays at 1 while the reference count goes from 3 to 4.
  EXPECT_EQ(opens.Count("ui/main"), 1);
  EXPECT_EQ(Count("ui/main"), 4);
}

// Both requests are queued before any frame runs, so neither finds the bundle loaded. The count
// must still be 2 and not 1, or the first unload would take the bundle from the other user.
TEST_F(ResourceManagerTest, TwoRequestsBeforeTheLoadCountTwo) {
  Initialize();
  std::vector<int> order;
  mgr_->LoadPrefab("UI/Main", "Main", [&](const Objects&) { order.push_back(1); });
  mgr_->LoadPrefab("UI/Main", "Main", [&](const Objects&) { order.push_back(2); });
  ASSERT_TRUE(StepUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(Count("ui/main"), 2);
}

TEST_F(ResourceManagerTest, EachRequestGetsOneElementPerNameInOrder) {
  Initialize();
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> expected;  // "" for an empty element
  };
  // The order of the names decides the order of the result, not the order in the bundle, and a
  // missing name leaves a null in its place instead of shortening the list.
  const Case cases[] = {
      {{"Extra", "Main"}, {"Extra", "Main"}},
      {{"Main", "Nope", "Extra"}, {"Main", "", "Extra"}},
      {{"main.prefab", "EXTRA"}, {"Main", "Extra"}},  // asset names match without regard to case
      {{"Nope"}, {""}},
      {{}, {}},
  };
  int served = 0;
  // All requests are queued before the first frame, so they share one load. The expected names are
  // copied into the callback because it runs after the loop variable is gone.
  for (const Case& c : cases)
    mgr_->LoadPrefab("UI/Main", c.names, [&, expected = c.expected](const Objects& r) {
      EXPECT_EQ(Names(r), expected);
      ++served;
    });
  // Five is the number of cases. The callback runs for the unknown name and the empty list as
  // well, so a caller is not left waiting.
  ASSERT_TRUE(StepUntil([&] { return served == 5; }));
  // Every request counts, the empty one and those with missing names too.
  EXPECT_EQ(Count("ui/main"), 5);
}

TEST_F(ResourceManagerTest, ScriptFunctionsGetTheArrayAndAreReleased) {
  Initialize();
  script::LuaState vm;
  // `collect` appends, so results[1] belongs to the first request and results[2] to the second.
  vm.DoString("results = {} function collect(r) results[#results + 1] = r end");
  // Taken after the script has defined its globals, so that later differences come from the
  // function references alone.
  const size_t refsBefore = vm.ReferenceCount();
  mgr_->LoadLuaPrefab("UI/Main", {}, vm.GetFunction("collect"));
  mgr_->LoadLuaPrefab("UI/Main", {"Nope", "Nope"}, vm.GetFunction("collect"));
  // GetFunction takes a new reference on each call, even for the same function, hence two more.
  EXPECT_EQ(vm.ReferenceCount(), refsBefore + 2);
  ASSERT_TRUE(StepUntil([&] { return vm.DoString("return #results").at(0).AsNumber() == 2; }));
  // at(1) is the second returned value, the length: an empty name list gives an empty table.
  EXPECT_EQ(vm.DoString("local r = results[1]; return type(r), #r").at(1).AsNumber(), 0);
  // A missing asset is a null object, not a hole: the array has one element per name.
  EXPECT_EQ(vm.DoString("local r = results[2]; return type(r) == 'table' and #r == 2 and IsNull(r[1]) and IsNull(r[2])")
                .at(0)
                .AsBool(),
            true);
  // Both requests' references were released after their calls.
  EXPECT_EQ(vm.ReferenceCount(), refsBefore);
  EXPECT_EQ(Count("ui/main"), 2);
}

TEST_F(ResourceManagerTest, ScriptsCallTheMembersByName) {
  AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);
  // The manager is reached from this machine through LuaHelper, as a game script would do it.
  script::LuaState& vm = *LuaManager::Registered()->lua;
  // `rm`, `got` and `inited` are globals on purpose: locals would end with this chunk, and the
  // later chunks need them.
  vm.DoString(R"(
    rm = LuaHelper.GetResManager()
    got = {}
    rm:Initialize("PublishAssets", function() inited = true end)
  )");
  // `inited` is nil until the callback runs; the comparison turns it into a proper boolean for
  // each poll.
  ASSERT_TRUE(StepUntil([&] { return vm.DoString("return inited == true").at(0).AsBool(); }));
  // A single name and a list of names are both accepted. Each callback appends one line to `got`,
  // and the last one also tries to read a member of the null object under pcall, which must come
  // out as false.
  vm.DoString(R"(
    rm:LoadPrefab("UI/Main", "Main", function(objs) got[#got + 1] = #objs .. " " .. objs[1].name end)
    rm:LoadPrefab("UI/Main", {"Extra", "Main"}, function(objs) got[#got + 1] = objs[1].name .. "," .. objs[2].name end)
    rm:LoadLuaPrefab("UI/Main", {"Nope", "Main"}, function(objs) got[#got + 1] = tostring(IsNull(objs[1])) .. "," .. objs[2].name end)
    rm:LoadLuaPrefab("UI/Main", {"Main", "Nope"}, function(objs)
      got[#got + 1] = #objs .. "," .. tostring(IsNull(objs[2])) .. "," .. tostring(pcall(function() return objs[2].name end))
    end)
    -- Neither a name nor a list of names: an argument error, nothing queued.
    badForm = select(2, pcall(rm.LoadPrefab, rm, "UI/Main", true, function() end))
  )");
  // The test waits for exactly four lines, one for each accepted request; the rejected call must
  // not add a fifth.
  ASSERT_TRUE(StepUntil([&] { return vm.DoString("return #got").at(0).AsNumber() == 4; }));
  auto got = vm.DoString("return got[1], got[2], got[3], got[4], tostring(badForm)");
  EXPECT_EQ(got.at(0).AsString(), "1 Main");
  EXPECT_EQ(got.at(1).AsString(), "Extra,Main");
  EXPECT_EQ(got.at(2).AsString(), "true,Main");
  EXPECT_EQ(got.at(3).AsString(), "2,true,false") << "as many elements as names; the null one cannot be used";
  // Had the bad call succeeded, select(2, ...) would have left `badForm` nil, so any other text
  // proves that an error was raised.
  EXPECT_NE(got.at(4).AsString(), "nil");
  // The rejected call has not raised the count, so the four unloads below bring it exactly to 0.
  EXPECT_EQ(Count("ui/main"), 4);
  vm.DoString("for i = 1, 4 do rm:UnloadAssetBundle('UI/Main') end");
  EXPECT_FALSE(Loaded("ui/main"));
  // ResourceLoad is called with a dot on the class, without the manager object.
  EXPECT_TRUE(vm.DoString("return ResourceManager.ResourceLoad('PanelLoading') ~= nil").at(0).AsBool());
}

TEST_F(ResourceManagerTest, RequestsQueuedByACallbackJoinTheSamePass) {
  Initialize();
  int served = 0;
  mgr_->LoadPrefab("UI/Main", "Main", [&](const Objects&) {
    ++served;
    // Forty requests are added while the list is being served, enough to make a growing container
    // move its elements. A serving loop that held an iterator or reference into it would break
    // here.
    for (int i = 0; i < 40; ++i) mgr_->LoadPrefab("UI/Main", "Extra", [&](const Objects&) { ++served; });
  });
  ASSERT_TRUE(StepUntil([&] { return served == 41; }));
  // The outer request and the 40 it queued all count: 1 + 40 = 41.
  EXPECT_EQ(Count("ui/main"), 41);
  EXPECT_EQ(mgr_->pendingBundles(), 0u);
}

TEST_F(ResourceManagerTest, ACallbackThatThrowsDoesNotStopTheOthers) {
  Initialize();
  // Made before the requests, so that the error of the throwing callback is caught.
  LogCapture log;
  bool second = false;
  mgr_->LoadPrefab("UI/Main", "Main", [](const Objects&) { throw std::runtime_error("boom"); });
  mgr_->LoadPrefab("UI/Main", "Main", [&](const Objects&) { second = true; });
  ASSERT_TRUE(StepUntil([&] { return second; }));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
  // The request whose callback threw still counts, so its owner has to unload like the others.
  EXPECT_EQ(Count("ui/main"), 2);
  EXPECT_EQ(mgr_->pendingBundles(), 0u);
}

TEST_F(ResourceManagerTest, ADependencyFetchedForADependentCountsDownToMinusOne) {
  Initialize();
  FileOpens opens(Package());
  Objects got;
  mgr_->LoadPrefab("UI/Login", "Login", [&](const Objects& r) { got = r; });
  ASSERT_TRUE(StepUntil([&] { return !got.empty(); }));
  // A non-empty result may still hold a null, as for a missing asset, so this is checked before
  // got[0] is used.
  ASSERT_NE(got[0], nullptr);
  // The list covers indirect dependencies too: the login refers to the atlas alone, and the base
  // comes in through the atlas.
  EXPECT_EQ(mgr_->dependencies().at("ui/login"), (std::vector<std::string>{"common/atlas", "common/base"}));
  EXPECT_EQ(Count("ui/login"), 1);
  // A bundle fetched for a dependent starts at 0, as nobody asked for it directly.
  EXPECT_EQ(Count("common/atlas"), 0);
  EXPECT_EQ(Count("common/base"), 1);  // fetched for the atlas, then found loaded by the login
  // Taken before the unload, because the raw pointer in `got` must not be used once the object is
  // destroyed; this reference can still tell that it is gone.
  engine::Ref<engine::Object> templ(got[0]);

  // One unload lowers the login and everything in its dependency list: login 1 to 0, atlas 0 to
  // -1, base 1 to 0. The bundles that land on exactly 0 are removed.
  mgr_->UnloadAssetBundle("UI/Login");
  EXPECT_FALSE(Loaded("ui/login"));
  EXPECT_EQ(engine::AssetBundle::FindLoaded("ui/login"), nullptr);
  EXPECT_TRUE(templ.empty());  // unloaded together with its objects
  // The atlas has passed 0 without stopping there, so it stays loaded, both here and in the
  // engine.
  EXPECT_EQ(Count("common/atlas"), -1);
  EXPECT_NE(engine::AssetBundle::FindLoaded("common/atlas"), nullptr);
  EXPECT_FALSE(Loaded("common/base"));  // counted once by the login, so back to 0 and unloaded
  EXPECT_EQ(mgr_->dependencies().count("ui/login"), 0u);

  // Loading it again finds the atlas loaded (and counts it), and fetches the login and the base.
  bool again = false;
  mgr_->LoadPrefab("UI/Login", "Login", [&](const Objects&) { again = true; });
  ASSERT_TRUE(StepUntil([&] { return again; }));
  // The atlas goes from -1 back to 0, because this time it is found loaded.
  EXPECT_EQ(Count("common/atlas"), 0);
  EXPECT_EQ(Count("ui/login"), 1);
  // The login and the base were unloaded and are read a second time; the atlas never left memory
  // and stays at one open.
  EXPECT_EQ(opens.Count("ui/login"), 2);
  EXPECT_EQ(opens.Count("common/atlas"), 1);
  EXPECT_EQ(opens.Count("common/base"), 2);
}

TEST_F(ResourceManagerTest, ADirectRequestMeetsAFetchForADependent) {
  // UI/Login needs Common/Atlas, which needs Common/Base. Whatever the order, every bundle is
  // fetched once and both requests are served: a direct request joins a fetch made for a
  // dependent, and a dependent stored while its dependency is still on the way waits for it.
  struct Request {
    const char* bundle;
    const char* asset;
  };
  const Request login{"UI/Login", "Login"}, atlas{"Common/Atlas", "Icon"}, base{"Common/Base", "Base"};
  const std::vector<std::pair<Request, Request>> orders = {{login, atlas}, {atlas, login}, {login, base}, {base, login}};
  for (auto& [first, second] : orders) {
    SCOPED_TRACE(std::string(first.bundle) + " then " + second.bundle);
    // The four orders run inside one test, so the fixture is rebuilt by hand. Otherwise the second
    // order would find the bundles of the first already loaded.
    TearDown();
    SetUp();
    Initialize();
    // Has to follow SetUp and Initialize, because the whole map of opens is compared below and
    // their reads would show up in it.
    FileOpens opens(Package());
    LogCapture log;
    std::vector<std::string> served;
    for (const Request& r : {first, second})
      mgr_->LoadPrefab(r.bundle, r.asset, [&, b = std::string(r.bundle)](const Objects&) { served.push_back(b); });
    ASSERT_TRUE(StepUntil([&] { return served.size() == 2; }));
    std::sort(served.begin(), served.end());
    std::vector<std::string> both{first.bundle, second.bundle};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(served, both);  // each once; bundles apart are served in no fixed order
    // The login takes part in every order, so all three bundles are needed each time. Comparing
    // the whole map also shows that no other file was opened.
    EXPECT_EQ(opens.All(), (std::map<std::string, int>{{"common/atlas", 1}, {"common/base", 1}, {"ui/login", 1}}));
    // Being served is not enough: a dependent must not be reported as failed while its dependency
    // is still on the way.
    EXPECT_FALSE(log.Contains(LogLevel::Error, "OnLoadAsset"));
    EXPECT_EQ(mgr_->pendingBundles(), 0u);
    for (const char* b : {"ui/login", "common/atlas", "common/base"}) {
      EXPECT_TRUE(Loaded(b)) << b;
      EXPECT_FALSE(mgr_->isLoading(b)) << b;
    }
  }
}

TEST_F(ResourceManagerTest, APatchFolderCopyIsPreferredOverThePackage) {
  AppConst::set_patchRoot("p1/");
  // PatchFolder() depends on the patch root, so the root is set first. The same bundles are built
  // here, and only the name of the object inside tells the two copies apart.
  BuildBundles(PatchFolder(), "PatchMain");
  Initialize();
  // One counter per folder shows where the bundle was read from, which the result alone would not
  // prove for the package.
  FileOpens package(Package());
  FileOpens patch(PatchFolder());
  std::string name;
  mgr_->LoadPrefab("UI/Main", "Main", [&](const Objects& r) { name = Names(r)[0]; });
  ASSERT_TRUE(StepUntil([&] { return !name.empty(); }));
  EXPECT_EQ(name, "PatchMain");
  EXPECT_EQ(patch.Count("ui/main"), 1);
  EXPECT_EQ(package.Count("ui/main"), 0);

  // A bundle the patch folder lacks comes from the package.
  AppConst::set_patchRoot("p2/");
  Initialize();  // the base paths are read again
  // The new patch folder exists but is empty, so the lookup there finds nothing and has to fall
  // back.
  fs::create_directories(PatchFolder());
  std::string login;
  mgr_->LoadPrefab("UI/Login", "Login", [&](const Objects& r) { login = Names(r)[0]; });
  ASSERT_TRUE(StepUntil([&] { return !login.empty(); }));
  EXPECT_EQ(package.Count("ui/login"), 1);
}

TEST_F(ResourceManagerTest, AMissingDependencyDropsTheRequestsUntilItIsBack) {
  // The atlas is taken away before anything is loaded, but the manifest still lists it as a
  // dependency of the login.
  fs::rename(Package() / "common" / "atlas", app_ / "atlas.saved");
  Initialize();
  LogCapture log;
  bool called = false;
  mgr_->LoadPrefab("UI/Login", "Login", [&](const Objects&) { called = true; });
  // No callback is expected, so the end of the attempt is recognised by the pending list running
  // empty.
  ASSERT_TRUE(StepUntil([&] { return mgr_->pendingBundles() == 0; }));
  // A few more frames give a late callback the chance to show up before the test claims there was
  // none.
  engine::Player::StepFrames(3);
  EXPECT_FALSE(called);
  // The error names the requested bundle, not the missing dependency.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "OnLoadAsset--->>>ui/login"));
  // The dependent itself was fetched and stored; it only does not count as loaded.
  EXPECT_TRUE(Loaded("ui/login"));
  // The count is still 0 because the dropped request was never served.
  EXPECT_EQ(Count("ui/login"), 0);
  EXPECT_FALSE(Loaded("common/atlas"));

  // A later request tries the dependency again, and does not fetch the dependent twice.
  fs::rename(app_ / "atlas.saved", Package() / "common" / "atlas");
  // Counts the second attempt alone.
  FileOpens opens(Package());
  std::string name;
  mgr_->LoadPrefab("UI/Login", "Login", [&](const Objects& r) { name = Names(r)[0]; });
  ASSERT_TRUE(StepUntil([&] { return !name.empty(); }));
  EXPECT_EQ(name, "Login");
  EXPECT_EQ(opens.Count("common/atlas"), 1);
  EXPECT_EQ(opens.Count("ui/login"), 0);
  // One served request gives 1; the dropped one has left nothing to unload.
  EXPECT_EQ(Count("ui/login"), 1);
}

TEST_F(ResourceManagerTest, ABundleInNeitherPlaceIsDroppedWithTheError) {
  Initialize();
  LogCapture log;
  bool called = false;
  mgr_->LoadPrefab("UI/Nowhere", "X", [&](const Objects&) { called = true; });
  ASSERT_TRUE(StepUntil([&] { return mgr_->pendingBundles() == 0; }));
  EXPECT_FALSE(called);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "OnLoadAsset--->>>ui/nowhere"));
  // The failed fetch must not leave the bundle marked as loading, or a later request would wait
  // for a fetch that is no longer running.
  EXPECT_FALSE(mgr_->isLoading("ui/nowhere"));
  // Unloading what is not loaded changes nothing.
  mgr_->UnloadAssetBundle("UI/Nowhere");
  EXPECT_EQ(mgr_->loadedAssetBundles().size(), 1u);  // the manifest bundle
}

// Initialize is left out on purpose. The request has to end with errors and an empty pending list
// instead of waiting for a manifest.
TEST_F(ResourceManagerTest, ALoadBeforeInitializeFailsWithAClearError) {
  LogCapture log;
  bool called = false;
  mgr_->LoadPrefab("UI/Main", "Main", [&](const Objects&) { called = true; });
  ASSERT_TRUE(StepUntil([&] { return mgr_->pendingBundles() == 0; }));
  EXPECT_FALSE(called);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no bundle manifest is set"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "OnLoadAsset--->>>ui/main"));
  // Initialising afterwards makes the same request work.
  Initialize();
  mgr_->LoadPrefab("UI/Main", "Main", [&](const Objects&) { called = true; });
  EXPECT_TRUE(StepUntil([&] { return called; }));
}

TEST_F(ResourceManagerTest, InitializeLoadsAndCountsTheManifestBundle) {
  Initialize();
  EXPECT_EQ(Count("PublishAssets"), 1);
  EXPECT_EQ(mgr_->manifest()->GetAllDependencies("ui/login"), (std::vector<std::string>{"common/atlas", "common/base"}));

  // A manifest bundle without the manifest asset: none, and initOK still runs.
  bool ok = false;
  // UI/Main is a valid bundle that holds no manifest. The callback runs all the same and the
  // manifest loaded before is replaced by null, so initOK alone does not prove that there is one.
  mgr_->Initialize("UI/Main", [&] { ok = true; });
  ASSERT_TRUE(StepUntil([&] { return ok; }));
  EXPECT_EQ(mgr_->manifest(), nullptr);

  // One that cannot be loaded: the error, and initOK never runs.
  LogCapture log;
  // Still true from the call before, so it is cleared first.
  ok = false;
  mgr_->Initialize("Missing", [&] { ok = true; });
  ASSERT_TRUE(StepUntil([&] { return mgr_->pendingBundles() == 0; }));
  engine::Player::StepFrames(3);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "OnLoadAsset--->>>missing"));
}

// Both requests must be matched by an unload: 2 to 1 keeps the bundle, 1 to 0 removes it from the
// manager and from the engine. The spelling of the name makes no difference.
TEST_F(ResourceManagerTest, UnloadingToZeroRemovesTheBundle) {
  Initialize();
  int served = 0;
  for (int i = 0; i < 2; ++i) mgr_->LoadPrefab("UI/Main", "Main", [&](const Objects&) { ++served; });
  ASSERT_TRUE(StepUntil([&] { return served == 2; }));
  mgr_->UnloadAssetBundle("UI/MAIN");
  EXPECT_EQ(Count("ui/main"), 1);
  EXPECT_NE(engine::AssetBundle::FindLoaded("ui/main"), nullptr);
  mgr_->UnloadAssetBundle("ui/main");
  EXPECT_FALSE(Loaded("ui/main"));
  EXPECT_EQ(engine::AssetBundle::FindLoaded("ui/main"), nullptr);
  mgr_->UnloadAssetBundle("ui/main");  // no longer loaded: nothing happens
  EXPECT_FALSE(Loaded("ui/main"));
}

// These are found by name without a manifest, so Initialize is not called. An unknown name gives
// null, not an exception.
TEST_F(ResourceManagerTest, BuiltInResources) {
  EXPECT_NE(ResourceManager::ResourceLoad("PanelLoading"), nullptr);
  EXPECT_EQ(ResourceManager::ResourceLoad("NoSuchResource"), nullptr);
}

TEST_F(ResourceManagerTest, TheStartUpRegistersItAfterTheScriptHostAndBeforeTheGameManager) {
  std::vector<std::string> names;
  for (auto& step : StartUpCommand::ManagerSteps()) names.push_back(step.name);
  // Gives the position of the first match, or the length of the list for an absent name; that is
  // why the Resource step is first checked to be in the list.
  auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  ASSERT_LT(at(ManagerName::Resource), static_cast<long>(names.size()));
  EXPECT_LT(at(ManagerName::Lua), at(ManagerName::Resource));
  EXPECT_LT(at(ManagerName::Resource), at(ManagerName::Game));
  EXPECT_LT(at(ManagerName::Resource), at(ManagerName::AssetBundle));
}

}  // namespace
