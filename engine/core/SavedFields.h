#pragma once
// Declaring saved fields for the type registry. Include this only in the .cpp that registers a
// class (it brings the whole JSON library):
//
//   HOSTWERK_COMPONENT(Slider, Behaviour,
//       engine::Field<Slider>("value", &Slider::value, &Slider::set_value),
//       engine::Field<Slider>("interactable", &Slider::interactable));   // a public member
//
// Saved forms: bool, numbers, strings as themselves; vectors, quaternions, colours and rects
// as arrays ([x,y,z], [x,y,z,w], [r,g,b,a], [x,y,w,h]); matrices as 16 numbers row by row;
// references to engine objects (T*, Ref<T>) through the reader and writer of the load or save
// in progress; std::vector<T> as an array of its elements; enums as their number.
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

namespace saved {

using json = nlohmann::json;

[[noreturn]] inline void Mismatch(const char* expected, const json& got) {
  throw std::runtime_error(std::string("expected ") + expected + ", got " + got.dump());
}

inline float Number(const json& j, const char* what) {
  if (!j.is_number()) Mismatch(what, j);
  return j.get<float>();
}

template <size_t N>
void Floats(const json& j, float (&out)[N], const char* what) {
  if (!j.is_array() || j.size() != N) Mismatch(what, j);
  for (size_t i = 0; i < N; ++i) out[i] = Number(j[i], what);
}

template <class T, class = void>
struct Codec;

template <>
struct Codec<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static void Write(bool v, json& j, ReferenceWriter&) { j = v; }
  static bool Read(const json& j, ReferenceReader&) {
    if (!j.is_boolean()) Mismatch("true or false", j);
    return j.get<bool>();
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr FieldKind kind = FieldKind::Int;
  static void Write(T v, json& j, ReferenceWriter&) { j = v; }
  static T Read(const json& j, ReferenceReader&) {
    if (!j.is_number_integer()) Mismatch("an integer", j);
    return j.get<T>();
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static constexpr FieldKind kind = FieldKind::Int;
  static void Write(T v, json& j, ReferenceWriter&) { j = static_cast<U>(v); }
  static T Read(const json& j, ReferenceReader&) {
    if (!j.is_number_integer()) Mismatch("an integer", j);
    return static_cast<T>(j.get<U>());
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr FieldKind kind = FieldKind::Float;
  static void Write(T v, json& j, ReferenceWriter&) { j = v; }
  static T Read(const json& j, ReferenceReader&) {
    if (!j.is_number()) Mismatch("a number", j);
    return j.get<T>();
  }
};

template <>
struct Codec<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static void Write(const std::string& v, json& j, ReferenceWriter&) { j = v; }
  static std::string Read(const json& j, ReferenceReader&) {
    if (!j.is_string()) Mismatch("a string", j);
    return j.get<std::string>();
  }
};

template <>
struct Codec<Vector2> {
  static constexpr FieldKind kind = FieldKind::Vector2;
  static void Write(const Vector2& v, json& j, ReferenceWriter&) { j = json::array({v.x, v.y}); }
  static Vector2 Read(const json& j, ReferenceReader&) {
    float f[2];
    Floats(j, f, "[x, y]");
    return {f[0], f[1]};
  }
};

template <>
struct Codec<Vector3> {
  static constexpr FieldKind kind = FieldKind::Vector3;
  static void Write(const Vector3& v, json& j, ReferenceWriter&) { j = json::array({v.x, v.y, v.z}); }
  static Vector3 Read(const json& j, ReferenceReader&) {
    float f[3];
    Floats(j, f, "[x, y, z]");
    return {f[0], f[1], f[2]};
  }
};

template <>
struct Codec<Vector4> {
  static constexpr FieldKind kind = FieldKind::Vector4;
  static void Write(const Vector4& v, json& j, ReferenceWriter&) { j = json::array({v.x, v.y, v.z, v.w}); }
  static Vector4 Read(const json& j, ReferenceReader&) {
    float f[4];
    Floats(j, f, "[x, y, z, w]");
    return {f[0], f[1], f[2], f[3]};
  }
};

template <>
struct Codec<Quaternion> {
  static constexpr FieldKind kind = FieldKind::Quaternion;
  static void Write(const Quaternion& v, json& j, ReferenceWriter&) { j = json::array({v.x, v.y, v.z, v.w}); }
  static Quaternion Read(const json& j, ReferenceReader&) {
    float f[4];
    Floats(j, f, "[x, y, z, w]");
    return {f[0], f[1], f[2], f[3]};
  }
};

template <>
struct Codec<Color> {
  static constexpr FieldKind kind = FieldKind::Color;
  static void Write(const Color& v, json& j, ReferenceWriter&) { j = json::array({v.r, v.g, v.b, v.a}); }
  static Color Read(const json& j, ReferenceReader&) {
    float f[4];
    Floats(j, f, "[r, g, b, a]");
    return {f[0], f[1], f[2], f[3]};
  }
};

template <>
struct Codec<Rect> {
  static constexpr FieldKind kind = FieldKind::Rect;
  static void Write(const Rect& v, json& j, ReferenceWriter&) { j = json::array({v.x, v.y, v.width, v.height}); }
  static Rect Read(const json& j, ReferenceReader&) {
    float f[4];
    Floats(j, f, "[x, y, width, height]");
    return {f[0], f[1], f[2], f[3]};
  }
};

template <>
struct Codec<Matrix4x4> {
  static constexpr FieldKind kind = FieldKind::Matrix;
  static void Write(const Matrix4x4& m, json& j, ReferenceWriter&) {
    j = json::array();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) j.push_back(m.Get(r, c));
  }
  static Matrix4x4 Read(const json& j, ReferenceReader&) {
    float f[16];
    Floats(j, f, "16 numbers");
    Matrix4x4 m;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m.Set(r, c, f[r * 4 + c]);
    return m;
  }
};

template <>
struct Codec<json> {
  static constexpr FieldKind kind = FieldKind::Json;
  static void Write(const json& v, json& j, ReferenceWriter&) { j = v; }
  static json Read(const json& j, ReferenceReader&) { return j; }
};

template <class T>
T* ReadReference(const json& j, ReferenceReader& r) {
  Object* o = r.Read(j);
  if (!o) return nullptr;
  if (auto* t = dynamic_cast<T*>(o)) return t;
  throw std::runtime_error(std::string("a reference to a ") + o->TypeName() + " where another kind of object is expected");
}

template <class T>
struct Codec<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static constexpr FieldKind kind = FieldKind::Reference;
  static void Write(const T* v, json& j, ReferenceWriter& w) { w.Write(v, j); }
  static T* Read(const json& j, ReferenceReader& r) { return ReadReference<T>(j, r); }
};

