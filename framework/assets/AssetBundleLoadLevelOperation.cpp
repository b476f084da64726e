/*
 * Update waits for the bundle, starts the scene load and returns false, which takes the operation
 * off the manager's list. After that IsDone polls the scene load until it completes. An error
 * known before the load starts ends the operation and is logged once.
 */
#include "framework/assets/AssetBundleLoadLevelOperation.h"

#include "engine/core/Log.h"
#include "framework/assets/AssetBundleManager.h"
#include "script/ClassBuilder.h"

AssetBundleLoadLevelOperation::AssetBundleLoadLevelOperation(std::string assetbundleName, std::string levelName,
                                                             bool isAdditive)
    : m_AssetBundleName(std::move(assetbundleName)), m_LevelName(std::move(levelName)), m_IsAdditive(isAdditive) {}

bool AssetBundleLoadLevelOperation::Update() {
  if (m_Request) return false;
  if (!m_DownloadingError.empty()) return false;
  LoadedAssetBundlePtr bundle = AssetBundleManager::GetLoadedAssetBundle(m_AssetBundleName, m_DownloadingError);
  // The bundle itself is not used further: its being loaded is the condition, and the scene is
  // then asked for by name.
  if (bundle) {
    m_Request = engine::SceneLoader::LoadSceneAsync(
        m_LevelName, m_IsAdditive ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single);
    return false;
  }
  // A failed bundle will not load: the operation ends here, its error logged.
  return !ReportError();
}

bool AssetBundleLoadLevelOperation::IsDone() {
  if (m_Request) {
    // The manager no longer updates the operation at this stage, so asking IsDone is what moves
    // the load on.
    if (!m_Request->isCompleted()) m_Request->Poll();
    return m_Request->isCompleted();
  }
  return ReportError();
}

void AssetBundleLoadLevelOperation::Fail(std::string error) {
  m_DownloadingError = std::move(error);
  ReportError();
}

bool AssetBundleLoadLevelOperation::ReportError() {
  if (m_DownloadingError.empty()) return false;
  if (!errorLogged_) {
    errorLogged_ = true;
    engine::Log::Error(m_DownloadingError);
  }
  return true;
}

HOSTWERK_BIND(AssetBundleLoadLevelOperation) { cls.base<AssetBundleLoadOperation>(); }
