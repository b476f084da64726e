#pragma once
// The text channel between the scripts and the device side. Scripts register one function for
// answers (Init), send requests (SendToSdk), and get the device's answers, which arrive as the
// message "OnResult" to the scene object "NativeBridge" (the object carrying this component
// takes that name when it wakes). Texts pass through unchanged. One bridge serves the whole
// game: the device class handle and the answer function are process-wide.
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/device/DeviceBridge.h"
#include "script/FunctionRef.h"

class ZBNativeBridge : public engine::Behaviour {
 public:
  static inline const std::string NAME = "NativeBridge";

  // Opens the device class and names this object's "OnResult" as its receiver; `onResult`
  // replaces (and releases) any earlier answer function. A class that cannot be opened raises
  // a script error and leaves the bridge closed.
  static void Init(script::FunctionRef onResult);
  static void SendToSdk(const std::string& param);
  // Calls the answer function with `data`; what it raises reaches the caller.
  void OnResult(const std::string& data);

  void Awake() override;
  bool ReceiveMessage(std::string_view method, std::string_view argument) override;

  // The bridge closed and no answer function (tests; the process keeps them otherwise).
  static void ResetForTests();

 private:
  // OnResult without a copy of the text.
  static void Answer(std::string_view data);

  static inline const std::string CALLBACK_NAME = "OnResult";
  static inline engine::DeviceBridge::Handle zbOrbisBridge = 0;
  static inline const std::string NAME_ORBIS_BRIDGE_CLASS = "com.zembrio.common.ZBOrbisBridge";
  static inline const std::string NAME_SETTER_NAME = "setReceiver";
  static inline const std::string NAME_NOTIFY_FUNC = "receiveFromOrbis";
  static inline script::FunctionRef luaCallback;
};
