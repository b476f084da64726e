/*
 * Pins the values that AppConst gives out: compile-time constants, values computed once from the
 * engine paths, paths worked out afresh at every call, and members that can be set. The first read
 * of a computed value fixes the whole group until the process state is reset, so the order of
 * calls inside a test is part of what it checks. Use() puts the process into the state before that
 * first read, and a test calls it again when it needs other engine paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Application.h"
#include "engine/core/ProcessState.h"
#include "framework/config/AppConst.h"

namespace {

using engine::Application;
using engine::RuntimePlatform;

class AppConstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine paths belong to the process and are not restored by ResetAll, so they are kept
    // here and put back in TearDown. Without that, later tests in the same program would run with
    // these made-up folders.
    saved_ = {Application::platform(), Application::persistentDataPath(), Application::dataPath()};
    Use(RuntimePlatform::Android, "/data/user/0/app/files", "/data/app/base.apk");
  }
  void TearDown() override {
    Application::set_platform(saved_.platform);
    Application::set_persistentDataPath(saved_.persistent);
    Application::set_dataPath(saved_.data);
    Application::set_streamingAssetsPath("");
    engine::ProcessState::ResetAll();
  }
  // Engine paths as a platform reports them, and a configuration not used yet.
  static void Use(RuntimePlatform p, std::string persistent, std::string data) {
    // The reset at the end drops whatever AppConst computed earlier, so the next read works from
    // the paths given here. Nothing may read AppConst between this call and a further change of
    // path that a test wants to count.
    Application::set_platform(p);
    Application::set_persistentDataPath(std::move(persistent));
    Application::set_dataPath(std::move(data));
    Application::set_streamingAssetsPath("");
    engine::ProcessState::ResetAll();
  }

 private:
  // SetUp fills this from a braced list by position, so platform, persistent path and data path
  // must stay in this order.
  struct {
    RuntimePlatform platform;
    std::string persistent, data;
  } saved_;
};

TEST_F(AppConstTest, FixedValues) {
  // These are compile-time constants, so a changed value stops the build of this test and does not
  // merely fail a run.
  static_assert(!AppConst::SDKMode);
  static_assert(AppConst::TimerInterval == 1);
  static_assert(AppConst::GameFrameRate == 30);
  // The member name is there for the failure message, since all rows share one check in the loop.
  struct Case {
    const char* member;
    std::string actual, expected;
  };
  const Case cases[] = {
      {"kSimulateAssetBundles", AppConst::kSimulateAssetBundles, "SimulateAssetBundles"},
      {"AppName", AppConst::AppName, "Game"},
      {"AppPath", AppConst::AppPath, "Game"},
      {"AppResName", AppConst::AppResName, "Res"},
      {"FrameWorkPath", AppConst::FrameWorkPath, "Hostwerk"},
      {"AppPrefix", AppConst::AppPrefix, "Game_"},
      {"ExtName", AppConst::ExtName, ".orbis3d"},
      {"LuaExtName", AppConst::LuaExtName, ".bytes"},
      {"LuaBundleName", AppConst::LuaBundleName, "lua.orbis3d"},
      {"AssetDir", AppConst::AssetDir, "StreamingAssets"},
      {"PublishAssetDir", AppConst::PublishAssetDir, "PublishAssets"},
      {"FinalSingleFileExt", AppConst::FinalSingleFileExt, ".zembrio"},
      {"FinalSingleFile", AppConst::FinalSingleFile, "data.zembrio"},
      {"FinalSingleFileInfoExt", AppConst::FinalSingleFileInfoExt, ".zembrioinfo"},
      {"FinalSingleFileInfo", AppConst::FinalSingleFileInfo, "fileInfo.zembrioinfo"},
      {"FinalSingleFileInfoMD5", AppConst::FinalSingleFileInfoMD5, "fileInfoMD5.zembrioinfo"},
      {"BuildsName", AppConst::BuildsName, "Builds"},
      {"Builds", AppConst::Builds, "Builds/"},
      {"WebUrl", AppConst::WebUrl(), "http://127.0.0.1:6688/"},
  };
  // EXPECT and not ASSERT, so one wrong value does not hide the others.
  for (auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.member;
}

TEST_F(AppConstTest, ValuesComputedAtFirstUse) {
  Use(RuntimePlatform::Android, "/data/files", "/pkg/base.apk");
  // This must follow Use(), which overwrites the streaming path, and precede the table, whose
  // first computed row fixes the values.
  Application::set_streamingAssetsPath("jar:file:///pkg/base.apk!/assets");
  const std::string data = "/data/files/game/";
  struct Case {
    const char* member;
    std::string actual, expected;
  };
  // Most paths here hang on the data path: "/pkg/base.apk" with "/Game" gives AppRoot, and
  // "/Res/Builds/" after that gives EditorBuildResourcePath. StreamingAssetsPath is built from the
  // data path too, not from the engine's streaming path. PublishResourcePath is the row that uses
  // the latter, adding "/Builds/" to it.
  const Case cases[] = {
      {"LuaTempDir", AppConst::LuaTempDir(), "LuaTemp/"},
      {"FrameworkRoot", AppConst::FrameworkRoot(), "/pkg/base.apk/Hostwerk"},
      {"AppRoot", AppConst::AppRoot(), "/pkg/base.apk/Game"},
      {"StreamingAssetsPath", AppConst::StreamingAssetsPath(), "/pkg/base.apk/StreamingAssets/"},
      {"PublishAssetsPath", AppConst::PublishAssetsPath(), "/pkg/base.apk/PublishAssets"},
      {"EditorBuildsName", AppConst::EditorBuildsName(), "Builds"},
      {"EditorBuilds", AppConst::EditorBuilds(), "Builds/"},
      {"EditorBuildResourcePath", AppConst::EditorBuildResourcePath(), "/pkg/base.apk/Game/Res/Builds/"},
      {"ResourceNameSplit", AppConst::ResourceNameSplit(), "_"},
      {"AssetName", AppConst::AssetName(), "Assets"},
      {"PublishPathRoot", AppConst::PublishPathRoot(), "/pkg/base.apk/PublishAssets/"},
      {"PublishResourcePath", AppConst::PublishResourcePath(), "jar:file:///pkg/base.apk!/assets/Builds/"},
      {"ReleasePathRoot", AppConst::ReleasePathRoot(), data},
      {"ReleaseResourcePath", AppConst::ReleaseResourcePath(), data + "Builds/"},
      {"PatchFileName", AppConst::PatchFileName(), "patch_info.json"},
      {"PatchRecordFile", AppConst::PatchRecordFile(), data + "patch_info.r"},
      {"PatchTempPath", AppConst::PatchTempPath(), data + "_patchs/"},
      {"GameKey", AppConst::GameKey(), "kite58"},
      {"UserId", AppConst::UserId(), ""},
      {"SocketAddress", AppConst::SocketAddress(), ""},
      {"patchRoot", AppConst::patchRoot(), ""},
  };
  for (auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.member;
  EXPECT_FALSE(AppConst::UpdateMode());
  EXPECT_FALSE(AppConst::LuaByteMode());
  EXPECT_TRUE(AppConst::LuaBundleMode());
  EXPECT_FALSE(AppConst::assetExtract());
  EXPECT_FALSE(AppConst::UseMD5());
  EXPECT_EQ(AppConst::SocketPort(), 0);
  EXPECT_EQ(AppConst::m_SimulateAssetBundleInEditor(), -1);
}

TEST_F(AppConstTest, PathRulesPerPlatform) {
  struct Case {
    const char* name;
    RuntimePlatform platform;
    const char* persistent;
    const char* data;
    const char* dataPath;
    const char* contentPath;
  };
  const Case cases[] = {
      {"android", RuntimePlatform::Android, "/data/files", "/pkg/base.apk", "/data/files/game/",
       "jar:file:///pkg/base.apk!/assets/"},
      {"iphone", RuntimePlatform::IPhonePlayer, "/var/Documents", "/var/App/Game.app/Data", "/var/Documents/game/",
       "file:///var/App/Game.app/Data/Raw/"},
      {"macOS editor", RuntimePlatform::OSXEditor, "/Users/u/Library", "/Users/u/proj/Assets", "/Users/u/proj/game/",
       "file:///Users/u/proj/Assets/StreamingAssets/"},
      {"macOS editor, data path without a folder", RuntimePlatform::OSXEditor, "/p", "Assets", "game/",
       "file://Assets/StreamingAssets/"},
      {"linux player", RuntimePlatform::LinuxPlayer, "/home/u/.local", "/opt/game/Game_Data", "c:/game/",
       "file:///opt/game/Game_Data/StreamingAssets/"},
      {"windows player", RuntimePlatform::WindowsPlayer, "C:/Users/u/AppData", "D:/Game/Game_Data", "c:/game/",
       "file://D:/Game/Game_Data/StreamingAssets/"},
      {"windows editor", RuntimePlatform::WindowsEditor, "C:/Users/u/AppData", "D:/proj/Assets", "c:/game/",
       "file://D:/proj/Assets/StreamingAssets/"},
      {"macOS player", RuntimePlatform::OSXPlayer, "/Users/u/Library", "/Applications/Game.app/Contents", "c:/game/",
       "file:///Applications/Game.app/Contents/StreamingAssets/"},
  };
  for (auto& c : cases) {
    // The reset inside Use() is needed for every row: ReleasePathRoot is kept from first use and
    // would otherwise still show the folder of the first row.
    Use(c.platform, c.persistent, c.data);
    EXPECT_EQ(AppConst::DataPath(), c.dataPath) << c.name;
    EXPECT_EQ(AppConst::PatchDataPath(), c.dataPath) << c.name << ": no patch root";
    EXPECT_EQ(AppConst::AppContentPath(), c.contentPath) << c.name;
    EXPECT_EQ(AppConst::ReleasePathRoot(), c.dataPath) << c.name;
  }
}

TEST_F(AppConstTest, APatchRootSetAfterFirstUseMovesOnlyThePatchDataPath) {
  Use(RuntimePlatform::Android, "/data/files", "/pkg/base.apk");
  const std::string data = "/data/files/game/";
  // This read fixes the computed values while no patch root is set, which is what the rest of the
  // test depends on.
  ASSERT_EQ(AppConst::PatchDataPath(), data);  // first use

  // The root is appended as it stands, so it has to bring its own closing slash: "3/" turns
  // ".../game/" into ".../game/3/".
  AppConst::set_patchRoot("3/");
  EXPECT_EQ(AppConst::PatchDataPath(), data + "3/");
  EXPECT_EQ(AppConst::DataPath(), data);
  EXPECT_EQ(AppConst::ReleasePathRoot(), data) << "only patch selection moves it";

  AppConst::set_ReleasePathRoot(AppConst::PatchDataPath());  // as patch selection does
  EXPECT_EQ(AppConst::ReleasePathRoot(), data + "3/");
  EXPECT_EQ(AppConst::PatchRecordFile(), data + "patch_info.r");
  EXPECT_EQ(AppConst::PatchTempPath(), data + "_patchs/");
  // This member is read here for the first time, after the release root has moved, and still has
  // the old folder. The computed values are therefore all fixed together at the first use of any
  // of them, not one by one as they are read.
  EXPECT_EQ(AppConst::ReleaseResourcePath(), data + "Builds/");

  AppConst::set_patchRoot("");
  EXPECT_EQ(AppConst::PatchDataPath(), data);
}

TEST_F(AppConstTest, ReadOnlyValuesKeepTheEnginePathsOfFirstUse) {
  Use(RuntimePlatform::Android, "/data/files", "/first.apk");
  EXPECT_EQ(AppConst::FrameworkRoot(), "/first.apk/Hostwerk");
  // The paths change after one computed value was read. PatchRecordFile has not been read yet, but
  // it keeps the first folder as well.
  Application::set_dataPath("/second.apk");
  Application::set_persistentDataPath("/other");
  EXPECT_EQ(AppConst::FrameworkRoot(), "/first.apk/Hostwerk");
  EXPECT_EQ(AppConst::PatchRecordFile(), "/data/files/game/patch_info.r");
  EXPECT_EQ(AppConst::DataPath(), "/other/game/") << "read afresh every time";
  EXPECT_EQ(AppConst::AppContentPath(), "jar:file:///second.apk!/assets/") << "read afresh every time";

  // A reset is the way to make the computed values follow new engine paths, and the paths
  // themselves pass through it unchanged.
  engine::ProcessState::ResetAll();
  EXPECT_EQ(AppConst::FrameworkRoot(), "/second.apk/Hostwerk");
  EXPECT_EQ(AppConst::PatchRecordFile(), "/other/game/patch_info.r");
}

TEST_F(AppConstTest, SettableMembers) {
  AppConst::set_UseMD5(true);
  AppConst::set_GameKey("abcdef");
  AppConst::set_UserId("u_1");
  AppConst::set_SocketPort(9000);
  AppConst::set_SocketAddress("127.0.0.1");
  // A computed value can be overridden too: the path set here replaces the one derived from the
  // data folder.
  AppConst::set_PatchRecordFile("/x/patch_info.r");
  AppConst::set_m_SimulateAssetBundleInEditor(1);
  EXPECT_TRUE(AppConst::UseMD5());
  EXPECT_EQ(AppConst::GameKey(), "abcdef");
  EXPECT_EQ(AppConst::UserId(), "u_1");
  EXPECT_EQ(AppConst::SocketPort(), 9000);
  EXPECT_EQ(AppConst::SocketAddress(), "127.0.0.1");
  EXPECT_EQ(AppConst::PatchRecordFile(), "/x/patch_info.r");
  EXPECT_EQ(AppConst::m_SimulateAssetBundleInEditor(), 1);

  // The getter still answers false on the Android platform chosen in SetUp, although both the
  // field and this setter were given a true value. Code must not expect to read back what it set.
  AppConst::set_SimulateAssetBundleInEditor(true);
  EXPECT_FALSE(AppConst::SimulateAssetBundleInEditor());
}

TEST_F(AppConstTest, BuildValuesApplyOnlyBeforeFirstUse) {
  // No value has been read since the reset in SetUp, so the build settings are still open. The
  // return value says whether a setting was accepted.
  EXPECT_TRUE(AppConst::SetBuildUpdateMode(true));
  EXPECT_TRUE(AppConst::SetBuildWebUrl("http://updates.example:8080/game"));
  // The refusal leaves the URL set just before in place, as the read below shows.
  EXPECT_FALSE(AppConst::SetBuildWebUrl("")) << "an empty URL is refused";
  EXPECT_TRUE(AppConst::UpdateMode());
  // The closing slash is added when the given URL lacks one: an address ending in "/game" reads
  // back ending in "/game/".
  EXPECT_EQ(AppConst::WebUrl(), "http://updates.example:8080/game/") << "names are appended to it directly";

  // The two reads above were the first use and closed the settings. Later calls return false and
  // change nothing, so a caller that ignores the result would not notice.
  EXPECT_FALSE(AppConst::SetBuildUpdateMode(false));
  EXPECT_FALSE(AppConst::SetBuildWebUrl("http://late/"));
  EXPECT_TRUE(AppConst::UpdateMode());
  EXPECT_EQ(AppConst::WebUrl(), "http://updates.example:8080/game/");

  // A reset discards the accepted settings along with the computed values, so a build that wants
  // its own must apply them again after each reset.
  engine::ProcessState::ResetAll();
  EXPECT_FALSE(AppConst::UpdateMode()) << "back to the build's value";
  EXPECT_EQ(AppConst::WebUrl(), "http://127.0.0.1:6688/");
}

}  // namespace
