#pragma once
// The script host of a phone (ScriptHostTest) with the device side's bridge class offered by
// the device bridge stand-in, and the log captured.
#include "engine/core/Log.h"
#include "engine/device/DeviceBridge.h"
#include "framework/device/ZBNativeBridge.h"
#include "tests/framework/script/ScriptHostFixture.h"

namespace devicetest {

inline const std::string kBridgeClass = "com.zembrio.common.ZBOrbisBridge";

class DeviceTest : public hosttest::ScriptHostTest {
 protected:
  void SetUp() override {
    hosttest::ScriptHostTest::SetUp();
    engine::DeviceBridge::Provide({kBridgeClass, {"setReceiver", "receiveFromOrbis"}, "setReceiver"});
  }
  static void Frame() { engine::Player::Step(hosttest::kFrame); }

  engine::LogCapture log;
};

}  // namespace devicetest
