#pragma once
// A bundle the bundle manager holds, with the number of references taken on it.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Object.h"

class LoadedAssetBundle {
 public:
  explicit LoadedAssetBundle(engine::AssetBundle* assetBundle) : m_AssetBundle(assetBundle) {}

  // Unloads the bundle with every object loaded from it, then raises `unload`.
  void OnUnload();

  engine::Ref<engine::AssetBundle> m_AssetBundle;
  int32_t m_ReferencedCount = 1;
  std::function<void()> unload;
};

using LoadedAssetBundlePtr = std::shared_ptr<LoadedAssetBundle>;
