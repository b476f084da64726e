/*
 * Keeps the layer names in drawing order, a layer's index being its value, and counts changes so
 * that cached values can be checked.
 */
#include "engine/render/SortingLayer.h"

#include <algorithm>

#include "engine/core/ProcessState.h"

namespace engine {
namespace {
struct State {
  std::vector<std::string> names{"Default"};
  // Starts at 1, so a holder such as Renderer can use 0 for a value not looked up yet.
  uint64_t changes = 1;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

const std::vector<std::string>& SortingLayer::layers() { return state().names; }

void SortingLayer::Add(std::string name) {
  auto& names = state().names;
  if (std::find(names.begin(), names.end(), name) != names.end()) return;
  names.push_back(std::move(name));
  ++state().changes;
}

int SortingLayer::GetLayerValueFromName(std::string_view name) {
  const auto& names = state().names;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return 0;
}

uint64_t SortingLayer::changeCount() { return state().changes; }

void SortingLayer::Reset() {
  // The count carries on across a reset. If it began at 1 again, it could equal a count some
  // renderer had cached, and that renderer would keep an outdated position.
  const uint64_t changes = state().changes + 1;
  state() = State{};
  state().changes = changes;
}

}  // namespace engine

namespace {
const engine::ProcessState::Reset kReset(engine::ProcessState::kSettings, [] { engine::SortingLayer::Reset(); });
}  // namespace
