/*
 * Implements creation, component storage, activation, lookup and messaging for scene objects. The
 * World owns each object made by Create, the object owns its components, and the transforms link
 * objects into the tree that activation and searches walk. Searches go scene by scene and root by
 * root, parent before children, and leave out inactive branches. Changes the frame loop must know
 * of, such as a new component or a changed active flag, are passed on to the World.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {

HOSTWERK_OBJECT(GameObject, Object);

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

// Popping from the back destroys components in reverse order, so the transform at the front goes
// last and the others can still reach it.
GameObject::~GameObject() {
  // Components go before the object; their handles die with them.
  while (!components_.empty()) components_.pop_back();
  transform_ = nullptr;
}

GameObject* GameObject::Create(std::string name) {
  std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
  GameObject* raw = go.get();
  auto t = std::make_unique<Transform>();
  // Wired by hand instead of through Attach, so neither OnAttach nor World::Attached runs for this
  // transform.
  t->gameObject_ = raw;
  t->Object::set_name(raw->name());
  raw->transform_ = t.get();
  // The transform must stay first in the list: ReplaceTransform overwrites front().
  raw->components_.push_back(std::move(t));
  // Dereferenced on the next line, so an active scene must exist.
  raw->scene_ = SceneManager::GetActiveScene();
  raw->scene_->AddRoot(raw);
  World::Instance().Adopt(std::move(go));
  return raw;
}

void GameObject::set_name(std::string name) {
  Object::set_name(name);
  // Components carry the object's name too, so a rename has to reach each of them.
  for (auto& c : components_) c->Object::set_name(name);
}

void GameObject::set_tag(std::string tag) { tag_ = std::move(tag); }

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  activeInHierarchy_ = parentActive && activeSelf_;
  // Goes below inactive objects as well: once this flag is false, all descendants become false
  // whatever their own `activeSelf_` says.
  for (Transform* t : transform_->children()) t->gameObject()->UpdateActiveInHierarchy(activeInHierarchy_);
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value || destroyed()) return;
  activeSelf_ = value;
  World::Instance().RefreshActive(this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  raw->Object::set_name(name());
  // Stored before OnAttach, so the hook can already find the component on its object.
  components_.push_back(std::move(c));
  raw->OnAttach();
  // OnAttach may have destroyed or detached the component, and then the World must not be told of
  // it.
  if (raw->destroyed() || raw->gameObject_ != this) return;
  World::Instance().Attached(raw);
}

// Puts another transform in place of the current one, carrying over pose, parent and children.
// Pointers to the old transform are dead afterwards.
Transform* GameObject::ReplaceTransform(std::unique_ptr<Transform> replacement) {
  Transform* old = transform_;
  Transform* t = replacement.get();
  t->gameObject_ = this;
  t->Object::set_name(name());
  t->localPosition_ = old->localPosition_;
  t->localRotation_ = old->localRotation_;
  t->localScale_ = old->localScale_;
  t->parent_ = old->parent_;
  t->children_ = std::move(old->children_);
  old->children_.clear();
  old->parent_ = nullptr;
  for (Transform* c : t->children_) c->parent_ = t;
  // Overwriting in place keeps the sibling order: [a, old, b] becomes [a, t, b]. A root needs no
  // such step, since scenes list the GameObject, which stays the same.
  if (t->parent_)
    for (Transform*& sibling : t->parent_->children_)
      if (sibling == old) sibling = t;
  // Redirected before the next line frees the old transform.
  transform_ = t;
  components_.front() = std::move(replacement);  // frees the old one
  Transform::Changed();
  return t;
}

Component* GameObject::AddComponent(std::string_view typeName) {
  const TypeInfo* info = TypeRegistry::Find(typeName);
  // A registered type without an `add` function cannot be created by name and is reported like an
  // unknown one.
  if (!info || !info->add) {
    Log::Error("AddComponent: unknown component class '" + std::string(typeName) + "'");
    return nullptr;
  }
  return info->add(*this);
}

// A base class name matches too, and the first match in list order wins. Destroyed components may
// still be in the list, so they are skipped.
Component* GameObject::GetComponent(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->destroyed() && TypeRegistry::IsA(c->TypeName(), typeName)) return c.get();
  return nullptr;
}

// `f` runs while the lists are being walked, so it must not add or remove components or children.
// GetComponentsInChildren gathers pointers first, which leaves its callers free to do so.
void GameObject::CollectInChildren(const std::function<void(Component*)>& f, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (auto& c : components_)
    if (!c->destroyed()) f(c.get());
  for (Transform* t : transform_->children()) t->gameObject()->CollectInChildren(f, includeInactive);
}

std::vector<Component*> GameObject::GetComponentsInChildren(std::string_view typeName, bool includeInactive) const {
  std::vector<Component*> out;
  CollectInChildren([&](Component* c) {
    if (TypeRegistry::IsA(c->TypeName(), typeName)) out.push_back(c);
  }, includeInactive);
  return out;
}

bool GameObject::SendMessage(std::string_view method, std::string_view argument) {
  // The behaviours as they are now (a receiver may add or destroy components); most objects
  // have few, so the list lives on the stack.
  constexpr size_t kInline = 8;
  Ref<Behaviour> inlineList[kInline];
  std::vector<Ref<Behaviour>> more;
  size_t n = 0;
  for (auto& c : components_)
    if (auto* b = c.get() == transform_ ? nullptr : dynamic_cast<Behaviour*>(c.get())) {
      if (n < kInline) inlineList[n] = b;
      else more.emplace_back(b);
      ++n;
    }
  bool handled = false;
  for (size_t i = 0; i < n; ++i) {
    // With 10 behaviours, indices 0 to 7 come from the array, and 8 and 9 from more[0] and
    // more[1].
    Behaviour* b = (i < kInline ? inlineList[i] : more[i - kInline]).get();
    // Checked at delivery because an earlier receiver may have destroyed or disabled this one. The
    // call stands left of ||, so a message already handled still reaches the rest.
    if (b && b->isActiveAndEnabled()) handled = b->ReceiveMessage(method, argument) || handled;
  }
  return handled;
}

namespace {
GameObject* FindIn(GameObject* g, std::string_view name) {
  if (!g->activeInHierarchy()) return nullptr;
  if (g->name() == name) return g;
  for (Transform* t : g->transform()->children())
    if (GameObject* r = FindIn(t->gameObject(), name)) return r;
  return nullptr;
}

std::vector<Scene*> AllScenes() {
  auto scenes = SceneManager::loadedScenes();
  // Added last, so on equal names an object in an ordinary scene is found first.
  scenes.push_back(SceneManager::DontDestroyOnLoadScene());
  return scenes;
}

template <class F>
void VisitActive(GameObject* g, F&& f) {
  if (!g->activeInHierarchy()) return;
  f(g);
  // `f` is passed on as an lvalue, not forwarded, because the same callable serves the whole walk.
  for (Transform* t : g->transform()->children()) VisitActive(t->gameObject(), f);
}
}  // namespace

// "Door" is searched at every depth and "/Door" among roots only. "House/Door", with or without a
// leading slash, needs a root named "House" and looks up "Door" from its transform.
GameObject* GameObject::Find(std::string_view nameOrPath) {
  if (nameOrPath.empty()) return nullptr;
  bool absolute = nameOrPath.front() == '/';
  if (absolute) nameOrPath.remove_prefix(1);
  size_t slash = nameOrPath.find('/');
  for (Scene* s : AllScenes()) {
    for (GameObject* root : s->roots()) {
      if (slash == std::string_view::npos) {
        if (absolute) {
          if (root->activeInHierarchy() && root->name() == nameOrPath) return root;
        } else if (GameObject* r = FindIn(root, nameOrPath)) {
          return r;
        }
        continue;
      }
      if (root->name() != nameOrPath.substr(0, slash) || !root->activeInHierarchy()) continue;
      Transform* t = root->transform()->Find(nameOrPath.substr(slash + 1));
      // The flag already covers every ancestor, so the steps between need no check. On a miss the
      // search goes on, as another root may have the same name.
      if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
    }
  }
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (Scene* s : AllScenes())
    for (GameObject* root : s->roots()) VisitActive(root, [&](GameObject* g) {
        if (g->tag() == tag) out.push_back(g);
      });
  return out;
}

void Destroy(Object* obj) { World::Instance().Destroy(obj); }
void DestroyImmediate(Object* obj) { World::Instance().DestroyImmediate(obj); }

}  // namespace engine
