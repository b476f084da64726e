#pragma once
// Conversion of C++ values to and from the Lua stack: Stack<T>::push, ::get and ::match.
//
// push returns the number of values pushed. get converts the value at an index or throws
// ArgError / DestroyedError (a bound function's trampoline turns these into script errors that
// name the function). match scores a value for overload choice: -1 no match, 0 exact, higher
// numbers weaker conversions (an integral number for a floating parameter, a number for a
// string, a fractional number for an integer parameter).
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <lua.hpp>

#include "engine/core/Object.h"
#include "script/Box.h"
#include "script/ClassInfo.h"
#include "script/ValueType.h"
#include "script/VmCore.h"
#include "script/bindings/MathTypes.h"

namespace script {

class LuaRef;
class FunctionRef;
class TableRef;
class Value;

// A value of the wrong kind was passed to a bound function.
class ArgError : public std::runtime_error {
 public:
  ArgError(int index, std::string detail) : std::runtime_error(detail), index_(index) {}
  int index() const { return index_; }

 private:
  int index_;
};

// An engine object passed to a bound function has been destroyed.
class DestroyedError : public std::runtime_error {
 public:
  DestroyedError(int index, const char* cls)
      : std::runtime_error(std::string(cls) + " has been destroyed"), index_(index), cls_(cls) {}
  int index() const { return index_; }
  const char* cls() const { return cls_; }

 private:
  int index_;
  const char* cls_;
};

template <class T>
struct Stack;  // no conversion for this type: bind it, or declare it a ValueType

namespace detail {

// Types with their own conversions, never treated as bound classes.
template <class T>
struct IsSpecial : std::false_type {};
template <class T, class A>
struct IsSpecial<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsSpecial<std::optional<T>> : std::true_type {};
template <class T>
struct IsSpecial<std::function<T>> : std::true_type {};
template <class T>
struct IsSpecial<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsSpecial<engine::Ref<T>> : std::true_type {};
template <class... T>
struct IsSpecial<std::tuple<T...>> : std::true_type {};
template <class C, class T, class A>
struct IsSpecial<std::basic_string<C, T, A>> : std::true_type {};
template <class C, class T>
struct IsSpecial<std::basic_string_view<C, T>> : std::true_type {};
template <>
struct IsSpecial<LuaRef> : std::true_type {};
template <>
struct IsSpecial<FunctionRef> : std::true_type {};
template <>
struct IsSpecial<TableRef> : std::true_type {};
template <>
struct IsSpecial<Value> : std::true_type {};

}  // namespace detail

// An argument left where it is on the stack, for a member that looks at its kind first and
// makes a Value (Value::FromStack) only when it needs one: a conversion that takes anything
// reads a number straight from the stack.
struct StackArg {
  lua_State* L;
  int index;
  bool IsNumber() const { return lua_type(L, index) == LUA_TNUMBER; }
  double Number() const { return lua_tonumber(L, index); }
};
namespace detail {
template <>
struct IsSpecial<StackArg> : std::true_type {};
}  // namespace detail

template <class T>
concept EngineClass = std::is_class_v<T> && std::is_base_of_v<engine::Object, T>;
template <class T>
concept PlainClass = std::is_class_v<T> && !EngineClass<T> && !IsValueType<T> &&
                     !detail::IsSpecial<T>::value;

namespace detail {

[[noreturn]] void ThrowArgError(lua_State* L, int idx, const char* expected);
[[noreturn]] void ThrowRangeError(lua_State* L, int idx, const char* type);
const char* ClassName(const ClassInfo* cls);
inline int AbsIndex(lua_State* L, int idx) {
  return (idx > 0 || idx <= LUA_REGISTRYINDEX) ? idx : lua_gettop(L) + idx + 1;
}

// Engine objects: the known userdata of the object, else a new one (NewEngineBox).
void NewEngineBox(lua_State* L, VmCore* core, engine::Object* obj, const ClassInfo* staticCls);
// A userdata of class `cls` that stands for no object: IsNull gives true, and using it fails as
// using a destroyed object does.
void PushNullEngine(lua_State* L, const ClassInfo* cls);
// Drops the userdata of objects destroyed since they were pushed (scripts may still hold them).
void SweepEngineObjects(lua_State* L, VmCore* core);
inline void PushEngine(lua_State* L, engine::Object* obj, const ClassInfo* staticCls) {
  if (!obj || obj->destroyed()) {
    lua_pushnil(L);
    return;
  }
  VmCore* core = CoreOf(L);
  uint32_t slot = obj->handleSlot();
  if (slot < core->engineObjects.size()) {
    const VmCore::EngineEntry& e = core->engineObjects[slot];
    if (e.generation == obj->handleGeneration() && e.ref != LUA_NOREF) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, e.ref);
      return;
    }
  }
  NewEngineBox(L, core, obj, staticCls);
}

