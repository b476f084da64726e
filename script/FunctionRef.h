#pragma once
// A reference to a script function: call it with arguments, get its results. A Lua error in
// the call becomes a LuaError carrying the Lua traceback. Calling an empty reference, a
// released one or one whose machine is closed throws LuaError; releasing such a one does nothing.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "script/LuaError.h"
#include "script/LuaRef.h"
#include "script/Stack.h"
#include "script/Value.h"

namespace script {

class FunctionRef : public LuaRef {
 public:
  FunctionRef() = default;
  // References the function at `idx`; any other value makes an empty reference.
  FunctionRef(lua_State* L, int idx);

  // Calls with a list of arguments; returns every result.
  std::vector<Value> Call(std::span<const Value> args = {}) const;
  std::vector<Value> Call(std::initializer_list<Value> args) const {
    return Call(std::span<const Value>(args.begin(), args.size()));
  }

  // Calls with typed arguments; converts the first result to R (nothing for void).
  template <class R = void, class... A>
  R Invoke(const A&... args) const;

 private:
  detail::VmCore* Core() const {
    detail::VmCore* core = cell_ ? cell_->core() : nullptr;
    if (!core) ThrowInvalid();
    return core;
  }
  [[noreturn]] void ThrowInvalid() const;
  [[noreturn]] static void ThrowBadResult(const std::exception& e);
};

// The hot path (a component calling its script table every frame): no stack query. The
// outermost call uses the handler in slot 1 (see CallFrame); a nested one pushes its own below
// the function and names it relative to the top.
template <class R, class... A>
R FunctionRef::Invoke(const A&... args) const {
  detail::VmCore* core = Core();
  lua_State* L = core->L;
  const int extra = core->depth != 0 ? 1 : 0;
  if (extra) lua_rawgeti(L, LUA_REGISTRYINDEX, detail::kSlotTraceback);
  detail::NestedCall call(core, extra);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
  int nargs = 0;
  try {
    ((nargs += script::Push(L, args)), ...);
  } catch (...) {
    lua_pop(L, nargs + 1);
    throw;
  }
  const int handler = extra ? -(nargs + 2) : 1;
  if constexpr (std::is_void_v<R>) {
    detail::ProtectedCall(L, handler, nargs, 0);
  } else {
    detail::ProtectedCall(L, handler, nargs, 1);
    detail::PopOnExit result(L, 1);
    try {
      return Stack<std::remove_cvref_t<R>>::get(L, -1);
    } catch (const ArgError& e) {
      ThrowBadResult(e);
    } catch (const DestroyedError& e) {
      ThrowBadResult(e);
    }
  }
}

namespace detail {
template <class R, class... A>
struct CallbackTarget {
  FunctionRef fn;
  R operator()(A... a) const { return fn.template Invoke<R>(a...); }
};
// Pushes a native callable as a script function.
void PushNativeFunction(lua_State* L, std::function<int(lua_State*)> f);
}  // namespace detail

// A script function where a native callback is expected: the callback keeps a reference to the
// function and releases it when the last copy of the std::function is dropped. Nil is an empty
// std::function.
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  static int push(lua_State* L, const std::function<R(A...)>& f) {
    if (!f) {
      lua_pushnil(L);
      return 1;
    }
    detail::PushNativeFunction(L, [f](lua_State* S) -> int {
      constexpr int n = static_cast<int>(sizeof...(A));
      return [&]<size_t... I>(std::index_sequence<I...>) -> int {
        if constexpr (std::is_void_v<R>) {
          f(Stack<std::remove_cvref_t<A>>::get(S, static_cast<int>(I) + 1)...);
          return 0;
        } else {
          return Push(S, f(Stack<std::remove_cvref_t<A>>::get(S, static_cast<int>(I) + 1)...));
        }
      }(std::make_index_sequence<n>{});
    });
    return 1;
  }
  static std::function<R(A...)> get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    if (lua_type(L, idx) != LUA_TFUNCTION) detail::ThrowArgError(L, idx, "function");
    return detail::CallbackTarget<R, A...>{FunctionRef(L, idx)};
  }
  static int match(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TFUNCTION ? 0 : (t == LUA_TNIL || t == LUA_TNONE) ? 1 : -1;
  }
};

inline int Stack<FunctionRef>::push(lua_State* L, const FunctionRef& v) {
  v.Push(L);
  return 1;
}

}  // namespace script
