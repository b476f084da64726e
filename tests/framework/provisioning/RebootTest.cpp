/*
 * Boots a real package once, lets the scripts ask for a reboot, and checks that the script machine
 * and asset manifest are replaced and Main.main runs again. Part of the reboot happens inside the
 * call, while Main runs in later frames, so the tests step frames until the count of Main lines
 * reaches the expected number. Files placed in the patch folder must be there before the reboot,
 * which loads them afresh.
 */
#include "tests/framework/provisioning/BootFixture.h"

#include "engine/core/Log.h"
#include "framework/scripting/LuaManager.h"
#include "framework/scripting/Util.h"

namespace boot {
namespace {

using engine::LogLevel;

// The line Main prints on a fresh machine. It still says "boot 1" after a reboot, because the old
// machine's state does not carry over.
const std::string kFirstBoot = "Main.main ran: boot 1 of this machine, behaviours live true, scripts version 1";

class RebootTest : public BootTest {
 protected:
  // Each test begins with Main already run once, so the first reboot brings the count to 2.
  // Messages are cleared last so that later checks see only what the reboot sends.
  void SetUp() override {
    BootTest::SetUp();
    apk = BuildPackage(dir.path(), GameContent(), 1, 1);
    Boot(apk);
    ASSERT_TRUE(RunUntil([&] { return MainCalls() == 1; }));
    messages.Clear();
  }
  // The scripts ask for the reboot, as a game does after applying a patch.
  void RebootFromTheScripts() { Util::CallMethod("Main", "reboot"); }
  fs::path apk;
};

TEST_F(RebootTest, RebootRestartsTheMachineAndRunsMainAgain) {
  engine::LogCapture log;
  // The manager outlives the reboot; only the state it holds is replaced.
  auto* lua = AppFacade::Instance()->GetManager<LuaManager>("LuaManager");
  ASSERT_NE(lua, nullptr);
  const script::LuaState* before = lua->lua.get();
  RebootFromTheScripts();
  // No frame has been stepped yet, so this check and the next two cover what the reboot does
  // within the call itself.
  EXPECT_EQ(log.Count(LogLevel::Info, "------> OnReboot <------"), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "patchRoot:")) << "the patch folder is selected again";
  EXPECT_EQ(AssetBundleManager::manifest(), nullptr) << "the manifest bundle was released";
  ASSERT_TRUE(RunUntil([&] { return MainCalls() == 2; }));
  EXPECT_EQ(MainLines().back(), kFirstBoot) << "a new machine: the old one's state is gone";
  EXPECT_NE(lua->lua.get(), before);
  EXPECT_NE(AssetBundleManager::manifest(), nullptr) << "and loaded again";
  EXPECT_EQ(AssetBundleManager::ReferenceCount("PublishAssets"), 1);
  EXPECT_FALSE(log.Contains("extract start")) << "a reboot neither extracts";
  EXPECT_TRUE(messages.Bodies(NotiConst::LOADING_START).empty()) << "nor touches the loading view";
  EXPECT_TRUE(messages.Bodies(NotiConst::UPDATE_MESSAGE).empty()) << "nor updates";
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0u);
}

TEST_F(RebootTest, TwoRebootsInARowBothComplete) {
  RebootFromTheScripts();
  RebootFromTheScripts();  // while the first still waits for its manifest
  ASSERT_TRUE(RunUntil([&] { return MainCalls() == 3; }));
  // RunUntil stops as soon as the count is 3 (one from SetUp, two reboots); the extra frames would
  // expose a surplus run.
  engine::Player::StepFrames(5, kFrame);
  EXPECT_EQ(MainCalls(), 3u) << "Main.main once per reboot";
  EXPECT_EQ(MainLines().back(), kFirstBoot);
  EXPECT_NE(AssetBundleManager::manifest(), nullptr);

  // And once more afterwards.
  RebootFromTheScripts();
  ASSERT_TRUE(RunUntil([&] { return MainCalls() == 4; }));
  EXPECT_NE(AssetBundleManager::manifest(), nullptr);
}

TEST_F(RebootTest, APatchAppliedByTheScriptsTakesEffectAtTheReboot) {
  // The scripts brought a newer manifest and newer scripts into the patch folder.
  TempDir build;
  // Works on a copy so that the edits below leave the source fixtures unchanged.
  fs::copy(HOSTWERK_SOURCE_DIR "/tests/framework/provisioning/fixtures/game", build / "game", fs::copy_options::recursive);
  WriteFileBytes(build / "game/bundles/bundles.json", R"({"UI/Hello": ["ui/hello.txt"], "UI/Extra": ["ui/hello.txt"]})");
  WriteFileBytes(build / "game/lua/Version.lua", "Version = { text = \"scripts version 2\" }\nreturn Version\n");
  for (const char* what : {"bundles", "lua"}) {
    PackRun run = RunPack({what, (build / "game" / what).string(), (build / "out").string()});
    ASSERT_EQ(run.status, 0) << run.output;
  }
  // Folder 1 belongs to the base id the package was built with. Both files replace those already
  // there, so the reboot has to read them again to show version 2 and the extra bundle.
  for (const char* file : {"PublishAssets", "lua.orbis3d"})
    fs::copy_file(build / "out" / file, dataFolder() / "1" / file, fs::copy_options::overwrite_existing);

  RebootFromTheScripts();
  ASSERT_TRUE(RunUntil([&] { return MainCalls() == 2; }));
  EXPECT_EQ(MainLines().back(), "Main.main ran: boot 1 of this machine, behaviours live true, scripts version 2");
  ASSERT_NE(AssetBundleManager::manifest(), nullptr);
  EXPECT_EQ(AssetBundleManager::manifest()->GetAllAssetBundles(), (std::vector<std::string>{"ui/extra", "ui/hello"}));
}

TEST_F(RebootTest, OtherMessagesChangeNothingAndAFailingMainIsLogged) {
  auto* gm = AppFacade::Instance()->GetManager<GameManager>("GameManager");
  ASSERT_NE(gm, nullptr);
  Message other("SomethingElse");
  gm->OnMessage(other);
  engine::Player::StepFrames(5, kFrame);
  EXPECT_EQ(MainCalls(), 1u);

  // Scripts whose Main fails: the reboot routine ends with the script's error logged.
  TempDir build;
  // The error is raised while Main.lua loads, before any Main line can be printed, so the count
  // stays at 1.
  WriteFileBytes(build / "lua/Main.lua", "error('Main is broken')\n");
  PackRun run = RunPack({"lua", (build / "lua").string(), (build / "out").string()});
  ASSERT_EQ(run.status, 0) << run.output;
  fs::copy_file(build / "out/lua.orbis3d", dataFolder() / "1/lua.orbis3d", fs::copy_options::overwrite_existing);
  engine::LogCapture log;
  RebootFromTheScripts();
  // There is no new Main call to wait for, so a fixed number of frames is stepped instead.
  engine::Player::StepFrames(10, kFrame);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Main is broken"));
  EXPECT_EQ(MainCalls(), 1u);
}

}  // namespace
}  // namespace boot