// The engine object at `idx` if it is of class `cls` (or derived). Nil gives null when
// `nullable`, else an ArgError; a destroyed object gives null when `nullable`, else a
// DestroyedError.
inline engine::Object* GetEngine(lua_State* L, int idx, const ClassInfo* cls, bool nullable) {
  Box* b = ToBox(L, idx);
  if (b && b->kind == ClassKind::Engine && (b->cls == cls || b->cls->IsA(cls))) {
    if (engine::Object* o = static_cast<EngineBox*>(b)->get()) return o;
    if (nullable) return nullptr;
    throw DestroyedError(idx, b->cls->name);
  }
  if (nullable && lua_isnoneornil(L, idx)) return nullptr;
  ThrowArgError(L, idx, ClassName(cls));
}

int MatchObject(lua_State* L, int idx, const ClassInfo* cls, bool nullable);

// Plain objects.
void PushShared(lua_State* L, std::shared_ptr<void> owner, void* ptr, const ClassInfo* cls,
                const void* identity);
SharedBox* GetSharedBox(lua_State* L, int idx, const ClassInfo* cls, bool nullable);

// Value types: their metatable, and whether the value at idx carries it.
inline void PushClassMetatable(lua_State* L, const ClassInfo* cls) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, kSlotFirstClass + cls->id);
}
bool HasClassMetatable(lua_State* L, int idx, const ClassInfo* cls);
[[noreturn]] void ThrowUnbound(const ClassInfo* cls);

// A number, or a string Lua reads as one (as the C API's own checks do). One call when the
// value is a non-zero number.
inline lua_Number NumberOf(lua_State* L, int idx) {
  lua_Number n = lua_tonumber(L, idx);
  if (n == 0 && !lua_isnumber(L, idx)) ThrowArgError(L, idx, "number");
  return n;
}

}  // namespace detail

// --- primitives ------------------------------------------------------------------------------

template <>
struct Stack<bool> {
  static int push(lua_State* L, bool v) {
    lua_pushboolean(L, v);
    return 1;
  }
  static bool get(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TBOOLEAN) return lua_toboolean(L, idx) != 0;
    if (t == LUA_TNIL || t == LUA_TNONE) return false;
    detail::ThrowArgError(L, idx, "boolean");
  }
  static int match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN ? 0 : -1; }
};

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Stack<T> {
  static int push(lua_State* L, T v) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return 1;
  }
  // A fractional number is cut toward zero; one outside the type's range is an error.
  static T get(lua_State* L, int idx) {
    lua_Number n = std::trunc(detail::NumberOf(L, idx));
    // One past the largest value (exactly a power of two, also where `max` itself rounds).
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
    constexpr double lo = std::is_signed_v<T> ? -hi : 0.0;
    if (!(n >= lo && n < hi)) detail::ThrowRangeError(L, idx, "integer");
    return static_cast<T>(n);
  }
  // A number outside the type's range does not fit at all (a floating overload takes it).
  static int match(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TNUMBER) return -1;
    lua_Number n = lua_tonumber(L, idx);
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
    constexpr double lo = std::is_signed_v<T> ? -hi : 0.0;
    if (!(std::trunc(n) >= lo && std::trunc(n) < hi)) return -1;
    return n == std::floor(n) ? 0 : 2;
  }
};

template <class T>
  requires std::is_enum_v<T>
struct Stack<T> {
  using U = std::underlying_type_t<T>;
  static int push(lua_State* L, T v) { return Stack<U>::push(L, static_cast<U>(v)); }
  static T get(lua_State* L, int idx) { return static_cast<T>(Stack<U>::get(L, idx)); }
  static int match(lua_State* L, int idx) { return Stack<U>::match(L, idx); }
};

template <class T>
  requires std::is_floating_point_v<T>
