/*
 * Keeps the process-wide list of classes bound to scripts and builds them inside each new machine.
 * Register() fills the list; the first BindAll() then gives engine classes their names and bases
 * from the type registry. For each machine BindAll() makes one Lua record per class, lets the
 * binders fill the records, links them to their bases and hands them all to the Lua helper
 * finalize. That step copies inherited members down and installs the lookup functions, so members
 * have to be in the records before it runs.
 */
#include "script/Binding.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/core/ProcessState.h"
#include "engine/core/TypeRegistry.h"
#include "script/Box.h"
#include "script/LuaError.h"
#include "script/VmCore.h"

namespace script {
namespace detail {

namespace {
// Joins two draws into 64 bits. A result of zero is replaced, so zero-filled userdata cannot match
// the magic that ToBox() compares.
uint64_t DrawMagic() {
  std::random_device rd;
  uint64_t m = (static_cast<uint64_t>(rd()) << 32) ^ rd();
  return m ? m : 0x9e3779b97f4a7c15ull;
}
}  // namespace
const uint64_t kBoxMagic = DrawMagic();

namespace {

// The script side of the binding: member lookup and the read-only rules. Written in Lua so
// that the JIT compiles a method lookup into the caller's trace; a getter is called only for a
// property.
constexpr const char kHelpers[] = R"LUA(
local H = ...
local error, tostring, rawset, rawget, pairs, ipairs, type, setmetatable, next =
      error, tostring, rawset, rawget, pairs, ipairs, type, setmetatable, next

local function index(values, getters)
  return function(self, k)
    local v = values[k]
    if v ~= nil then return v end
    local g = getters[k]
    if g ~= nil then return g(self) end
    return nil
  end
end

local function newindex(cname, values, getters, setters, strict)
  return function(self, k, v)
    local s = setters[k]
    if s ~= nil then s(self, v) return end
    if values[k] ~= nil or getters[k] ~= nil then
      error(cname .. "." .. tostring(k) .. " is read-only", 2)
    end
    if strict then error(cname .. " has no member '" .. tostring(k) .. "'", 2) end
    rawset(self, k, v)
  end
end

function H.readonly(fullname, values)
  return setmetatable({}, {
    __index = values,
    __newindex = function(_, k) error(fullname .. "." .. tostring(k) .. " is read-only", 2) end,
  })
end

local sides = { { "vi", "gi", "si" }, { "vs", "gs", "ss" } }
local keep = { __index = true, __newindex = true, __gc = true }

function H.finalize(records)
  local done = {}
  local function flatten(c)
    if done[c] then return end
    done[c] = true
    local b = c.base
    if not b then return end
    flatten(b)
    for _, side in ipairs(sides) do
      local own = {}
      for _, f in ipairs(side) do for k in pairs(c[f]) do own[k] = true end end
      if side[1] == "vs" then for k in pairs(c.statics) do own[k] = true end end
      for _, f in ipairs(side) do
        local dst = c[f]
        for k, x in pairs(b[f]) do if not own[k] then dst[k] = x end end
      end
    end
    for k, f in pairs(b.statics) do
      if type(f) == "function" and k ~= "New" and rawget(c.statics, k) == nil
         and c.vs[k] == nil and c.gs[k] == nil then
        rawset(c.statics, k, f)
      end
    end
    for k, x in pairs(b.mt) do
      if not keep[k] and rawget(c.mt, k) == nil then c.mt[k] = x end
    end
  end
  for _, c in pairs(records) do flatten(c) end
  for _, c in pairs(records) do
    local mt = c.mt
    if c.kind == "value" and next(c.gi) == nil then
      mt.__index = c.vi
    else
      mt.__index = index(c.vi, c.gi)
    end
    mt.__newindex = newindex(c.name, c.vi, c.gi, c.si, c.kind ~= "value")
    setmetatable(c.statics, {
      __index = index(c.vs, c.gs),
      __newindex = newindex(c.name, c.vs, c.gs, c.ss, false),
    })
  end
end
)LUA";

const char* KindName(ClassKind k) {
  switch (k) {
    case ClassKind::Engine: return "engine";
    case ClassKind::Value: return "value";
    case ClassKind::Plain: break;
  }
  return "plain";
}

// Local to the function so that a registration running during static initialization finds the map
// already constructed, whichever .cpp comes first.
std::unordered_map<std::type_index, ClassInfo*>& ByType() {
  static std::unordered_map<std::type_index, ClassInfo*> m;
  return m;
}

// A class's id is its position here, so entries must not be removed or reordered.
std::vector<ClassInfo*>& ById() {
  static std::vector<ClassInfo*> v;
  return v;
}

int BoxToString(lua_State* L) {
  Box* b = ToBox(L, 1);
  if (!b) {
    lua_pushstring(L, "?");
    return 1;
  }
  if (b->kind == ClassKind::Engine) {
    engine::Object* o = static_cast<EngineBox*>(b)->get();
    if (o)
      lua_pushfstring(L, "%s (%s)", o->name().c_str(), b->cls->name);
    else
      lua_pushfstring(L, "%s (destroyed)", b->cls->name);
  } else {
    lua_pushfstring(L, "%s: %p", b->cls->name, lua_topointer(L, 1));
  }
  return 1;
}

// Releases the script's share. Safe to run twice (a script can reach __gc through debug).
int BoxGc(lua_State* L) {
  Box* b = ToBox(L, 1);
  if (b && b->kind == ClassKind::Plain) {
    auto* s = static_cast<SharedBox*>(b);
    // Lua frees the userdata's memory without running C++ destructors, so the share has to be
    // dropped by hand. A second run resets an owner that is already empty, which does nothing.
    s->ptr = nullptr;
    s->owner.reset();
  }
  return 0;
}

// True for nil, for a missing argument and for an engine object that has been destroyed. Plain
// objects and ordinary Lua values give false.
int IsNull(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    lua_pushboolean(L, 1);
    return 1;
  }
  Box* b = ToBox(L, 1);
  bool null = b && b->kind == ClassKind::Engine && !static_cast<EngineBox*>(b)->get();
  lua_pushboolean(L, null);
  return 1;
}

// Engine classes take their script name and base from the engine's type registry: the base
// is the nearest registered ancestor that scripts see. Done once, when the first machine is
// made (every registration has run by then).
void ResolveEngineClasses() {
  for (ClassInfo* cls : ById()) {
    if (cls->kind != ClassKind::Engine) continue;
    const engine::TypeInfo* info = engine::TypeRegistry::Of(*cls->type);
    if (!info) {
      int status = 0;
      // When demangling fails, the raw type name goes into the message instead; free() accepts the
      // null that is left then.
      char* full = abi::__cxa_demangle(cls->type->name(), nullptr, nullptr, &status);
      std::string name = status == 0 && full ? full : cls->type->name();
      std::free(full);
      throw std::logic_error(name + " is bound to scripts but not registered in the engine's type registry "
                                    "(HOSTWERK_COMPONENT or HOSTWERK_OBJECT in its .cpp)");
    }
    // Replaces the name given to Register(). The pointer refers to the registry's own string, so
    // that entry must stay in place as long as the class is used.
    cls->name = info->name.c_str();
    cls->base = nullptr;
    // Unbound ancestors are stepped over: if C derives from B and B from A, and just A is bound, C
    // gets A as its base. With no bound ancestor the base stays null.
    for (const engine::TypeInfo* b = info->base; b && !cls->base; b = b->base) {
      auto it = ByType().find(std::type_index(*b->type));
      if (it != ByType().end()) cls->base = it->second;
    }
  }
}

}  // namespace

