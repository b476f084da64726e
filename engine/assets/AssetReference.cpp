/*
 * Keeps a table from an object's instance ID to the bundle and asset name it was loaded under, and
 * uses it to turn live objects into JSON references. The opposite direction looks a reference up
 * in the built-in resources, in the source being loaded or in a loaded bundle. A target that
 * cannot be found gives null and a warning, while a reference of the wrong shape throws. An object
 * can be written as a reference only after its origin has been recorded.
 */
#include "engine/assets/AssetReference.h"

#include <stdexcept>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
using json = nlohmann::json;

std::unordered_map<int32_t, AssetOrigin>& origins() {
  // Allocated once and never freed, so calls made during static destruction still find a valid
  // table.
  static auto& m = *new std::unordered_map<int32_t, AssetOrigin>;
  return m;
}

// A missing key and an explicit null both read as "", so "bundle": null means the same as no
// bundle; another non-string value throws.
std::string OptionalString(const json& ref, const char* key) {
  auto it = ref.find(key);
  if (it == ref.end() || it->is_null()) return {};
  if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" of an asset reference must be a string");
  return it->get<std::string>();
}
}  // namespace

void AssetOrigins::Record(const Object& object, AssetOrigin origin) { origins()[object.GetInstanceID()] = std::move(origin); }

const AssetOrigin* AssetOrigins::Find(const Object& object) {
  auto& m = origins();
  auto it = m.find(object.GetInstanceID());
  return it == m.end() ? nullptr : &it->second;
}

void AssetOrigins::Forget(const Object& object) { origins().erase(object.GetInstanceID()); }

bool IsAssetReference(const json& j) { return j.is_object() && (j.contains("asset") || j.contains("resource")); }

Object* ResolveAssetReference(const json& ref, AssetResolver* local) {
  if (ref.is_null()) return nullptr;
  if (!IsAssetReference(ref)) throw std::runtime_error("not an asset reference: " + ref.dump());
  const std::string type = OptionalString(ref, "type");
  // Tested before "asset", so a reference holding both keys is read as a built-in resource.
  if (ref.contains("resource")) {
    const std::string path = OptionalString(ref, "resource");
    Object* o = Resources::Load(path, type);
    if (!o) Log::Warning("the built-in resource '" + path + "' is missing; the reference is left empty");
    return o;
  }
  const std::string name = OptionalString(ref, "asset");
  if (name.empty()) throw std::runtime_error("an asset reference needs a name");
  const std::string bundle = OptionalString(ref, "bundle");
  if (bundle.empty()) {
    Object* o = local ? local->LocalAsset(name, type) : nullptr;
    if (!o) Log::Warning((local ? local->describe() : std::string("this object tree")) + " has no asset '" + name + "'; the reference is left empty");
    return o;
  }
  AssetBundle* b = AssetBundle::FindLoaded(bundle);
  if (!b) {
    Log::Warning("the asset '" + name + "' of the bundle '" + bundle + "' is needed, but that bundle is not loaded; the reference is left empty");
    return nullptr;
  }
  Object* o = b->LoadAsset(name, type);
  if (!o) Log::Warning("the bundle '" + bundle + "' has no asset '" + name + "'; the reference is left empty");
  return o;
}

void WriteAssetReference(const Object& object, json& out) {
  const AssetOrigin* origin = AssetOrigins::Find(object);
  if (!origin) {
    out = nullptr;
    return;
  }
  // The empty bundle name selects the "resource" form, which ResolveAssetReference then reads back
  // through its resource branch.
  if (origin->bundle.empty())
    out = json::object({{"resource", origin->asset}, {"type", object.TypeName()}});
  else
    out = json::object({{"asset", origin->asset}, {"bundle", origin->bundle}, {"type", object.TypeName()}});
}

}  // namespace engine
