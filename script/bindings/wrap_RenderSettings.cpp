// The fog for scripts: RenderSettings.fog, fogMode (RenderSettings.FogMode), colour, density and
// the linear range, and the ambient light. A mode outside the enum is refused and the mode stays.
#include "engine/render/RenderSettings.h"

#include <stdexcept>
#include <string>

#include "script/ClassBuilder.h"

HOSTWERK_BIND_AS(engine::RenderSettings, "RenderSettings") {
  using engine::FogMode;
  using engine::RenderSettings;
  cls.property("fog", &RenderSettings::fog, &RenderSettings::set_fog)
      .property("fogColor", &RenderSettings::fogColor, &RenderSettings::set_fogColor)
      .property("fogMode", [] { return static_cast<int>(RenderSettings::fogMode()); },
                [](int mode) {
                  if (!RenderSettings::set_fogMode(static_cast<FogMode>(mode)))
                    throw std::invalid_argument("no fog mode " + std::to_string(mode) + " (1, 2 or 3)");
                })
      .property("fogDensity", &RenderSettings::fogDensity, &RenderSettings::set_fogDensity)
      .property("fogStartDistance", &RenderSettings::fogStartDistance, &RenderSettings::set_fogStartDistance)
      .property("fogEndDistance", &RenderSettings::fogEndDistance, &RenderSettings::set_fogEndDistance)
      .property("ambientLight", &RenderSettings::ambientLight, &RenderSettings::set_ambientLight)
      .enumeration("FogMode", {{"Linear", 1}, {"Exponential", 2}, {"ExponentialSquared", 3}});
}
