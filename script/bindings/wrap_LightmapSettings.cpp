// The lightmaps in effect, for scripts. `lightmaps` reads as copies of the entries; set the whole
// list to change it, as the engine installs lists.
#include "engine/render/LightmapSettings.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "script/ClassBuilder.h"

// Converts the lightmap list and its mode between engine and script form. Scripts hold entries as
// shared pointers, the engine holds them by value, so both directions copy.
HOSTWERK_BIND_AS(engine::LightmapSettings, "LightmapSettings") {
  using engine::LightmapData;
  using engine::LightmapSettings;
  using engine::LightmapsMode;
  cls.property(
         "lightmaps",
         [] {
           // Two reads give different objects, so keep the list in a local, edit it there and
           // assign it back.
           std::vector<std::shared_ptr<LightmapData>> out;
           for (const LightmapData& d : LightmapSettings::lightmaps()) out.push_back(std::make_shared<LightmapData>(d));
           return out;
         },
         [](const std::vector<std::shared_ptr<LightmapData>>& list) {
           // A null entry becomes a default LightmapData and isn't dropped, which keeps later
           // indices in place: of a, null, c, the last stays third.
           std::vector<LightmapData> in;
           for (const auto& d : list) in.push_back(d ? *d : LightmapData{});
           LightmapSettings::set_lightmaps(std::move(in));
         })
      .property("lightmapsMode", [] { return static_cast<int>(LightmapSettings::lightmapsMode()); },
                [](int mode) {
                  // Checked before the cast, so a 2 throws and leaves the mode as it was.
                  if (mode != 0 && mode != 1)
                    throw std::invalid_argument("no lightmaps mode " + std::to_string(mode) + " (0 or 1)");
                  LightmapSettings::set_lightmapsMode(static_cast<LightmapsMode>(mode));
                })
      .enumeration("LightmapsMode", {{"NonDirectional", 0}, {"CombinedDirectional", 1}});
}
