#pragma once
// The loaded scenes, the active one, and the scene of objects that survive scene loads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;
class GameObject;

enum class LoadSceneMode { Single, Additive };

class SceneManager {
 public:
  static Scene* GetActiveScene();
  static bool SetActiveScene(Scene* scene);
  static Scene* CreateScene(std::string name);
  static Scene* GetSceneByName(std::string_view name);
  static int sceneCount();  // loaded scenes, the persistent one not counted
  static std::vector<Scene*> loadedScenes();
  // The scene that holds objects marked to survive scene loads.
  static Scene* DontDestroyOnLoadScene();
  // Marks a root object (or the root of the given object) to survive scene loads.
  static void DontDestroyOnLoad(GameObject* go);
  // Starts a new scene: Single destroys every object not marked to survive and makes it the
  // active scene; Additive keeps the others. Content is added by the caller (bundle loads).
  static Scene* BeginSceneLoad(std::string name, LoadSceneMode mode);
  static void UnloadScene(Scene* scene);
  // Called after a scene has been loaded (name, mode).
  static int AddSceneLoadedListener(std::function<void(Scene*, LoadSceneMode)> f);
  static void RemoveSceneLoadedListener(int id);
  static void NotifySceneLoaded(Scene* scene, LoadSceneMode mode);

  static void Reset();
};

}  // namespace engine
