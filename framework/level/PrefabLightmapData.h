#pragma once
// Baked lighting for a piece made from a template at run time: the piece's lightmap textures
// and, for each lit renderer of the piece, which of them it reads and where. Installing them
// replaces the scene's whole lightmap list, so one piece's lightmaps are in effect at a time.
#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/RecordField.h"
#include "engine/math/Vector4.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

class PrefabLightmapData : public engine::Behaviour {
 public:
  struct RendererInfo {
    engine::Ref<engine::Renderer> renderer;
    int32_t lightmapIndex = 0;                  // into m_Lightmaps
    engine::Vector4 lightmapOffsetScale{1, 1, 0, 0};  // scale (x, y), offset (z, w)

    static const engine::RecordFields<RendererInfo>& SavedRecord();
  };

  PrefabLightmapData() { SetHooks(0); }

  // Install the piece's lightmaps on the first frame and clear the scene's on destruction.
  bool autoSet = false;

  // Nothing for a piece without renderer entries; else the scene's lightmaps become this
  // piece's textures (non-directional) and its renderers point into them.
  void SetLightmapping();
  // The scene's lightmap list becomes empty.
  void ClearLightmapping();

  void Start() override;
  void OnDestroy() override;

  static std::vector<engine::FieldInfo> SavedFields();

 private:
  // Each entry's renderer reads lightmap `lightmapOffsetIndex` + its index, at its scale and
  // offset. Entries whose renderer is missing or destroyed are skipped with one warning.
  void ApplyRendererInfo(const std::vector<RendererInfo>& infos, int lightmapOffsetIndex) const;

  std::vector<RendererInfo> m_RendererInfo;
  std::vector<engine::Ref<engine::Texture2D>> m_Lightmaps;
};
