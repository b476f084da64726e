/*
 * Converts component fields between C++ values and JSON, and between C++ values and the plain
 * forms a binding exchanges. MakeFieldInfo takes a declaration's getter and setter, deduces the
 * field's type, and picks a Codec and, where one exists, a Native at compile time; it wraps them
 * in the functions held by a FieldInfo. Codecs nest: a list defers to its element's codec, and
 * references go through the reader or writer handed down. A codec that refuses its input throws
 * before the field is assigned, so the field keeps its old value.
 */
#pragma once
// Declaring saved fields for the type registry. Include this only in the .cpp that registers a
// class (it brings the whole JSON library):
//
//   HOSTWERK_COMPONENT(Slider, Behaviour,
//       Field<Slider>("value", &Slider::value, &Slider::set_value),
//       Field("interactable", &Slider::interactable));   // a public member
//
// (engine::Field is declared in engine/core/Field.h; see engine/core/TypeRegistry.h.)
//
// Saved forms: bool, numbers, strings as themselves; vectors, quaternions, colours and rects
// as arrays ([x,y,z], [x,y,z,w], [r,g,b,a], [x,y,w,h]); matrices as 16 numbers row by row;
// references to engine objects (T*, Ref<T>) through the reader and writer of the load or save
// in progress; std::vector<T> as an array of its elements; enums as their number.
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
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

// The message carries the refused value as JSON text, so bad data can be found from the error
// alone. Being `[[noreturn]]`, it lets callers go straight on to the conversion after their check.
[[noreturn]] inline void Mismatch(const char* expected, const json& got) {
  throw std::runtime_error(std::string("expected ") + expected + ", got " + got.dump());
}

inline float Number(const json& j, const char* what) {
  if (!j.is_number()) Mismatch(what, j);
  return j.get<float>();
}

// The length must match exactly: [1, 2] is refused for three floats, not padded. `N` comes from
// the caller's array, so that array's size sets the rule. An element that is not a number is
// reported alone but with the whole expected form, as in: expected [x, y], got "a".
template <size_t N>
void Floats(const json& j, float (&out)[N], const char* what) {
  if (!j.is_array() || j.size() != N) Mismatch(what, j);
  for (size_t i = 0; i < N; ++i) out[i] = Number(j[i], what);
}

// Left undefined on purpose of the lookup: a field whose type matches no specialization fails to
// compile instead of being saved in some default form.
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
    // A number written with a fraction part is refused even when it is whole: 3 passes, 3.0 does
    // not.
    if (!j.is_number_integer()) Mismatch("an integer", j);
    return j.get<T>();
  }
};

// Saved data holds the bare number, so renumbering or reordering enumerators changes what existing
// data means.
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
    // Integers are accepted too, so a hand-written 2 reads as 2.0.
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
    // The index must follow the order Write pushes in: row 1, column 2 is element 1 * 4 + 2 = 6.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m.Set(r, c, f[r * 4 + c]);
    return m;
  }
};

template <>
struct Codec<json> {
  static constexpr FieldKind kind = FieldKind::Json;
  static void Write(const json& v, json& j, ReferenceWriter&) { j = v; }
  // Nothing is checked here, so a field of this type takes any JSON value, null included.
  static json Read(const json& j, ReferenceReader&) { return j; }
};

// `o` as a T, or null for null; throws when `o` is another kind of object.
template <class T>
T* CheckedCast(Object* o) {
  if (!o) return nullptr;
  // The cast is checked at run time, so an object of a class derived from T is accepted as well.
  if (auto* t = dynamic_cast<T*>(o)) return t;
  throw std::runtime_error(std::string("a reference to a ") + o->TypeName() + " where another kind of object is expected");
}

template <class T>
T* ReadReference(const json& j, ReferenceReader& r) {
  return CheckedCast<T>(r.Read(j));
}

// Pointers to types outside the Object hierarchy match no codec, so declaring such a field does
// not compile.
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

// Elements go through their own codec, so lists of lists and lists of references work without
// further code. The kind is List whatever the elements are.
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
    // Built apart from the field: if the third of five elements is refused, the exception discards
    // the first two and the field's current list stays.
    std::vector<T> out;
    out.reserve(j.size());
    for (const auto& e : j) out.push_back(Codec<T>::Read(e, r));
    return out;
  }
};


