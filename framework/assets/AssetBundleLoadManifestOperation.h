#pragma once
// Loads the manifest asset of the manifest bundle and installs it in the bundle manager.
#include "framework/assets/AssetBundleLoadAssetOperationFull.h"

class AssetBundleLoadManifestOperation : public AssetBundleLoadAssetOperationFull {
 public:
  using AssetBundleLoadAssetOperationFull::AssetBundleLoadAssetOperationFull;
  bool Update() override;
};
