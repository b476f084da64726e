#pragma once
// The scripts' loader of assets out of bundles. Requests for one bundle queue under its
// lower-cased name and are served by one routine: the bundle's dependencies (named by the
// manifest that Initialize loads) first, then one fetch of the bundle file from the patch
// folder, or from the package when the patch folder has none, then the named assets one after
// the other, handed back as one array per request. Loaded bundles are kept by reference count
// and unloaded, with their dependencies, by UnloadAssetBundle. Main thread only.
//
// Beyond the request rules themselves:
// - A direct request for a bundle that another routine is fetching (as a dependency) waits for
//   that fetch instead of starting a second one; a bundle whose dependencies other routines are
//   fetching is served once they are done. Nothing is fetched twice, nothing waits for ever.
// - A bundle that is loaded but had a dependency missing is not fetched again when a later
//   request retries the missing dependency.
// - Loading a bundle other than the manifest bundle before Initialize has set a manifest is an
//   error: it is logged and the bundle's requests are dropped.
// - A callback that throws is logged at error level; the other requests of the bundle are
//   still served.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "framework/facade/Manager.h"
#include "script/FunctionRef.h"

namespace engine {
class AssetBundle;
class AssetBundleManifest;
}  // namespace engine

// A loaded bundle and its reference count (which starts at 0 and may fall below it).
class AssetBundleInfo {
 public:
  explicit AssetBundleInfo(engine::AssetBundle* bundle);

  engine::Ref<engine::AssetBundle> m_AssetBundle;
  int32_t m_ReferencedCount = 0;
};

class ResourceManager : public Manager {
 public:
  // The result of a request: one element per requested name, null where the bundle holds no
  // such asset.
  using Objects = std::vector<engine::Object*>;
  using ObjectsCallback = std::function<void(const Objects&)>;

  struct LoadAssetRequest {
    std::string assetType;                // engine type name of the assets
    std::vector<std::string> assetNames;  // in order; may be empty
    script::FunctionRef luaFunc;          // may be empty
    ObjectsCallback sharpFunc;            // may be empty
  };


  void Initialize(const std::string& manifestName, std::function<void()> initOK);
  void LoadPrefab(const std::string& abName, const std::string& assetName, ObjectsCallback func);
  void LoadPrefab(const std::string& abName, const std::vector<std::string>& assetNames, ObjectsCallback func);
  void LoadLuaPrefab(const std::string& abName, const std::vector<std::string>& assetNames, script::FunctionRef func);
  void UnloadAssetBundle(const std::string& abName);
  // The object at `name` among the application's built-in resources, or null.
  static engine::Object* ResourceLoad(const std::string& name);

  // Inspection (tests, diagnostics): the tables as they stand.
  const std::map<std::string, AssetBundleInfo>& loadedAssetBundles() const { return m_LoadedAssetBundles; }
  const std::map<std::string, std::vector<std::string>>& dependencies() const { return m_Dependencies; }
  bool isLoading(const std::string& abName) const { return m_LoadingAssetBundlesName.count(abName) != 0; }
  size_t pendingBundles() const { return m_LoadRequests.size(); }
  engine::AssetBundleManifest* manifest() const;

  // "PublishAssets" as it is; every other name lower-cased.
  static std::string GetRealAssetPath(const std::string& abName);

 private:
  template <class T>
  void LoadAsset(const std::string& abName, const std::vector<std::string>& assetNames, ObjectsCallback action,
                 script::FunctionRef func);
  void QueueRequest(const std::string& abName, const char* assetType, const std::vector<std::string>& assetNames,
                    ObjectsCallback action, script::FunctionRef func);
  engine::Routine OnLoadAsset(std::string abName, std::string type);
  engine::Routine OnLoadAssetBundle(std::string abName, std::string type);
  AssetBundleInfo* GetLoadedAssetBundle(const std::string& abName);
  void UnloadAssetBundleInternal(const std::string& abName);
  void UnloadDependencies(const std::string& abName);
  // Whether a recorded dependency of `abName` is being fetched by some routine now.
  bool DependencyLoading(const std::string& abName) const;
  void Serve(LoadAssetRequest& request, const Objects& result, const std::string& abName);

  std::string m_BaseDownloadingURLDataPath;
  std::string m_BaseDownloadingURLResPath;
  engine::Ref<engine::AssetBundleManifest> m_AssetBundleManifest;
  std::map<std::string, std::vector<std::string>> m_Dependencies;
  std::map<std::string, AssetBundleInfo> m_LoadedAssetBundles;
  std::map<std::string, std::string> m_LoadingAssetBundlesName;
  std::map<std::string, std::vector<LoadAssetRequest>> m_LoadRequests;
};
