#pragma once
// The build's map of bundles to the bundles they depend on directly. Answers every bundle a
// bundle needs (the transitive closure), also where the graph has cycles.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class AssetBundleManifest final : public Object {
 public:
  AssetBundleManifest(std::string name, std::map<std::string, std::vector<std::string>, std::less<>> direct);

  // Parses the saved form: a JSON object from bundle name to an array of bundle names.
  // Throws std::runtime_error on anything else.
  static std::map<std::string, std::vector<std::string>, std::less<>> Parse(std::string_view json);

  // Every bundle of the build, in name order.
  std::vector<std::string> GetAllAssetBundles() const;
  // As listed; empty for an unknown bundle.
  std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
  // Breadth first from the direct dependencies, each bundle once, the bundle itself left out.
  std::vector<std::string> GetAllDependencies(std::string_view bundle) const;

 private:
  std::map<std::string, std::vector<std::string>, std::less<>> direct_;
};

}  // namespace engine