template <class T>
struct Codec<Ref<T>> {
  static constexpr FieldKind kind = FieldKind::Reference;
  static void Write(const Ref<T>& v, json& j, ReferenceWriter& w) { w.Write(v.get(), j); }
  static Ref<T> Read(const json& j, ReferenceReader& r) { return Ref<T>(ReadReference<T>(j, r)); }
};

template <class T>
struct Codec<std::vector<T>> {
  static constexpr FieldKind kind = FieldKind::List;
  static void Write(const std::vector<T>& v, json& j, ReferenceWriter& w) {
    j = json::array();
    for (const auto& e : v) {
      json item;
      Codec<T>::Write(e, item, w);
      j.push_back(std::move(item));
    }
  }
  static std::vector<T> Read(const json& j, ReferenceReader& r) {
    if (!j.is_array()) Mismatch("an array", j);
    std::vector<T> out;
    out.reserve(j.size());
    for (const auto& e : j) out.push_back(Codec<T>::Read(e, r));
    return out;
  }
};

}  // namespace saved

// A saved field read through `get` (callable on a const C&) and written through `set`
// (callable with a C& and the value); member function pointers serve for both.
template <class C, class G, class S>
FieldInfo Field(std::string name, G get, S set) {
  using V = std::remove_cv_t<std::remove_reference_t<std::invoke_result_t<G, const C&>>>;
  using Codec = saved::Codec<V>;
  FieldInfo f;
  f.name = std::move(name);
  f.kind = Codec::kind;
  f.get = [get](const Component& c, nlohmann::json& out, ReferenceWriter& w) {
    Codec::Write(std::invoke(get, static_cast<const C&>(c)), out, w);
  };
  f.set = [set](Component& c, const nlohmann::json& in, ReferenceReader& r) {
    std::invoke(set, static_cast<C&>(c), Codec::Read(in, r));
  };
  return f;
}

// A saved field that is a public data member.
template <class C, class V, class = std::enable_if_t<!std::is_function_v<V>>>
FieldInfo Field(std::string name, V C::*member) {
  return Field<C>(
      std::move(name), [member](const C& c) -> const V& { return c.*member; },
      [member](C& c, V v) { c.*member = std::move(v); });
}

}  // namespace engine
