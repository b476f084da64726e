#pragma once
// References from saved data to assets: {"asset": name, "bundle": bundle} (bundle left out:
// the source being loaded), an optional "type" to pick among assets of one name, and
// {"resource": path} for the built-in resources. Also the record of where each loaded asset
// came from, so that saved data can name it again.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Object;

// The source an asset reference without a bundle points into.
class AssetResolver {
 public:
  virtual ~AssetResolver() = default;
  // An asset of this source by name (without regard to case) and type ("" for any), or null.
  virtual Object* LocalAsset(std::string_view name, std::string_view type) = 0;
  // For messages: the bundle's name, or "resources".
  virtual std::string describe() const = 0;
};

struct AssetOrigin {
  std::string bundle;  // empty for a built-in resource
  std::string asset;   // the asset's name in its bundle, or the resource path
};

class AssetOrigins {
 public:
  static void Record(const Object& object, AssetOrigin origin);
  // Null for an object that was not loaded as an asset.
  static const AssetOrigin* Find(const Object& object);
  static void Forget(const Object& object);
};

bool IsAssetReference(const nlohmann::json& j);
// The object a reference names; null, with a warning that says why, when it cannot be found
// (its bundle is not loaded, the bundle has no such asset). Throws std::runtime_error on a
// reference that is malformed.
Object* ResolveAssetReference(const nlohmann::json& ref, AssetResolver* local);
// The saved form of a reference to a loaded asset; null when the object is no asset.
void WriteAssetReference(const Object& object, nlohmann::json& out);

}  // namespace engine
