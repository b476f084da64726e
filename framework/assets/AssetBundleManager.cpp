/*
 * Loads bundles by name, counts the references to them and holds asset and scene loads back until
 * the bundle and its dependencies are in. A request puts a placeholder in the loading map and a
 * download in the operation list; Update later moves the result to the loaded map or records its
 * error. Initialize comes first, and its manifest must have arrived before other loads, which need
 * it to find dependencies. The maps and the list are static state shared by all callers.
 */
#include "framework/assets/AssetBundleManager.h"

#include <filesystem>
#include <system_error>

#include "engine/assets/AssetKind.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/TypeRegistry.h"
#include "engine/crypto/Md5.h"
#include "engine/io/UrlFetcher.h"
#include "framework/assets/AssetBundleDownloadFromWebOperation.h"
#include "framework/config/AppConst.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(AssetBundleManager, Manager);

namespace {

constexpr const char* kNoManifest =
    "Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()";
constexpr const char* kManifestAsset = "AssetBundleManifest";
constexpr const char* kManifestType = "AssetBundleManifest";

// Cuts whitespace at both ends; text of nothing but whitespace gives an empty string. For " ab " b
// is 1 and e is 2, so 2 characters are kept.
std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

}  // namespace

// Errors are written in either mode, warnings and information only in mode All.
void AssetBundleManager::Log(LogType logType, const std::string& text) {
  const std::string line = "[AssetBundleManager] " + text;
  if (logType == LogType::Error)
    engine::Log::Error(line);
  else if (m_LogMode == LogMode::All)
    engine::Log::Write(logType == LogType::Warning ? engine::LogLevel::Warning : engine::LogLevel::Info, line);
}

std::shared_ptr<AssetBundleLoadManifestOperation> AssetBundleManager::Initialize() { return Initialize(kManifestAsset); }

std::shared_ptr<AssetBundleLoadManifestOperation> AssetBundleManager::Initialize(
    const std::string& manifestAssetBundleName) {
  // Both base paths must be set before LoadAssetBundle, which builds the bundle's URL from them.
  m_BaseDownloadingURLDataPath = AppConst::PatchDataPath();
  m_BaseDownloadingURLResPath = AppConst::AppContentPath();
  // True lets this one load pass without a manifest and skips its dependencies, which only a
  // manifest could name.
  LoadAssetBundle(manifestAssetBundleName, true);
  auto op = std::make_shared<AssetBundleLoadManifestOperation>(manifestAssetBundleName, kManifestAsset, kManifestType);
  // Added after the download that LoadAssetBundle queued, so one Update pass can finish the
  // download and then serve this operation.
  m_InProgressOperations.push_back(op);
  return op;
}

bool AssetBundleManager::LoadAssetBundle(const std::string& assetBundleName, bool isLoadingAssetBundleManifest) {
  // False tells the caller that nothing was started and no reference was taken.
  if (!isLoadingAssetBundleManifest && !m_AssetBundleManifest) {
    Log(LogType::Error, kNoManifest);
    return false;
  }
  const bool isAlreadyProcessed = LoadAssetBundleInternal(assetBundleName, isLoadingAssetBundleManifest);
  // Runs for bundles already loaded or loading too: each load takes a reference on the bundle and
  // on each dependency, which UnloadAssetBundle gives back.
  if (!isLoadingAssetBundleManifest) LoadDependencies(assetBundleName, isAlreadyProcessed);
  return true;
}

// Takes one reference on a bundle, starting its download if it is neither loaded nor loading. True
// means it was already known, false that a fetch has just begun.
bool AssetBundleManager::LoadAssetBundleInternal(const std::string& assetBundleName, bool) {
  if (auto it = m_LoadedAssetBundles.find(assetBundleName); it != m_LoadedAssetBundles.end()) {
    ++it->second->m_ReferencedCount;
    return true;
  }
  if (auto it = m_LoadingAssetBundles.find(assetBundleName); it != m_LoadingAssetBundles.end()) {
    ++it->second->m_ReferencedCount;
    return true;
  }
  // The name is appended directly, so a base path has to end in its separator. A file in the data
  // path wins over the one in the content path.
  const std::string local = m_BaseDownloadingURLDataPath + assetBundleName;
  // With an error code the file check does not throw; a failed check counts as no file and leads
  // to the content path.
  std::error_code ec;
  const std::string url =
      std::filesystem::is_regular_file(local, ec) ? "file:///" + local : m_BaseDownloadingURLResPath + assetBundleName;
  // A new attempt: the error of an earlier one no longer stands.
  m_DownloadingErrors.erase(assetBundleName);
  auto fetch = engine::UrlFetcher::Fetch(url);
  m_InProgressOperations.push_back(std::make_shared<AssetBundleDownloadFromWebOperation>(assetBundleName, fetch));
  // A record without a bundle, there to count the requests that arrive during the download.
  m_LoadingAssetBundles[assetBundleName] = std::make_shared<LoadedAssetBundle>(nullptr);
  return false;
}

