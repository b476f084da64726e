#pragma once
// Placement of a scene object: local position, rotation and scale relative to its parent,
// the world placement computed through the parent chain, and the ordered list of children.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Transform : public Component {
 public:
  Transform() = default;
  ~Transform() override;

  const Vector3& localPosition() const { return localPosition_; }
  void set_localPosition(const Vector3& p) {
    localPosition_ = p;
    Changed();
  }
  const Quaternion& localRotation() const { return localRotation_; }
  void set_localRotation(const Quaternion& q) {
    localRotation_ = q.normalized();
    Changed();
  }
  const Vector3& localScale() const { return localScale_; }
  void set_localScale(const Vector3& s) {
    localScale_ = s;
    Changed();
  }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void set_localEulerAngles(const Vector3& e) { set_localRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  void set_position(const Vector3& p);
  Quaternion rotation() const;
  void set_rotation(const Quaternion& q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void set_eulerAngles(const Vector3& e) { set_rotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(const Vector3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 forward() const { return rotation() * Vector3::forward(); }
  // Turns the object so that its forward axis points along `f`, keeping up as near the world's
  // up as it can (straight up or down included); a zero vector leaves it as it is.
  void set_forward(const Vector3& f) {
    if (f.normalized().sqrMagnitude() > 0) set_rotation(Quaternion::LookRotation(f, Vector3::up()));
  }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 right() const { return rotation() * Vector3::right(); }

  void Translate(const Vector3& d) { set_localPosition(localPosition_ + d); }
  void Rotate(const Vector3& eulerDeg) { set_localRotation(localRotation_ * Quaternion::Euler(eulerDeg)); }
  void LookAt(const Vector3& worldPoint, const Vector3& up = Vector3::up());

  Transform* parent() const { return parent_; }
  void set_parent(Transform* p) { SetParent(p, true); }
  // worldPositionStays: keep the world placement (adjust the local one) or keep the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  // Null when out of range.
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* other) const;
  // A relative path below this transform: "Panel/Ok". Inactive children are found too.
  Transform* Find(std::string_view path) const;
  void DetachChildren();

  // Counts every change of any transform's placement or of the hierarchy, so that what is
  // computed from world placements (UI hit areas) can tell at one glance whether it is stale.
  static uint64_t changeCount() { return changeCount_; }

 protected:
  static void Changed() { ++changeCount_; }
  // After SetParent moved this transform under another parent.
  virtual void ParentChanged() {}

 private:
  friend class World;
  friend class GameObject;
  void RemoveChild(Transform* c);

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  static inline uint64_t changeCount_ = 0;
};

}  // namespace engine
