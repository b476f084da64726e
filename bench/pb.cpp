// pb.encode and pb.decode of a typical game message from Lua, against the protocol-buffers
// runtime serializing and parsing the same message in C++, measured in the same run: as a
// dynamic message of the same descriptors (the schema known at run time, as for the scripts)
// and as the code generated for it at build time.
#include <cstdio>
#include <fstream>
#include <iterator>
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
#include "pb_message.pb.h"
#include "script/LuaState.h"

namespace {

namespace gp = google::protobuf;

// The message as a Lua table; `make` builds it again with table constructors, the least any
// decoding into a table costs.
const char* kLuaMessage = R"(
  function make(tags)
  local items = {}
  for i = 1, 10 do
    items[i] = {id = 1000 + i, count = i * 3, expire = 1767225600 + i, bound = i % 2 == 0, tag = tags[i]}
  end
  return {uid = 90071992547, name = "Ada Lovelace", level = 57, exp = 123456, gold = 987654,
    diamond = 320, vip = 6, stamina = 120, last_login = 1767139200, guild = "Analytical Engines",
    online = true, power = 18342.5, ratio = 0.618, avatar = 17, frame = 3, rank = "GOLD",
    flags = {1, 4, 9, 16, 25}, sign = "the engine weaves algebraic patterns", delta = -42, items = items}
  end
  tags = {}
  for i = 1, 10 do tags[i] = "item" .. i end
  player = make(tags)
)";

gp::FileDescriptorProto Parse() {
  std::ifstream file(HOSTWERK_SOURCE_DIR "/bench/pb_message.proto", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  gp::io::ArrayInputStream in(text.data(), static_cast<int>(text.size()));
  gp::io::Tokenizer tokens(&in, nullptr);
  gp::compiler::Parser parser;
  gp::FileDescriptorProto proto;
  if (text.empty() || !parser.Parse(&tokens, &proto)) {
    std::fprintf(stderr, "bench proto does not parse\n");
    std::exit(1);
  }
  proto.set_name("pb_message.proto");
  return proto;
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
  bench::Player generated;
  if (!message->ParseFromString(bytes) || message->SerializeAsString() != bytes ||
      !generated.ParseFromString(bytes) || generated.SerializeAsString() != bytes) {
    std::fprintf(stderr, "the reference does not give the same bytes\n");
    return 1;
  }
  std::printf("pb: message of %zu bytes\n", bytes.size());

  const auto encode = LuaLoop(L, "local e, t = pb.encode, player for i = 1, n do local b = e('bench.Player', t) end");
  const auto decode = LuaLoop(L, "local d, b = pb.decode, bytes for i = 1, n do local t = d('bench.Player', b) end");
  std::string out;
  const auto serialize = [&out](gp::Message& m) {
    return [&out, &m](long count) {
      for (long i = 0; i < count; ++i) {
        out.clear();
        m.SerializeToString(&out);
      }
    };
  };
  const auto parse = [&bytes](gp::Message& m) {
    return [&bytes, &m](long count) {
      for (long i = 0; i < count; ++i) m.ParseFromString(bytes);
    };
  };
  constexpr long kCount = 100000;
  Compare("pb.encode of a game message, against the runtime serializing it (dynamic message)", encode,
          serialize(*message), kCount, 3);
  Compare("pb.encode of a game message, against the runtime serializing it (generated code)", encode,
          serialize(generated), kCount, 3);
  Compare("pb.decode of a game message into a table, against the runtime parsing it (dynamic message)", decode,
          parse(*message), kCount, 4);
  Compare("pb.decode of a game message into a table, against the runtime parsing it (generated code)", decode,
          parse(generated), kCount, 4);
  Compare("pb.decode of a game message into a table, against Lua building the same table", decode,
          LuaLoop(L, "local m, tags = make, tags for i = 1, n do local t = m(tags) end"), kCount, 0);
  return 0;
}
