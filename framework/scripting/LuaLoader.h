#pragma once
// Finds the scripts the machine runs (`require` and DoFile come here): in bundle mode from the
// script bundle "lua.orbis3d", otherwise from script files along the search paths.
//
// In the bundle a script is the text asset named after its path: every "/" turned into "_",
// ".lua" appended unless the name ends with it, then ".bytes" (logic/battle ->
// logic_battle.lua.bytes). Bundles are registered under lower-cased names; the loader owns the
// bundles it registered and unloads them when it goes. Main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class AssetBundle;
}
class ResourceManager;

class LuaLoader {
 public:
  // Bundle mode as AppConst::LuaBundleMode() says.
  LuaLoader();
  ~LuaLoader();
  LuaLoader(const LuaLoader&) = delete;
  LuaLoader& operator=(const LuaLoader&) = delete;

  // Loads PatchDataPath + the lower-cased name as an asset bundle and registers it under that
  // name. A missing file, or one that is no bundle, registers nothing (the package is not
  // searched). A name registered already stays as it is.
  void AddBundle(const std::string& bundleName);
  // Unregisters and unloads a bundle (with the objects loaded from it); false when it was not
  // registered.
  bool RemoveBundle(const std::string& bundleName);
  // The registered bundle of that name, or null.
  engine::AssetBundle* GetBundle(const std::string& bundleName) const;

  // A folder searched for script files in file mode (each added once).
  void AddSearchPath(const std::string& path);
  const std::vector<std::string>& searchPaths() const { return searchPaths_; }

  // The bytes of a script; none when there is no such script.
  std::optional<std::string> ReadFile(const std::string& fileName);
  // The bytes of a script out of the script bundle; none when the bundle or the asset is missing.
  std::optional<std::string> ReadZipFile(const std::string& fileName);

  // Where ReadFile looks for a script, for the error of one it does not find.
  std::string Where(const std::string& fileName) const;

  // The asset name of a script in the script bundle.
  static std::string ScriptAssetName(const std::string& fileName);

  // The resource manager registered in the facade, looked up when first needed.
  ResourceManager* resMgr();

  // Bundle mode: scripts come from the script bundle.
  bool beZip = true;

 private:
  engine::Ref<ResourceManager> m_resMgr;
  std::map<std::string, engine::Ref<engine::AssetBundle>> zipMap_;
  std::vector<std::string> searchPaths_;
};
