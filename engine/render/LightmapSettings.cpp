/*
 * Holds the process-wide lightmap list and mode in one state object, which a settings reset
 * returns to an empty list and NonDirectional.
 */
#include "engine/render/LightmapSettings.h"

#include "engine/core/ProcessState.h"

namespace engine {
namespace {
struct State {
  std::vector<LightmapData> list;
  LightmapsMode mode = LightmapsMode::NonDirectional;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

const std::vector<LightmapData>& LightmapSettings::lightmaps() { return state().list; }
// Replacing the list invalidates references to its old elements.
void LightmapSettings::set_lightmaps(std::vector<LightmapData> list) { state().list = std::move(list); }
LightmapsMode LightmapSettings::lightmapsMode() { return state().mode; }
void LightmapSettings::set_lightmapsMode(LightmapsMode m) { state().mode = m; }

Texture2D* LightmapSettings::ColorAt(int index) {
  const auto& list = state().list;
  // The negative test must come first: cast to size_t, -1 would become a huge value. With two
  // lightmaps, only 0 and 1 pass.
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<size_t>(index)].lightmapColor();
}

void LightmapSettings::Reset() { state() = State{}; }

}  // namespace engine

namespace {
const engine::ProcessState::Reset kReset(engine::ProcessState::kSettings, [] { engine::LightmapSettings::Reset(); });
}  // namespace
