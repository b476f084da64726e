/*
 * Computes world placement on demand by walking the parent chain, and edits the hierarchy. Only
 * local values are stored, so world setters convert into the parent's space first. A child's
 * parent_ and its parent's children_ must change together, which SetParent does; objects without a
 * parent are ordered by their scene's root list instead.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SavedFields.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"

namespace engine {

// The fields go through the setters, so a rotation stored this way is normalized and counted as a
// change.
HOSTWERK_COMPONENT_ABSTRACT(Transform, Component,
                            Field<Transform>("localPosition", &Transform::localPosition, &Transform::set_localPosition),
                            Field<Transform>("localRotation", &Transform::localRotation, &Transform::set_localRotation),
                            Field<Transform>("localScale", &Transform::localScale, &Transform::set_localScale));

Transform::~Transform() = default;

Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 m = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  // Each ancestor multiplies from the left, so a point passes through the own placement first and
  // the root's last.
  for (Transform* p = parent_; p; p = p->parent_) m = Matrix4x4::TRS(p->localPosition_, p->localRotation_, p->localScale_) * m;
  return m;
}

Vector3 Transform::position() const {
  if (!parent_) return localPosition_;
  return parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_);
}

void Transform::set_position(const Vector3& p) {
  set_localPosition(parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(p) : p);
}

Quaternion Transform::rotation() const {
  Quaternion q = localRotation_;
  for (Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q.normalized();
}

void Transform::set_rotation(const Quaternion& q) {
  // World rotation is parent times local, so the parent's inverse on the left leaves the local
  // part.
  set_localRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  // A per-axis product that ignores rotation, so it is only approximate when a rotated child sits
  // under an unevenly scaled parent.
  for (Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(p->localScale_, s);
  return s;
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& up) {
  Vector3 d = worldPoint - position();
  // A target at the own position gives no direction, so the rotation stays.
  if (d.sqrMagnitude() > 0) set_rotation(Quaternion::LookRotation(d, up));
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  const std::vector<Transform*>* list = nullptr;
  std::vector<Transform*> roots;
  if (parent_) {
    list = &parent_->children_;
  } else if (gameObject() && gameObject()->scene()) {
    for (GameObject* g : gameObject()->scene()->roots()) roots.push_back(g->transform());
    list = &roots;
  }
  if (!list) return 0;
  auto it = std::find(list->begin(), list->end(), this);
  return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

void Transform::SetSiblingIndex(int index) {
  Changed();
  if (parent_) {
    auto& v = parent_->children_;
    v.erase(std::find(v.begin(), v.end(), this));
    // The index counts positions after this child is taken out: in [A, B, C], moving A to 1 gives
    // [B, A, C]. Clamping turns values out of range into the first or last place.
    index = std::clamp(index, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + index, this);
  } else if (gameObject() && gameObject()->scene()) {
    gameObject()->scene()->MoveRoot(gameObject(), index);
  }
}

// Larger than any real child count, so for a parented transform the clamp makes it the end.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Skips the empty parts of leading, doubled or trailing slashes: "Panel//Ok" finds the same as
    // "Panel/Ok".
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject()->name() == part) {
        // The first child of that name is final: if the rest of the path fails below it, a later
        // sibling with the same name is not tried.
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  // A path that is empty or only slashes never leaves this transform and yields null.
  return cur == this ? nullptr : const_cast<Transform*>(cur);
}

// Edits only the list; the child's parent_ is left to the caller.
void Transform::RemoveChild(Transform* c) {
  Changed();
  auto it = std::find(children_.begin(), children_.end(), c);
  if (it != children_.end()) children_.erase(it);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
  Changed();
  Vector3 wp;
  Quaternion wr;
  Vector3 ws;
  // World values depend on the parent chain, so they are read before parent_ changes.
  if (worldPositionStays) {
    wp = position();
    wr = rotation();
    ws = lossyScale();
  }
  GameObject* go = gameObject();
  if (parent_) {
    parent_->RemoveChild(this);
  } else if (go->scene()) {
    go->scene()->RemoveRoot(go);
  }
  parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(this);
    Scene* s = newParent->gameObject()->scene();
    World::Instance().SetSceneRecursive(go, s);
  } else {
    // A detached object stays in its scene, or joins the active one if it had none; this is read
    // before scene_ is cleared.
    Scene* s = go->scene() ? go->scene() : SceneManager::GetActiveScene();
    go->scene_ = nullptr;
    World::Instance().SetSceneRecursive(go, s);
    s->AddRoot(go);
  }
  if (worldPositionStays) {
    set_position(wp);
    set_rotation(wr);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // World scale 2 under a parent scale of 4 gives local 0.5; on an axis where the parent's scale
    // is 0, the world value is kept instead of dividing.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  }
  World::Instance().RefreshActive(go);
  ParentChanged();
}

void Transform::DetachChildren() {
  // SetParent removes each child from children_, so the loop needs its own copy.
  auto kids = children_;
  for (Transform* c : kids) c->SetParent(nullptr, true);
}

}  // namespace engine
