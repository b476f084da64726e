/*
 * Installs a piece's baked lightmaps into the scene's global lightmap settings and points the
 * piece's renderers at them. With autoSet on, Start installs and OnDestroy clears; with it off,
 * both are left to whoever calls SetLightmapping and ClearLightmapping. The rest describes the
 * saved data: a record layout for the renderer entries and a field list for the component.
 */
#include "framework/level/PrefabLightmapData.h"

#include <string>
#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedRecords.h"
#include "engine/render/LightmapSettings.h"
#include "script/ClassBuilder.h"

using Info = PrefabLightmapData::RendererInfo;

namespace {
constexpr auto kInfoFields =
    std::make_tuple(engine::Field("renderer", &Info::renderer), engine::Field("lightmapIndex", &Info::lightmapIndex),
                    engine::Field("lightmapOffsetScale", &Info::lightmapOffsetScale));
}  // namespace

const engine::RecordFields<Info>& Info::SavedRecord() {
  // Built on the first call and kept from then on, so the returned reference stays valid.
  static const auto fields = engine::RecordFieldsOf<Info>(kInfoFields);
  return fields;
}

std::vector<engine::FieldInfo> PrefabLightmapData::SavedFields() {
  return engine::FieldList(engine::Field("m_RendererInfo", &PrefabLightmapData::m_RendererInfo),
                           engine::Field("m_Lightmaps", &PrefabLightmapData::m_Lightmaps),
                           engine::Field("autoSet", &PrefabLightmapData::autoSet))
      .fields;
}

HOSTWERK_COMPONENT(PrefabLightmapData, engine::Behaviour, PrefabLightmapData::SavedFields());

HOSTWERK_WRAP(PrefabLightmapData) {
  // The two private lists are held back from scripts; of the saved fields that leaves autoSet.
  cls.savedFieldsExcept({"m_RendererInfo", "m_Lightmaps"})
      .method("SetLightmapping", &PrefabLightmapData::SetLightmapping)
      .method("ClearLightmapping", &PrefabLightmapData::ClearLightmapping);
}

void PrefabLightmapData::SetLightmapping() {
  if (m_RendererInfo.empty()) return;
  engine::LightmapSettings::set_lightmapsMode(engine::LightmapsMode::NonDirectional);
  std::vector<engine::LightmapData> lightmaps(m_Lightmaps.size());
  // A missing texture still takes up its slot, so the saved lightmap indices keep matching their
  // positions.
  for (size_t i = 0; i < m_Lightmaps.size(); ++i) lightmaps[i].set_lightmapColor(m_Lightmaps[i].get());
  // The offset is 0 because the list installed next holds this piece's textures alone: an entry
  // with index 2 reads slot 2.
  ApplyRendererInfo(m_RendererInfo, 0);
  engine::LightmapSettings::set_lightmaps(std::move(lightmaps));
}

// The list belongs to the whole scene, so this also drops lightmaps another piece has installed
// since.
void PrefabLightmapData::ClearLightmapping() { engine::LightmapSettings::set_lightmaps({}); }

void PrefabLightmapData::ApplyRendererInfo(const std::vector<RendererInfo>& infos, int lightmapOffsetIndex) const {
  std::string skipped;
  for (size_t i = 0; i < infos.size(); ++i) {
    engine::Renderer* r = infos[i].renderer.get();
    if (!r) {
      // Collects the entry's position in the list, not its lightmap index: entries 1 and 4 without
      // a renderer are reported as "1, 4".
      skipped += (skipped.empty() ? "" : ", ") + std::to_string(i);
      continue;
    }
    r->set_lightmapIndex(lightmapOffsetIndex + infos[i].lightmapIndex);
    r->set_lightmapScaleOffset(infos[i].lightmapOffsetScale);
  }
  if (!skipped.empty())
    engine::Log::Warning("PrefabLightmapData on '" + gameObject()->name() + "': renderer entries " + skipped +
                         " have no renderer and were skipped");
}

void PrefabLightmapData::Start() {
  if (autoSet) SetLightmapping();
}

void PrefabLightmapData::OnDestroy() {
  if (autoSet) ClearLightmapping();
}
