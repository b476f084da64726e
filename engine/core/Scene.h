#pragma once
// A loaded scene: its name and its ordered root objects.
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
 public:
  explicit Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
  const std::string& name() const { return name_; }
  int handle() const { return handle_; }
  bool isLoaded() const { return loaded_; }
  // A scene that holds asset templates (prefabs out of bundles, built-in resources): objects in
  // it are never active in the hierarchy, so their components never wake.
  bool holdsAssets() const { return holdsAssets_; }
  void set_holdsAssets(bool v) { holdsAssets_ = v; }
  const std::vector<GameObject*>& roots() const { return roots_; }
  int rootCount() const { return static_cast<int>(roots_.size()); }

  void AddRoot(GameObject* go);
  void RemoveRoot(GameObject* go);
  void MoveRoot(GameObject* go, int index);

 private:
  friend class SceneManager;
  std::string name_;
  int handle_;
  bool loaded_ = true;
  bool holdsAssets_ = false;
  std::vector<GameObject*> roots_;
};

}  // namespace engine
