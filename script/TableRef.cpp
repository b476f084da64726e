/*
 * Reads and writes fields of a script table held through the registry. Each access opens a call
 * frame on the reference's machine, pushes a small C function, the table, the key and, for a
 * write, the value, then runs them as one protected call. With no machine behind the reference,
 * reads give an empty result but writes throw.
 */
#include "script/TableRef.h"

#include "script/LuaError.h"

namespace script {
namespace {

// Protected field access: metamethods may run script code, which may raise.
int GetField(lua_State* L) {
  // The table is argument 1 and the key is on top; the lookup swaps the key for the field's value.
  lua_gettable(L, 1);
  return 1;
}
int SetField(lua_State* L) {
  lua_settable(L, 1);
  return 0;
}

}  // namespace

TableRef::TableRef(lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TTABLE) static_cast<LuaRef&>(*this) = LuaRef(L, idx);
}

Value TableRef::Get(std::string_view key) const {
  detail::VmCore* core = cell_ ? cell_->core() : nullptr;
  if (!core) return Value();
  detail::CallFrame frame(core);
  lua_State* L = frame.L();
  lua_pushcfunction(L, &GetField);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
  lua_pushlstring(L, key.data(), key.size());
  detail::ProtectedCall(L, frame.handler(), 2, 1);
  return Value::FromStack(L, -1);
}

FunctionRef TableRef::GetFunction(std::string_view key) const {
  detail::VmCore* core = cell_ ? cell_->core() : nullptr;
  if (!core) return FunctionRef();
  detail::CallFrame frame(core);
  lua_State* L = frame.L();
  lua_pushcfunction(L, &GetField);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
  lua_pushlstring(L, key.data(), key.size());
  detail::ProtectedCall(L, frame.handler(), 2, 1);
  return FunctionRef(L, -1);
}

void TableRef::SetTop(std::string_view key, const std::function<void(lua_State*)>& pushValue) const {
  detail::VmCore* core = cell_ ? cell_->core() : nullptr;
  if (!core) {
    if (!cell_) throw LuaError("write to an empty script table reference");
    throw LuaError("write to a script table whose machine is closed");
  }
  detail::CallFrame frame(core);
  lua_State* L = frame.L();
  lua_pushcfunction(L, &SetField);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
  lua_pushlstring(L, key.data(), key.size());
  // Must push exactly one value, since the call below takes three arguments: table, key and value.
  pushValue(L);
  detail::ProtectedCall(L, frame.handler(), 3, 0);
}

TableRef Stack<TableRef>::get(lua_State* L, int idx) {
  if (!lua_isnoneornil(L, idx) && lua_type(L, idx) != LUA_TTABLE)
    detail::ThrowArgError(L, idx, "table");
  return TableRef(L, idx);
}
int Stack<TableRef>::match(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  // A table scores 0. Nil or a missing argument scores 1, as get turns it into an empty reference,
  // and anything else, which get refuses, scores -1.
  return t == LUA_TTABLE ? 0 : (t == LUA_TNIL || t == LUA_TNONE) ? 1 : -1;
}

}  // namespace script
