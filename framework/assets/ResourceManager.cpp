/*
 * Turns asset requests into queued lists per bundle and serves each list from one routine.
 * QueueRequest stores a request and starts OnLoadAsset only for the first in a list; that routine
 * has OnLoadAssetBundle fetch the bundle and its dependencies, loads the assets, and passes them
 * to Serve. The routines coordinate through shared tables: pending requests, bundles being
 * fetched, recorded dependencies and loaded bundles. Initialize must have set a manifest before
 * other bundles can be fetched.
 */
#include "framework/assets/ResourceManager.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetKind.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/UrlFetcher.h"
#include "framework/config/AppConst.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(ResourceManager, Manager);

HOSTWERK_WRAP(ResourceManager) {
  using Self = ResourceManager;
  // LoadPrefab is overloaded, so each member pointer needs its cast to choose one form; the string
  // form and the list form share one script name.
  cls.method("Initialize", &Self::Initialize)
      .method("LoadPrefab",
              script::overloads(static_cast<void (Self::*)(const std::string&, const std::string&, Self::ObjectsCallback)>(
                                    &Self::LoadPrefab),
                                static_cast<void (Self::*)(const std::string&, const std::vector<std::string>&,
                                                           Self::ObjectsCallback)>(&Self::LoadPrefab)))
      .method("LoadLuaPrefab", &Self::LoadLuaPrefab)
      .method("UnloadAssetBundle", &Self::UnloadAssetBundle)
      .method("ResourceLoad", &Self::ResourceLoad);
}

