#pragma once
// A scene object: a name, a tag, a layer, an active flag and a list of components, the first
// of which is always its Transform. Created with GameObject::Create (the world owns it) and
// removed with Destroy / DestroyImmediate.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Transform;
class Scene;
class Behaviour;

class GameObject final : public Object {
 public:
  // Makes a new root object in the active scene.
  static GameObject* Create(std::string name = "New Game Object");
  ~GameObject() override;
  void set_name(std::string name) override;

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);

  template <class T>
  T* AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>();
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  // By registered class name; null for an unknown or abstract class.
  Component* AddComponent(std::string_view typeName);

  // Puts `replacement` (a kind of Transform) in place of the object's transform: the same
  // local placement, parent, sibling place and children. The old one is destroyed, so weak
  // references to it read as empty. Returns the new transform.
  Transform* ReplaceTransform(std::unique_ptr<Transform> replacement);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  Component* GetComponent(std::string_view typeName) const;
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this object first.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren([&](Component* c) {
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }, includeInactive);
    return out;
  }
  std::vector<Component*> GetComponentsInChildren(std::string_view typeName, bool includeInactive = false) const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    auto all = GetComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Delivers a text message to every behaviour's operation of that name; true when one took it.
  bool SendMessage(std::string_view method, std::string_view argument = {});

  // Active objects only. A name with "/" is a path from a root object ("Canvas/Panel/Ok").
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class World;
  friend class Transform;
  friend class SceneManager;
  explicit GameObject(std::string name);
  void Attach(std::unique_ptr<Component> c);
  void CollectInChildren(const std::function<void(Component*)>& f, bool includeInactive) const;
  void UpdateActiveInHierarchy(bool parentActive);

  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
};

// Removes an object (a GameObject with its children, or one component) at the end of the frame.
void Destroy(Object* obj);
// Removes it at once.
void DestroyImmediate(Object* obj);

}  // namespace engine
