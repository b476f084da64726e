/*
 * Exposes saved component fields as script properties, turns C++ exceptions into Lua error
 * messages and helps binders with enumerations and Lua chunks. PutSavedField() picks a getter and
 * setter for the field's kind, and PushAccessors() wraps each in a closure whose upvalue names the
 * field and class. When a script uses the property, the accessor resolves the object and converts
 * the value either directly or through JSON. Exceptions on that path go to RaiseFromException(),
 * which leaves a message on the stack for the accessor to raise. Mistakes found while binding are
 * thrown to the C++ caller instead.
 */
#include "script/ClassBuilder.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

#include "script/LuaError.h"
#include "script/VmCore.h"

namespace script::detail {
namespace {

// Carries just the list of argument kinds, such as "(number, string)". Being a type of its own
// lets RaiseFromException() recognise it and add the member's name.
class NoOverloadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Describe(lua_State* L, int idx) {
  if (Box* b = ToBox(L, idx)) return b->cls->name;
  return luaL_typename(L, idx);
}

std::string CxxName(const std::type_info& type) {
  int status = 0;
  char* full = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && full ? full : type.name();
  std::free(full);
  return name;
}

// A saved field behind a property: the field, and the class whose objects carry it.
struct SavedFieldBlock : BlockHeader {
  // Held by pointer, so the field's description must outlive every machine that has an accessor
  // for it.
  const engine::FieldInfo* field;
  const ClassInfo* cls;
};

// PushAccessors() puts the block in upvalue 1; the closure keeps it alive.
SavedFieldBlock& SavedBlock(lua_State* L) {
  return *static_cast<SavedFieldBlock*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// The cast is unchecked: saved fields may be put just on classes that derive from Component.
engine::Component& SavedSelf(lua_State* L, const SavedFieldBlock& b) {
  return *static_cast<engine::Component*>(GetEngine(L, 1, b.cls, false));
}

template <class N>
int SavedGetter(lua_State* L) {
  SavedFieldBlock& b = SavedBlock(L);
  int n;
  try {
    N v{};
    b.field->load(SavedSelf(L, b), &v);
    n = Stack<N>::push(L, v);
  } catch (...) {
    n = RaiseFromException(L, b, 1);
  }
  // lua_error does not return, so it is called after the try block, when the local values and the
  // caught exception are already gone.
  if (n < 0) return lua_error(L);
  return n;
}

template <class N>
int SavedSetter(lua_State* L) {
  SavedFieldBlock& b = SavedBlock(L);
  int n = 0;
  try {
    // The object is resolved before the value is read, so a bad self is reported first when both
    // are wrong.
    engine::Component& self = SavedSelf(L, b);
    N v = Stack<N>::get(L, 2);
    try {
      // A refusal by the field is rethrown as an error about argument 2, which
      // RaiseFromException() words as a bad value for the property.
      b.field->store(self, &v);
    } catch (const std::runtime_error& e) {
      throw ArgError(2, e.what());  // a reference of the wrong class, a number out of range
    }
  } catch (...) {
    n = RaiseFromException(L, b, 1);
  }
  if (n < 0) return lua_error(L);
  return n;
}

// --- fields without a script type of their own: their saved form --------------------------------
//
// A list, a record, a keyframed curve or stored JSON reads as the table its saved form makes
// (what a prefab holds: arrays, objects, vectors as arrays), with each reference to another
// engine object as that object; a table of the same form sets it.

using json = nlohmann::json;
constexpr const char* kRefKey = "\x01ref";  // no saved field name starts with a control character

// Stands in for the usual reference form: each reference is written as an object holding its
// position in targets, the first as 0, the second as 1. Null targets take a position too, so
// PushForm() can look up each mark.
class FormWriter final : public engine::ReferenceWriter {
 public:
  void Write(const engine::Object* target, json& out) override {
    targets.push_back(const_cast<engine::Object*>(target));
    out = json::object({{kRefKey, targets.size() - 1}});
  }
  std::vector<engine::Object*> targets;
};

class FormReader final : public engine::ReferenceReader {
 public:
  engine::Object* Read(const json& in) override {
    // Anything without the mark, such as a number or null, reads as a null reference.
    if (!in.is_object() || !in.contains(kRefKey)) return nullptr;
    return targets.at(in.at(kRefKey).get<size_t>());
  }
  std::vector<engine::Object*> targets;
};

// Leaves exactly one value on the stack, which the recursive calls for arrays and objects rely on.
void PushForm(lua_State* L, const json& j, const FormWriter& refs) {
  switch (j.type()) {
    case json::value_t::boolean: lua_pushboolean(L, j.get<bool>()); return;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    // Script numbers are doubles, so integers beyond 2^53 may be rounded.
    case json::value_t::number_float: lua_pushnumber(L, j.get<double>()); return;
    case json::value_t::string: {
      const std::string& t = j.get_ref<const std::string&>();
      lua_pushlstring(L, t.data(), t.size());
      return;
    }
    case json::value_t::array: {
      lua_createtable(L, static_cast<int>(j.size()), 0);
      int i = 0;
      for (const json& e : j) {
        PushForm(L, e, refs);
        lua_rawseti(L, -2, ++i);
      }
      return;
    }
    case json::value_t::object: {
      // An object whose single key is the mark is a reference written by FormWriter; other objects
      // become tables.
      if (j.size() == 1 && j.contains(kRefKey)) {
        engine::Object* o = refs.targets.at(j.at(kRefKey).get<size_t>());
        // A null reference keeps its place in a list: an object that IsNull.
        if (o && !o->destroyed())
          PushEngine(L, o, ClassOf<engine::Object>());
        else
          PushNullEngine(L, ClassOf<engine::Object>());
        return;
      }
      lua_createtable(L, 0, static_cast<int>(j.size()));
      for (const auto& [k, v] : j.items()) {
        lua_pushlstring(L, k.data(), k.size());
        PushForm(L, v, refs);
        lua_rawset(L, -3);
      }
      return;
    }
    // JSON null becomes nil, and storing nil in a table leaves no entry: an object member that is
    // null is absent on the script side.
    default: lua_pushnil(L); return;
  }
}

// The saved form of the value at `idx`; `object` says what an empty table stands for.
json ReadForm(lua_State* L, int idx, FormReader& refs, bool object, int depth = 0) {
  // Stops a table that contains itself from recursing without end. Depth counts the enclosing
  // tables: a value inside 64 of them is still read, one inside 65 is refused.
  if (depth > 64) throw ArgError(2, "a table nested too deep");
  // A relative index such as -1 would point elsewhere once lua_next pushes its key and value.
  idx = AbsIndex(L, idx);
  switch (lua_type(L, idx)) {
    case LUA_TNIL: return nullptr;
    case LUA_TBOOLEAN: return lua_toboolean(L, idx) != 0;
    case LUA_TNUMBER: {
      const double n = lua_tonumber(L, idx);
      // Whole numbers below 2^53 in size are exact in a double and are stored as integers: 3
      // becomes the integer 3, while 3.5, infinities and NaN stay floating point.
      if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 9007199254740992.0) return static_cast<int64_t>(n);
      return n;
    }
    case LUA_TSTRING: {
      size_t len = 0;
      const char* t = lua_tolstring(L, idx, &len);
      return std::string(t, len);
    }
    case LUA_TUSERDATA: {
      Box* b = ToBox(L, idx);
      if (!b || b->kind != ClassKind::Engine) break;
      // A destroyed object gives null here but still takes its place, so the index in the mark
      // matches.
      refs.targets.push_back(static_cast<EngineBox*>(b)->get());
      return json::object({{kRefKey, refs.targets.size() - 1}});
    }
    case LUA_TTABLE: {
      // An array needs numeric keys throughout and as many of them as the length. {10, 20, 30} has
      // 3 keys and length 3; {10, nil, 30} has 2 keys and a length of 1 or 3, so it falls through
      // to the named form and is refused at its first key.
      const size_t n = lua_objlen(L, idx);
      size_t keys = 0;
      bool sequence = true;
      lua_pushnil(L);
      while (lua_next(L, idx) != 0) {
        ++keys;
        if (lua_type(L, -2) != LUA_TNUMBER) sequence = false;
        lua_pop(L, 1);
      }
      // The caller's choice applies to the outermost table; nested calls pass false, so an empty
      // table further down becomes an empty array.
      if (keys == 0) return object ? json::object() : json::array();
      if (sequence && keys == n) {
        json out = json::array();
        for (size_t i = 1; i <= n; ++i) {
          lua_rawgeti(L, idx, static_cast<int>(i));
          out.push_back(ReadForm(L, -1, refs, false, depth + 1));
          lua_pop(L, 1);
        }
        return out;
      }
      json out = json::object();
      lua_pushnil(L);
      while (lua_next(L, idx) != 0) {
        // Checked before lua_tostring, which would turn a number key into a string in place and
        // confuse lua_next.
        if (lua_type(L, -2) != LUA_TSTRING) {
          lua_pop(L, 2);
          throw ArgError(2, "a table with keys that are neither 1..n nor names");
        }
        out[lua_tostring(L, -2)] = ReadForm(L, -1, refs, false, depth + 1);
        lua_pop(L, 1);
      }
      return out;
    }
    default: break;
  }
  ThrowArgError(L, idx, "a value of the field's saved form");
}

int SavedFormGetter(lua_State* L) {
  SavedFieldBlock& b = SavedBlock(L);
  int n;
  try {
    json j;
    FormWriter refs;
    b.field->get(SavedSelf(L, b), j, refs);
    // The writer must still be alive here, since the marks in the JSON are positions in its target
    // list.
    PushForm(L, j, refs);
    n = 1;
  } catch (...) {
    n = RaiseFromException(L, b, 1);
  }
  if (n < 0) return lua_error(L);
  return n;
}

int SavedFormSetter(lua_State* L) {
  SavedFieldBlock& b = SavedBlock(L);
  int n = 0;
  try {
    engine::Component& self = SavedSelf(L, b);
    FormReader refs;
    // An empty table means a record without members for a Record field, and an empty array for the
    // other kinds.
    json j = ReadForm(L, 2, refs, b.field->kind == engine::FieldKind::Record);
    try {
      // While setting, the field resolves marks through refs. Every standard exception is caught,
      // not just runtime_error, because JSON errors and a bad index in at() are of other types.
      b.field->set(self, j, refs);
    } catch (const std::exception& e) {
      throw ArgError(2, e.what());
    }
  } catch (...) {
    n = RaiseFromException(L, b, 1);
  }
  if (n < 0) return lua_error(L);
  return n;
}

void PushAccessors(lua_State* L, const std::string& name, const engine::FieldInfo& f, const ClassInfo* cls, int getters,
                   int setters, lua_CFunction get, lua_CFunction set) {
  const std::pair<lua_CFunction, MemberKind> sides[] = {{get, MemberKind::Getter}, {set, MemberKind::Setter}};
  for (auto [fn, kind] : sides) {
    // Block and name share one allocation, so the text lives as long as the closure. A name of 11
    // characters adds 12 bytes, counting the terminator.
    void* ud = lua_newuserdata(L, sizeof(SavedFieldBlock) + name.size() + 1);
    char* text = static_cast<char*>(ud) + sizeof(SavedFieldBlock);
    std::memcpy(text, name.c_str(), name.size() + 1);
    // Lua frees this memory without calling a destructor, so the members added to the block must
    // stay plain pointers.
    new (ud) SavedFieldBlock{{text, kind, true}, &f, cls};
    lua_pushcclosure(L, fn, 1);
    // The closure is on top of the stack at this point, so getters and setters must be absolute
    // indices.
    SetRaw(L, kind == MemberKind::Getter ? getters : setters, f.name.c_str());
  }
}

template <class N>
void PushSavedAccessors(lua_State* L, const std::string& name, const engine::FieldInfo& f, const ClassInfo* cls,
                        int getters, int setters) {
  PushAccessors(L, name, f, cls, getters, setters, &SavedGetter<N>, &SavedSetter<N>);
}

}  // namespace

// Parameter 0 stands for the result; real parameters count from 1.
void ThrowUnseen(std::string_view member, int param, const ClassInfo* cls) {
  std::string what = param == 0 ? std::string("its result") : "parameter " + std::to_string(param);
  throw std::logic_error("binding " + std::string(member) + ": " + what + " is " + CxxName(*cls->type) +
                         ", a class scripts do not see (bind it, or leave the member out)");
}

void PutSavedField(lua_State* L, const ClassInfo* cls, const engine::FieldInfo& f, int getters, int setters) {
  // The name with the class in front serves messages; the accessor tables are keyed by the bare
  // field name.
  const std::string name = std::string(cls->name) + "." + f.name;
  using engine::FieldKind;
  // The type chosen for each kind must be the one the field's load and store work with, as they
  // are handed the address of such a value.
  switch (f.kind) {
    case FieldKind::Bool: return PushSavedAccessors<bool>(L, name, f, cls, getters, setters);
    case FieldKind::Int: return PushSavedAccessors<int64_t>(L, name, f, cls, getters, setters);
    case FieldKind::Float: return PushSavedAccessors<double>(L, name, f, cls, getters, setters);
    case FieldKind::String: return PushSavedAccessors<std::string>(L, name, f, cls, getters, setters);
    case FieldKind::Vector2: return PushSavedAccessors<engine::Vector2>(L, name, f, cls, getters, setters);
    case FieldKind::Vector3: return PushSavedAccessors<engine::Vector3>(L, name, f, cls, getters, setters);
    case FieldKind::Vector4: return PushSavedAccessors<engine::Vector4>(L, name, f, cls, getters, setters);
    case FieldKind::Quaternion: return PushSavedAccessors<engine::Quaternion>(L, name, f, cls, getters, setters);
    case FieldKind::Color: return PushSavedAccessors<engine::Color>(L, name, f, cls, getters, setters);
    case FieldKind::Reference: return PushSavedAccessors<engine::Object*>(L, name, f, cls, getters, setters);
    case FieldKind::Rect: return PushSavedAccessors<engine::Rect>(L, name, f, cls, getters, setters);
    case FieldKind::List:
    case FieldKind::Curve:
    case FieldKind::Record:
    case FieldKind::Json:
      // These kinds have no single C++ type to convert to, so they travel as JSON in both
      // directions.
      return PushAccessors(L, name, f, cls, getters, setters, &SavedFormGetter, &SavedFormSetter);
    case FieldKind::Matrix: break;
  }
  throw std::logic_error("binding " + name + ": a saved field of this kind has no script form; bind it by hand");
}

// Lists the kinds from stack slot first to the top: with first 2 and a stack of self, 5 and "a"
// the text is "(number, string)". No arguments give "()".
void ThrowNoOverload(lua_State* L, int first) {
  std::string kinds;
  for (int i = first, n = lua_gettop(L); i <= n; ++i) {
    if (!kinds.empty()) kinds += ", ";
    kinds += Describe(L, i);
  }
  throw NoOverloadError("(" + kinds + ")");
}

// Must be called from inside a catch block, because it rethrows the current exception to sort it
// by type. Leaves the message on the stack and returns -1, which tells the caller to raise it.
int RaiseFromException(lua_State* L, const BlockHeader& b, int first) {
  std::string msg;
  try {
    throw;
  } catch (const ArgError& e) {
    // The index is a stack slot and first is the slot counted as argument 1: slot 3 with first 2
    // is reported as #2. Slot 1 of a member is the object itself and gets its own wording.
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
    // Has to come before the std::exception handler, which would also match and drop the member's
    // name.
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
    // Copied before the stack is cut back, since the string belongs to Lua and may be collected
    // afterwards.
    std::string err = lua_tostring(L, -1);
    lua_settop(L, top);
    throw LuaError(err);
  }
  // The chunk receives these tables as its arguments in exactly this order, so changing it breaks
  // the bind scripts. Each lookup pushes a value, so record must be an absolute index.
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
  // The full name appears in the error for writes: enumeration Mode of class Light reports
  // "Light.Mode.x is read-only".
  lua_pushfstring(L, "%s.%s", lua_tostring(L, -1), name);
  lua_remove(L, -2);
  lua_createtable(L, 0, static_cast<int>(values.size()));
  for (const auto& [k, v] : values) {
    lua_pushnumber(L, v);
    lua_setfield(L, -2, k);
  }
  lua_call(L, 2, 1);  // makes a table: cannot fail but for memory
  // Stored as a static value, so scripts reach it through the class, and finalize passes it on to
  // derived classes that have no static member of that name.
  lua_setfield(L, vs, name);
  lua_settop(L, top);
}

}  // namespace script::detail
