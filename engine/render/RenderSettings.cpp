#include "engine/render/RenderSettings.h"

#include "engine/core/ProcessState.h"

namespace engine {

FogSettings& RenderSettings::state() {
  static FogSettings s;
  return s;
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
