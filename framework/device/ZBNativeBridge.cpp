/*
 * Carries text both ways between script code and a device-side class. Init opens the class, tells
 * it which object and message to answer to, and stores the script function. SendToSdk then calls
 * the class through the stored handle, while answers come in by ReceiveMessage or OnResult and
 * both end in Answer.
 */
#include "framework/device/ZBNativeBridge.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(ZBNativeBridge, engine::Behaviour);

HOSTWERK_WRAP(ZBNativeBridge) {
  cls.method("Init", &ZBNativeBridge::Init)
      .method("SendToSdk", &ZBNativeBridge::SendToSdk)
      .method("OnResult", &ZBNativeBridge::OnResult)
      .constant("NAME", ZBNativeBridge::NAME);
}

void ZBNativeBridge::Init(script::FunctionRef onResult) {
  using engine::DeviceBridge;
  // The handle is zeroed as soon as it is released, so if a later step throws, the bridge is
  // closed and does not keep a released handle.
  if (zbOrbisBridge != 0) {
    engine::Log::Error("duplicate create zbOrbisBridge.");
    DeviceBridge::Release(zbOrbisBridge);
    zbOrbisBridge = 0;
  }
  DeviceBridge::Handle handle = DeviceBridge::Open(NAME_ORBIS_BRIDGE_CLASS);
  // The new handle stays local until the receiver is set. On failure it is released, and the
  // earlier answer function is still in place.
  try {
    DeviceBridge::CallStatic(handle, NAME_SETTER_NAME, {NAME, CALLBACK_NAME});
  } catch (...) {
    DeviceBridge::Release(handle);
    throw;
  }
  zbOrbisBridge = handle;
  // The old function is not released when the same one is registered again, because it is about to
  // be stored once more.
  if (!luaCallback.SameAs(onResult)) luaCallback.Release();
  luaCallback = std::move(onResult);
  engine::Log::Info("ZBNativeBridge inited.");
}

void ZBNativeBridge::SendToSdk(const std::string& param) {
  if (zbOrbisBridge == 0) {
    engine::Log::Warning("ZBNativeBridge: HostBridge is null.");
    return;
  }
  engine::DeviceBridge::CallStatic(zbOrbisBridge, NAME_NOTIFY_FUNC, {param});
}

void ZBNativeBridge::OnResult(const std::string& data) { Answer(data); }

void ZBNativeBridge::Answer(std::string_view data) {
  if (!luaCallback.valid()) {
    engine::Log::Warning("ZBNativeBridge: onResult is null");
    return;
  }
  luaCallback.Invoke(data);
}

// The name must match the one Init hands to the device class, since answers are addressed to it.
void ZBNativeBridge::Awake() { gameObject()->set_name(NAME); }

bool ZBNativeBridge::ReceiveMessage(std::string_view method, std::string_view argument) {
  if (method != CALLBACK_NAME) return false;
  Answer(argument);
  return true;
}

namespace {
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kServices, [] { ZBNativeBridge::ResetForTests(); });
}  // namespace

void ZBNativeBridge::ResetForTests() {
  if (zbOrbisBridge != 0) engine::DeviceBridge::Release(zbOrbisBridge);
  zbOrbisBridge = 0;
  luaCallback.Release();
  luaCallback = {};
}
