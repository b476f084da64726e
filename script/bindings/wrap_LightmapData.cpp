// One lightmap of the list, for scripts: LightmapData.New(), then its colour and direction maps.
#include <memory>

#include "engine/render/LightmapSettings.h"
#include "engine/render/Texture2D.h"
#include "script/ClassBuilder.h"

HOSTWERK_BIND_AS(engine::LightmapData, "LightmapData") {
  using engine::LightmapData;
  cls.constructor<>()
      .property("lightmapColor", &LightmapData::lightmapColor, &LightmapData::set_lightmapColor)
      .property("lightmapDir", &LightmapData::lightmapDir, &LightmapData::set_lightmapDir);
}
