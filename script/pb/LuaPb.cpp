// The "pb" library of the Lua machine: protocol-buffers messages as Lua tables, by the types
// of descriptor sets the scripts load. Each machine has its own types, gone with it.
//
//   pb.load(bytes)            -> true | false, message     (a serialized FileDescriptorSet)
//   pb.encode(type, table)    -> bytes
//   pb.decode(type, bytes)    -> table
//   pb.type(name)             -> full name, "message" | "enum"   (nil when unknown)
//   pb.fields(name)           -> { {name=, number=, type=, label=, ...}, ... }   (nil when unknown)
//   pb.option("defaults", b)  -> decode fills absent fields with their defaults
#include <new>
#include <string>

#include <google/protobuf/descriptor.h>
#include <lua.hpp>

#include "script/pb/PbDecoder.h"
#include "script/pb/PbEncoder.h"
#include "script/pb/PbSchema.h"

namespace {

namespace gp = google::protobuf;
using script::pb::PbError;
using script::pb::PbSchema;

// Implements a Lua library that turns tables into protocol-buffers bytes and back, using types
// loaded at run time. One state object, holding the schema and the encode buffer, lives in a Lua
// userdata that every library function carries as its first upvalue. Scripts load descriptors
// first; encode and decode then look up the message type and run the conversion under a guard that
// turns C++ exceptions into Lua errors.
struct PbState {
  PbSchema schema;
  script::pb::PbEncoder::Buffer buffer;  // reused by every encode
};

// Works only inside the closures made by luaopen_pb, which carry the state as upvalue 1. Collect
// has no upvalues and takes the userdata as its argument.
PbState& State(lua_State* L) { return *static_cast<PbState*>(lua_touserdata(L, lua_upvalueindex(1))); }

int Collect(lua_State* L) {
  // Only the destructor runs here; Lua owns the memory and frees it itself.
  static_cast<PbState*>(lua_touserdata(L, 1))->~PbState();
  return 0;
}

// The length comes from Lua, so zero bytes inside the data survive. The view points into the Lua
// string and is valid only while that string stays referenced, here by the argument slot.
std::string_view CheckBytes(lua_State* L, int arg) {
  size_t n = 0;
  const char* s = luaL_checklstring(L, arg, &n);
  return {s, n};
}

// Runs `body`; a PbError or an allocation failure becomes a Lua error "pb.<what> TYPE: PATH: MESSAGE".
// The error is raised after every C++ object of the body is gone.
template <class Body>
int Guarded(lua_State* L, const char* what, std::string_view type, Body body) {
  {
    std::string error;
    try {
      return body();
    } catch (const PbError& e) {
      error = e.path().empty() ? std::string(e.what()) : e.path() + ": " + e.what();
    } catch (const std::bad_alloc&) {
      error = "out of memory";
    }
    // Built while the exception's text is still held, then copied into a Lua string so that
    // nothing of C++ has to outlive this block.
    std::string text = std::string("pb.") + what + " " + std::string(type) + ": " + error;
    lua_pushlstring(L, text.data(), text.size());
  }
  // lua_error does not return and may jump past destructors, hence the call outside the block that
  // owns the strings.
  return lua_error(L);
}

const script::pb::MessageInfo& CheckMessage(lua_State* L, const char* what, std::string_view name) {
  const script::pb::MessageInfo* m = State(L).schema.Message(name);
  if (!m) {
    // The view need not end in a zero byte, so the name is pushed as a Lua string to give the %s
    // format a terminated one.
    lua_pushlstring(L, name.data(), name.size());
    luaL_error(L, "pb.%s: unknown message type '%s'", what, lua_tostring(L, -1));
  }
  return *m;
}

int Load(lua_State* L) {
  std::string_view bytes = CheckBytes(L, 1);
  bool ok;
  {
    std::string error;
    ok = State(L).schema.Load(bytes, error);
    // Copied to the Lua stack before the C++ string goes out of scope.
    if (!ok) lua_pushlstring(L, error.data(), error.size());
  }
  if (ok) {
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushboolean(L, 0);
  // The message is already on the stack, so false is moved beneath it to return false, message in
  // that order.
  lua_insert(L, -2);
  return 2;
}

int Encode(lua_State* L) {
  std::string_view name = CheckBytes(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  const script::pb::MessageInfo& m = CheckMessage(L, "encode", name);
  return Guarded(L, "encode", m.fullName, [&] {
    PbState& s = State(L);
    // Cleared at the start because an encode that threw leaves its partial output in the shared
    // buffer.
    s.buffer.Clear();
    // Puts the shared table of field names on the stack; its index goes to the encoder.
    lua_pushvalue(L, lua_upvalueindex(2));
    script::pb::PbEncoder(s.schema, L, lua_gettop(L), s.buffer).Encode(m, 2);
    // Lua takes its own copy of the bytes, so the buffer can be trimmed and reused afterwards.
    lua_pushlstring(L, s.buffer.data(), s.buffer.size());
    s.buffer.Trim();
    return 1;
  });
}

int Decode(lua_State* L) {
  std::string_view name = CheckBytes(L, 1);
  std::string_view bytes = CheckBytes(L, 2);
  const script::pb::MessageInfo& m = CheckMessage(L, "decode", name);
  return Guarded(L, "decode", m.fullName, [&] {
    lua_pushvalue(L, lua_upvalueindex(2));
    script::pb::PbDecoder(State(L).schema, L, lua_gettop(L)).Decode(m, bytes);
    // Returns the top of the stack, where the decoder must leave the finished table.
    return 1;
  });
}

int Type(lua_State* L) {
  std::string_view name = CheckBytes(L, 1);
  PbSchema& schema = State(L).schema;
  // Messages are tried before enums, and an unknown name yields nil instead of an error.
  if (const script::pb::MessageInfo* m = schema.Message(name)) {
    lua_pushlstring(L, m->fullName.data(), m->fullName.size());
    lua_pushliteral(L, "message");
    return 2;
  }
  if (const gp::EnumDescriptor* e = schema.Enum(name)) {
    lua_pushlstring(L, e->full_name().data(), e->full_name().size());
    lua_pushliteral(L, "enum");
    return 2;
  }
  lua_pushnil(L);
  return 1;
}

void SetString(lua_State* L, const char* key, const std::string& value) {
  lua_pushlstring(L, value.data(), value.size());
  lua_setfield(L, -2, key);
}

int Fields(lua_State* L) {
  std::string_view name = CheckBytes(L, 1);
  PbSchema& schema = State(L).schema;
  if (const script::pb::MessageInfo* m = schema.Message(name)) {
    lua_createtable(L, static_cast<int>(m->fields.size()), 0);
    int i = 0;
    for (const script::pb::FieldInfo& f : m->fields) {
      const gp::FieldDescriptor* fd = f.fd;
      lua_createtable(L, 0, 6);
      SetString(L, "name", f.name);
      lua_pushnumber(L, f.number);
      lua_setfield(L, -2, "number");
      // A map field is reported as type "map" with label "repeated", whatever its descriptor type
      // is.
      SetString(L, "type", f.map ? std::string("map") : std::string(fd->type_name()));
      SetString(L, "label", f.map || f.repeated ? std::string("repeated")
                            : fd->is_required() ? std::string("required")
                                                : std::string("optional"));
      if (f.messageType) SetString(L, "type_name", f.messageType->full_name());
      if (f.enumType) SetString(L, "type_name", f.enumType->full_name());
      if (f.oneof >= 0) SetString(L, "oneof", fd->containing_oneof()->name());
      if (f.packed) {
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, "packed");
      }
      // Pre-incremented, so the list starts at 1 as Lua expects and follows the schema's field
      // order.
      lua_rawseti(L, -2, ++i);
    }
    return 1;
  }
  if (const gp::EnumDescriptor* e = schema.Enum(name)) {
    lua_createtable(L, e->value_count(), 0);
    for (int i = 0; i < e->value_count(); ++i) {
      lua_createtable(L, 0, 2);
      SetString(L, "name", e->value(i)->name());
      lua_pushnumber(L, e->value(i)->number());
      lua_setfield(L, -2, "number");
      lua_rawseti(L, -2, i + 1);
    }
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

int Option(lua_State* L) {
  std::string_view name = CheckBytes(L, 1);
  if (name != "defaults") return luaL_error(L, "pb.option: unknown option '%s'", lua_tostring(L, 1));
  // Demands a real boolean: nil or 1 raises an error here instead of being read by Lua's truth
  // rules.
  luaL_checktype(L, 2, LUA_TBOOLEAN);
  State(L).schema.defaults = lua_toboolean(L, 2) != 0;
  return 0;
}

}  // namespace

extern "C" int luaopen_pb(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"load", Load}, {"encode", Encode}, {"decode", Decode}, {"type", Type},
      {"fields", Fields}, {"option", Option}, {nullptr, nullptr},
  };
  lua_createtable(L, 0, 6);
  void* memory = lua_newuserdata(L, sizeof(PbState));
  // Constructed before the metatable is attached, so __gc can never run on raw memory.
  new (memory) PbState();
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, Collect);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  // From here the library table sits at state - 1, the userdata at state and the name table at
  // state + 1; the loop relies on these positions.
  const int state = lua_gettop(L);
  lua_newtable(L);  // the field names as Lua strings
  for (const luaL_Reg* r = kFunctions; r->name; ++r) {
    lua_pushvalue(L, state);
    lua_pushvalue(L, state + 1);
    // Each closure takes both values as upvalues, which keeps the state alive as long as any
    // library function is reachable.
    lua_pushcclosure(L, r->func, 2);
    lua_setfield(L, state - 1, r->name);
  }
  // Drops the name table and the userdata, leaving the library table as the result.
  lua_pop(L, 2);
  return 1;
}