// Runs the helper chunk with the table in kSlotHelpers as its argument; the chunk adds readonly
// and finalize to it. That table and the traceback handler must already be in the registry.
void LoadHelpers(lua_State* L) {
  int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, kSlotTraceback);
  if (luaL_loadbuffer(L, kHelpers, sizeof(kHelpers) - 1, "=binding") != 0)
    throw LuaError(lua_tostring(L, -1));
  lua_rawgeti(L, LUA_REGISTRYINDEX, kSlotHelpers);
  ProtectedCall(L, top + 1, 1, 0);
  lua_settop(L, top);
}

}  // namespace detail

std::vector<Binding::Binder>& Binding::Binders() {
  static std::vector<Binder> b;
  return b;
}

bool Binding::Register(ClassInfo* cls, const char* name, ClassKind kind, Runner run, void (*fn)(),
                       Visibility visibility) {
  // Outside the first-time branch on purpose: one TestOnly binder marks the whole class, even when
  // an earlier binder registered it as visible everywhere.
  if (visibility == Visibility::TestOnly) cls->testOnly = true;
  if (!cls->bound()) {
    cls->name = name;
    cls->kind = kind;
    cls->id = static_cast<int>(detail::ById().size());
    detail::ById().push_back(cls);
    detail::ByType()[std::type_index(*cls->type)] = cls;
  }
  Binders().push_back({cls, run, fn});
  return true;
}

const std::vector<ClassInfo*>& Binding::Classes() { return detail::ById(); }

namespace {
bool testKit = false;
const engine::ProcessState::Reset kResetTestKit(engine::ProcessState::kSettings, [] { testKit = false; });
}  // namespace

void Binding::SetTestKit(bool on) { testKit = on; }
bool Binding::TestKit() { return testKit; }

