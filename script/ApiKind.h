/*
 * Turns a C++ type into its script kind text at compile-time dispatch: the primary template picks
 * plain values and classes by a chain of tests, while the specialisations handle pointers and
 * containers by asking for the inner type's kind and adding "?" or "[]". Callers enter through
 * ApiKindName, which strips references and const first. Class names come from ClassOf when Name
 * runs, so the text depends on what is registered by then.
 */
#pragma once
// The kind of a C++ parameter or result as scripts see it, for the script API reference:
// "integer", "number", "string", "boolean", a class name, "T[]", "T?", "function", "table",
// "any". Names of classes are read when the reference is made, after every class registered.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <lua.hpp>

#include "engine/core/Object.h"
#include "script/ClassInfo.h"

namespace script {

// Declarations are enough, as these types are only compared, never used by value.
class LuaRef;
class FunctionRef;
class TableRef;
class Value;
struct StackArg;

namespace detail {

inline std::string ClassKindName(const ClassInfo* c) { return c && c->name ? c->name : "userdata"; }

template <class T>
struct ApiKind {
  static std::string Name() {
    using U = std::remove_cvref_t<T>;
    // bool has to come before the integral test, which it would also pass.
    if constexpr (std::is_same_v<U, bool>)
      return "boolean";
    else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>)
      return "integer";
    else if constexpr (std::is_floating_point_v<U>)
      return "number";
    else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view> ||
                       std::is_same_v<U, const char*> || std::is_same_v<U, std::vector<uint8_t>>)
      return "string";  // byte arrays travel as strings
    else if constexpr (std::is_same_v<U, FunctionRef>)
      return "function";
    else if constexpr (std::is_same_v<U, TableRef>)
      return "table";
    else if constexpr (std::is_same_v<U, Value> || std::is_same_v<U, LuaRef> || std::is_same_v<U, StackArg>)
      return "any";
    else if constexpr (std::is_class_v<U>)
      return ClassKindName(ClassOf<U>());
    else
      return "any";
  }
};
// A class pointer may be null, hence "?": const Foo* gives Foo's kind plus "?". A char pointer is
// plain "string", and lua_State* or a pointer to a non-class is "any".
template <class T>
struct ApiKind<T*> {
  static std::string Name() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, char>)
      return "string";
    else if constexpr (std::is_class_v<U> && !std::is_same_v<U, lua_State>)
      return ApiKind<U>::Name() + "?";
    else
      return "any";
  }
};
template <class T>
struct ApiKind<std::shared_ptr<T>> {
  static std::string Name() { return ApiKind<std::remove_cv_t<T>>::Name() + "?"; }
};
template <class T>
struct ApiKind<engine::Ref<T>> {
  static std::string Name() { return ApiKind<std::remove_cv_t<T>>::Name() + "?"; }
};
template <class T>
struct ApiKind<std::optional<T>> {
  static std::string Name() {
    std::string inner = ApiKind<T>::Name();
    // Avoids a doubled mark: an optional shared_ptr already ends in "?" and stays as it is, while
    // optional<int> becomes "integer?".
    return inner.back() == '?' ? inner : inner + "?";
  }
};
// Nests by recursion: a vector of vectors of int gives "integer[][]".
template <class T, class A>
struct ApiKind<std::vector<T, A>> {
  static std::string Name() {
    if constexpr (std::is_same_v<T, Value>)
      return "any[]";
    else
      return ApiKind<T>::Name() + "[]";
  }
};
// Without this full specialisation a byte array would match the vector form above and read
// "integer[]".
template <>
struct ApiKind<std::vector<uint8_t>> {
  static std::string Name() { return "string"; }
};
template <class R, class... A>
struct ApiKind<std::function<R(A...)>> {
  static std::string Name() { return "function"; }
};
template <class... T>
struct ApiKind<std::tuple<T...>> {
  static std::string Name() {
    // Kinds are joined in order, so tuple<int, std::string> gives "integer, string"; an empty
    // tuple gives an empty string.
    std::string out;
    ((out += (out.empty() ? "" : ", ") + ApiKind<T>::Name()), ...);
    return out;
  }
};

// The specialisations match bare types only. Unstripped, const std::vector<int>& would fall to the
// primary template and be named as a class instead of "integer[]".
template <class T>
std::string ApiKindName() {
  return ApiKind<std::remove_cvref_t<T>>::Name();
}

}  // namespace detail
}  // namespace script