void AssetBundleManager::LoadDependencies(const std::string& assetBundleName, bool isAlreadyProcessed) {
  engine::AssetBundleManifest* manifest = m_AssetBundleManifest.get();
  if (!manifest) {
    Log(LogType::Error, kNoManifest);
    return;
  }
  std::vector<std::string> dependencies = manifest->GetAllDependencies(assetBundleName);
  if (dependencies.empty()) return;
  // Lower case, to match the names under which LoadAssetAsync and LoadLevelAsync store bundles.
  for (auto& d : dependencies) d = engine::AsciiLower(d);
  // Written when the bundle is first requested; GetLoadedAssetBundle and the unload methods read
  // it.
  if (!isAlreadyProcessed) m_Dependencies[assetBundleName] = dependencies;
  // Goes to the internal load, so no dependency list is looked up or stored for the dependencies
  // themselves.
  for (const auto& d : dependencies) LoadAssetBundleInternal(d, false);
}

// Changes nothing but the case of the name, so requests that differ only in ASCII case share one
// record.
std::string AssetBundleManager::RemapVariantName(const std::string& assetBundleName) {
  return engine::AsciiLower(assetBundleName);
}

std::shared_ptr<AssetBundleLoadAssetOperationFull> AssetBundleManager::LoadAssetAsync(const std::string& assetBundleName,
                                                                                      const std::string& assetName,
                                                                                      const std::string& type) {
  const std::string bundle = RemapVariantName(assetBundleName);
  const std::string asset = engine::AsciiLower(assetName);
  // Must come before the operation is queued, so that the download stands ahead of it in the list.
  const bool started = LoadAssetBundle(bundle);
  auto op = std::make_shared<AssetBundleLoadAssetOperationFull>(bundle, asset, type);
  if (!started) {
    // No fetch will come: end now rather than leave the caller waiting.
    op->Fail("[AssetBundleManager] " + asset + " of " + bundle + " cannot load before the manifest is known");
    // The operation is not on the manager's list, so it is completed here; after Fail, IsDone
    // answers true.
    op->Poll();
    return op;
  }
  m_InProgressOperations.push_back(op);
  return op;
}

std::shared_ptr<AssetBundleLoadLevelOperation> AssetBundleManager::LoadLevelAsync(const std::string& assetBundleName,
                                                                                  const std::string& levelName,
                                                                                  bool isAdditive) {
  Log(LogType::Info, "Loading " + levelName + " from " + assetBundleName + " bundle");
  const std::string bundle = RemapVariantName(assetBundleName);
  const bool started = LoadAssetBundle(bundle);
  // The level name is passed on as given; only the bundle name is lower-cased.
  auto op = std::make_shared<AssetBundleLoadLevelOperation>(bundle, levelName, isAdditive);
  if (!started) {
    op->Fail("[AssetBundleManager] scene " + levelName + " of " + bundle + " cannot load before the manifest is known");
    // As in LoadAssetAsync, completes the failed operation at once because it is never queued.
    op->Poll();
    return op;
  }
  m_InProgressOperations.push_back(op);
  return op;
}

void AssetBundleManager::LoadAsyncPrefab(const std::string& assetBundleName, const std::string& assetName,
                                         script::FunctionRef func) {
  // The prefab loaders share one routine and differ in the callback and the type they pass; here
  // it is a script function.
  StartCoroutine(OnLoadAssetBundle(assetBundleName, assetName, std::move(func), nullptr, "Object"));
}

