// The text channel between scripts and the device side, through the real machine, the engine's
// message delivery and the device bridge stand-in.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "tests/framework/device/DeviceFixture.h"

using devicetest::kBridgeClass;
using engine::DeviceBridge;
using engine::LogLevel;

namespace {

class NativeBridgeTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    bridgeObject = engine::GameObject::Create("Bridge");
    bridgeObject->AddComponent<ZBNativeBridge>();
    Eval("got = {}");
  }
  // What the answer functions collected, joined as "a|b|c".
  std::string Got(const char* table = "got") {
    return EvalString(std::string("return table.concat(") + table + ", '|')");
  }
  engine::GameObject* bridgeObject = nullptr;
};

TEST_F(NativeBridgeTest, RequestsAndAnswersPassUnchanged) {
  EXPECT_EQ(bridgeObject->name(), "NativeBridge");
  EXPECT_EQ(EvalString("return ZBNativeBridge.NAME"), "NativeBridge");
  Eval("ZBNativeBridge.Init(function(text) got[#got + 1] = text end)");
  EXPECT_TRUE(log.Contains(LogLevel::Info, "ZBNativeBridge inited."));

  // Bytes a text may hold: NUL, bytes that are no UTF-8, quotes, a token.
  Eval(R"(ZBNativeBridge.SendToSdk("pay\0load \255\254 {\"token\":\"s3cr3t\"}"))");
  const auto calls = DeviceBridge::Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].className, kBridgeClass);
  EXPECT_EQ(calls[0].method, "setReceiver");
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"NativeBridge", "OnResult"}));
  EXPECT_EQ(calls[1].method, "receiveFromOrbis");
  static const char kSent[] = "pay\0load \xff\xfe {\"token\":\"s3cr3t\"}";
  EXPECT_EQ(calls[1].args, (std::vector<std::string>{std::string(kSent, sizeof kSent - 1)}));
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("s3cr3t"), std::string::npos) << line.text;

  // Answers from another thread, one of them empty, reach the script at the next frame, in order.
  std::thread device([] {
    EXPECT_TRUE(DeviceBridge::Answer(kBridgeClass, "first"));
    EXPECT_TRUE(DeviceBridge::Answer(kBridgeClass, ""));
    EXPECT_TRUE(DeviceBridge::Answer(kBridgeClass, std::string("x\0y", 3)));
  });
  device.join();
  EXPECT_EQ(EvalNumber("return #got"), 0);  // never while the device speaks
  Frame();
  EXPECT_EQ(EvalNumber("return #got"), 3);
  EXPECT_EQ(EvalString("return got[1]"), "first");
  EXPECT_EQ(EvalString("return got[2]"), "");
  EXPECT_EQ(EvalString("return got[3]"), std::string("x\0y", 3));
}

TEST_F(NativeBridgeTest, SendBeforeInitSendsNothing) {
  Eval("ZBNativeBridge.SendToSdk('hello')");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "ZBNativeBridge: HostBridge is null."));
  EXPECT_TRUE(DeviceBridge::Calls().empty());
  // Nobody named a receiver, so the device side cannot answer.
  EXPECT_FALSE(DeviceBridge::Answer(kBridgeClass, "lost"));
}

TEST_F(NativeBridgeTest, SecondInitReplacesTheFunctionAndReleasesTheFirst) {
  Eval("first = {} ZBNativeBridge.Init(function(t) first[#first + 1] = t end)");
  const size_t refsAfterOne = vm().ReferenceCount();
  Eval("ZBNativeBridge.Init(function(t) got[#got + 1] = t end)");
  EXPECT_EQ(vm().ReferenceCount(), refsAfterOne);
  EXPECT_EQ(log.Count(LogLevel::Error, "duplicate create zbOrbisBridge."), 1u);
  EXPECT_EQ(log.Count(LogLevel::Info, "ZBNativeBridge inited."), 2u);
  EXPECT_EQ(DeviceBridge::OpenHandles(), 1u);
  size_t receivers = 0;
  for (const auto& c : DeviceBridge::Calls()) receivers += c.method == "setReceiver";
  EXPECT_EQ(receivers, 2u);

  DeviceBridge::Answer(kBridgeClass, "answer");
  Eval("ZBNativeBridge.SendToSdk('still open')");
  Frame();
  EXPECT_EQ(Got(), "answer");
  EXPECT_EQ(Got("first"), "");
  EXPECT_EQ(DeviceBridge::Calls().back().args.front(), "still open");
}

TEST_F(NativeBridgeTest, InitWithoutTheDeviceClassRaisesAndStaysClosed) {
  DeviceBridge::Reset();  // a device side that lacks the class
  EXPECT_NE(ScriptError("ZBNativeBridge.Init(function() end)").find("device class not found: " + kBridgeClass),
            std::string::npos);
  EXPECT_FALSE(log.Contains("ZBNativeBridge inited."));
  Eval("ZBNativeBridge.SendToSdk('x')");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "ZBNativeBridge: HostBridge is null."));

  // A device side whose receiver setter fails leaves it closed too, with no handle behind.
  DeviceBridge::Provide({kBridgeClass, {"receiveFromOrbis"}, ""});
  EXPECT_NE(ScriptError("ZBNativeBridge.Init(function() end)").find("setReceiver"), std::string::npos);
  EXPECT_EQ(DeviceBridge::OpenHandles(), 0u);
}

// Answers that find no working function: each is logged, nothing crashes, and the bridge keeps
// delivering the answers after them.
TEST_F(NativeBridgeTest, AnswersWithNowhereToGoAreLogged) {
  // The device side still knows the receiver, the bridge holds no function (as before Init).
  Eval("ZBNativeBridge.Init(function(t) got[#got + 1] = t end)");
  ZBNativeBridge::ResetForTests();
  DeviceBridge::Answer(kBridgeClass, "before init");
  Frame();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "ZBNativeBridge: onResult is null"));

  // The function raises: logged with its message; the next answer still arrives.
  Eval("ZBNativeBridge.Init(function(t) if t == 'bad' then error('cannot take ' .. t) end got[#got + 1] = t end)");
  DeviceBridge::Answer(kBridgeClass, "bad");
  DeviceBridge::Answer(kBridgeClass, "good");
  Frame();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot take bad"));
  EXPECT_EQ(Got(), "good");

  // The bridge object is gone (inactive): a warning naming object and operation.
  log.Clear();
  bridgeObject->SetActive(false);
  DeviceBridge::Answer(kBridgeClass, "nobody");
  Frame();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "OnResult"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "NativeBridge"));
  EXPECT_FALSE(log.Contains("nobody"));
  bridgeObject->SetActive(true);

  // After a reboot the function died with its machine.
  log.Clear();
  mgr->Restart();
  DeviceBridge::Answer(kBridgeClass, "after reboot");
  Frame();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "ZBNativeBridge: onResult is null"));
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0u);
}

}  // namespace
