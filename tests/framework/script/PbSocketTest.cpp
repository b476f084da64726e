// Protocol-buffers messages over the game-server connection, end to end: the descriptor set
// built by the real packer, read by the script from the patch folder, a pb.encode'd message
// sent in the socket framing to a TCP server on loopback, and the server's answer, encoded by
// the reference runtime, decoded in Network.OnSocket.
#include <memory>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <gtest/gtest.h>

#include "framework/facade/AppFacade.h"
#include "framework/facade/NotiConst.h"
#include "framework/net/NetworkManager.h"
#include "framework/net/SocketCommand.h"
#include "support/TcpTestServer.h"
#include "tests/framework/script/ScriptHostFixture.h"

namespace hosttest {
namespace {

namespace gp = google::protobuf;

// One schema serves both sides: the script loads the packed set, and the reference runtime builds
// its descriptors from the same file. The fields cover a 64-bit integer, a repeated field and a
// map.
const char* kProto = R"(syntax = "proto3";
package game;
message Login { string account = 1; int64 session = 2; repeated int32 heroes = 3; }
message Reply { int32 code = 1; string motd = 2; map<string, int32> gold = 3; }
)";

class PbSocketTest : public ScriptHostTest {
 protected:
  void SetUp() override {
    ScriptHostTest::SetUp();
    // Events still queued from an earlier test are handed to a function that ignores them, so they
    // cannot reach this test's Network.OnSocket.
    NetworkManager::PumpEvents([](int32_t, ByteBufferPtr) {});
    AppFacade::Instance()->RegisterCommand<SocketCommand>(NotiConst::DISPATCH_MESSAGE);
    mgr->InitStart();
    AppFacade::Instance()->AddManager(ManagerName::Network, boot->AddComponent<NetworkManager>());
    TempDir src;
    src.Write("game.proto", kProto);
    // The set is written to the path from which the script later loads it, through
    // AppConst.PatchDataPath.
    PackRun run = RunPack({"proto", src.path().string(), patchData() + "proto/game.pb"});
    ASSERT_EQ(run.status, 0) << run.output;
    // The reference runtime's view of the same set.
    gp::FileDescriptorSet set;
    ASSERT_TRUE(set.ParseFromString(ReadFileBytes(patchData() + "proto/game.pb")));
    // BuildFile returns null when a file is invalid or imports one the pool does not have yet, so
    // files must come after their imports.
    for (const auto& f : set.file()) ASSERT_NE(pool.BuildFile(f), nullptr);
  }

  // Takes the full name with its package, such as "game.Login", which must be in the pool. The
  // prototype stays with the factory; the caller owns the new message.
  std::unique_ptr<gp::Message> New(const char* type) {
    return std::unique_ptr<gp::Message>(factory.GetPrototype(pool.FindMessageTypeByName(type))->New());
  }

  TcpTestServer server;
  gp::DescriptorPool pool;
  // Declared after pool because it uses it: members are destroyed in reverse order, so the factory
  // goes first.
  gp::DynamicMessageFactory factory{&pool};
};

// Reads n bytes from offset at, lowest byte first: 44, 1 gives 44 + 256 = 300. n is at most 4, and
// at + n must not pass the end of b.
uint32_t Le(const TcpTestServer::Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
  return v;
}

TEST_F(PbSocketTest, AScriptSendsAMessageAndDecodesTheAnswerInOnSocket) {
  // The session is passed as a string because 9007199254740993 is 2^53 + 1, which a double cannot
  // hold.
  Eval(R"(
    local pb = require "pb"
    assert(pb.load(Tools.ReadByteFromFileImm(AppConst.PatchDataPath .. "proto/game.pb", "", "assets/proto/game.pb")))
    Network = {}
    function Network.Start() end
    function Network.OnSocket(id, buffer)
      if id == 101 then  -- connected: log in
        local b = ByteBuffer.New()
        b:WriteShort(10)
        b:WriteBuffer(pb.encode("game.Login", {account = "ada", session = "9007199254740993", heroes = {3, 1, 2}}))
        LuaHelper.GetNetManager():SendMessage(b)
      elseif id == 20 then
        reply = pb.decode("game.Reply", buffer:ReadBuffer())
      end
    end
    AppConst.SocketAddress = "127.0.0.1"
  )");
  // OnInit calls Network.Start, so the chunk above has to define Network first.
  Eval("AppConst.SocketPort = " + std::to_string(server.port()) + R"(
    local net = LuaHelper.GetNetManager()
    net:OnInit()
    net:SendConnect()
  )");
  ASSERT_TRUE(server.WaitForAccepted(1));
  // The login is sent from OnSocket, which runs only while frames are stepped. Eight bytes cover
  // the length, the id and the byte count.
  ASSERT_TRUE(StepUntil([&] { return server.Received().size() >= 8; }));
  // Frame: length (2, little-endian), id (2), byte count (4), the message.
  const size_t frame = Le(server.Received(), 0, 2);
  // The length does not count its own two bytes, hence 2 + frame in all.
  ASSERT_TRUE(StepUntil([&] { return server.Received().size() >= 2 + frame; }));
  TcpTestServer::Bytes in = server.Received();
  EXPECT_EQ(Le(in, 2, 2), 10u);
  const size_t n = Le(in, 4, 4);
  ASSERT_EQ(8 + n, in.size());
  auto login = New("game.Login");
  ASSERT_TRUE(login->ParseFromArray(in.data() + 8, static_cast<int>(n)));
  const gp::Reflection* r = login->GetReflection();
  const gp::Descriptor* d = login->GetDescriptor();
  EXPECT_EQ(r->GetString(*login, d->FindFieldByName("account")), "ada");
  EXPECT_EQ(r->GetInt64(*login, d->FindFieldByName("session")), 9007199254740993);
  ASSERT_EQ(r->FieldSize(*login, d->FindFieldByName("heroes")), 3);
  EXPECT_EQ(r->GetRepeatedInt32(*login, d->FindFieldByName("heroes"), 0), 3);

  auto reply = New("game.Reply");
  const gp::Descriptor* rd = reply->GetDescriptor();
  reply->GetReflection()->SetInt32(reply.get(), rd->FindFieldByName("code"), -7);
  reply->GetReflection()->SetString(reply.get(), rd->FindFieldByName("motd"), "welcome");
  // Reflection shows a map field as repeated entry messages, each with the fields key and value.
  gp::Message* gold = reply->GetReflection()->AddMessage(reply.get(), rd->FindFieldByName("gold"));
  gold->GetReflection()->SetString(gold, gold->GetDescriptor()->FindFieldByName("key"), "bank");
  gold->GetReflection()->SetInt32(gold, gold->GetDescriptor()->FindFieldByName("value"), 250);
  const std::string body = reply->SerializeAsString();
  TcpTestServer::Bytes out;
  const size_t length = 2 + 4 + body.size();
  // Length and id go out as two bytes each, low byte first, so 20 becomes 20, 0. The length must
  // fit in 16 bits.
  for (uint32_t v : {static_cast<uint32_t>(length), 20u}) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  // The four-byte count is what ReadBuffer takes off before the message, as WriteBuffer put it
  // there for the login.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(body.size() >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
  ASSERT_TRUE(server.Send(out));
  ASSERT_TRUE(StepUntil([&] { return EvalBool("return reply ~= nil"); }));
  EXPECT_TRUE(EvalBool("return reply.code == -7 and reply.motd == 'welcome' and reply.gold.bank == 250"));
  Eval("LuaHelper.GetNetManager():Unload()");
}

}  // namespace
}  // namespace hosttest
