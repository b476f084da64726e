#pragma once
// Declares a C++ type a script value: it crosses into scripts as a table with the type's
// metatable (fields as plain table fields, so scripts read them at table speed) and comes back
// as a copy. Specialise ValueType<T> with the script name and the fields, in order:
//
//   template <> struct script::ValueType<engine::Vector3> {
//     static constexpr const char* kName = "Vector3";
//     static constexpr auto kFields = std::make_tuple(script::Field("x", &engine::Vector3::x), ...);
//   };
#include <tuple>

namespace script {

template <class T>
struct ValueType;

template <class C, class M>
struct FieldOf {
  const char* name;
  M C::*member;
};

template <class C, class M>
constexpr FieldOf<C, M> Field(const char* name, M C::*member) {
  return {name, member};
}

template <class T>
concept IsValueType = requires {
  ValueType<T>::kName;
  ValueType<T>::kFields;
};

}  // namespace script
