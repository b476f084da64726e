/*
 * Turns the saved dependency map into lookups. Parse is static and yields the map the constructor
 * takes, so bad text throws before a manifest exists. After construction direct_ is only read:
 * direct lookups copy one list out of it, and the full closure is walked afresh on each call with
 * nothing cached.
 */
#include "engine/assets/AssetBundleManifest.h"

#include <deque>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_OBJECT(AssetBundleManifest, Object);

AssetBundleManifest::AssetBundleManifest(std::string name, std::map<std::string, std::vector<std::string>, std::less<>> direct)
    : Object(std::move(name)), direct_(std::move(direct)) {}

std::map<std::string, std::vector<std::string>, std::less<>> AssetBundleManifest::Parse(std::string_view text) {
  // The last argument turns parse exceptions off, so malformed text comes back as a discarded
  // value that the next line tests.
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) throw std::runtime_error("the manifest is not JSON");
  if (!j.is_object()) throw std::runtime_error("the manifest is not a map of bundle names");
  std::map<std::string, std::vector<std::string>, std::less<>> out;
  for (auto& [bundle, deps] : j.items()) {
    if (!deps.is_array()) throw std::runtime_error("dependencies of '" + bundle + "' are not a list");
    std::vector<std::string> list;
    for (auto& d : deps) {
      if (!d.is_string()) throw std::runtime_error("a dependency of '" + bundle + "' is not a name");
      list.push_back(d.get<std::string>());
    }
    out.emplace(bundle, std::move(list));
  }
  return out;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  for (auto& [n, d] : direct_) out.push_back(n);
  return out;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
  auto it = direct_.find(bundle);
  return it == direct_.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
  std::vector<std::string> out;
  // Starting with the bundle itself keeps it out of the result when a cycle leads back: with a ->
  // b and b -> a, asking for a gives just b.
  std::set<std::string, std::less<>> seen{std::string(bundle)};
  std::deque<std::string> queue;
  for (auto& d : GetDirectDependencies(bundle)) queue.push_back(d);
  while (!queue.empty()) {
    std::string next = std::move(queue.front());
    queue.pop_front();
    if (!seen.insert(next).second) continue;
    out.push_back(next);
    auto it = direct_.find(next);
    // A dependency without an entry of its own is still listed; it merely adds nothing to the
    // queue.
    if (it != direct_.end())
      for (auto& d : it->second) queue.push_back(d);
  }
  return out;
}

}  // namespace engine
