#pragma once
// The engine's state: every live scene object, the behaviours the frame loop calls, the routine
// scheduler and the destroy queue. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Component;
class Behaviour;
class Scene;

class World {
 public:
  static World& Instance();

  RoutineScheduler& scheduler() { return scheduler_; }

  // Frame passes, in the order the frame loop calls them.
  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void RunOnGUI();
  void ProcessDestroys();
  void BroadcastFocus(bool focused);
  void BroadcastPause(bool paused);

  void Destroy(Object* obj);
  void DestroyImmediate(Object* obj);
  // Whether `obj` goes at the end of this frame: Destroy was called on it, or (for a component
  // or an object) on its game object or one of that object's parents. Such objects are not
  // drawn.
  bool IsDestroyPending(const Object* obj) const;
  bool IsDestroyPending(const GameObject& go) const;
  bool IsDestroyPending(const Component& c) const;
  size_t objectCount() const { return objects_.size(); }
  // An object made at run time outside any scene (a texture decoded for a script): the world
  // owns it until it is destroyed (Destroy, DestroyImmediate) or the world is reset.
  template <class T>
  T* Keep(std::unique_ptr<T> obj) {
    T* raw = obj.get();
    loose_.emplace(raw, std::move(obj));
    return raw;
  }
  size_t looseObjectCount() const { return loose_.size(); }
  size_t behaviourCount() const;

  // Destroys every object (OnDisable, OnDestroy), stops every routine, resets time and scenes.
  void Reset();

  // Internals for GameObject and Transform.
  void Adopt(std::unique_ptr<GameObject> go);
  void Attached(Component* c);
  void QueueStart(Behaviour* b);
  // A behaviour's hooks or its runnable flag changed.
  void FlagsChanged(Behaviour* b);
  void RefreshActive(GameObject* go);
  void SetSceneRecursive(GameObject* go, Scene* scene);

 private:
  World() = default;
  template <class F>
  void ForEachBehaviour(uint8_t hook, F&& f);
  void RefreshRunnable(GameObject* root);
  void Activate(GameObject* go, bool nowActive);
  void DestroyComponentNow(Component* c);
  void DestroyGameObjectNow(GameObject* go);
  void Unlist(Behaviour* b);
  void Compact();

  std::unordered_map<const GameObject*, std::unique_ptr<GameObject>> objects_;
  std::unordered_map<const Object*, std::unique_ptr<Object>> loose_;
  // Listed behaviours, and beside each the hooks it takes part in and whether it can run now
  // (kRunnable), so that a pass reads a byte for a behaviour it skips, and eight bytes at once
  // where none runs; and where its per-frame data is (Behaviour::SetFrameData). A destroyed one
  // leaves null and no flags until Compact.
  static constexpr uint8_t kRunnable = 0x80;
  std::vector<Behaviour*> behaviours_;
  std::vector<uint8_t> flags_;
  std::vector<uint16_t> frameData_;
  std::vector<Ref<Behaviour>> pendingStart_;
  std::vector<Ref<Object>> pendingDestroy_;
  RoutineScheduler scheduler_;
  bool behavioursDirty_ = false;
};

}  // namespace engine
