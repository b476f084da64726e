#pragma once
// The sorting layers, in drawing order: renderers and canvases of a later layer draw over
// those of an earlier one, whatever their sorting order. "Default" is always the first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SortingLayer {
 public:
  // Every layer's name, in drawing order.
  static const std::vector<std::string>& layers();
  // Appends a layer after the others (nothing when it exists).
  static void Add(std::string name);
  // The position of the layer in the drawing order; 0 (the "Default" layer's) for a name that
  // is no layer.
  static int GetLayerValueFromName(std::string_view name);
  // Counts changes of the list, so that holders of a looked-up value can tell it is stale.
  static uint64_t changeCount();
  // Only "Default" again.
  static void Reset();
};

}  // namespace engine