namespace {

// Doubles as a marker: OnLoadAssetBundle lets a load of this type run without a manifest and looks
// up no dependencies for it.
constexpr const char* kManifestType = "AssetBundleManifest";
constexpr const char* kManifestAsset = "AssetBundleManifest";

// Declared without a body, so LoadAsset with a type that has no specialization below does not
// build.
template <class T>
constexpr const char* AssetTypeOf();
template <>
constexpr const char* AssetTypeOf<engine::GameObject>() {
  return "GameObject";
}
template <>
constexpr const char* AssetTypeOf<engine::AssetBundleManifest>() {
  return kManifestType;
}

// Runs `f` when the scope ends, also when a routine is stopped or ends by an exception: the
// tables must never keep a bundle "loading" or "requested" with no routine behind it.
template <class F>
class OnExit {
 public:
  explicit OnExit(F f) : f_(std::move(f)) {}
  ~OnExit() { f_(); }
  // A copy would run the cleanup a second time.
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  F f_;
};

bool IsFile(const std::string& path) {
  // The error_code form does not throw on a path it cannot examine; the result is false and the
  // packaged content is used.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

AssetBundleInfo::AssetBundleInfo(engine::AssetBundle* bundle) : m_AssetBundle(bundle) {}

engine::AssetBundleManifest* ResourceManager::manifest() const { return m_AssetBundleManifest.get(); }

// QueueRequest and UnloadAssetBundle both pass names through here, so "UI/Main" and "ui/main"
// reach the same table entry. The private methods expect a name already converted.
std::string ResourceManager::GetRealAssetPath(const std::string& abName) {
  if (abName == AppConst::PublishAssetDir) return abName;
  return engine::AsciiLower(abName);
}

// The base paths are set first because the manifest bundle is itself fetched through them.
void ResourceManager::Initialize(const std::string& manifestName, std::function<void()> initOK) {
  m_BaseDownloadingURLDataPath = AppConst::PatchDataPath();
  m_BaseDownloadingURLResPath = AppConst::AppContentPath();
  LoadAsset<engine::AssetBundleManifest>(
      manifestName, {kManifestAsset},
      [this, initOK = std::move(initOK)](const Objects& objs) {
        // An object of another kind, or a null element, leaves the manifest null and `initOK`
        // still runs. When the bundle itself cannot be loaded, this callback is not reached at
        // all.
        m_AssetBundleManifest = objs.empty() ? nullptr : dynamic_cast<engine::AssetBundleManifest*>(objs[0]);
        if (initOK) initOK();
      },
      {});
}

void ResourceManager::LoadPrefab(const std::string& abName, const std::string& assetName, ObjectsCallback func) {
  LoadAsset<engine::GameObject>(abName, {assetName}, std::move(func), {});
}

void ResourceManager::LoadPrefab(const std::string& abName, const std::vector<std::string>& assetNames,
                                 ObjectsCallback func) {
  LoadAsset<engine::GameObject>(abName, assetNames, std::move(func), {});
}

void ResourceManager::LoadLuaPrefab(const std::string& abName, const std::vector<std::string>& assetNames,
                                    script::FunctionRef func) {
  LoadAsset<engine::GameObject>(abName, assetNames, {}, std::move(func));
}

template <class T>
void ResourceManager::LoadAsset(const std::string& abName, const std::vector<std::string>& assetNames,
                                ObjectsCallback action, script::FunctionRef func) {
  // The type parameter only selects the engine type name; everything after this point is shared by
  // all types.
  QueueRequest(abName, AssetTypeOf<T>(), assetNames, std::move(action), std::move(func));
}

void ResourceManager::QueueRequest(const std::string& abName, const char* assetType,
                                   const std::vector<std::string>& assetNames, ObjectsCallback action,
                                   script::FunctionRef func) {
  const std::string name = GetRealAssetPath(abName);
  LoadAssetRequest request{assetType, assetNames, std::move(func), std::move(action)};
  // An existing list means a routine is already behind it, so the request just joins. It keeps its
  // own asset type, while the routine was started with the type of the first request.
  if (auto it = m_LoadRequests.find(name); it != m_LoadRequests.end()) {
    it->second.push_back(std::move(request));
    return;
  }
  // Routines cannot run on an inactive or destroyed component; a list queued then would wait
  // for a routine that never comes.
  if (destroyed() || !gameObject() || !gameObject()->activeInHierarchy()) {
    engine::Log::Error("ResourceManager: cannot load the bundle '" + name +
                       "': the manager's object is not active, so no load can run");
    return;
  }
  // The entry must exist before the routine starts: it is what the routine serves and what makes
  // later requests join.
  m_LoadRequests[name].push_back(std::move(request));
  StartCoroutine(OnLoadAsset(name, assetType));
}

// False also when no dependencies are recorded. OnLoadAssetBundle writes that record, so the
// answer is useful only after it has run for this bundle.
bool ResourceManager::DependencyLoading(const std::string& abName) const {
  auto deps = m_Dependencies.find(abName);
  if (deps == m_Dependencies.end()) return false;
  for (const std::string& d : deps->second)
    if (m_LoadingAssetBundlesName.count(d)) return true;
  return false;
}

// The lambdas of these routines capture a pointer to the routine's own copy of the name: it
// lives as long as the routine. (GCC 12 frees a string captured by value in a lambda that is a
// temporary of a co_await expression twice; AddressSanitizer shows it.)
engine::Routine ResourceManager::OnLoadAsset(std::string abName, std::string type) {
  const std::string* name = &abName;
  // Also drops requests still unserved when the load fails; their callbacks are not called.
  OnExit done([this, name] { m_LoadRequests.erase(*name); });

  AssetBundleInfo* info = GetLoadedAssetBundle(abName);
  if (!info) {
    if (m_LoadingAssetBundlesName.count(abName)) {
      // Being fetched by another routine, as a dependency: join that fetch.
      co_await engine::WaitUntil{[this, name] { return m_LoadingAssetBundlesName.count(*name) == 0; }};
    } else {
      // Marked before the first wait so that other routines see the fetch and join it.
      // OnLoadAssetBundle removes the mark when it ends.
      m_LoadingAssetBundlesName[abName] = abName;
      co_await OnLoadAssetBundle(abName, type);
    }
    // Dependencies that other routines were fetching when this one looked at them.
    if (DependencyLoading(abName))
      co_await engine::WaitUntil{[this, name] { return !DependencyLoading(*name); }};
    info = GetLoadedAssetBundle(abName);
    // Null here means that the bundle or one of its recorded dependencies did not load.
    if (!info) {
      engine::Log::Error("OnLoadAsset--->>>" + abName);
      co_return;
    }
  }

  // The iterator stays valid across the waits: only this routine's exit erases the entry, and
  // inserting other bundles does not disturb a map iterator.
  auto list = m_LoadRequests.find(abName);
  if (list == m_LoadRequests.end()) co_return;
  // The length is read again before every request: requests that join while this routine
  // waits are served in this same pass.
  for (size_t i = 0; i < list->second.size(); ++i) {
    Objects result;
    std::vector<engine::Ref<engine::Object>> held;
    // Copied because a request joining during a wait can reallocate the list and move its
    // elements.
    const std::vector<std::string> names = list->second[i].assetNames;
    const std::string assetType = list->second[i].assetType;
    for (const std::string& assetName : names) {
      // The record is looked up again each time: a script may unload the bundle meanwhile.
      auto record = m_LoadedAssetBundles.find(abName);
      engine::AssetBundle* bundle = record == m_LoadedAssetBundles.end() ? nullptr : record->second.m_AssetBundle.get();
      if (!bundle) {
        // A null keeps the positions aligned: for names {a, b}, with the bundle unloaded before b,
        // the result is {a's object, null}.
        held.emplace_back(nullptr);
        continue;
      }
      auto load = bundle->LoadAssetAsync(assetName, assetType);
      co_await load;
      held.emplace_back(load->asset());
    }
    // Raw pointers are taken only after the last wait, so none is carried across a suspension.
    for (auto& h : held) result.push_back(h.get());
    // Taken out of the list: a callback may queue more requests, which moves the list.
    LoadAssetRequest request = std::move(list->second[i]);
    Serve(request, result, abName);
  }
}

// Runs whichever callbacks the request has, then counts one reference for the request, even when
// it has no callback or an asset was null.
void ResourceManager::Serve(LoadAssetRequest& request, const Objects& result, const std::string& abName) {
  if (request.sharpFunc) {
    ObjectsCallback f = std::move(request.sharpFunc);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    request.sharpFunc = nullptr;
    try {
      f(result);
    } catch (const std::exception& e) {
      engine::Log::Error("ResourceManager: a callback for the bundle '" + abName + "' failed: " + e.what());
    }
  }
  if (request.luaFunc.valid()) {
    script::FunctionRef f = std::move(request.luaFunc);
    request.luaFunc = {};
    try {
      f.Invoke(result);
    } catch (const std::exception& e) {
      engine::Log::Error("ResourceManager: a script callback for the bundle '" + abName + "' failed: " + e.what());
    }
    // Reached also after a std::exception from the script, so the reference is released either
    // way.
    f.Release();
  }
  // Looked up after the callbacks because they may have unloaded the bundle. The count rises per
  // request, not per asset: one request for three assets adds 1.
  if (auto record = m_LoadedAssetBundles.find(abName); record != m_LoadedAssetBundles.end())
    ++record->second.m_ReferencedCount;
}

// The caller must have put the name in m_LoadingAssetBundlesName. Nothing is returned: success
// shows only as a record in m_LoadedAssetBundles, and a failure leaves none.
engine::Routine ResourceManager::OnLoadAssetBundle(std::string abName, std::string type) {
  const std::string* name = &abName;
  OnExit done([this, name] { m_LoadingAssetBundlesName.erase(*name); });

  // This raw pointer is used only before the first suspension.
  engine::AssetBundleManifest* manifest = m_AssetBundleManifest.get();
  if (type != kManifestType && !manifest) {
    engine::Log::Error("ResourceManager: cannot load the bundle '" + abName +
                       "': no bundle manifest is set (Initialize has not loaded one)");
    co_return;
  }
  const std::string localPath = m_BaseDownloadingURLDataPath + abName;
  const std::string url = IsFile(localPath) ? "file:///" + localPath : m_BaseDownloadingURLResPath + abName;

  if (type != kManifestType) {
    // Dependency names are used as the manifest gives them, so they must match the lower-cased
    // table keys.
    const std::vector<std::string> deps = manifest->GetAllDependencies(abName);
    if (!deps.empty()) {
      // Recorded before any dependency is fetched, so GetLoadedAssetBundle withholds this bundle
      // if one fails. A retry keeps the existing record.
      m_Dependencies.try_emplace(abName, deps);
      for (const std::string& dep : deps) {
        if (auto loaded = m_LoadedAssetBundles.find(dep); loaded != m_LoadedAssetBundles.end()) {
          ++loaded->second.m_ReferencedCount;
        } else if (m_LoadRequests.count(dep) || m_LoadingAssetBundlesName.count(dep)) {
          // Skipped rather than awaited; OnLoadAsset waits for such fetches later. This also lets
          // a cycle end: if A and B name each other, B finds A already marked and goes on.
          continue;
        } else {
          m_LoadingAssetBundlesName[dep] = dep;
          // Dependencies load one after another, each first going through its own dependencies. A
          // failed one does not stop the loop.
          co_await OnLoadAssetBundle(dep, type);
        }
      }
    }
  }

  // Loaded already, with a dependency that was missing: the retry above was the point.
  if (m_LoadedAssetBundles.count(abName)) co_return;

  auto fetch = engine::UrlFetcher::Fetch(url);
  co_await fetch;
  if (!fetch->error().empty()) {
    engine::Log::Error("ResourceManager: cannot fetch the bundle '" + abName + "' from " + url + ": " + fetch->error());
    co_return;
  }
  auto create = engine::AssetBundle::LoadFromMemoryAsync(fetch->TakeBytes());
  co_await create;
  // A null bundle, as from bytes that are no valid bundle, adds no record, which OnLoadAsset then
  // reports.
  if (engine::AssetBundle* bundle = create->assetBundle()) m_LoadedAssetBundles.emplace(abName, AssetBundleInfo(bundle));
}

// Gives the record only when every recorded dependency is loaded too. The pointer leads into the
// map and is good until that entry is erased.
AssetBundleInfo* ResourceManager::GetLoadedAssetBundle(const std::string& abName) {
  auto it = m_LoadedAssetBundles.find(abName);
  if (it == m_LoadedAssetBundles.end()) return nullptr;
  if (auto deps = m_Dependencies.find(abName); deps != m_Dependencies.end())
    for (const std::string& d : deps->second)
      if (!m_LoadedAssetBundles.count(d)) return nullptr;
  return &it->second;
}

void ResourceManager::UnloadAssetBundle(const std::string& abName) {
  const std::string name = GetRealAssetPath(abName);
  // The bundle goes first: were a dependency removed before it, GetLoadedAssetBundle would return
  // null and the bundle's own count would not drop.
  UnloadAssetBundleInternal(name);
  UnloadDependencies(name);
}

void ResourceManager::UnloadAssetBundleInternal(const std::string& abName) {
  AssetBundleInfo* info = GetLoadedAssetBundle(abName);
  if (!info) return;
  // Unloading happens when the count lands exactly on 0: from 2, the first call leaves 1 and the
  // second unloads. Objects loaded from the bundle go with it, so callers must no longer use them.
  if (--info->m_ReferencedCount == 0) {
    if (engine::AssetBundle* bundle = info->m_AssetBundle.get()) bundle->Unload(true);
    m_LoadedAssetBundles.erase(abName);
  }
}

void ResourceManager::UnloadDependencies(const std::string& abName) {
  auto it = m_Dependencies.find(abName);
  if (it == m_Dependencies.end()) return;
  const std::vector<std::string> deps = it->second;
  // Takes one reference from each recorded name and does not descend into the dependencies of
  // those bundles.
  for (const std::string& d : deps) UnloadAssetBundleInternal(d);
  m_Dependencies.erase(abName);
}

// Bypasses the bundle tables, so no reference is counted and no unload call is needed here.
engine::Object* ResourceManager::ResourceLoad(const std::string& name) { return engine::Resources::Load(name); }
