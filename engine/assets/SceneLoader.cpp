/*
 * Finds a named scene in the loaded asset bundles, builds its object trees and places them among
 * the loaded scenes. The immediate and the queued load share one helper, which parses the JSON,
 * builds every root in a private staging scene, and then begins the real scene, moves the roots
 * over and notifies listeners. The queued form runs that helper from AsyncLoads and reports
 * through its operation.
 */
#include "engine/assets/SceneLoader.h"

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/AssetReference.h"
#include "engine/assets/AsyncLoads.h"
#include "engine/assets/ObjectTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {
using json = nlohmann::json;

// Resolves references inside a scene within the bundle that holds the scene. It keeps a plain
// reference, so it must not outlive the bundle.
class BundleResolver final : public AssetResolver {
 public:
  explicit BundleResolver(AssetBundle& b) : bundle_(b) {}
  Object* LocalAsset(std::string_view name, std::string_view type) override { return bundle_.LoadAsset(name, type); }
  std::string describe() const override { return "the bundle '" + bundle_.name() + "'"; }

 private:
  AssetBundle& bundle_;
};

Scene* Load(std::string_view sceneName, LoadSceneMode mode, std::string& error) {
  // The first bundle that holds the scene decides: if its data is malformed or fails to build,
  // later bundles are not tried.
  for (AssetBundle* bundle : AssetBundle::GetAllLoadedAssetBundles()) {
    std::string found;
    auto bytes = bundle->ReadScene(sceneName, &found);
    if (!bytes) continue;
    // The last argument turns exceptions off; bad JSON comes back as a discarded value and is
    // reported through `error`.
    json j = json::parse(bytes->begin(), bytes->end(), nullptr, false);
    auto roots = j.is_object() ? j.find("roots") : j.end();
    if (j.is_discarded() || !j.is_object() || roots == j.end() || !roots->is_array()) {
      error = "the scene '" + found + "' of the bundle '" + bundle->name() + "' is malformed (expected {\"roots\": [...]})";
      return nullptr;
    }
    // The name found in the bundle stands when "name" is absent or not a string.
    std::string name = found;
    if (auto n = j.find("name"); n != j.end() && n->is_string()) name = n->get<std::string>();
    // Built aside first (asleep), so that a scene that fails to build leaves the loaded ones
    // as they were.
    Scene staging("Loading " + name, -1);
    staging.set_holdsAssets(true);
    BundleResolver resolver(*bundle);
    TreePlacement where;
    where.scene = &staging;
    try {
      for (const json& root : *roots) ObjectTree::Build(root, where, &resolver);
    } catch (const std::exception& e) {
      // A copy of the list, since destroying a root may change the staging scene's own list during
      // the loop.
      auto built = staging.roots();
      for (GameObject* g : built) DestroyImmediate(g);
      error = "the scene '" + name + "' could not be built: " + e.what();
      return nullptr;
    }
    // `mode` takes effect here, so this waits until every root has been built.
    Scene* scene = SceneManager::BeginSceneLoad(name, mode);
    auto built = staging.roots();
    for (GameObject* g : built) ObjectTree::MoveToScene(g, scene);
    SceneManager::NotifySceneLoaded(scene, mode);
    return scene;
  }
  error = "the scene '" + std::string(sceneName) + "' is in no loaded asset bundle";
  return nullptr;
}
}  // namespace

// RunDue takes no operation, so waiting on this one runs whatever queued loads are due.
void SceneLoadOperation::Poll() { AsyncLoads::RunDue(); }

// Compares names without parsing the scene, so true does not promise that a load succeeds.
bool SceneLoader::CanLoad(std::string_view sceneName) {
  for (AssetBundle* bundle : AssetBundle::GetAllLoadedAssetBundles())
    for (const std::string& s : bundle->GetAllScenePaths())
      if (EqualsIgnoreCase(s, sceneName) || EqualsIgnoreCase(AssetStem(s), sceneName)) return true;
  return false;
}

Scene* SceneLoader::LoadScene(std::string_view sceneName, LoadSceneMode mode) {
  std::string error;
  Scene* s = Load(sceneName, mode, error);
  if (!s) Log::Error("LoadScene: " + error);
  return s;
}

std::shared_ptr<SceneLoadOperation> SceneLoader::LoadSceneAsync(std::string sceneName, LoadSceneMode mode) {
  auto op = std::make_shared<SceneLoadOperation>();
  // The closure owns the operation and the name, so both last until the load runs even if the
  // caller drops the returned pointer.
  AsyncLoads::Queue([op, sceneName = std::move(sceneName), mode] {
    std::string error;
    op->scene_ = Load(sceneName, mode, error);
    if (!op->scene_) Log::Error("LoadSceneAsync: " + error);
    // Comes after `scene_` is set, because completion callbacks may read scene().
    op->Complete(op->scene_ ? std::string() : error);
  });
  return op;
}

}  // namespace engine
