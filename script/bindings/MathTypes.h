/*
 * Describes the engine's math types to the binding layer as values, each by a script name and a
 * tuple of its data members. The tuple fixes which members cross and in what order, so a member
 * left out of it would be lost on the way to a script and back. The specialisations sit in a
 * header because each source file that passes such a type must see them before using it. Methods
 * and computed properties are bound elsewhere.
 */
#pragma once
// The engine's math types as script values: tables with the type's metatable, fields in order.
#include <tuple>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "script/ValueType.h"

namespace script {

// Both kName and kFields are needed: IsValueType tests for the two, and a type lacking either does
// not count as a value.
template <>
struct ValueType<engine::Vector2> {
  static constexpr const char* kName = "Vector2";
  static constexpr auto kFields =
      std::make_tuple(Field("x", &engine::Vector2::x), Field("y", &engine::Vector2::y));
};

template <>
struct ValueType<engine::Vector3> {
  static constexpr const char* kName = "Vector3";
  static constexpr auto kFields = std::make_tuple(
      Field("x", &engine::Vector3::x), Field("y", &engine::Vector3::y), Field("z", &engine::Vector3::z));
};

template <>
struct ValueType<engine::Vector4> {
  static constexpr const char* kName = "Vector4";
  static constexpr auto kFields =
      std::make_tuple(Field("x", &engine::Vector4::x), Field("y", &engine::Vector4::y),
                      Field("z", &engine::Vector4::z), Field("w", &engine::Vector4::w));
};

// Has the same field names as Vector4, so a script tells the two apart by metatable, not by keys.
// The scalar part w comes last: the identity is 0, 0, 0, 1.
template <>
struct ValueType<engine::Quaternion> {
  static constexpr const char* kName = "Quaternion";
  static constexpr auto kFields =
      std::make_tuple(Field("x", &engine::Quaternion::x), Field("y", &engine::Quaternion::y),
                      Field("z", &engine::Quaternion::z), Field("w", &engine::Quaternion::w));
};

template <>
struct ValueType<engine::Color> {
  static constexpr const char* kName = "Color";
  static constexpr auto kFields =
      std::make_tuple(Field("r", &engine::Color::r), Field("g", &engine::Color::g),
                      Field("b", &engine::Color::b), Field("a", &engine::Color::a));
};

// Position and size are what is stored. Edges and centre are not fields; the Rect binding offers
// them through getters.
template <>
struct ValueType<engine::Rect> {
  static constexpr const char* kName = "Rect";
  static constexpr auto kFields =
      std::make_tuple(Field("x", &engine::Rect::x), Field("y", &engine::Rect::y),
                      Field("width", &engine::Rect::width), Field("height", &engine::Rect::height));
};

// The fields are vectors and thus values themselves, so a ray crosses as a table holding two
// tables, and a script reads origin.x through both.
template <>
struct ValueType<engine::Ray> {
  static constexpr const char* kName = "Ray";
  static constexpr auto kFields =
      std::make_tuple(Field("origin", &engine::Ray::origin), Field("direction", &engine::Ray::direction));
};

}  // namespace script
