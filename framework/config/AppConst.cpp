/*
 * Holds the program's configuration in two groups: derived values that are built once and then
 * shared without a lock, and settable values that are copied in and out under a mutex. The
 * accessors for both groups go through Init(), which reads the build values and the engine's
 * paths, fills both groups and publishes the result. Build values can therefore change only until
 * that first call. The data folder and content paths are worked out again on each call. Where both
 * mutexes are held, initMutex is taken before settableMutex.
 */
#include "framework/config/AppConst.h"

#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ProcessState.h"
#include "script/ClassBuilder.h"

#ifndef HOSTWERK_UPDATE_MODE
// Any non-zero value turns update mode on; see Build::updateMode.
#define HOSTWERK_UPDATE_MODE 0
#endif
#ifndef HOSTWERK_WEB_URL
#define HOSTWERK_WEB_URL "http://127.0.0.1:6688/"
#endif

namespace {

std::string WithSlash(std::string url) {
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

// Gives "game" for the AppName "Game". The cast to unsigned char is needed because std::tolower is
// undefined for negative char values.
std::string LowerAppName() {
  std::string s = AppConst::AppName;
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Everything fixed at first use. Never changed afterwards, so it is read without a lock.
struct Computed {
  bool UpdateMode = false;
  std::string WebUrl;
  // Init() does not assign this flag or the next two, so these initialisers are what their
  // accessors return.
  bool LuaByteMode = false;
  bool LuaBundleMode = true;
  bool assetExtract = false;
  std::string LuaTempDir, FrameworkRoot, AppRoot, StreamingAssetsPath, PublishAssetsPath, EditorBuildsName,
      EditorBuilds, EditorBuildResourcePath, ResourceNameSplit, AssetName, PublishPathRoot, PublishResourcePath,
      ReleaseResourcePath, PatchFileName, PatchTempPath;
};

// Each access goes through Get() or Set() under settableMutex. The initialisers are also the
// values that ResetForTests() restores.
struct Settable {
  int32_t simulate = -1;
  bool UseMD5 = false;
  std::string GameKey = "kite58";
  std::string UserId;
  int32_t SocketPort = 0;
  std::string SocketAddress;
  // Empty at first, which makes PatchDataPath() equal to DataPath().
  std::string patchRoot;
  // This and PatchRecordFile depend on the engine's paths, so Init() fills them in rather than an
  // initialiser.
  std::string ReleasePathRoot;
  std::string PatchRecordFile;
};

// Inputs to Init(), which copies them once. A default-constructed Build is the compiled
// configuration, and ResetForTests() relies on that.
struct Build {
  bool updateMode = HOSTWERK_UPDATE_MODE != 0;
  std::string webUrl = WithSlash(HOSTWERK_WEB_URL);
};

std::mutex initMutex;  // guards `build`, the creation of `computed` and `retired`
Build build;
// Null means not yet used. Once set, the object it points to is never modified, so readers need
// only an acquire load.
std::atomic<const Computed*> computed{nullptr};
// Growing the vector moves the pointers and not the objects, so references into an old state are
// unaffected.
std::vector<std::unique_ptr<const Computed>> retired;  // states from before ResetForTests

std::mutex settableMutex;
Settable settable;

// Returns the derived values, building them on the first call. Later calls end at the atomic load
// and take no lock. Threads that arrive together queue on initMutex, and the second check makes
// all but the first return the finished object.
const Computed& Init() {
  if (const Computed* c = computed.load(std::memory_order_acquire)) return *c;
  std::lock_guard lock(initMutex);
  // Relaxed is enough here because holding the mutex already orders this read after the store made
  // by the thread that built the object.
  if (const Computed* c = computed.load(std::memory_order_relaxed)) return *c;

  // In the order the defaults build on each other: later ones use the data folder itself.
  const std::string dataPath = engine::Application::dataPath();
  // Held by unique_ptr until it is complete, so an exception from a path or string frees it and
  // leaves `computed` null for the next call to try again.
  auto c = std::make_unique<Computed>();
  c->UpdateMode = build.updateMode;
  c->WebUrl = build.webUrl;
  c->LuaTempDir = "LuaTemp/";
  // With a data path of "/d" this is "/d/Hostwerk", without a trailing slash. AppRoot and
  // PublishAssetsPath have none either, while StreamingAssetsPath ends in one.
  c->FrameworkRoot = dataPath + "/" + AppConst::FrameWorkPath;
  c->AppRoot = dataPath + "/" + AppConst::AppName;
  c->StreamingAssetsPath = dataPath + "/" + AppConst::AssetDir + "/";
  c->PublishAssetsPath = dataPath + "/" + AppConst::PublishAssetDir;
  c->EditorBuildsName = "Builds";
  c->EditorBuilds = c->EditorBuildsName + "/";
  // For "/d" this gives "/d/Game/Res/Builds/".
  c->EditorBuildResourcePath = c->AppRoot + "/" + AppConst::AppResName + "/" + c->EditorBuilds;
  c->ResourceNameSplit = std::string(1, '_');  // a literal here trips a false -Wrestrict in GCC 12
  c->AssetName = "Assets";
  // DataPath() is usable here because it does not go through Init(). An accessor that does,
  // PatchDataPath() included, would try to lock initMutex again on this thread.
  const std::string releasePathRoot = AppConst::DataPath();
  c->PublishPathRoot = c->PublishAssetsPath + "/";
  c->PublishResourcePath = engine::Application::streamingAssetsPath() + "/" + AppConst::Builds;
  // Builds already ends in "/", so a root of "c:/game/" gives "c:/game/Builds/".
  c->ReleaseResourcePath = releasePathRoot + AppConst::Builds;
  c->PatchFileName = "patch_info.json";
  c->PatchTempPath = releasePathRoot + "_patchs/";
  {
    // Stored before `computed` is published. Set() passes through Init() first, so a caller's
    // value always lands after these defaults and is not overwritten by them.
    std::lock_guard slock(settableMutex);
    settable.ReleasePathRoot = releasePathRoot;
    settable.PatchRecordFile = releasePathRoot + "patch_info.r";
  }
  const Computed* raw = c.release();
  // The release store pairs with the acquire load at the top, so a thread that sees the pointer
  // also sees every field filled in. From here the object stays allocated, and ResetForTests()
  // hands it to `retired`.
  computed.store(raw, std::memory_order_release);
  return *raw;
}

// Reads one settable member, chosen by member pointer. Init() runs before the lock is taken
// because it locks settableMutex itself on first use. The result is a copy made under the lock, so
// it stays valid whatever other threads write.
template <class T>
T Get(T Settable::*field) {
  Init();
  std::lock_guard lock(settableMutex);
  return settable.*field;
}

// Counterpart of Get(), with the same order: Init() first, then the lock. A write can thus be the
// first use, which also closes the build values to change.
template <class T>
void Set(T Settable::*field, T value) {
  Init();
  std::lock_guard lock(settableMutex);
  settable.*field = std::move(value);
}

}  // namespace

// Returns a copy, unlike the string accessors below, which return references into the shared
// Computed object.
std::string AppConst::WebUrl() { return Init().WebUrl; }

bool AppConst::UpdateMode() { return Init().UpdateMode; }
bool AppConst::LuaByteMode() { return Init().LuaByteMode; }
bool AppConst::LuaBundleMode() { return Init().LuaBundleMode; }
bool AppConst::assetExtract() { return Init().assetExtract; }
const std::string& AppConst::LuaTempDir() { return Init().LuaTempDir; }
const std::string& AppConst::FrameworkRoot() { return Init().FrameworkRoot; }
const std::string& AppConst::AppRoot() { return Init().AppRoot; }
const std::string& AppConst::StreamingAssetsPath() { return Init().StreamingAssetsPath; }
const std::string& AppConst::PublishAssetsPath() { return Init().PublishAssetsPath; }
const std::string& AppConst::EditorBuildsName() { return Init().EditorBuildsName; }
const std::string& AppConst::EditorBuilds() { return Init().EditorBuilds; }
const std::string& AppConst::EditorBuildResourcePath() { return Init().EditorBuildResourcePath; }
const std::string& AppConst::ResourceNameSplit() { return Init().ResourceNameSplit; }
const std::string& AppConst::AssetName() { return Init().AssetName; }
const std::string& AppConst::PublishPathRoot() { return Init().PublishPathRoot; }
const std::string& AppConst::PublishResourcePath() { return Init().PublishResourcePath; }
const std::string& AppConst::ReleaseResourcePath() { return Init().ReleaseResourcePath; }
const std::string& AppConst::PatchFileName() { return Init().PatchFileName; }
const std::string& AppConst::PatchTempPath() { return Init().PatchTempPath; }

// Each call locks separately, so two reads, such as SocketAddress() and SocketPort(), can fall on
// either side of another thread's write.
int32_t AppConst::m_SimulateAssetBundleInEditor() { return Get(&Settable::simulate); }
void AppConst::set_m_SimulateAssetBundleInEditor(int32_t v) { Set(&Settable::simulate, v); }
bool AppConst::UseMD5() { return Get(&Settable::UseMD5); }
void AppConst::set_UseMD5(bool v) { Set(&Settable::UseMD5, v); }
std::string AppConst::GameKey() { return Get(&Settable::GameKey); }
void AppConst::set_GameKey(std::string v) { Set(&Settable::GameKey, std::move(v)); }
std::string AppConst::UserId() { return Get(&Settable::UserId); }
void AppConst::set_UserId(std::string v) { Set(&Settable::UserId, std::move(v)); }
int32_t AppConst::SocketPort() { return Get(&Settable::SocketPort); }
void AppConst::set_SocketPort(int32_t v) { Set(&Settable::SocketPort, v); }
std::string AppConst::SocketAddress() { return Get(&Settable::SocketAddress); }
void AppConst::set_SocketAddress(std::string v) { Set(&Settable::SocketAddress, std::move(v)); }
std::string AppConst::patchRoot() { return Get(&Settable::patchRoot); }
void AppConst::set_patchRoot(std::string v) { Set(&Settable::patchRoot, std::move(v)); }
std::string AppConst::ReleasePathRoot() { return Get(&Settable::ReleasePathRoot); }
// Changes this member alone. ReleaseResourcePath, PatchTempPath and PatchRecordFile were derived
// from the first root in Init() and keep their values.
void AppConst::set_ReleasePathRoot(std::string v) { Set(&Settable::ReleasePathRoot, std::move(v)); }
std::string AppConst::PatchRecordFile() { return Get(&Settable::PatchRecordFile); }
void AppConst::set_PatchRecordFile(std::string v) { Set(&Settable::PatchRecordFile, std::move(v)); }

// Picks the folder by platform, straight from the engine and without Init(), which itself calls
// this function.
std::string AppConst::DataPath() {
  using engine::Application;
  using engine::RuntimePlatform;
  const std::string game = LowerAppName();
  if (Application::isMobilePlatform()) return Application::persistentDataPath() + "/" + game + "/";
  if (Application::platform() == RuntimePlatform::OSXEditor) {
    const std::string& dataPath = Application::dataPath();
    // Replaces the last path component with the game's folder: "/work/proj/Assets" gives
    // "/work/proj/game/". A path without a slash gives the relative "game/".
    size_t slash = dataPath.rfind('/');
    return (slash == std::string::npos ? std::string() : dataPath.substr(0, slash + 1)) + game + "/";
  }
  // Every platform that is neither mobile nor the macOS editor ends up here, with "c:/game/".
  return "c:/" + game + "/";
}

// Joined without a separator, so patchRoot has to bring its own trailing slash: "p1/" gives
// "c:/game/p1/" where the data folder is "c:/game/".
std::string AppConst::PatchDataPath() { return DataPath() + patchRoot(); }

std::string AppConst::AppContentPath() {
  using engine::Application;
  using engine::RuntimePlatform;
  switch (Application::platform()) {
    case RuntimePlatform::IPhonePlayer: return "file://" + Application::dataPath() + "/Raw/";
    case RuntimePlatform::Android: return "jar:file://" + Application::dataPath() + "!/assets/";
    // StreamingAssetsPath() already ends in "/". This is the one branch that goes through Init(),
    // so here the call counts as first use.
    default: return "file://" + StreamingAssetsPath();
  }
}

// Takes initMutex so that it cannot interleave with Init(): either the value is in place before
// the build is read, or the caller gets false and nothing changes.
bool AppConst::SetBuildUpdateMode(bool on) {
  std::lock_guard lock(initMutex);
  if (computed.load(std::memory_order_relaxed)) return false;
  build.updateMode = on;
  return true;
}

// Follows the same rule as SetBuildUpdateMode(). An empty URL is turned away before the lock, as
// WithSlash() would leave it empty.
bool AppConst::SetBuildWebUrl(std::string url) {
  if (url.empty()) return false;
  std::lock_guard lock(initMutex);
  if (computed.load(std::memory_order_relaxed)) return false;
  build.webUrl = WithSlash(std::move(url));
  return true;
}

void AppConst::ResetForTests() {
  std::lock_guard lock(initMutex);
  // The old state is retired rather than deleted because callers may still hold references into
  // it. If nothing was computed yet, there is nothing to retire.
  if (const Computed* c = computed.exchange(nullptr)) retired.emplace_back(c);
  build = Build{};
  // Taken while initMutex is still held, in the same order as in Init(). The reverse order in
  // either place could deadlock.
  std::lock_guard slock(settableMutex);
  settable = Settable{};
}

// Everything but kSimulateAssetBundles and m_SimulateAssetBundleInEditor is readable; only the
// settable members are writable, and a write to any other raises a script error naming it.
HOSTWERK_BIND(AppConst) {
  // DataPath and PatchDataPath are bound as properties although each read computes them, while
  // AppContentPath is a method that scripts must call. SimulateAssetBundleInEditor has a setter,
  // so a script may assign it, but the value is dropped and it still reads false.
  cls.constant("SDKMode", AppConst::SDKMode)
      .constant("TimerInterval", AppConst::TimerInterval)
      .constant("GameFrameRate", AppConst::GameFrameRate)
      .constant("AppName", AppConst::AppName)
      .constant("AppPath", AppConst::AppPath)
      .constant("AppResName", AppConst::AppResName)
      .constant("FrameWorkPath", AppConst::FrameWorkPath)
      .constant("AppPrefix", AppConst::AppPrefix)
      .constant("ExtName", AppConst::ExtName)
      .constant("LuaExtName", AppConst::LuaExtName)
      .constant("LuaBundleName", AppConst::LuaBundleName)
      .constant("AssetDir", AppConst::AssetDir)
      .constant("PublishAssetDir", AppConst::PublishAssetDir)
      .constant("FinalSingleFileExt", AppConst::FinalSingleFileExt)
      .constant("FinalSingleFile", AppConst::FinalSingleFile)
      .constant("FinalSingleFileInfoExt", AppConst::FinalSingleFileInfoExt)
      .constant("FinalSingleFileInfo", AppConst::FinalSingleFileInfo)
      .constant("FinalSingleFileInfoMD5", AppConst::FinalSingleFileInfoMD5)
      .constant("BuildsName", AppConst::BuildsName)
      .constant("Builds", AppConst::Builds)
      .property("WebUrl", &AppConst::WebUrl)
      .property("UpdateMode", &AppConst::UpdateMode)
      .property("LuaByteMode", &AppConst::LuaByteMode)
      .property("LuaBundleMode", &AppConst::LuaBundleMode)
      .property("assetExtract", &AppConst::assetExtract)
      .property("LuaTempDir", &AppConst::LuaTempDir)
      .property("FrameworkRoot", &AppConst::FrameworkRoot)
      .property("AppRoot", &AppConst::AppRoot)
      .property("StreamingAssetsPath", &AppConst::StreamingAssetsPath)
      .property("PublishAssetsPath", &AppConst::PublishAssetsPath)
      .property("EditorBuildsName", &AppConst::EditorBuildsName)
      .property("EditorBuilds", &AppConst::EditorBuilds)
      .property("EditorBuildResourcePath", &AppConst::EditorBuildResourcePath)
      .property("ResourceNameSplit", &AppConst::ResourceNameSplit)
      .property("AssetName", &AppConst::AssetName)
      .property("PublishPathRoot", &AppConst::PublishPathRoot)
      .property("PublishResourcePath", &AppConst::PublishResourcePath)
      .property("ReleaseResourcePath", &AppConst::ReleaseResourcePath)
      .property("PatchFileName", &AppConst::PatchFileName)
      .property("PatchTempPath", &AppConst::PatchTempPath)
      .property("DataPath", &AppConst::DataPath)
      .property("PatchDataPath", &AppConst::PatchDataPath)
      .method("AppContentPath", &AppConst::AppContentPath)
      .property("UseMD5", &AppConst::UseMD5, &AppConst::set_UseMD5)
      .property("GameKey", &AppConst::GameKey, &AppConst::set_GameKey)
      .property("UserId", &AppConst::UserId, &AppConst::set_UserId)
      .property("SocketPort", &AppConst::SocketPort, &AppConst::set_SocketPort)
      .property("SocketAddress", &AppConst::SocketAddress, &AppConst::set_SocketAddress)
      .property("patchRoot", &AppConst::patchRoot, &AppConst::set_patchRoot)
      .property("ReleasePathRoot", &AppConst::ReleasePathRoot, &AppConst::set_ReleasePathRoot)
      .property("PatchRecordFile", &AppConst::PatchRecordFile, &AppConst::set_PatchRecordFile)
      .property("SimulateAssetBundleInEditor", &AppConst::SimulateAssetBundleInEditor,
                &AppConst::set_SimulateAssetBundleInEditor);
}

namespace {
// Constructed during static initialisation. It stands last so that the state ResetForTests()
// touches, defined earlier in this file, is initialised before it.
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kSettings, [] { AppConst::ResetForTests(); });
}  // namespace
