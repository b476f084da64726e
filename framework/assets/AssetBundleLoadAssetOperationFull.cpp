/*
 * Works in two stages. Update waits for the bundle, starts the asset request and returns false,
 * which takes the operation off the manager's list; from then on IsDone moves the request forward
 * by polling it. An error known before there is a request ends the operation instead.
 */
#include "framework/assets/AssetBundleLoadAssetOperationFull.h"

#include "engine/core/Log.h"
#include "framework/assets/AssetBundleManager.h"
#include "script/ClassBuilder.h"

AssetBundleLoadAssetOperationFull::AssetBundleLoadAssetOperationFull(std::string bundleName, std::string assetName,
                                                                     std::string type)
    : m_AssetBundleName(std::move(bundleName)), m_AssetName(std::move(assetName)), m_Type(std::move(type)) {}

bool AssetBundleLoadAssetOperationFull::requestDone() {
  if (!m_Request) return false;
  if (!m_Request->isCompleted()) m_Request->Poll();
  return m_Request->isCompleted();
}

bool AssetBundleLoadAssetOperationFull::Update() {
  if (m_Request) return false;
  // A failed bundle will not load: the operation leaves the manager's list.
  if (!m_DownloadingError.empty()) return false;
  // A null bundle has two meanings: with an error text set, the bundle or a dependency failed;
  // with none, it is still awaited and Update returns true.
  LoadedAssetBundlePtr bundle = AssetBundleManager::GetLoadedAssetBundle(m_AssetBundleName, m_DownloadingError);
  if (bundle) {
    // The record can outlive the bundle it refers to, so the inner reference is tested on its own.
    if (engine::AssetBundle* b = bundle->m_AssetBundle.get()) {
      m_Request = b->LoadAssetAsync(m_AssetName, m_Type);
    } else {
      Fail("bundle " + m_AssetBundleName + " was unloaded before " + m_AssetName + " could load from it");
    }
    return false;
  }
  // A failed bundle will not load: the operation ends here, its error logged.
  return !ReportError();
}

bool AssetBundleLoadAssetOperationFull::IsDone() {
  if (m_Request) return requestDone();
  return ReportError();
}

void AssetBundleLoadAssetOperationFull::Fail(std::string error) {
  m_DownloadingError = std::move(error);
  ReportError();
}

bool AssetBundleLoadAssetOperationFull::ReportError() {
  if (m_DownloadingError.empty()) return false;
  // IsDone may be asked many times after a failure; the flag keeps that to one log entry.
  if (!errorLogged_) {
    errorLogged_ = true;
    engine::Log::Error(m_DownloadingError);
  }
  return true;
}

engine::Object* AssetBundleLoadAssetOperationFull::GetAssetObject() {
  if (!m_Request || !m_Request->isCompleted()) return nullptr;
  return m_Request->asset();
}

HOSTWERK_BIND(AssetBundleLoadAssetOperationFull) { cls.base<AssetBundleLoadAssetOperation>(); }
