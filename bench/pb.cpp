// pb.encode and pb.decode of a typical game message from Lua, against the protocol-buffers
// runtime serializing and parsing the same message in C++ (a dynamic message of the same
// descriptors: the schema is known at run time on both sides), measured in the same run.
#include <cstdio>
#include <memory>
#include <string>

#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/text_format.h>
#include <lua.hpp>

#include "bench/Compare.h"
#include "script/LuaState.h"

namespace {

namespace gp = google::protobuf;

// About twenty fields and one repeated sub-message of ten items.
const char* kProto = R"(
syntax = "proto3";
package bench;
enum Rank { BRONZE = 0; SILVER = 1; GOLD = 2; }
message Item { int32 id = 1; int32 count = 2; int64 expire = 3; bool bound = 4; string tag = 5; }
message Player {
  int64 uid = 1; string name = 2; int32 level = 3; int32 exp = 4; int32 gold = 5;
  int32 diamond = 6; int32 vip = 7; int32 stamina = 8; int64 last_login = 9; string guild = 10;
  bool online = 11; float power = 12; double ratio = 13; uint32 avatar = 14; uint32 frame = 15;
  Rank rank = 16; repeated int32 flags = 17; string sign = 18; sint32 delta = 19;
  repeated Item items = 20;
}
)";

const char* kLuaMessage = R"(
  local items = {}
  for i = 1, 10 do
    items[i] = {id = 1000 + i, count = i * 3, expire = 1767225600 + i, bound = i % 2 == 0, tag = "item" .. i}
  end
  player = {uid = 90071992547, name = "Ada Lovelace", level = 57, exp = 123456, gold = 987654,
    diamond = 320, vip = 6, stamina = 120, last_login = 1767139200, guild = "Analytical Engines",
    online = true, power = 18342.5, ratio = 0.618, avatar = 17, frame = 3, rank = "GOLD",
    flags = {1, 4, 9, 16, 25}, sign = "the engine weaves algebraic patterns", delta = -42, items = items}
)";

gp::FileDescriptorProto Parse() {
  gp::io::ArrayInputStream in(kProto, static_cast<int>(std::string(kProto).size()));
  gp::io::Tokenizer tokens(&in, nullptr);
  gp::compiler::Parser parser;
  gp::FileDescriptorProto file;
  if (!parser.Parse(&tokens, &file)) {
    std::fprintf(stderr, "bench proto does not parse\n");
    std::exit(1);
  }
  file.set_name("bench.proto");
  return file;
}

}  // namespace

int main() {
  const gp::FileDescriptorProto file = Parse();
  gp::DescriptorPool pool;
  pool.BuildFile(file);
  gp::DynamicMessageFactory factory(&pool);
  std::unique_ptr<gp::Message> message(factory.GetPrototype(pool.FindMessageTypeByName("bench.Player"))->New());

  script::LuaState vm;
  lua_State* L = vm.L();
  gp::FileDescriptorSet set;
  *set.add_file() = file;
  const std::string setBytes = set.SerializeAsString();
  lua_pushlstring(L, setBytes.data(), setBytes.size());
  lua_setglobal(L, "set");
  vm.DoString("pb = require 'pb' assert(pb.load(set))");
  vm.DoString(kLuaMessage);
  vm.DoString("bytes = pb.encode('bench.Player', player)");
  lua_getglobal(L, "bytes");
  size_t n = 0;
  const char* p = lua_tolstring(L, -1, &n);
  const std::string bytes(p, n);
  lua_pop(L, 1);
  // The same message on the reference side, checked to be the same bytes.
  if (!message->ParseFromString(bytes) || message->SerializeAsString() != bytes) {
    std::fprintf(stderr, "the reference does not give the same bytes\n");
    return 1;
  }
  std::printf("pb: message of %zu bytes\n", bytes.size());

  std::string out;
  Compare("pb.encode of a game message, against the runtime serializing it",
          LuaLoop(L, "local e, t = pb.encode, player for i = 1, n do local b = e('bench.Player', t) end"),
          [&](long count) {
            for (long i = 0; i < count; ++i) {
              out.clear();
              message->SerializeToString(&out);
            }
          },
          100000, 3);
  Compare("pb.decode of a game message into a table, against the runtime parsing it",
          LuaLoop(L, "local d, b = pb.decode, bytes for i = 1, n do local t = d('bench.Player', b) end"),
          [&](long count) {
            for (long i = 0; i < count; ++i) message->ParseFromString(bytes);
          },
          100000, 4);
  return 0;
}