void AssetBundleManager::LoadAsyncPrefab2(const std::string& assetBundleName, const std::string& assetName,
                                          std::function<void(engine::Object*)> action) {
  StartCoroutine(OnLoadAssetBundle(assetBundleName, assetName, {}, std::move(action), "GameObject"));
}

void AssetBundleManager::LoadPrefab(const std::string& assetBundleName, const std::string& assetName) {
  // With neither callback the asset is loaded and handed to nobody; the references on the bundle
  // remain.
  StartCoroutine(OnLoadAssetBundle(assetBundleName, assetName, {}, nullptr, "GameObject"));
}

// The parameters are taken by value because the routine goes on after the caller has returned,
// when references to the caller's strings could be dangling.
engine::Routine AssetBundleManager::OnLoadAssetBundle(std::string assetBundleName, std::string assetName,
                                                      script::FunctionRef func,
                                                      std::function<void(engine::Object*)> action, std::string type) {
  std::string name = engine::AsciiLower(assetBundleName);
  // Digest-named bundle files.
  if (AppConst::UseMD5()) name = engine::Md5::OfText(AppConst::GameKey() + name);
  auto op = LoadAssetAsync(name, assetName, type);
  if (!op) co_return;
  co_await op;
  // The wait ends after a failure too. obj is then null, and the callbacks are still called with
  // it.
  engine::Object* obj = op->GetAssetObject();
  if (action) action(obj);
  if (func.valid()) func.Invoke<void>(obj);
}

// Gives the record once the bundle and its listed dependencies are loaded. Null with error set
// means one of them failed; null with error untouched means something is still loading or was
// never requested.
LoadedAssetBundlePtr AssetBundleManager::GetLoadedAssetBundle(const std::string& assetBundleName, std::string& error) {
  if (auto e = m_DownloadingErrors.find(assetBundleName); e != m_DownloadingErrors.end()) {
    error = e->second;
    return nullptr;
  }
  auto it = m_LoadedAssetBundles.find(assetBundleName);
  if (it == m_LoadedAssetBundles.end()) return nullptr;
  // Example: bundle a is loaded and lists b. While b is still loading the answer is null without
  // an error; once b is in, it is a's record.
  if (auto deps = m_Dependencies.find(assetBundleName); deps != m_Dependencies.end()) {
    for (const auto& d : deps->second) {
      if (auto e = m_DownloadingErrors.find(d); e != m_DownloadingErrors.end()) {
        error = e->second;
        return nullptr;
      }
      if (!m_LoadedAssetBundles.count(d)) return nullptr;
    }
  }
  return it->second;
}

bool AssetBundleManager::IsAssetBundleDownloaded(const std::string& assetBundleName) {
  return m_LoadedAssetBundles.count(assetBundleName) > 0;
}

// Gives back what one load took: a reference on the bundle and one on each dependency.
void AssetBundleManager::UnloadAssetBundle(const std::string& assetBundleName) {
  const std::string name = engine::AsciiLower(assetBundleName);
  std::vector<std::string> dependencies;
  // Copied because unloading the bundle may erase its entry.
  if (auto it = m_Dependencies.find(name); it != m_Dependencies.end()) dependencies = it->second;
  // The bundle goes before its dependencies: GetLoadedAssetBundle gives null once one of them is
  // gone, and the bundle could then no longer be released.
  UnloadAssetBundleInternal(name);
  for (const auto& d : dependencies) UnloadAssetBundleInternal(d);
}

// Releases the bundle alone, under the name exactly as given, and leaves the dependencies' counts
// as they are.
void AssetBundleManager::Unload(const std::string& assetBundleName) { UnloadAssetBundleInternal(assetBundleName); }

void AssetBundleManager::UnloadAssetBundleInternal(const std::string& assetBundleName) {
  std::string error;
  LoadedAssetBundlePtr bundle = GetLoadedAssetBundle(assetBundleName, error);
  // Not loaded, failed or waiting for a dependency: the count is left unchanged.
  if (!bundle) return;
  // Example: at count 2 the first call leaves 1 and the bundle stays; the second reaches 0 and
  // unloads it. The local pointer keeps the record alive while the map entry is erased.
  if (--bundle->m_ReferencedCount == 0) {
    bundle->OnUnload();
    m_LoadedAssetBundles.erase(assetBundleName);
    m_Dependencies.erase(assetBundleName);
  }
}

