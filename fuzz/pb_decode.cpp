// pb.decode of hostile bytes, in a Lua machine with a schema of every field kind, recursion,
// maps, oneofs and groups. The first byte picks the message type and the defaults option.
// Decoding either fails with a script error or gives a table; a decoded table encodes, and
// that encoding decodes and encodes to itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <lua.hpp>


namespace {

const char* kProto = R"(
syntax = "proto3";
package f;
enum Color { RED = 0; GREEN = 1; }
message Node {
  int32 i32 = 1; int64 i64 = 2; uint32 u32 = 3; uint64 u64 = 4; sint32 s32 = 5; sint64 s64 = 6;
  fixed32 f32 = 7; fixed64 f64 = 8; sfixed32 sf32 = 9; sfixed64 sf64 = 10; float fl = 11;
  double db = 12; bool b = 13; string s = 14; bytes by = 15; Color color = 16;
  Node child = 17; repeated Node kids = 18; repeated int32 packed = 19;
  repeated sint64 unpacked = 20 [packed = false]; map<string, Node> named = 21;
  map<int64, int32> counts = 22; map<bool, Color> flags = 23;
  oneof pick { string text = 24; Node other = 25; }
  optional int32 maybe = 26; repeated float fs = 27; repeated Color colors = 28;
}
)";

const char* kOldProto = R"(
syntax = "proto2";
package g;
message Old {
  optional int32 a = 1 [default = 7];
  repeated int32 p = 2 [packed = true];
  optional group G = 3 { optional int32 x = 4; optional Old deeper = 5; }
  enum E { A = 1; B = 2; }
  optional E e = 6 [default = B];
  repeated string names = 7;
}
)";

const char* kCheck = R"(
local pb = require "pb"
return function(schema, type, bytes, defaults)
  assert(pb.load(schema))
  pb.option("defaults", defaults)
  local ok, t = pcall(pb.decode, type, bytes)
  if not ok then return true end
  local once = pb.encode(type, t)
  local twice = pb.encode(type, pb.decode(type, once))
  return once == twice
end
)";

void Add(google::protobuf::FileDescriptorSet& set, const char* name, const char* text) {
  google::protobuf::io::ArrayInputStream in(text, static_cast<int>(std::string(text).size()));
  google::protobuf::io::Tokenizer tokens(&in, nullptr);
  google::protobuf::compiler::Parser parser;
  google::protobuf::FileDescriptorProto* file = set.add_file();
  if (!parser.Parse(&tokens, file)) std::abort();
  file->set_name(name);
}

// The schema, compiled once.
const std::string& Schema() {
  static const std::string bytes = [] {
    google::protobuf::FileDescriptorSet set;
    Add(set, "f.proto", kProto);
    Add(set, "g.proto", kOldProto);
    return set.SerializeAsString();
  }();
  return bytes;
}

}  // namespace

extern "C" int luaopen_pb(lua_State* L);

// A fresh machine for each input, closed before the input ends: LuaJIT keeps its references in
// tagged values the leak checker cannot follow, so a machine kept alive between inputs would
// look like a leak.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& schema = Schema();
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  lua_pushcfunction(L, luaopen_pb);
  lua_call(L, 0, 1);
  lua_setfield(L, -2, "pb");
  lua_pop(L, 2);
  if (luaL_loadstring(L, kCheck) != 0 || lua_pcall(L, 0, 1, 0) != 0) std::abort();
  lua_pushlstring(L, schema.data(), schema.size());
  lua_pushstring(L, data[0] & 1 ? "g.Old" : "f.Node");
  lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
  lua_pushboolean(L, data[0] & 2);
  if (lua_pcall(L, 4, 1, 0) != 0 || !lua_toboolean(L, -1)) std::abort();
  lua_close(L);
  return 0;
}
