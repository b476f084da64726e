/*
 * Keeps the fog settings and the ambient colour for the process and registers a reset that puts
 * both back to their defaults.
 */
#include "engine/render/RenderSettings.h"

#include "engine/core/ProcessState.h"

namespace engine {
namespace {
constexpr Color kDefaultAmbient{0.2f, 0.2f, 0.2f, 1};
}  // namespace

// Made on first use, so static initialisers in other files can reach it in any order.
FogSettings& RenderSettings::state() {
  static FogSettings s;
  return s;
}

Color& RenderSettings::ambient() {
  static Color c = kDefaultAmbient;
  return c;
}

void RenderSettings::Reset() {
  state() = FogSettings{};
  ambient() = kDefaultAmbient;
}

bool RenderSettings::set_fogMode(FogMode m) {
  if (m != FogMode::Linear && m != FogMode::Exponential && m != FogMode::ExponentialSquared) return false;
  state().mode = m;
  return true;
}

}  // namespace engine

namespace {
const engine::ProcessState::Reset kReset(engine::ProcessState::kSettings, [] { engine::RenderSettings::Reset(); });
}  // namespace
