/*
 * Ends the life of a held bundle and opens its record to scripts.
 */
#include "framework/assets/LoadedAssetBundle.h"
#include "script/ClassBuilder.h"

void LoadedAssetBundle::OnUnload() {
  if (engine::AssetBundle* b = m_AssetBundle.get()) b->Unload(true);
  // Emptied before the callback, so a handler of `unload` already finds no bundle here.
  m_AssetBundle.reset();
  if (unload) unload();
}

HOSTWERK_BIND(LoadedAssetBundle) {
  cls.property("m_AssetBundle", [](const LoadedAssetBundle& b) { return b.m_AssetBundle.get(); })
      .field("m_ReferencedCount", &LoadedAssetBundle::m_ReferencedCount)
      .field("unload", &LoadedAssetBundle::unload)
      .method("OnUnload", &LoadedAssetBundle::OnUnload);
}
