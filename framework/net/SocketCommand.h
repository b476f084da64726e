#pragma once
// Hands a received socket message (id, buffer) to the script function Network.OnSocket.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "framework/facade/ControllerCommand.h"

class ByteBuffer;

class SocketCommand : public ControllerCommand {
 public:
  // The body of "DispatchMessage".
  using Payload = std::pair<int32_t, std::shared_ptr<ByteBuffer>>;
  // Calls Network.OnSocket(id, buffer) in the scripts; the script host installs it.
  using ScriptCall = std::function<void(int32_t id, const std::shared_ptr<ByteBuffer>& buffer)>;

  // No body: nothing. A body that is not a Payload: std::invalid_argument.
  void Execute(IMessage& message) override;

  static void SetScriptCall(ScriptCall call);

  // For tests only: drops the script call and the one-time warning state.
  static void ResetForTests();
};
