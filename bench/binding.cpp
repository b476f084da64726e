// Cost of the script binding against hand-written Lua C API code doing the same work, measured
// in the same run. Each line: "name: ours X ns, limit Y ns, ratio Z (target <= T)".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include <lua.hpp>

#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Vector3.h"
#include "script/ClassBuilder.h"
#include "script/LuaState.h"
#include "bench/Compare.h"

namespace benchbind {

struct BenchUtil {
  // With the default rounding mode, nearbyint sends ties to the even neighbour: 0.5 gives 0, 1.5
  // gives 2, 2.5 gives 2.
  static int Int(double x) { return static_cast<int>(std::nearbyint(x)); }
  static engine::Vector3 Make(float x, float y, float z) { return {x, y, z}; }
};

// The measured class has only the members bound below, as the hand-written counterpart: its
// C++ base is not registered, so scripts see no base class and no inherited members.
class BenchObject : public engine::Object {
 public:
  using engine::Object::Object;
};

class BenchTransform : public BenchObject {
 public:
  BenchTransform() : BenchObject("bench") {}
  engine::Vector3 localPosition() const { return position_; }
  void set_localPosition(const engine::Vector3& v) { position_ = v; }

 private:
  engine::Vector3 position_{1, 2, 3};
};

HOSTWERK_OBJECT(BenchTransform, BenchObject);

}  // namespace benchbind

using benchbind::BenchTransform;
using benchbind::BenchUtil;

// Int is bound twice, once as a template argument and once as a function pointer passed at run
// time, so main can time both routes against the same RawInt. Make returns a Vector3 by value,
// which main sets against UdVecNew.
HOSTWERK_BIND_AS(benchbind::BenchUtil, "BenchUtil") {
  cls.method<&BenchUtil::Int>("Int").method("IntByUpvalue", &BenchUtil::Int).method("Make", &BenchUtil::Make);
}

HOSTWERK_WRAP(benchbind::BenchTransform) {
  cls.property("localPosition", &BenchTransform::localPosition, &BenchTransform::set_localPosition);
}