struct Stack<T> {
  static int push(lua_State* L, T v) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return 1;
  }
  static T get(lua_State* L, int idx) { return static_cast<T>(detail::NumberOf(L, idx)); }
  static int match(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TNUMBER) return -1;
    lua_Number n = lua_tonumber(L, idx);
    return n == std::floor(n) ? 1 : 0;
  }
};

namespace detail {
// Strings and numbers (which Lua turns into text) as a view into the Lua string.
inline std::string_view ViewOf(lua_State* L, int idx) {
  size_t len = 0;
  const char* s = lua_tolstring(L, idx, &len);
  if (!s) ThrowArgError(L, idx, "string");
  return {s, len};
}
inline int MatchString(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  return t == LUA_TSTRING ? 0 : t == LUA_TNUMBER ? 3 : -1;
}
}  // namespace detail

template <>
struct Stack<std::string> {
  static int push(lua_State* L, const std::string& v) {
    lua_pushlstring(L, v.data(), v.size());
    return 1;
  }
  static std::string get(lua_State* L, int idx) { return std::string(detail::ViewOf(L, idx)); }
  static int match(lua_State* L, int idx) { return detail::MatchString(L, idx); }
};

// Valid while the Lua string stays on the stack (for the arguments of a bound call: the call).
template <>
struct Stack<std::string_view> {
  static int push(lua_State* L, std::string_view v) {
    lua_pushlstring(L, v.data(), v.size());
    return 1;
  }
  static std::string_view get(lua_State* L, int idx) { return detail::ViewOf(L, idx); }
  static int match(lua_State* L, int idx) { return detail::MatchString(L, idx); }
};

template <>
struct Stack<const char*> {
  static int push(lua_State* L, const char* v) {
    if (v)
      lua_pushstring(L, v);
    else
      lua_pushnil(L);
    return 1;
  }
  static const char* get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    return detail::ViewOf(L, idx).data();
  }
  static int match(lua_State* L, int idx) {
    return lua_isnoneornil(L, idx) ? 1 : detail::MatchString(L, idx);
  }
};

// Byte arrays cross as Lua strings.
template <>
struct Stack<std::vector<uint8_t>> {
  static int push(lua_State* L, const std::vector<uint8_t>& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    return 1;
  }
  static std::vector<uint8_t> get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TSTRING) detail::ThrowArgError(L, idx, "string");
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(s),
                                reinterpret_cast<const uint8_t*>(s) + len);
  }
  static int match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING ? 0 : -1; }
};

// The calling state itself; takes no argument slot.
template <>
struct Stack<lua_State*> {
  static constexpr int kSlots = 0;
  static lua_State* get(lua_State* L, int) { return L; }
  static int match(lua_State*, int) { return 0; }
};

template <class T>
constexpr int SlotsOf() {
  if constexpr (requires { Stack<T>::kSlots; })
    return Stack<T>::kSlots;
  else
    return 1;
}

// --- containers ------------------------------------------------------------------------------

// Native arrays and lists are Lua sequences (1-based), in both directions. A missing or
// destroyed engine object in an array is a null object (IsNull gives true), not nil: a hole
// would cut the sequence short.
template <class T, class A>
struct Stack<std::vector<T, A>> {
  static int push(lua_State* L, const std::vector<T, A>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    int i = 0;
    for (const auto& e : v) {
      if constexpr (std::is_pointer_v<T> && EngineClass<std::remove_cv_t<std::remove_pointer_t<T>>>) {
        if (!e || e->destroyed()) detail::PushNullEngine(L, ClassOf<std::remove_cv_t<std::remove_pointer_t<T>>>());
        else Stack<T>::push(L, e);
      } else {
        Stack<T>::push(L, e);
      }
      lua_rawseti(L, -2, ++i);
    }
    return 1;
  }
  static std::vector<T, A> get(lua_State* L, int idx) {
    idx = detail::AbsIndex(L, idx);
    if (lua_type(L, idx) != LUA_TTABLE) detail::ThrowArgError(L, idx, "table");
    size_t n = lua_objlen(L, idx);
    std::vector<T, A> out;
    out.reserve(n);
    for (size_t i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, static_cast<int>(i));
      try {
        out.push_back(Stack<T>::get(L, -1));
      } catch (const ArgError& e) {
        throw ArgError(idx, std::string("element ") + std::to_string(i) + ": " + e.what());
      } catch (const DestroyedError& e) {
        throw ArgError(idx, std::string("element ") + std::to_string(i) + ": " + e.what());
      }
      lua_pop(L, 1);
    }
    return out;
  }
  static int match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE ? 0 : -1; }
};