bool Binding::MadeIn(lua_State* L, const ClassInfo* cls) {
  if (!cls->bound()) return false;
  if (!cls->testOnly) return true;
  // Looks for the metatable BindAll() stored in this machine and not at the test kit switch, which
  // may have changed since the machine was made.
  lua_rawgeti(L, LUA_REGISTRYINDEX, detail::kSlotFirstClass + cls->id);
  const bool made = lua_istable(L, -1);
  lua_pop(L, 1);
  return made;
}

const ClassInfo* Binding::FindByType(const std::type_info& type) {
  auto it = detail::ByType().find(std::type_index(type));
  return it == detail::ByType().end() ? nullptr : it->second;
}

const ClassInfo* Binding::FindByName(std::string_view name) {
  // Goes in id order, so of two classes with the same name the one registered first is found.
  for (const ClassInfo* c : detail::ById())
    if (c->name && name == c->name) return c;
  return nullptr;
}

void Binding::BindAll(lua_State* L) {
  using namespace detail;
  static std::once_flag resolved;
  // If resolving throws, the flag stays unset and the next BindAll() tries again.
  std::call_once(resolved, &ResolveEngineClasses);
  int top = lua_gettop(L);
  LoadHelpers(L);
  lua_newtable(L);
  const int records = lua_gettop(L);
  static const char* const kTables[] = {"vs", "gs", "ss", "vi", "gi", "si"};
  // Read once, so that the three passes below agree on which classes this machine has.
  const bool withTestKit = testKit;
  auto made = [&](const ClassInfo* cls) { return withTestKit || !cls->testOnly; };

  for (ClassInfo* cls : Classes()) {
    if (!made(cls)) continue;
    lua_newtable(L);
    const int rec = lua_gettop(L);
    lua_pushstring(L, cls->name);
    lua_setfield(L, rec, "name");
    lua_pushstring(L, KindName(cls->kind));
    lua_setfield(L, rec, "kind");

    lua_newtable(L);
    // The same table becomes the global and the record's statics: what a binder or finalize puts
    // into it is what scripts see under the class name.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_GLOBALSINDEX, cls->name);
    lua_setfield(L, rec, "statics");
    // First letter: plain values, getters, setters. Second letter: s for members reached through
    // the class, i for members reached through an object.
    for (const char* t : kTables) {
      lua_newtable(L);
      lua_setfield(L, rec, t);
    }

    lua_newtable(L);
    const int mt = lua_gettop(L);
    if (cls->kind != ClassKind::Value) {
      lua_pushcfunction(L, &BoxToString);
      lua_setfield(L, mt, "__tostring");
    }
    // Plain boxes own a shared_ptr and need a finalizer; engine boxes hold their object weakly and
    // have nothing to release.
    if (cls->kind == ClassKind::Plain) {
      lua_pushcfunction(L, &BoxGc);
      lua_setfield(L, mt, "__gc");
    }
    lua_pushvalue(L, mt);
    lua_rawseti(L, LUA_REGISTRYINDEX, kSlotFirstClass + cls->id);
    lua_setfield(L, rec, "mt");

    // Lua arrays start at 1, so class id 0 sits at index 1. Classes left out leave gaps, which is
    // why finalize walks the records with pairs.
    lua_rawseti(L, records, cls->id + 1);
  }

  // Binders of one class all receive the same record, so their members add up.
  for (const Binder& b : Binders()) {
    if (!made(b.cls)) continue;
    lua_rawgeti(L, records, b.cls->id + 1);
    b.run(L, lua_gettop(L), b.fn);
    lua_pop(L, 1);
  }

  for (ClassInfo* cls : Classes()) {
    if (!made(cls)) continue;
    // A base left out of this machine passes its own base on: the class keeps what it can see.
    const ClassInfo* base = cls->base;
    while (base && base->bound() && !made(base)) base = base->base;
    if (!base || !base->bound()) continue;
    lua_rawgeti(L, records, cls->id + 1);
    lua_rawgeti(L, records, base->id + 1);
    lua_setfield(L, -2, "base");
    lua_pop(L, 1);
  }

  lua_pushcfunction(L, &IsNull);
  lua_setfield(L, LUA_GLOBALSINDEX, "IsNull");

  // finalize handles a base before the classes derived from it. A member a class defines itself
  // hides the base's entries of that name in all three tables of its side: a class with just a
  // getter for x does not inherit the base's setter, and x stays read-only there.
  lua_rawgeti(L, LUA_REGISTRYINDEX, kSlotTraceback);
  const int handler = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, kSlotHelpers);
  lua_getfield(L, -1, "finalize");
  // Drops the helper table, leaving the function directly below its one argument as the call
  // expects.
  lua_remove(L, -2);
  lua_pushvalue(L, records);
  ProtectedCall(L, handler, 1, 0);
  lua_settop(L, top);
}

}  // namespace script
