/*
 * Keeps two process-wide tables: 32 layer names indexed by layer number, and a growing list of
 * tags without duplicates. Each is built on first use and searched from the front. No lock guards
 * them, so a change must not overlap a read on another thread. ResetNames puts back the layer
 * names only; added tags stay.
 */
#include "engine/core/LayerMask.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {
std::array<std::string, 32> defaults() {
  std::array<std::string, 32> n{};
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
  n[8] = "Player";
  n[9] = "Enemy";
  n[10] = "Ground";
  return n;
}
std::array<std::string, 32>& names() {
  static std::array<std::string, 32> n = defaults();
  return n;
}
std::vector<std::string>& tags() {
  static std::vector<std::string> t{"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"};
  return t;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  auto& n = names();
  // Unnamed slots are skipped, so an empty name gives -1 and not slot 3.
  for (int i = 0; i < 32; ++i)
    if (!n[static_cast<size_t>(i)].empty() && n[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return names()[static_cast<size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> list) {
  int mask = 0;
  for (auto n : list) {
    int l = NameToLayer(n);
    // Layers 0 and 5 give 1 | 32 = 33; an unknown name adds no bit.
    if (l >= 0) mask |= 1 << l;
  }
  return mask;
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) names()[static_cast<size_t>(layer)] = std::move(name);
}

void LayerMask::ResetNames() { names() = defaults(); }

const std::vector<std::string>& Tags::All() { return tags(); }
bool Tags::Exists(std::string_view tag) { return std::find(tags().begin(), tags().end(), tag) != tags().end(); }
void Tags::Add(std::string tag) {
  if (!Exists(tag)) tags().push_back(std::move(tag));
}

}  // namespace engine