// Nil (or an absent argument) is the empty optional.
template <class T>
struct Stack<std::optional<T>> {
  static int push(lua_State* L, const std::optional<T>& v) {
    if (!v) {
      lua_pushnil(L);
      return 1;
    }
    return Stack<T>::push(L, *v);
  }
  static std::optional<T> get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    return Stack<T>::get(L, idx);
  }
  static int match(lua_State* L, int idx) {
    return lua_isnoneornil(L, idx) ? 0 : Stack<T>::match(L, idx);
  }
};

// Several results.
template <class... T>
struct Stack<std::tuple<T...>> {
  static int push(lua_State* L, const std::tuple<T...>& v) {
    return std::apply([L](const T&... e) { return (0 + ... + Stack<T>::push(L, e)); }, v);
  }
};

// --- engine objects --------------------------------------------------------------------------

// By reference (self and required arguments): nil or a destroyed object is an error.
template <EngineClass T>
struct Stack<T> {
  static int push(lua_State* L, const T& v) {
    detail::PushEngine(L, const_cast<T*>(&v), ClassOf<T>());
    return 1;
  }
  static T& get(lua_State* L, int idx) {
    return *static_cast<T*>(detail::GetEngine(L, idx, ClassOf<T>(), false));
  }
  static int match(lua_State* L, int idx) { return detail::MatchObject(L, idx, ClassOf<T>(), false); }
};

// By pointer: nil, and a destroyed object, are null.
template <class T>
  requires EngineClass<std::remove_const_t<T>>
struct Stack<T*> {
  using U = std::remove_const_t<T>;
  static int push(lua_State* L, T* v) {
    detail::PushEngine(L, const_cast<U*>(v), ClassOf<U>());
    return 1;
  }
  static T* get(lua_State* L, int idx) {
    return static_cast<U*>(detail::GetEngine(L, idx, ClassOf<U>(), true));
  }
  static int match(lua_State* L, int idx) { return detail::MatchObject(L, idx, ClassOf<U>(), true); }
};

template <class T>
struct Stack<engine::Ref<T>> {
  static int push(lua_State* L, const engine::Ref<T>& v) { return Stack<T*>::push(L, v.get()); }
  static engine::Ref<T> get(lua_State* L, int idx) { return engine::Ref<T>(Stack<T*>::get(L, idx)); }
  static int match(lua_State* L, int idx) { return Stack<T*>::match(L, idx); }
};

// --- plain objects ---------------------------------------------------------------------------

namespace detail {
template <class T>
const void* IdentityOf(T* p) {
  if constexpr (std::is_polymorphic_v<T>)
    return dynamic_cast<const void*>(p);
  else
    return p;
}
template <class T>
T* CastShared(SharedBox* b) {
  return static_cast<T*>(b->cls->CastTo(b->ptr, ClassOf<T>()));
}
}  // namespace detail

// The script holds a share of the object while its userdata lives.
template <class T>
  requires PlainClass<std::remove_const_t<T>>
struct Stack<std::shared_ptr<T>> {
  using U = std::remove_const_t<T>;
  static int push(lua_State* L, const std::shared_ptr<T>& v) {
    if (!v) {
      lua_pushnil(L);
      return 1;
    }
    U* p = const_cast<U*>(v.get());
    detail::PushShared(L, std::const_pointer_cast<U>(v), p, ClassOf<U>(), detail::IdentityOf(p));
    return 1;
  }
  static std::shared_ptr<T> get(lua_State* L, int idx) {
    detail::SharedBox* b = detail::GetSharedBox(L, idx, ClassOf<U>(), true);
    if (!b) return nullptr;
    return std::shared_ptr<T>(b->owner, detail::CastShared<U>(b));
  }
  static int match(lua_State* L, int idx) { return detail::MatchObject(L, idx, ClassOf<U>(), true); }
};

template <PlainClass T>
struct Stack<T> {
  static T& get(lua_State* L, int idx) {
    return *detail::CastShared<T>(detail::GetSharedBox(L, idx, ClassOf<T>(), false));
  }
  static int match(lua_State* L, int idx) { return detail::MatchObject(L, idx, ClassOf<T>(), false); }
};

