#pragma once
// Declares a C++ type a script value: it crosses into scripts as a table with the type's
// metatable (fields as plain table fields, so scripts read them at table speed) and comes back
// as a copy. Specialise ValueType<T> with the script name and the fields, in order:
//
//   template <> struct script::ValueType<engine::Vector3> {
//     static constexpr const char* kName = "Vector3";
//     static constexpr auto kFields = std::make_tuple(engine::Field("x", &engine::Vector3::x), ...);
//   };
// Fields are data members, declared with engine::Field (engine/core/Field.h).
#include <tuple>

#include "engine/core/Field.h"

namespace script {

template <class T>
struct ValueType;

template <class T>
concept IsValueType = requires {
  ValueType<T>::kName;
  ValueType<T>::kFields;
};

}  // namespace script
