#include "framework/assets/LoadedAssetBundle.h"

void LoadedAssetBundle::OnUnload() {
  if (engine::AssetBundle* b = m_AssetBundle.get()) b->Unload(true);
  m_AssetBundle.reset();
  if (unload) unload();
}
