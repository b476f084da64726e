#pragma once
// The lightmaps in effect: one list for the whole process, indexed by each renderer's
// `lightmapIndex`, and the mode they were baked in. Installing a list replaces the one before.
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Texture2D.h"

namespace engine {

// Non-directional: colour lightmaps only; combined directional: a colour and a direction map.
enum class LightmapsMode { NonDirectional = 0, CombinedDirectional = 1 };

// One lightmap of the list. A destroyed texture reads as none.
class LightmapData {
 public:
  Texture2D* lightmapColor() const { return lightmapColor_.get(); }
  void set_lightmapColor(Texture2D* t) { lightmapColor_ = t; }
  Texture2D* lightmapDir() const { return lightmapDir_.get(); }
  void set_lightmapDir(Texture2D* t) { lightmapDir_ = t; }

 private:
  Ref<Texture2D> lightmapColor_;
  Ref<Texture2D> lightmapDir_;
};

class LightmapSettings {
 public:
  static const std::vector<LightmapData>& lightmaps();
  static void set_lightmaps(std::vector<LightmapData> list);
  static LightmapsMode lightmapsMode();
  static void set_lightmapsMode(LightmapsMode m);

  // The colour lightmap at `index`, or none for an index outside the list.
  static Texture2D* ColorAt(int index);
  static void Reset();
};

}  // namespace engine