template <class T>
  requires PlainClass<std::remove_const_t<T>>
struct Stack<T*> {
  using U = std::remove_const_t<T>;
  static T* get(lua_State* L, int idx) {
    detail::SharedBox* b = detail::GetSharedBox(L, idx, ClassOf<U>(), true);
    return b ? detail::CastShared<U>(b) : nullptr;
  }
  static int match(lua_State* L, int idx) { return detail::MatchObject(L, idx, ClassOf<U>(), true); }
};

// --- value types -----------------------------------------------------------------------------

template <IsValueType T>
struct Stack<T> {
  static int push(lua_State* L, const T& v) {
    constexpr int n = static_cast<int>(std::tuple_size_v<decltype(ValueType<T>::kFields)>);
    if (!ClassOf<T>()->bound()) detail::ThrowUnbound(ClassOf<T>());
    lua_createtable(L, 0, n);
    std::apply(
        [&](const auto&... f) {
          ((Stack<std::remove_cvref_t<decltype(v.*(f.get))>>::push(L, v.*(f.get)),
            lua_setfield(L, -2, f.name)),
           ...);
        },
        ValueType<T>::kFields);
    detail::PushClassMetatable(L, ClassOf<T>());
    lua_setmetatable(L, -2);
    return 1;
  }
  // Any table with the fields converts; missing fields keep their default. The fields are
  // read raw (no metamethod runs) and all at once.
  static T get(lua_State* L, int idx) {
    idx = detail::AbsIndex(L, idx);
    if (lua_type(L, idx) != LUA_TTABLE) detail::ThrowArgError(L, idx, ValueType<T>::kName);
    constexpr int n = static_cast<int>(std::tuple_size_v<decltype(ValueType<T>::kFields)>);
    T v{};
    std::apply([&](const auto&... f) { ((lua_pushstring(L, f.name), lua_rawget(L, idx)), ...); },
               ValueType<T>::kFields);
    detail::PopOnExit pop(L, n);
    int at = -n;
    std::apply([&](const auto&... f) { (ReadField(L, idx, at++, v.*(f.get)), ...); },
               ValueType<T>::kFields);
    return v;
  }
  static int match(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) return -1;
    return detail::HasClassMetatable(L, idx, ClassOf<T>()) ? 0 : 2;
  }

 private:
  template <class F>
  static void ReadField(lua_State* L, int table, int at, F& out) {
    if constexpr (std::is_arithmetic_v<F> && !std::is_same_v<F, bool>) {
      lua_Number x = lua_tonumber(L, at);
      if (x != 0 || lua_isnumber(L, at))
        out = static_cast<F>(x);
      else if (!lua_isnil(L, at))
        detail::ThrowArgError(L, table, ValueType<T>::kName);
    } else if (!lua_isnil(L, at)) {
      try {
        out = Stack<F>::get(L, at);
      } catch (const ArgError&) {
        detail::ThrowArgError(L, table, ValueType<T>::kName);
      }
    }
  }
};

// --- references and dynamic values (defined with their classes) ------------------------------

template <>
struct Stack<LuaRef> {
  static inline int push(lua_State* L, const LuaRef& v);  // defined with LuaRef
  static LuaRef get(lua_State* L, int idx);
  static int match(lua_State* L, int idx);
};
template <>
struct Stack<FunctionRef> {
  static inline int push(lua_State* L, const FunctionRef& v);  // defined with FunctionRef
  static FunctionRef get(lua_State* L, int idx);
  static int match(lua_State* L, int idx);
};
template <>
struct Stack<TableRef> {
  static inline int push(lua_State* L, const TableRef& v);  // defined with TableRef
  static TableRef get(lua_State* L, int idx);
  static int match(lua_State* L, int idx);
};
template <>
struct Stack<Value> {
  static inline int push(lua_State* L, const Value& v);  // defined with Value
  static Value get(lua_State* L, int idx);
  static int match(lua_State*, int) { return 4; }  // anything, as the last resort
};
template <>
struct Stack<StackArg> {
  static StackArg get(lua_State* L, int idx) { return {L, detail::AbsIndex(L, idx)}; }
  static int match(lua_State*, int) { return 4; }  // anything, as Value
};

// Pushes any convertible value.
template <class T>
int Push(lua_State* L, const T& v) {
  return Stack<std::remove_cvref_t<T>>::push(L, v);
}

}  // namespace script
