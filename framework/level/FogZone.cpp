/*
 * Copies one component's fog settings into the global render settings and turns fog off when the
 * component is destroyed. The derived components call ApplyFog, each at its own moment, and share
 * the saved fields registered here.
 */
#include "framework/level/FogZone.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT_ABSTRACT(FogZone, engine::Behaviour, engine::Field("fogColor", &FogZone::fogColor),
                            engine::Field("fogMode", &FogZone::fogMode), engine::Field("fogStart", &FogZone::fogStart),
                            engine::Field("fogEnd", &FogZone::fogEnd), engine::Field("fogDensity", &FogZone::fogDensity));

void FogZone::ApplyFog() {
  using engine::RenderSettings;
  RenderSettings::set_fog(true);
  RenderSettings::set_fogColor(fogColor);
  // A refused mode is only warned about: the previous mode stays, and the distances and density
  // below are still applied.
  if (!RenderSettings::set_fogMode(fogMode))
    engine::Log::Warning(std::string(TypeName()) + " on '" + gameObject()->name() + "': fog mode " +
                         std::to_string(static_cast<int>(fogMode)) + " is not 1, 2 or 3; the mode stays");
  RenderSettings::set_fogStartDistance(static_cast<float>(fogStart));
  RenderSettings::set_fogEndDistance(static_cast<float>(fogEnd));
  RenderSettings::set_fogDensity(fogDensity);
}

// Only the switch is turned; colour, mode, distances and density are left as last set.
void FogZone::OnDestroy() { engine::RenderSettings::set_fog(false); }

// Fog zones are kept from the game's scripts; tests reach them through the test kit.
HOSTWERK_WRAP(FogZone, script::TestOnly) { cls.savedFields(); }
