/*
 * Stays on the manager's list until the asset request completes, longer than its base does, so
 * that it can install the manifest itself.
 */
#include "framework/assets/AssetBundleLoadManifestOperation.h"

#include "engine/assets/AssetBundleManifest.h"
#include "engine/core/Log.h"
#include "framework/assets/AssetBundleManager.h"
#include "script/ClassBuilder.h"

bool AssetBundleLoadManifestOperation::Update() {
  // The result is ignored: the base answers false as soon as the request starts, too early here.
  AssetBundleLoadAssetOperationFull::Update();
  if (requestDone()) {
    AssetBundleManager::set_AssetBundleManifestObject(GetAsset<engine::AssetBundleManifest>());
    engine::Log::Info("set AssetBundleManifestObject");
    return false;
  }
  // The manifest bundle failed: nothing more will happen.
  return m_DownloadingError.empty();
}

HOSTWERK_BIND(AssetBundleLoadManifestOperation) { cls.base<AssetBundleLoadAssetOperationFull>(); }
