#pragma once
// Object trees in their saved form (prefabs and scenes): a node is a JSON object with "name",
// "active", "tag", "layer", "components" (each {"type": class, saved fields...}; "Transform"
// fills the node's own transform) and "children". A reference to an object of the same tree is
// {"ref": "Child/Grandchild", "component": "Type", "index": k} (path from the tree's root, ""
// for the root itself; index counts components of that type on the node, 0 if left out); a
// reference to an asset is described in AssetReference.h.
#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class GameObject;
class Scene;
class Transform;
class AssetResolver;

class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TreePlacement {
  Scene* scene = nullptr;        // the scene of a root object; null: the active scene
  Transform* parent = nullptr;   // parent of the new root (keeps its saved local placement)
};

class ObjectTree {
 public:
  // Builds the tree of `node`: every object and component first, then the saved fields (so
  // that references resolve), then the root takes its saved active state and components wake
  // (except in the template scene, where nothing wakes). An unknown component class is left
  // out with a warning. Malformed data throws AssetError naming the node and field, and leaves
  // nothing behind.
  static GameObject* Build(const nlohmann::json& node, const TreePlacement& where, AssetResolver* assets);
  // The saved form of `root` and everything below it. References to objects outside the tree
  // that are no loaded assets are written as null, with a warning.
  static void Write(const GameObject& root, nlohmann::json& out);

  // The hidden scene that holds templates (prefab assets, built-in resources): never loaded,
  // never searched, never active.
  static Scene* TemplateScene();
  // Moves a root object (with its tree) into `scene`.
  static void MoveToScene(GameObject* root, Scene* scene);

  // Deepest nesting a saved tree may have.
  static constexpr int kMaxDepth = 200;
};

}  // namespace engine
