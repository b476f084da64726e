#pragma once
// Layer names to numbers and back (32 layers), and the list of tags.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LayerMask {
 public:
  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  // Empty for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  static int GetMask(std::initializer_list<std::string_view> names);
  static void SetLayerName(int layer, std::string name);
  static void ResetNames();
};

class Tags {
 public:
  static const std::vector<std::string>& All();
  static bool Exists(std::string_view tag);
  static void Add(std::string tag);
};

}  // namespace engine