void AssetBundleManager::UnloadDependencies(const std::string& assetBundleName) {
  auto it = m_Dependencies.find(assetBundleName);
  if (it == m_Dependencies.end()) return;
  // A copy, since the unloads in the loop can erase entries of the map it comes from.
  const std::vector<std::string> dependencies = it->second;
  for (const auto& d : dependencies) UnloadAssetBundleInternal(d);
  m_Dependencies.erase(assetBundleName);
}

void AssetBundleManager::SetSourceAssetBundleURL(const std::string&) {}

void AssetBundleManager::SetDevelopmentAssetBundleServer() {
  std::string url;
  // A missing asset and one holding only whitespace both leave url empty and end in the error
  // below.
  if (auto* text = engine::Resources::Load<engine::TextAsset>("AssetBundleServerURL")) url = Trim(text->text());
  if (url.empty()) {
    Log(LogType::Error, "Development Server URL could not be found.");
    return;
  }
  SetSourceAssetBundleURL(url);
}

// Advances the operations in the order they were queued and takes out those that need no more
// updates.
void AssetBundleManager::Update() {
  for (size_t i = 0; i < m_InProgressOperations.size();) {
    // A shared pointer of its own keeps the operation alive after the erase, and stays valid if
    // the list grows during the update.
    AssetBundleLoadOperationPtr op = m_InProgressOperations[i];
    if (op->Update()) {
      ++i;
      continue;
    }
    // The index is not raised, because the next operation has moved into this place.
    m_InProgressOperations.erase(m_InProgressOperations.begin() + static_cast<std::ptrdiff_t>(i));
    // Records the result before Poll completes the operation, so that whoever waited for it finds
    // the bundle or its error in the maps.
    ProcessFinishedOperation(op);
    // An asset or scene load may have only just started its request, in which case this leaves it
    // uncompleted and later polls finish it.
    op->Poll();
  }
}

void AssetBundleManager::ProcessFinishedOperation(const AssetBundleLoadOperationPtr& operation) {
  auto* download = dynamic_cast<AssetBundleDownloadOperation*>(operation.get());
  // Asset, scene and manifest operations keep their own results; the maps change for downloads
  // only.
  if (!download) return;
  const std::string& name = download->assetBundleName;
  if (!download->error.empty()) {
    m_DownloadingErrors[name] =
        "Failed downloading bundle " + name + " from " + download->GetSourceURL() + ": " + download->error;
  } else if (download->assetBundle) {
    // References counted on the placeholder during the download move to the real record; otherwise
    // a later unload could drop the bundle while others still use it.
    if (auto it = m_LoadingAssetBundles.find(name); it != m_LoadingAssetBundles.end())
      download->assetBundle->m_ReferencedCount = it->second->m_ReferencedCount;
    m_LoadedAssetBundles[name] = download->assetBundle;
  }
  // Removed after success and failure alike. With no entry left for a failed bundle, the next
  // request starts a new fetch.
  m_LoadingAssetBundles.erase(name);
}

// Empty unless the bundle is loaded, so also while it is downloading, when the count is on the
// placeholder.
std::optional<int32_t> AssetBundleManager::ReferenceCount(const std::string& assetBundleName) {
  auto it = m_LoadedAssetBundles.find(assetBundleName);
  if (it == m_LoadedAssetBundles.end()) return std::nullopt;
  return it->second->m_ReferencedCount;
}

// The error stands until a new fetch of the same bundle begins.
std::optional<std::string> AssetBundleManager::DownloadingError(const std::string& assetBundleName) {
  auto it = m_DownloadingErrors.find(assetBundleName);
  if (it == m_DownloadingErrors.end()) return std::nullopt;
  return it->second;
}

// Empty also for a loaded bundle without dependencies, as no entry is stored for those.
std::optional<std::vector<std::string>> AssetBundleManager::Dependencies(const std::string& assetBundleName) {
  auto it = m_Dependencies.find(assetBundleName);
  if (it == m_Dependencies.end()) return std::nullopt;
  return it->second;
}