// How a binding exchanges a value of type V: as `T`, the C++ type of the field's kind
// (see FieldInfo::load). Lists and JSON values have no such form.
template <class V, class = void>
struct Native {
  // MakeFieldInfo tests this flag and leaves `load` and `store` unset for such a type.
  static constexpr bool kHas = false;
};
template <class V>
struct Same {
  static constexpr bool kHas = true;
  using T = V;
  static T To(const V& v) { return v; }
  static V From(const T& t) { return t; }
};
template <>
struct Native<bool> : Same<bool> {};
template <>
struct Native<std::string> : Same<std::string> {};
// Every floating-point width is exchanged as double. Storing into a float field rounds, so a value
// read back may differ slightly from the double that was stored.
template <class V>
struct Native<V, std::enable_if_t<std::is_floating_point_v<V>>> {
  static constexpr bool kHas = true;
  using T = double;
  static T To(V v) { return v; }
  static V From(T t) { return static_cast<V>(t); }
};
// All integer widths and enums are exchanged as int64_t. `U` picks between two wrapper types and
// only then takes `::type`, because asking for the underlying type of a non-enum would not
// compile.
template <class V>
struct Native<V, std::enable_if_t<(std::is_integral_v<V> && !std::is_same_v<V, bool>) || std::is_enum_v<V>>> {
  static constexpr bool kHas = true;
  using T = int64_t;
  using U = typename std::conditional_t<std::is_enum_v<V>, std::underlying_type<V>, std::type_identity<V>>::type;
  static T To(V v) { return static_cast<T>(static_cast<U>(v)); }
  static V From(T t) {
    // The std::cmp functions compare by value across signedness; a plain `<` could turn -1 into a
    // huge unsigned number and let it through. For a uint8_t field 255 is stored, while 300 and -1
    // throw instead of wrapping.
    if (std::cmp_less(t, std::numeric_limits<U>::min()) || std::cmp_greater(t, std::numeric_limits<U>::max()))
      throw std::runtime_error(std::to_string(t) + " is out of the field's range");
    return static_cast<V>(static_cast<U>(t));
  }
};
template <class V>
struct Native<V, std::enable_if_t<std::is_same_v<V, Vector2> || std::is_same_v<V, Vector3> || std::is_same_v<V, Vector4> ||
                                  std::is_same_v<V, Quaternion> || std::is_same_v<V, Color> || std::is_same_v<V, Rect> ||
                                  std::is_same_v<V, Matrix4x4>>> : Same<V> {};
// Drops const because the exchange type is a plain Object*, so the constness of a field's pointee
// is not enforced past this point.
template <class R>
Object* ObjectOf(R* p) {
  return const_cast<std::remove_const_t<R>*>(p);
}
template <class R>
struct Native<R*, std::enable_if_t<std::is_base_of_v<Object, R>>> {
  static constexpr bool kHas = true;
  using T = Object*;
  static T To(R* v) { return ObjectOf(v); }
  // Null clears the reference; an object of the wrong class throws before the field is touched.
  static R* From(T t) { return CheckedCast<R>(t); }
};
template <class R>
struct Native<Ref<R>> {
  static constexpr bool kHas = true;
  using T = Object*;
  static T To(const Ref<R>& v) { return ObjectOf(v.get()); }
  static Ref<R> From(T t) { return Ref<R>(Native<R*>::From(t)); }
};

// A pointer to a data member is assigned through; anything else, such as a setter method, is
// called with the value. `if constexpr` is needed because the branch that does not fit `S` would
// not compile.
template <class C, class S, class V>
void Assign(const S& set, C& c, V v) {
  if constexpr (std::is_member_object_pointer_v<S>)
    std::invoke(set, c) = std::move(v);
  else
    std::invoke(set, c, std::move(v));
}

}  // namespace saved

// The FieldInfo of a declaration (engine/core/Field.h): the saved form through the codec of
// the field's type, the binding form through its native type.
template <class C, class G, class S>
FieldInfo MakeFieldInfo(const FieldDecl<C, G, S>& decl) {
  using V = std::remove_cvref_t<std::invoke_result_t<const G&, const C&>>;
  using Codec = saved::Codec<V>;
  // `V` is the getter's result without reference and const, so a getter returning `const
  // std::string&` selects the std::string codec.
  FieldInfo f;
  f.name = decl.name;
  f.kind = Codec::kind;
  // Copied into locals so that the lambdas capture them by value; the FieldInfo can then outlive
  // `decl`.
  G get = decl.get;
  S set = decl.set;
  // The downcast to C is unchecked, here and in the three functions below: the caller must pass a
  // component that really is a C.
  f.get = [get](const Component& c, nlohmann::json& out, ReferenceWriter& w) {
    Codec::Write(std::invoke(get, static_cast<const C&>(c)), out, w);
  };
  // Codec::Read finishes before Assign starts, so a throwing read never reaches the setter.
  f.set = [set](Component& c, const nlohmann::json& in, ReferenceReader& r) {
    saved::Assign(set, static_cast<C&>(c), Codec::Read(in, r));
  };
  if constexpr (saved::Native<V>::kHas) {
    using N = saved::Native<V>;
    // `out` carries no type, so it must point to an object of exactly `N::T`. A float field writes
    // a double, which would overrun a float; a reference field writes an Object*, not a pointer to
    // the derived class.
    f.load = [get](const Component& c, void* out) {
      *static_cast<typename N::T*>(out) = N::To(std::invoke(get, static_cast<const C&>(c)));
    };
    // `in` follows the same rule as `out` in `load`. The conversion may throw, for a number out of
    // range or a wrong object, and does so before the assignment.
    f.store = [set](Component& c, const void* in) {
      saved::Assign(set, static_cast<C&>(c), N::From(*static_cast<const typename N::T*>(in)));
    };
  }
  return f;
}

}  // namespace engine
