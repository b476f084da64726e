// Transforms for scripts. Child indices are 0-based, as in the engine.
#include "engine/core/Transform.h"

#include "script/ClassBuilder.h"

namespace {
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
}  // namespace

// Exposes a transform's placement, its place in the hierarchy and its conversions between spaces.
// Most entries call the engine directly; lambdas appear where a script may leave out an argument.
// The directions, lossyScale, root and childCount have no setters, so scripts change them through
// position, rotation, scale or parenting.
HOSTWERK_WRAP(engine::Transform) {
  // Assigning parent calls SetParent with true, the same as the method called without its flag, so
  // the two ways of parenting must keep the same default.
  cls.savedFields()  // localPosition, localRotation, localScale
      .property("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles)
      .property("position", &Transform::position, &Transform::set_position)
      .property("rotation", &Transform::rotation, &Transform::set_rotation)
      .property("eulerAngles", &Transform::eulerAngles, &Transform::set_eulerAngles)
      .property("lossyScale", &Transform::lossyScale)
      .property("forward", &Transform::forward)
      .property("up", &Transform::up)
      .property("right", &Transform::right)
      .property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p, true); })
      .property("root", &Transform::root)
      .property("childCount", &Transform::childCount)
      .instanceMethod("SetParent", [](Transform& t, Transform* parent, std::optional<bool> worldPositionStays) {
        // An omitted flag becomes true, while an explicit false is kept, so SetParent(p) and
        // SetParent(p, true) do the same.
        t.SetParent(parent, worldPositionStays.value_or(true));
      })
      .method("GetChild", &Transform::GetChild)
      .method("Find", &Transform::Find)
      .method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .method("SetSiblingIndex", &Transform::SetSiblingIndex)
      .method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .method("SetAsLastSibling", &Transform::SetAsLastSibling)
      .method("IsChildOf", &Transform::IsChildOf)
      .method("DetachChildren", &Transform::DetachChildren)
      .method("Translate", &Transform::Translate)
      .method("Rotate", &Transform::Rotate)
      .instanceMethod("LookAt", [](Transform& t, const Vector3& point, std::optional<Vector3> up) {
        // Without an up vector the engine's Vector3::up() is used.
        t.LookAt(point, up.value_or(Vector3::up()));
      })
      .method("TransformPoint", &Transform::TransformPoint)
      .method("InverseTransformPoint", &Transform::InverseTransformPoint)
      .method("TransformDirection", &Transform::TransformDirection)
      .method("InverseTransformDirection", &Transform::InverseTransformDirection);
}
