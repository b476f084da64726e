#pragma once
// The bundle manager of the start of scripts (and of scripts that want it): loads bundles with
// their dependencies through load operations that it advances once per frame, counts
// references, and keeps the manifest of the bundle build. Its tables are static and shared by
// the whole process; its per-frame step and routines run on its component. Main thread only.
//
// Bundle files are taken from the patch data folder when present there, else from the
// packaged content.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AssetBundleManifest.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "framework/assets/AssetBundleLoadAssetOperation.h"
#include "framework/assets/AssetBundleLoadLevelOperation.h"
#include "framework/assets/AssetBundleLoadManifestOperation.h"
#include "framework/assets/AssetBundleLoadOperation.h"
#include "framework/assets/LoadedAssetBundle.h"
#include "framework/facade/Manager.h"
#include "script/FunctionRef.h"

class AssetBundleManager : public Manager {
 public:
  enum class LogMode : int { All = 0, JustErrors = 1 };
  enum class LogType : int { Info = 0, Warning = 1, Error = 2 };


  // Advances every operation in progress, in insertion order; finished ones leave the list.
  void Update() override;

  static LogMode logMode() { return m_LogMode; }
  static void set_logMode(LogMode mode) { m_LogMode = mode; }
  static const std::vector<std::string>& ActiveVariants() { return m_ActiveVariants; }
  static void set_ActiveVariants(std::vector<std::string> v) { m_ActiveVariants = std::move(v); }
  static void set_AssetBundleManifestObject(engine::AssetBundleManifest* manifest) { m_AssetBundleManifest = manifest; }
  // Kept for scripts; nothing here calls it.
  static inline std::function<std::string(const std::string&)> overrideBaseDownloadingURL;

  // Sets the base locations and starts loading the manifest bundle; the operation returned
  // (and queued) finishes when the manifest is installed or its bundle failed.
  static std::shared_ptr<AssetBundleLoadManifestOperation> Initialize();
  static std::shared_ptr<AssetBundleLoadManifestOperation> Initialize(const std::string& manifestAssetBundleName);
  // Starts loading the bundle with its dependencies and queues an asset operation. Made while
  // the manifest is unknown, the operation ends at once with its error logged.
  static std::shared_ptr<AssetBundleLoadAssetOperationFull> LoadAssetAsync(const std::string& assetBundleName,
                                                                           const std::string& assetName,
                                                                           const std::string& type);
  static std::shared_ptr<AssetBundleLoadLevelOperation> LoadLevelAsync(const std::string& assetBundleName,
                                                                        const std::string& levelName, bool isAdditive);

  // Load one asset through a routine on this component and hand it to a script function, a
  // native callback, or nobody.
  void LoadAsyncPrefab(const std::string& assetBundleName, const std::string& assetName, script::FunctionRef func);
  void LoadAsyncPrefab2(const std::string& assetBundleName, const std::string& assetName,
                        std::function<void(engine::Object*)> action);
  void LoadPrefab(const std::string& assetBundleName, const std::string& assetName);
  engine::Routine OnLoadAssetBundle(std::string assetBundleName, std::string assetName, script::FunctionRef func,
                                    std::function<void(engine::Object*)> action, std::string type);

  // The record when the bundle and every dependency are loaded; null otherwise, with `error`
  // set when the bundle or a dependency failed.
  static LoadedAssetBundlePtr GetLoadedAssetBundle(const std::string& assetBundleName, std::string& error);
  static bool IsAssetBundleDownloaded(const std::string& assetBundleName);
  // One reference less on the bundle and on each of its dependencies.
  static void UnloadAssetBundle(const std::string& assetBundleName);
  // One reference less on the bundle alone (the name as given).
  static void Unload(const std::string& assetBundleName);
  static void SetSourceAssetBundleURL(const std::string& absolutePath);
  static void SetDevelopmentAssetBundleServer();

  static void Log(LogType logType, const std::string& text);

  // What the tables hold, for the system's own checks and tests.
  static engine::AssetBundleManifest* manifest() { return m_AssetBundleManifest.get(); }
  // The reference count of a loaded bundle; nullopt when it is not loaded.
  static std::optional<int32_t> ReferenceCount(const std::string& assetBundleName);
  static bool IsLoading(const std::string& assetBundleName) { return m_LoadingAssetBundles.count(assetBundleName) > 0; }
  static std::optional<std::string> DownloadingError(const std::string& assetBundleName);
  static std::optional<std::vector<std::string>> Dependencies(const std::string& assetBundleName);
  static size_t InProgressCount() { return m_InProgressOperations.size(); }
  static const std::string& BaseDownloadingURLDataPath() { return m_BaseDownloadingURLDataPath; }
  static const std::string& BaseDownloadingURLResPath() { return m_BaseDownloadingURLResPath; }

  // For tests only: empties every table (loaded bundles are unloaded) and resets the settings.
  static void ResetForTests();

 private:
  // False when the load was refused (no manifest yet).
  static bool LoadAssetBundle(const std::string& assetBundleName, bool isLoadingAssetBundleManifest = false);
  static bool LoadAssetBundleInternal(const std::string& assetBundleName, bool isLoadingAssetBundleManifest);
  static void LoadDependencies(const std::string& assetBundleName, bool isAlreadyProcessed);
  static std::string RemapVariantName(const std::string& assetBundleName);
  static void UnloadAssetBundleInternal(const std::string& assetBundleName);
  static void UnloadDependencies(const std::string& assetBundleName);
  static void ProcessFinishedOperation(const AssetBundleLoadOperationPtr& operation);

  static inline LogMode m_LogMode = LogMode::All;
  static inline std::vector<std::string> m_ActiveVariants;
  static inline engine::Ref<engine::AssetBundleManifest> m_AssetBundleManifest;
  static inline std::string m_BaseDownloadingURLDataPath;
  static inline std::string m_BaseDownloadingURLResPath;
  static inline std::map<std::string, LoadedAssetBundlePtr> m_LoadedAssetBundles;
  static inline std::map<std::string, LoadedAssetBundlePtr> m_LoadingAssetBundles;
  static inline std::map<std::string, std::string> m_DownloadingErrors;
  static inline std::vector<AssetBundleLoadOperationPtr> m_InProgressOperations;
  static inline std::map<std::string, std::vector<std::string>> m_Dependencies;
};
