#include "script/ClassBuilder.h"

#include <cxxabi.h>

#include "script/LuaError.h"
#include "script/VmCore.h"

namespace script::detail {
namespace {

class NoOverloadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Describe(lua_State* L, int idx) {
  if (Box* b = ToBox(L, idx)) return b->cls->name;
  return luaL_typename(L, idx);
}

}  // namespace

void ThrowNoOverload(lua_State* L, int first) {
  std::string kinds;
  for (int i = first, n = lua_gettop(L); i <= n; ++i) {
    if (!kinds.empty()) kinds += ", ";
    kinds += Describe(L, i);
  }
  throw NoOverloadError("(" + kinds + ")");
}

int RaiseFromException(lua_State* L, const BlockHeader& b, int first) {
  std::string msg;
  try {
    throw;
  } catch (const ArgError& e) {
    if (b.member && e.index() == 1)
      msg = std::string("calling '") + b.name + "' on bad self (" + e.what() + ")";
    else if (b.kind == MemberKind::Setter)
      msg = std::string("bad value for '") + b.name + "' (" + e.what() + ")";
    else
      msg = "bad argument #" + std::to_string(e.index() - first + 1) + " to '" + b.name + "' (" +
            e.what() + ")";
  } catch (const DestroyedError& e) {
    if (b.member && e.index() == 1)
      msg = std::string(b.name) + ": attempt to use a destroyed " + e.cls();
    else
      msg = "bad argument #" + std::to_string(e.index() - first + 1) + " to '" + b.name +
            "' (the " + e.cls() + " has been destroyed)";
  } catch (const NoOverloadError& e) {
    msg = std::string("no overload of '") + b.name + "' takes " + e.what();
  } catch (const std::exception& e) {
    msg = e.what();
  } catch (...) {
    // A Lua error unwinding through us is a foreign exception: let it go on.
    if (!abi::__cxa_current_exception_type()) throw;
    msg = std::string("unknown C++ exception in '") + b.name + "'";
  }
  lua_pushlstring(L, msg.data(), msg.size());
  return -1;
}

void RunBindScript(lua_State* L, std::string_view code, const char* cls, int record) {
  int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, kSlotTraceback);
  std::string chunk = std::string("=bind:") + cls;
  if (luaL_loadbuffer(L, code.data(), code.size(), chunk.c_str()) != 0) {
    std::string err = lua_tostring(L, -1);
    lua_settop(L, top);
    throw LuaError(err);
  }
  for (const char* k : {"statics", "vi", "gi", "si", "mt", "gs"}) lua_getfield(L, record, k);
  try {
    ProtectedCall(L, top + 1, 6, 0);
  } catch (...) {
    lua_settop(L, top);
    throw;
  }
  lua_settop(L, top);
}

void MakeEnumeration(lua_State* L, int record, const char* name,
                     std::initializer_list<std::pair<const char*, double>> values) {
  int top = lua_gettop(L);
  lua_getfield(L, record, "vs");
  const int vs = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, kSlotHelpers);
  lua_getfield(L, -1, "readonly");
  lua_getfield(L, record, "name");
  lua_pushfstring(L, "%s.%s", lua_tostring(L, -1), name);
  lua_remove(L, -2);
  lua_createtable(L, 0, static_cast<int>(values.size()));
  for (const auto& [k, v] : values) {
    lua_pushnumber(L, v);
    lua_setfield(L, -2, k);
  }
  lua_call(L, 2, 1);  // makes a table: cannot fail but for memory
  lua_setfield(L, vs, name);
  lua_settop(L, top);
}

}  // namespace script::detail
