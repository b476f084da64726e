/*
 * Carries calls between native code and script functions in both directions. Call pushes the
 * referenced function and its arguments, makes a protected call and copies the results out as
 * Values; the throw helpers report an unusable reference or a bad result as a LuaError. For the
 * other direction, PushNativeFunction keeps a std::function in a userdata that is the upvalue of a
 * C closure, and NativeFnCall unwraps it on each call.
 */
#include "script/FunctionRef.h"

#include "script/ClassBuilder.h"

namespace script {

FunctionRef::FunctionRef(lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TFUNCTION) static_cast<LuaRef&>(*this) = LuaRef(L, idx);
}

// A missing cell is ruled out before its ref is read; a ref that is still set leaves a closed
// machine as the cause.
void FunctionRef::ThrowInvalid() const {
  if (!cell_) throw LuaError("call of an empty script function reference");
  if (cell_->ref == LUA_NOREF) throw LuaError("call of a released script function reference");
  throw LuaError("call of a script function whose machine is closed");
}

void FunctionRef::ThrowBadResult(const std::exception& e) {
  throw LuaError(std::string("bad result of a script function (") + e.what() + ")");
}

std::vector<Value> FunctionRef::Call(std::span<const Value> args) const {
  detail::VmCore* core = Core();
  detail::CallFrame frame(core);
  lua_State* L = frame.L();
  lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
  for (const Value& v : args) v.Push(L);
  detail::ProtectedCall(L, frame.handler(), static_cast<int>(args.size()), LUA_MULTRET);
  std::vector<Value> out;
  int top = lua_gettop(L);
  // A handler with its own slot sits just below the results: handler 5 and top 7 give results 6
  // and 7.
  int first = frame.handler() == 1 ? frame.base() + 1 : frame.handler() + 1;
  out.reserve(static_cast<size_t>(top - first + 1));
  for (int i = first; i <= top; ++i) out.push_back(Value::FromStack(L, i));
  return out;
}

namespace detail {
namespace {

struct NativeFn {
  std::function<int(lua_State*)> f;
  bool alive;
};

int NativeFnCall(lua_State* L) {
  auto* n = static_cast<NativeFn*>(lua_touserdata(L, lua_upvalueindex(1)));
  static const BlockHeader kHeader{"native callback", MemberKind::Method, false};
  int r;
  try {
    if (!n->alive) throw std::runtime_error("native callback already released");
    r = n->f(L);
  } catch (...) {
    r = RaiseFromException(L, kHeader, 1);
  }
  // Raised after the catch block has ended, because lua_error does not return.
  if (r < 0) return lua_error(L);
  return r;
}

// Safe to run twice (a script can reach the upvalue's __gc through debug).
int NativeFnGc(lua_State* L) {
  auto* n = static_cast<NativeFn*>(lua_touserdata(L, 1));
  if (n && n->alive) {
    n->alive = false;
    n->f.~function();
  }
  return 0;
}

}  // namespace

void PushNativeFunction(lua_State* L, std::function<int(lua_State*)> f) {
  auto* n = static_cast<NativeFn*>(lua_newuserdata(L, sizeof(NativeFn)));
  new (n) NativeFn{std::move(f), true};
  lua_rawgeti(L, LUA_REGISTRYINDEX, kSlotNativeFnMeta);
  // The slot holds false until first use; later callbacks share the metatable made here.
  if (lua_isnil(L, -1) || lua_isboolean(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, &NativeFnGc);
    lua_setfield(L, -2, "__gc");
    lua_pushvalue(L, -1);
    lua_rawseti(L, LUA_REGISTRYINDEX, kSlotNativeFnMeta);
  }
  lua_setmetatable(L, -2);
  lua_pushcclosure(L, &NativeFnCall, 1);
}

}  // namespace detail

FunctionRef Stack<FunctionRef>::get(lua_State* L, int idx) {
  if (!lua_isnoneornil(L, idx) && lua_type(L, idx) != LUA_TFUNCTION)
    detail::ThrowArgError(L, idx, "function");
  return FunctionRef(L, idx);
}
int Stack<FunctionRef>::match(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  return t == LUA_TFUNCTION ? 0 : (t == LUA_TNIL || t == LUA_TNONE) ? 1 : -1;
}

}  // namespace script
