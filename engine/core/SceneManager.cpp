/*
 * Holds the loaded scenes, and a separate scene for surviving objects, in one shared state that
 * owns them and hands out raw pointers. A pointer stays valid until its scene is unloaded,
 * replaced by a Single load or dropped by Reset. The persistent scene stays out of the list, so
 * Single loads, name lookups and counts pass it by. A load calls BeginSceneLoad, adds the content,
 * then calls NotifySceneLoaded, since BeginSceneLoad does not tell the listeners.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
struct State {
  std::vector<std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene> persistent;
  Scene* active = nullptr;
  int nextHandle = 1;
  std::map<int, std::function<void(Scene*, LoadSceneMode)>> listeners;
  int nextListener = 1;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

Scene* SceneManager::GetActiveScene() {
  auto& s = state();
  // Null at first use, after Reset, and once the last listed scene is unloaded; a fresh "Main"
  // then fills the gap.
  if (!s.active) {
    s.scenes.push_back(std::make_unique<Scene>("Main", s.nextHandle++));
    s.active = s.scenes.back().get();
  }
  return s.active;
}

bool SceneManager::SetActiveScene(Scene* scene) {
  auto& s = state();
  for (auto& sc : s.scenes)
    if (sc.get() == scene) {
      s.active = scene;
      return true;
    }
  return false;
}

Scene* SceneManager::CreateScene(std::string name) {
  auto& s = state();
  // Makes sure an active scene exists before the new one is added, since the new one does not
  // become active. On an empty manager the first call yields "Main" as handle 1, active, and the
  // new scene as handle 2.
  GetActiveScene();
  s.scenes.push_back(std::make_unique<Scene>(std::move(name), s.nextHandle++));
  return s.scenes.back().get();
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
  // With duplicate names the earliest created scene wins.
  for (auto& sc : state().scenes)
    if (sc->name() == name) return sc.get();
  return nullptr;
}

int SceneManager::sceneCount() { return static_cast<int>(state().scenes.size()); }

std::vector<Scene*> SceneManager::loadedScenes() {
  std::vector<Scene*> out;
  for (auto& sc : state().scenes) out.push_back(sc.get());
  return out;
}

Scene* SceneManager::DontDestroyOnLoadScene() {
  auto& s = state();
  if (!s.persistent) s.persistent = std::make_unique<Scene>("DontDestroyOnLoad", s.nextHandle++);
  return s.persistent.get();
}

void SceneManager::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  GameObject* root = go->transform()->root()->gameObject();
  Scene* target = DontDestroyOnLoadScene();
  if (root->scene() == target) return;
  if (root->scene()) root->scene()->RemoveRoot(root);
  // Each object stores its own scene pointer, so the whole subtree is rewritten, while only the
  // root enters the scene's root list.
  std::function<void(GameObject*)> move = [&](GameObject* g) {
    g->scene_ = target;
    for (Transform* c : g->transform()->children()) move(c->gameObject());
  };
  move(root);
  target->AddRoot(root);
}

Scene* SceneManager::BeginSceneLoad(std::string name, LoadSceneMode mode) {
  auto& s = state();
  if (mode == LoadSceneMode::Single) {
    // The old scenes leave the shared list first but stay alive in `old` while their objects are
    // destroyed.
    auto old = std::move(s.scenes);
    s.scenes.clear();
    s.active = nullptr;
    for (auto& sc : old) {
      // Iterates over a copy, because destroying a root may change the scene's own list.
      auto roots = sc->roots();
      for (GameObject* g : roots) DestroyImmediate(g);
    }
    s.scenes.push_back(std::make_unique<Scene>(std::move(name), s.nextHandle++));
    s.active = s.scenes.back().get();
    Time::MarkLevelLoaded();
    return s.active;
  }
  return CreateScene(std::move(name));
}

void SceneManager::UnloadScene(Scene* scene) {
  auto& s = state();
  auto it = std::find_if(s.scenes.begin(), s.scenes.end(), [&](auto& p) { return p.get() == scene; });
  if (it == s.scenes.end()) return;
  auto roots = scene->roots();
  for (GameObject* g : roots) DestroyImmediate(g);
  std::unique_ptr<Scene> dead = std::move(*it);
  s.scenes.erase(it);
  // The oldest remaining scene takes over.
  if (s.active == scene) s.active = s.scenes.empty() ? nullptr : s.scenes.front().get();
}

int SceneManager::AddSceneLoadedListener(std::function<void(Scene*, LoadSceneMode)> f) {
  auto& s = state();
  int id = s.nextListener++;
  s.listeners.emplace(id, std::move(f));
  return id;
}

void SceneManager::RemoveSceneLoadedListener(int id) { state().listeners.erase(id); }

void SceneManager::NotifySceneLoaded(Scene* scene, LoadSceneMode mode) {
  // A copy lets listeners add or remove listeners during the round; one removed midway is still
  // called this time.
  auto copy = state().listeners;
  for (auto& [id, f] : copy) f(scene, mode);
}

void SceneManager::Reset() {
  auto& s = state();
  auto all = loadedScenes();
  if (s.persistent) all.push_back(s.persistent.get());
  for (Scene* sc : all) {
    auto roots = sc->roots();
    for (GameObject* g : roots) DestroyImmediate(g);
  }
  s.scenes.clear();
  s.persistent.reset();
  s.active = nullptr;
  // The handle and listener counters keep running, so an id from before Reset cannot match a later
  // listener.
  s.listeners.clear();
}

}  // namespace engine
