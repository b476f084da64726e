/*
 * Edits a scene's ordered root list without adding an object twice.
 */
#include "engine/core/Scene.h"

#include <algorithm>

namespace engine {

void Scene::AddRoot(GameObject* go) {
  if (std::find(roots_.begin(), roots_.end(), go) == roots_.end()) roots_.push_back(go);
}

void Scene::RemoveRoot(GameObject* go) {
  auto it = std::find(roots_.begin(), roots_.end(), go);
  if (it != roots_.end()) roots_.erase(it);
}

void Scene::MoveRoot(GameObject* go, int index) {
  RemoveRoot(go);
  // The index counts the list without `go`: moving A to 2 in [A, B, C] gives [B, C, A].
  index = std::clamp(index, 0, static_cast<int>(roots_.size()));
  roots_.insert(roots_.begin() + index, go);
}

}  // namespace engine