void AssetBundleManager::ResetForTests() {
  // The bundles are unloaded before the map is cleared, because its records are how they are
  // reached.
  for (auto& [name, record] : m_LoadedAssetBundles)
    if (engine::AssetBundle* b = record->m_AssetBundle.get()) b->Unload(true);
  m_LoadedAssetBundles.clear();
  m_LoadingAssetBundles.clear();
  m_DownloadingErrors.clear();
  m_InProgressOperations.clear();
  m_Dependencies.clear();
  m_AssetBundleManifest.reset();
  m_BaseDownloadingURLDataPath.clear();
  m_BaseDownloadingURLResPath.clear();
  m_LogMode = LogMode::All;
  m_ActiveVariants.clear();
  overrideBaseDownloadingURL = nullptr;
}

// --- scripts -------------------------------------------------------------------------------------

HOSTWERK_WRAP(AssetBundleManager) {
  using Self = AssetBundleManager;
  // Scripts see the modes as integers. The logMode setter below takes 1 as JustErrors and any
  // other number as All.
  cls.enumeration("LogMode", {{"All", 0}, {"JustErrors", 1}})
      .enumeration("LogType", {{"Info", 0}, {"Warning", 1}, {"Error", 2}})
      .method("Initialize", script::overloads(+[] { return Self::Initialize(); },
                                              +[](const std::string& name) { return Self::Initialize(name); }))
      .method("LoadAssetAsync", &Self::LoadAssetAsync)
      .method("LoadLevelAsync", &Self::LoadLevelAsync)
      .method("LoadAsyncPrefab", &Self::LoadAsyncPrefab)
      .method("LoadAsyncPrefab2", &Self::LoadAsyncPrefab2)
      .method("LoadPrefab", &Self::LoadPrefab)
      // The routine runs on the manager, as the loads above do. A script has no native callback
      // to give: its `action` must be nil; `type` defaults to the engine's root object type.
      .instanceMethod("OnLoadAssetBundle",
                      [](Self& self, const std::string& bundle, const std::string& asset,
                         std::optional<script::FunctionRef> func, std::optional<bool> action,
                         std::optional<std::string> type) {
                        if (action) throw std::invalid_argument("OnLoadAssetBundle: a script cannot give the native action; pass nil");
                        // An omitted function becomes an empty reference, which the routine skips
                        // through its valid() check.
                        self.StartCoroutine(self.OnLoadAssetBundle(bundle, asset, func ? std::move(*func) : script::FunctionRef{},
                                                                   nullptr, type ? *type : "Object"));
                      })
      .method("GetLoadedAssetBundle",
              [](const std::string& name) {
                // The native out parameter becomes a second result for scripts; an empty text
                // beside a null record means there is no error so far.
                std::string error;
                LoadedAssetBundlePtr record = Self::GetLoadedAssetBundle(name, error);
                return std::make_tuple(record, error);
              })
      .method("IsAssetBundleDownloaded", &Self::IsAssetBundleDownloaded)
      .method("UnloadAssetBundle", &Self::UnloadAssetBundle)
      .method("Unload", &Self::Unload)
      .method("SetSourceAssetBundleURL", &Self::SetSourceAssetBundleURL)
      .method("SetDevelopmentAssetBundleServer", &Self::SetDevelopmentAssetBundleServer)
      .property("logMode", [] { return static_cast<int>(Self::logMode()); },
                [](int mode) { Self::set_logMode(mode == 1 ? Self::LogMode::JustErrors : Self::LogMode::All); })
      .property("ActiveVariants", [] { return Self::ActiveVariants(); },
                [](std::vector<std::string> v) { Self::set_ActiveVariants(std::move(v)); })
      .property("overrideBaseDownloadingURL", [] { return Self::overrideBaseDownloadingURL; },
                [](std::function<std::string(const std::string&)> f) { Self::overrideBaseDownloadingURL = std::move(f); })
      .property("AssetBundleManifestObject", [] { return static_cast<engine::Object*>(nullptr); },
                [](engine::AssetBundleManifest* m) { Self::set_AssetBundleManifestObject(m); });
}

namespace {
// Ties the static maps to the process state's resets under kAssets, since they belong to no
// instance and would otherwise keep their contents.
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kAssets, [] { AssetBundleManager::ResetForTests(); });
}  // namespace
