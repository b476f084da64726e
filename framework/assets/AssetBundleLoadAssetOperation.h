#pragma once
// A pending asset load; GetAsset<T>() is the loaded asset as a T, or null.
#include "engine/core/Object.h"
#include "framework/assets/AssetBundleLoadOperation.h"

class AssetBundleLoadAssetOperation : public AssetBundleLoadOperation {
 public:
  // The loaded asset, or null (not loaded yet, failed, missing).
  virtual engine::Object* GetAssetObject() = 0;

  template <class T>
  T* GetAsset() {
    return dynamic_cast<T*>(GetAssetObject());
  }
};
