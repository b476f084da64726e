/*
 * Offers the bridge class to the engine and, when a harness file is given, runs that file in a Lua
 * machine of its own. Answers go from the file's Device.answer to DeviceBridge::Answer, and the
 * game's calls come back through a listener to the file's OnCall. The listener holds a bare
 * pointer to the machine, so the destructor takes it off before it closes the machine.
 */
#include "DeviceHarness.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/device/DeviceBridge.h"
#include "script/LuaError.h"
#include "script/LuaState.h"

namespace {
const std::string kBridgeClass = "com.zembrio.common.ZBOrbisBridge";
}  // namespace

DeviceHarness::DeviceHarness(const std::optional<std::string>& file) {
  engine::DeviceBridge::Provide({kBridgeClass, {"setReceiver", "receiveFromOrbis"}, "setReceiver"});
  // Without a file the class is still offered, but vm_ stays null and nobody listens to calls.
  if (!file) return;
  std::ifstream in(*file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the device harness " + *file);
  std::stringstream code;
  code << in.rdbuf();

  vm_ = std::make_unique<script::LuaState>();
  // Device has to be in place before the file runs, since its top level may already use it.
  vm_->DoString("Device = {}", "device harness");
  vm_->GetTable("Device").Set("answer", std::function<void(std::string)>([](std::string text) {
    if (!engine::DeviceBridge::Answer(kBridgeClass, std::move(text)))
      throw std::runtime_error("Device.answer: the game has named no receiver yet");
  }));
  try {
    vm_->DoString(code.str(), "@" + *file);
  } catch (const script::LuaError& e) {
    throw std::runtime_error("the device harness " + *file + " failed: " + e.what());
  }

  script::LuaState* vm = vm_.get();
  engine::DeviceBridge::SetCallListener([vm](const engine::DeviceBridge::Call& call) {
    // Looked up at each call, so the harness may define or replace OnCall later.
    script::FunctionRef onCall = vm->GetFunction("OnCall");
    if (!onCall.valid()) return;
    std::vector<script::Value> args{script::Value(call.className), script::Value(call.method)};
    for (const std::string& a : call.args) args.emplace_back(a);
    try {
      onCall.Call(args);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("device harness: OnCall failed: ") + e.what());
    }
  });
}

DeviceHarness::~DeviceHarness() {
  engine::DeviceBridge::SetCallListener(nullptr);
  if (vm_) vm_->Close();
}
