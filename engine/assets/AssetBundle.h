#pragma once
// Asset bundles: zip archives whose entry "bundle.json" indexes their assets
//   {"format": 1, "bundle": "ui/login",
//    "assets": [{"name": "PanelLogin.prefab", "type": "Prefab", "entry": "assets/PanelLogin.prefab"}, ...]}
// An asset answers to its name and to its name without the last extension ("PanelLogin"),
// without regard to case. A loaded asset is made once and handed out again until the bundle is
// unloaded. The bundle's bytes are read once, when it is loaded; assets are decoded from them.
//
// Loaded bundles are kept in one list by bundle name (a name loads once at a time); references
// from one bundle's assets into another resolve through that list. Unload removes the bundle
// (and deletes this object; holders keep Ref<AssetBundle>). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetKind.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/Object.h"

namespace engine {

class ZipArchive;
class AssetBundle;
class GameObject;

// The result of LoadFromFileAsync / LoadFromMemoryAsync.
class AssetBundleCreateRequest final : public AsyncOperation {
 public:
  // Null until done, and when the bundle could not be loaded (error() says why).
  AssetBundle* assetBundle() const;
  void Poll() override;

 private:
  friend class AssetBundle;
  Ref<AssetBundle> bundle_;
};

// The result of LoadAssetAsync.
class AssetBundleRequest final : public AsyncOperation {
 public:
  // Null until done, and when the bundle holds no such asset.
  Object* asset() const { return asset_.get(); }
  template <class T>
  T* asset() const {
    return dynamic_cast<T*>(asset_.get());
  }
  void Poll() override;

 private:
  friend class AssetBundle;
  Ref<Object> asset_;
};

class AssetBundle final : public Object {
 public:
  ~AssetBundle() override;

  // Null, with the cause logged as an error, for a file that is missing or is no bundle.
  static AssetBundle* LoadFromFile(const std::string& path);
  static AssetBundle* LoadFromMemory(std::vector<uint8_t> bytes);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string path);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<uint8_t> bytes);

  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  // A loaded bundle by name, without regard to case; null when none is loaded.
  static AssetBundle* FindLoaded(std::string_view bundleName);
  static void UnloadAllAssetBundles(bool unloadAllObjects);
  // Bundle files read from disk since the process started (each load reads its file once).
  static uint64_t fileReads();

  // The name written in the bundle's index (lower case as the build writes it).
  const std::string& bundleName() const { return name(); }
  bool Contains(std::string_view assetName) const;
  // Names as the index writes them, in its order; scenes included.
  std::vector<std::string> GetAllAssetNames() const;
  // Names of the scenes the bundle holds.
  std::vector<std::string> GetAllScenePaths() const;

  // The asset of that name and type ("" or "Object" for any; "GameObject" for prefabs), or
  // null (a decode failure is logged as an error). Scenes load through SceneLoader.
  Object* LoadAsset(std::string_view assetName, std::string_view type = {});
  template <class T>
  T* LoadAsset(std::string_view assetName) {
    return dynamic_cast<T*>(LoadAsset(assetName, std::string_view{}));
  }
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string assetName, std::string type = {});

  // Drops the bundle from the loaded list and deletes it. With `unloadAllLoadedObjects` every
  // object loaded from it is destroyed as well (references to them read empty); without, they
  // stay alive and usable. A bundle loaded again from the same bytes while loaded is shared:
  // each load is matched by one Unload, and only the last one takes effect.
  void Unload(bool unloadAllLoadedObjects);

  // For scene loads: the saved scene of that name, if the bundle holds one.
  std::optional<std::vector<uint8_t>> ReadScene(std::string_view sceneName, std::string* foundName = nullptr);

 private:
  struct Asset {
    std::string name;
    std::string stem;
    AssetKind kind;
    std::string entry;
    Ref<Object> loaded;
    bool loading = false;
  };
  class Resolver;

  AssetBundle(std::string name, std::unique_ptr<ZipArchive> archive, std::vector<Asset> assets);
  static AssetBundle* Open(std::vector<uint8_t> bytes, const std::string& source, std::string& error);
  static bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
  Asset* FindAsset(std::string_view assetName, std::string_view type);
  Object* Materialise(Asset& a);

  std::unique_ptr<ZipArchive> archive_;
  std::string digest_;   // of the bundle file's bytes
  uint32_t holders_ = 1;  // loads not yet matched by an Unload
  std::vector<Asset> assets_;
  std::vector<std::unique_ptr<Object>> owned_;  // decoded assets other than templates
};

}  // namespace engine
