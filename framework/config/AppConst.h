#pragma once
// The static configuration: fixed names, build-time switches, and the rules for the data
// folder, the patch data folder and the packaged content location.
//
// Three kinds of member: fixed values (constexpr); read-only values, computed once when the
// class is first used, from the engine's paths at that moment; settable values, which the
// system and the scripts change at run time (any thread may read them). Every access other
// than a constexpr member counts as a use.
#include <cstdint>
#include <string>

class AppConst {
 public:
  static constexpr const char* kSimulateAssetBundles = "SimulateAssetBundles";
  static constexpr bool SDKMode = false;
  static constexpr int32_t TimerInterval = 1;
  static constexpr int32_t GameFrameRate = 30;
  static constexpr const char* AppName = "Game";
  static constexpr const char* AppPath = "Game";
  static constexpr const char* AppResName = "Res";
  static constexpr const char* FrameWorkPath = "Hostwerk";
  static constexpr const char* AppPrefix = "Game_";
  static constexpr const char* ExtName = ".orbis3d";
  static constexpr const char* LuaExtName = ".bytes";
  static constexpr const char* LuaBundleName = "lua.orbis3d";
  static constexpr const char* AssetDir = "StreamingAssets";
  static constexpr const char* PublishAssetDir = "PublishAssets";
  static constexpr const char* FinalSingleFileExt = ".zembrio";
  static constexpr const char* FinalSingleFile = "data.zembrio";
  static constexpr const char* FinalSingleFileInfoExt = ".zembrioinfo";
  static constexpr const char* FinalSingleFileInfo = "fileInfo.zembrioinfo";
  static constexpr const char* FinalSingleFileInfoMD5 = "fileInfoMD5.zembrioinfo";
  static constexpr const char* BuildsName = "Builds";
  static constexpr const char* Builds = "Builds/";

  // Base URL of the update server, ending in "/". Fixed by the build (HOSTWERK_WEB_URL) or by
  // the player before first use.
  static std::string WebUrl();

  // Read-only.
  static bool UpdateMode();  // fixed by the build (HOSTWERK_UPDATE_MODE) or the player
  static bool LuaByteMode();
  static bool LuaBundleMode();
  static bool assetExtract();
  static const std::string& LuaTempDir();
  static const std::string& FrameworkRoot();
  static const std::string& AppRoot();
  static const std::string& StreamingAssetsPath();
  static const std::string& PublishAssetsPath();
  static const std::string& EditorBuildsName();
  static const std::string& EditorBuilds();
  static const std::string& EditorBuildResourcePath();
  static const std::string& ResourceNameSplit();
  static const std::string& AssetName();
  static const std::string& PublishPathRoot();
  static const std::string& PublishResourcePath();
  static const std::string& ReleaseResourcePath();
  static const std::string& PatchFileName();
  static const std::string& PatchTempPath();

  // Settable.
  static int32_t m_SimulateAssetBundleInEditor();
  static void set_m_SimulateAssetBundleInEditor(int32_t v);
  static bool UseMD5();
  static void set_UseMD5(bool v);
  static std::string GameKey();
  static void set_GameKey(std::string v);
  static std::string UserId();
  static void set_UserId(std::string v);
  static int32_t SocketPort();
  static void set_SocketPort(int32_t v);
  static std::string SocketAddress();
  static void set_SocketAddress(std::string v);
  // The selected patch folder, relative, ending in "/"; empty for none.
  static std::string patchRoot();
  static void set_patchRoot(std::string v);
  // Root of the writable resources: the data folder at first, the patch data folder once a
  // patch is selected.
  static std::string ReleasePathRoot();
  static void set_ReleasePathRoot(std::string v);
  static std::string PatchRecordFile();
  static void set_PatchRecordFile(std::string v);

  // Reads false whatever is written.
  static bool SimulateAssetBundleInEditor() { return false; }
  static void set_SimulateAssetBundleInEditor(bool) {}

  // Computed on every read. All end in "/".
  static std::string DataPath();
  static std::string PatchDataPath();
  // A URL for the engine's URL fetcher; append a relative name to address a packaged file.
  static std::string AppContentPath();

  // Build-time values; they take effect only before the class is first used, and return
  // whether they did. A URL without a trailing "/" gets one; an empty URL is refused.
  static bool SetBuildUpdateMode(bool on);
  static bool SetBuildWebUrl(std::string url);

  // For tests only: back to the state before first use (build values as compiled, settable
  // members at their defaults), so the next use computes everything again from the engine's
  // paths. References returned earlier stay valid but keep their old values.
  static void ResetForTests();
};
