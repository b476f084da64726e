#pragma once
// Scene loads out of the loaded asset bundles. A saved scene is {"name": ..., "roots": [object
// trees]} (ObjectTree.h); its name defaults to the asset's name without extension. Single
// replaces the loaded scenes (objects marked to survive stay) and makes the new one active;
// Additive adds it beside them. Listeners of SceneManager hear of the load when its objects
// are in place and awake.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/AsyncOperation.h"
#include "engine/core/SceneManager.h"

namespace engine {

class Scene;

class SceneLoadOperation final : public AsyncOperation {
 public:
  // Null until done, and when the load failed (error() says why).
  Scene* scene() const { return scene_; }
  void Poll() override;

 private:
  friend class SceneLoader;
  Scene* scene_ = nullptr;
};

class SceneLoader {
 public:
  // Whether a loaded bundle holds a scene of that name (without regard to case).
  static bool CanLoad(std::string_view sceneName);
  // Null, with the cause logged as an error, when no loaded bundle holds the scene or it is
  // malformed; the loaded scenes are then left as they were.
  static Scene* LoadScene(std::string_view sceneName, LoadSceneMode mode);
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string sceneName, LoadSceneMode mode);
};

}  // namespace engine
