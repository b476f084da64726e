// A script's game-server connection end to end: the script adds nothing but Lua, a real TCP
// server on loopback sends and receives frames, and Network.OnSocket runs on the main thread.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ControllerCommand.h"
#include "framework/facade/IMessage.h"
#include "framework/facade/NotiConst.h"
#include "framework/net/NetworkManager.h"
#include "framework/net/Protocal.h"
#include "framework/net/SocketCommand.h"
#include "support/TcpTestServer.h"
#include "tests/framework/script/ScriptHostFixture.h"

namespace hosttest {
namespace {

class NetworkScriptTest : public ScriptHostTest {
 protected:
  void SetUp() override {
    ScriptHostTest::SetUp();
    NetworkManager::PumpEvents([](int32_t, ByteBufferPtr) {});  // nothing left from elsewhere
    // As the start-up does.
    AppFacade::Instance()->RegisterCommand<SocketCommand>(NotiConst::DISPATCH_MESSAGE);
    mgr->InitStart();
    net = boot->AddComponent<NetworkManager>();
    AppFacade::Instance()->AddManager(ManagerName::Network, net);
    Eval(R"(
      got = {}
      Network = {}
      function Network.Start() started = (started or 0) + 1 end
      function Network.Unload() unloaded = true end
      function Network.OnSocket(id, buffer)
        local body = ''
        if id ~= 101 and id ~= 103 and id ~= 102 then body = buffer:ReadString() end
        got[#got + 1] = id .. ':' .. body .. '@' .. Time.frameCount
      end
    )");
  }
  size_t Received() { return static_cast<size_t>(EvalNumber("return #got")); }
  std::string Got(int i) { return EvalString("return got[" + std::to_string(i) + "]"); }

  TcpTestServer server;
  NetworkManager* net = nullptr;
};

TEST_F(NetworkScriptTest, FramesFromALoopbackServerReachNetworkOnSocket) {
  Eval("AppConst.SocketAddress = '127.0.0.1'; AppConst.SocketPort = " + std::to_string(server.port()) +
       "\nLuaHelper.GetNetManager():OnInit()\nLuaHelper.GetNetManager():SendConnect()");
  EXPECT_EQ(EvalNumber("return started"), 1) << "OnInit calls Network.Start";
  ASSERT_TRUE(StepUntil([&] { return Received() >= 1; }));
  EXPECT_EQ(Got(1).substr(0, 4), "101:");
  ASSERT_TRUE(server.WaitForAccepted(1));

  // Two frames in one write: id 7 with the text "hi", id 8 with "yo"; both in one frame.
  const TcpTestServer::Bytes frames = {6, 0, 7, 0, 2, 0, 'h', 'i', 6, 0, 8, 0, 2, 0, 'y', 'o'};
  ASSERT_TRUE(server.Send(frames));
  ASSERT_TRUE(StepUntil([&] { return Received() >= 3; }));
  const std::string frame = Got(2).substr(Got(2).find('@'));
  EXPECT_EQ(Got(2), "7:hi" + frame);
  EXPECT_EQ(Got(3), "8:yo" + frame) << "arrival order, the same frame";

  // The script writes its own id first; the client frames it.
  Eval("local b = ByteBuffer.New(); b:WriteShort(9); b:WriteString('ok'); LuaHelper.GetNetManager():SendMessage(b)");
  ASSERT_TRUE(server.WaitForReceived(8));
  EXPECT_EQ(server.Received(), (TcpTestServer::Bytes{6, 0, 9, 0, 2, 0, 'o', 'k'}));

  // The server closing the connection arrives as 103.
  server.CloseClient();
  ASSERT_TRUE(StepUntil([&] { return Received() >= 4; }));
  EXPECT_EQ(Got(4).substr(0, 4), "103:");

  Eval("LuaHelper.GetNetManager():Unload()");
  EXPECT_TRUE(EvalBool("return unloaded"));
  EXPECT_TRUE(EvalBool("return LuaHelper.GetNetManager():CallMethod('Start', {})[1] == nil and started == 2"));
}

// Received messages go to Network.OnSocket in one reused buffer, positioned after the id; a
// script reads what it needs during the call. Another command bound to "DispatchMessage" gets
// them through the facade instead.
struct CountingDispatch : ControllerCommand {
  void Execute(IMessage& m) override {
    if (auto* p = std::any_cast<SocketCommand::Payload>(&m.Body())) ids.push_back(p->first);
  }
  static inline std::vector<int32_t> ids;
};

TEST_F(NetworkScriptTest, OneReusedBufferCarriesEachMessageToTheScripts) {
  Eval(R"(
    first = nil; same = 0
    function Network.OnSocket(id, buffer)
      if id == 101 then return end
      first = first or buffer
      if rawequal(first, buffer) then same = same + 1 end
      got[#got + 1] = id .. ':' .. buffer:ReadString()
    end
  )");
  Eval("AppConst.SocketAddress = '127.0.0.1'; AppConst.SocketPort = " + std::to_string(server.port()) +
       "\nLuaHelper.GetNetManager():SendConnect()");
  ASSERT_TRUE(server.WaitForAccepted(1));
  const TcpTestServer::Bytes frames = {5, 0, 7, 0, 1, 0, 'a', 6, 0, 8, 0, 2, 0, 'b', 'b', 7, 0, 9, 0, 3, 0, 'c', 'c', 'c'};
  ASSERT_TRUE(server.Send(frames));
  ASSERT_TRUE(StepUntil([&] { return Received() >= 3; }));
  EXPECT_EQ(Got(1), "7:a");
  EXPECT_EQ(Got(2), "8:bb");
  EXPECT_EQ(Got(3), "9:ccc");
  EXPECT_EQ(EvalNumber("return same"), 3) << "one buffer object for every message";

  CountingDispatch::ids.clear();
  AppFacade::Instance()->RegisterCommand<CountingDispatch>(NotiConst::DISPATCH_MESSAGE);
  ASSERT_TRUE(server.Send({4, 0, 10, 0, 0, 0}));
  ASSERT_TRUE(StepUntil([&] { return !CountingDispatch::ids.empty(); }));
  EXPECT_EQ(CountingDispatch::ids, std::vector<int32_t>{10});
  EXPECT_EQ(Received(), 3u) << "the bound command had it, not the script";
}

// The function is looked up for each message, through the table's metatable as any script
// lookup: one that a handler puts in place gets the next message.
TEST_F(NetworkScriptTest, EachMessageFindsTheOnSocketInPlaceThen) {
  Eval(R"(
    function Network.OnSocket(id, buffer)
      if id == 101 then return end
      got[#got + 1] = 'first:' .. id
      Network.OnSocket = nil
      setmetatable(Network, {__index = {OnSocket = function(id) got[#got + 1] = 'inherited:' .. id end}})
    end
  )");
  Eval("AppConst.SocketAddress = '127.0.0.1'; AppConst.SocketPort = " + std::to_string(server.port()) +
       "\nLuaHelper.GetNetManager():SendConnect()");
  ASSERT_TRUE(server.WaitForAccepted(1));
  ASSERT_TRUE(server.Send({2, 0, 7, 0, 2, 0, 8, 0}));
  ASSERT_TRUE(StepUntil([&] { return Received() >= 2; }));
  EXPECT_EQ(Got(1), "first:7");
  EXPECT_EQ(Got(2), "inherited:8");
}

TEST_F(NetworkScriptTest, EventsQueuedByScriptsGoOutNextFrame) {
  Eval("local b = ByteBuffer.New(); b:WriteString('queued'); NetworkManager.AddEvent(55, ByteBuffer.New(b:ToBytes()))");
  EXPECT_EQ(Received(), 0u) << "dispatched by the per-frame pump";
  engine::Player::Step(kFrame);
  ASSERT_EQ(Received(), 1u);
  EXPECT_EQ(Got(1).substr(0, 10), "55:queued@");
}

TEST_F(NetworkScriptTest, DestroyingTheManagerClosesTheConnection) {
  Eval("AppConst.SocketAddress = '127.0.0.1'; AppConst.SocketPort = " + std::to_string(server.port()) +
       "\nLuaHelper.GetNetManager():SendConnect()");
  ASSERT_TRUE(StepUntil([&] { return Received() >= 1; }));
  engine::LogCapture log;
  engine::DestroyImmediate(net);
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "~NetworkManager was destroy"), 1u);
  EXPECT_TRUE(server.WaitForPeerClosed());
  EXPECT_TRUE(EvalBool("return LuaHelper.GetNetManager() == nil"));
}

}  // namespace
}  // namespace hosttest