namespace {

// --- the hand-written counterparts ---------------------------------------------------------------

int RawInt(lua_State* L) {
  double x = luaL_checknumber(L, 1);
  lua_pushnumber(L, static_cast<int>(std::nearbyint(x)));
  return 1;
}

// The conversions scripts call, written by hand for a number argument: half to even, with the
// range check; two decimals for a float.
template <class I>
int RawRound(lua_State* L) {
  const double r = std::nearbyint(luaL_checknumber(L, 1));
  // One past the largest I, exact as a double for both widths used here. For int32_t it is
  // 2147483648; for int64_t the maximum already rounds up to 2^63 and adding 1 leaves it there.
  // Testing r <= max instead would let 2^63 through to an overflowing cast.
  constexpr double hi = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;
  // The lower bound is inclusive because -hi is exactly the smallest I. The negated form also
  // refuses NaN, for which both comparisons are false. For int32_t, 2147483647.5 rounds to
  // 2147483648 and raises the error, while -2147483648.5 rounds to -2147483648 and passes.
  if (!(r >= -hi && r < hi)) return luaL_error(L, "out of range");
  lua_pushnumber(L, static_cast<lua_Number>(static_cast<I>(r)));
  return 1;
}
int RawFloat(lua_State* L) {
  // Narrowing to float first means the rounding below starts from the value a float can hold, not
  // from the script's double.
  const double d = static_cast<float>(luaL_checknumber(L, 1));
  // Two decimals, ties to even: 0.125 becomes 12.5, then 12, then 0.12, while 0.375 becomes 37.5,
  // then 38, then 0.38. Floats of 1e16 and above have no fraction to round, so they go out as they
  // are, and so do infinities and NaN, which fail the comparison.
  lua_pushnumber(L, std::fabs(d) < 1e16 ? static_cast<float>(std::nearbyint(d * 100.0) / 100.0) : d);
  return 1;
}

// The userdata block holds only a borrowed pointer. No __gc is set for it, so collecting the box
// leaves the transform alone, and the transform has to outlive every script access through the
// box.
struct RawBox {
  BenchTransform* t;
};
// Registry reference to the Vector3 metatable, filled in by main. It must be set before a script
// first reads rawTransform.localPosition; until then RawPushVector3 would fetch nil and hand out a
// table without a metatable.
int rawVectorMeta = LUA_NOREF;

void RawPushVector3(lua_State* L, const engine::Vector3& v) {
  // Room for three named fields is reserved up front, so the table does not have to grow while
  // they are set.
  lua_createtable(L, 0, 3);
  lua_pushnumber(L, v.x);
  lua_setfield(L, -2, "x");
  lua_pushnumber(L, v.y);
  lua_setfield(L, -2, "y");
  lua_pushnumber(L, v.z);
  lua_setfield(L, -2, "z");
  lua_rawgeti(L, LUA_REGISTRYINDEX, rawVectorMeta);
  lua_setmetatable(L, -2);
}

int RawIndex(lua_State* L) {
  // Raises a Lua error unless argument 1 carries the metatable registered as "RawTransform", so
  // the cast only sees blocks made by MakeRawTransform.
  auto* b = static_cast<RawBox*>(luaL_checkudata(L, 1, "RawTransform"));
  const char* k = luaL_checkstring(L, 2);
  if (std::strcmp(k, "localPosition") == 0) {
    RawPushVector3(L, b->t->localPosition());
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

int RawNewIndex(lua_State* L) {
  auto* b = static_cast<RawBox*>(luaL_checkudata(L, 1, "RawTransform"));
  const char* k = luaL_checkstring(L, 2);
  if (std::strcmp(k, "localPosition") != 0) return luaL_error(L, "no member %s", k);
  // Only the kind of value is checked. A table lacking x, y or z still passes, and lua_tonumber
  // turns the missing field into 0.
  luaL_checktype(L, 3, LUA_TTABLE);
  engine::Vector3 v;
  lua_getfield(L, 3, "x");
  lua_getfield(L, 3, "y");
  lua_getfield(L, 3, "z");
  // The three fields were pushed in order, so x lies deepest at -3 and z on top at -1.
  v.x = static_cast<float>(lua_tonumber(L, -3));
  v.y = static_cast<float>(lua_tonumber(L, -2));
  v.z = static_cast<float>(lua_tonumber(L, -1));
  lua_pop(L, 3);
  b->t->set_localPosition(v);
  return 0;
}

void MakeRawTransform(lua_State* L, BenchTransform* t) {
  auto* b = static_cast<RawBox*>(lua_newuserdata(L, sizeof(RawBox)));
  b->t = t;
  // True only when the metatable is first created, so the handlers are installed once. Either way
  // the metatable ends on top of the new userdata, which is what lua_setmetatable below relies on;
  // the userdata stays on the stack for the caller.
  if (luaL_newmetatable(L, "RawTransform")) {
    lua_pushcfunction(L, &RawIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &RawNewIndex);
    lua_setfield(L, -2, "__newindex");
  }
  lua_setmetatable(L, -2);
}

// A full userdata vector, to compare with the table form the binding uses for value types.
struct UdVec {
  float x, y, z;
};
int UdIndex(lua_State* L) {
  auto* v = static_cast<UdVec*>(luaL_checkudata(L, 1, "UdVec"));
  const char* k = luaL_checkstring(L, 2);
  // Only the first character is tested, and any key not starting with x or y reads z.
  lua_pushnumber(L, k[0] == 'x' ? v->x : k[0] == 'y' ? v->y : v->z);
  return 1;
}
void PushUdVec(lua_State* L, float x, float y, float z) {
  auto* v = static_cast<UdVec*>(lua_newuserdata(L, sizeof(UdVec)));
  *v = {x, y, z};
  // OpenUdVec must have run before this, or the lookup pushes nil and the vector gets no
  // metatable.
  luaL_getmetatable(L, "UdVec");
  lua_setmetatable(L, -2);
}
// Both operands must be UdVec, so adding a plain number raises an error. The sum is a new userdata
// and the operands stay unchanged.
int UdAdd(lua_State* L) {
  auto* a = static_cast<UdVec*>(luaL_checkudata(L, 1, "UdVec"));
  auto* b = static_cast<UdVec*>(luaL_checkudata(L, 2, "UdVec"));
  PushUdVec(L, a->x + b->x, a->y + b->y, a->z + b->z);
  return 1;
}
int UdNew(lua_State* L) {
  // Absent or nil arguments count as 0, so UdVecNew(1) gives (1, 0, 0).
  PushUdVec(L, static_cast<float>(luaL_optnumber(L, 1, 0)), static_cast<float>(luaL_optnumber(L, 2, 0)),
            static_cast<float>(luaL_optnumber(L, 3, 0)));
  return 1;
}
void OpenUdVec(lua_State* L) {
  luaL_newmetatable(L, "UdVec");
  lua_pushcfunction(L, &UdIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &UdAdd);
  lua_setfield(L, -2, "__add");
  // Popping drops only the stack slot; the registry keeps the metatable under its name.
  lua_pop(L, 1);
  lua_pushcfunction(L, &UdNew);
  lua_setglobal(L, "UdVecNew");
}

}  // namespace

int main() {
  script::LuaState vm;
  lua_State* L = vm.L();

  // Native to script: the per-frame "Update" of a script table, called with the table.
  vm.DoString("behaviour = { n = 0 } function behaviour.Update(self) self.n = self.n + 1 end");
  script::TableRef table = vm.GetTable("behaviour");
  script::FunctionRef update = table.GetFunction("Update");
  lua_getglobal(L, "behaviour");
  lua_getfield(L, -1, "Update");
  // luaL_ref pops the top value, so the function has to be taken first and the table beneath it
  // second.
  int rawFn = luaL_ref(L, LUA_REGISTRYINDEX);
  int rawTable = luaL_ref(L, LUA_REGISTRYINDEX);
  Compare(
      "native to script: table:Update(table)",
      [&](long n) {
        for (long i = 0; i < n; ++i) update.Invoke(table);
      },
      [&](long n) {
        for (long i = 0; i < n; ++i) {
          lua_rawgeti(L, LUA_REGISTRYINDEX, rawFn);
          lua_rawgeti(L, LUA_REGISTRYINDEX, rawTable);
          // One argument and no results: the call consumes both pushed values, so the stack stays
          // level over the loop.
          if (lua_pcall(L, 1, 0, 0) != 0) std::exit(1);
        }
      },
      2000000, 1.15);

  // Script to native: a static call.
  lua_newtable(L);
  lua_pushcfunction(L, &RawInt);
  lua_setfield(L, -2, "Int");
  lua_setglobal(L, "RawUtil");
  lua_getglobal(L, "RawUtil");
  lua_pushcfunction(L, &RawRound<int32_t>);
  lua_setfield(L, -2, "RoundInt");
  lua_pushcfunction(L, &RawRound<int64_t>);
  lua_setfield(L, -2, "RoundLong");
  lua_pushcfunction(L, &RawFloat);
  lua_setfield(L, -2, "Float");
  lua_pop(L, 1);
  // The members scripts call, as they call them.
  Compare("script to native: Util.Int(x) with a number",
          LuaLoop(L, "local s = 0 for i = 1, n do s = s + Util.Int(i * 0.5) end return s"),
          LuaLoop(L, "local s = 0 for i = 1, n do s = s + RawUtil.RoundInt(i * 0.5) end return s"), 5000000, 1.5);
  Compare("script to native: Util.Long(x) with a number",
          LuaLoop(L, "local s = 0 for i = 1, n do s = s + Util.Long(i * 0.5) end return s"),
          LuaLoop(L, "local s = 0 for i = 1, n do s = s + RawUtil.RoundLong(i * 0.5) end return s"), 5000000, 1.5);
  // Steps of 0.125 give inputs with a third decimal, such as 0.125 and 0.375, so the two-decimal
  // rounding has real work to do.
  Compare("script to native: Util.Float(x) with a number",
          LuaLoop(L, "local s = 0 for i = 1, n do s = s + Util.Float(i * 0.125) end return s"),
          LuaLoop(L, "local s = 0 for i = 1, n do s = s + RawUtil.Float(i * 0.125) end return s"), 5000000, 1.5);

  Compare("script to native: static call of a stand-in bound by template argument",
          LuaLoop(L, "local s = 0 for i = 1, n do s = s + BenchUtil.Int(i * 0.5) end return s"),
          LuaLoop(L, "local s = 0 for i = 1, n do s = s + RawUtil.Int(i * 0.5) end return s"), 5000000,
          1.5);

  // The hand-written side is the same RawUtil.Int as in the comparison before, so the two results
  // differ in how our function is bound.
  Compare("script to native: static call, callable in an upvalue",
          LuaLoop(L, "local s = 0 for i = 1, n do s = s + BenchUtil.IntByUpvalue(i * 0.5) end return s"),
          LuaLoop(L, "local s = 0 for i = 1, n do s = s + RawUtil.Int(i * 0.5) end return s"), 5000000,
          1.5);

  // Script to native: a Vector3 property of an engine object, read and written.
  BenchTransform transform;
  vm.SetGlobal("transform", &transform);
  script::detail::PushClassMetatable(L, script::ClassOf<engine::Vector3>());
  // Both sides now give their vectors the same metatable. This has to come before the property
  // read below, which reaches RawPushVector3.
  rawVectorMeta = luaL_ref(L, LUA_REGISTRYINDEX);
  // Wraps the same C++ object as the global transform, so both loops read and write one position.
  MakeRawTransform(L, &transform);
  lua_setglobal(L, "rawTransform");
  Compare("script to native: property read transform.localPosition",
          LuaLoop(L, "local t = transform for i = 1, n do local p = t.localPosition end"),
          LuaLoop(L, "local t = rawTransform for i = 1, n do local p = t.localPosition end"), 3000000,
          1.5);
  // The vector is built once before the loop, leaving its creation out of the per-write cost.
  Compare("script to native: property write transform.localPosition = v",
          LuaLoop(L, "local t, v = transform, Vector3.New(1, 2, 3) for i = 1, n do t.localPosition = v end"),
          LuaLoop(L, "local t, v = rawTransform, Vector3.New(1, 2, 3) for i = 1, n do t.localPosition = v end"),
          3000000, 1.5);

  // Pushing an engine object the machine already knows.
  script::Push(L, &transform);
  // Keeps the pushed value alive in the registry, so the hand-written loop needs just one lookup
  // by reference.
  int rawObject = luaL_ref(L, LUA_REGISTRYINDEX);
  Compare(
      "push of a known engine object",
      [&](long n) {
        for (long i = 0; i < n; ++i) {
          script::Push(L, &transform);
          lua_pop(L, 1);
        }
      },
      [&](long n) {
        for (long i = 0; i < n; ++i) {
          lua_rawgeti(L, LUA_REGISTRYINDEX, rawObject);
          lua_pop(L, 1);
        }
      },
      20000000, 2.0);

  // Why value types are tables: scripts read their fields and do their arithmetic at table
  // speed, against a full userdata with native metamethods.
  OpenUdVec(L);
  // On the userdata side each of the three reads per pass goes through UdIndex, with its type
  // check and key test.
  Compare("value type fields: table (ours) vs userdata",
          LuaLoop(L, "local v, s = Vector3.New(1, 2, 3), 0 for i = 1, n do s = s + v.x + v.y + v.z end return s"),
          LuaLoop(L, "local v, s = UdVecNew(1, 2, 3), 0 for i = 1, n do s = s + v.x + v.y + v.z end return s"),
          3000000, 0);
  // Each pass replaces a with a new value, so allocation and garbage collection are part of the
  // cost. After n passes a.x is 1 + n.
  Compare("value type addition: table (ours) vs userdata",
          LuaLoop(L, "local a, b = Vector3.New(1, 2, 3), Vector3.New(1, 1, 1) for i = 1, n do a = a + b end return a.x"),
          LuaLoop(L, "local a, b = UdVecNew(1, 2, 3), UdVecNew(1, 1, 1) for i = 1, n do a = a + b end return a.x"),
          3000000, 0);
  Compare("value type made by native code: table (ours) vs userdata",
          LuaLoop(L, "for i = 1, n do local p = BenchUtil.Make(1, 2, 3) end"),
          LuaLoop(L, "for i = 1, n do local p = UdVecNew(1, 2, 3) end"), 3000000, 0);
  return 0;
}
