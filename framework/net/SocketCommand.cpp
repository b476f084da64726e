/*
 * Passes the body of a "DispatchMessage" to the installed script call. The call and the warning
 * flag are process-wide, so all command objects share them, and a process reset clears both.
 */
#include "framework/net/SocketCommand.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/IMessage.h"
#include "framework/facade/Message.h"
#include "framework/net/ByteBuffer.h"

namespace {
std::mutex callMutex;
SocketCommand::ScriptCall scriptCall;
std::atomic<bool> warned{false};

// Dropped with the facade's own state (after it).
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kServices + 1, [] { SocketCommand::ResetForTests(); });
}  // namespace

void SocketCommand::Execute(IMessage& message) {
  const std::any& body = message.Body();
  if (!body.has_value()) return;
  // The pointer form of the cast gives null on a mismatch instead of throwing, and it matches the
  // exact type only.
  const auto* payload = std::any_cast<Payload>(&body);
  if (!payload)
    throw std::invalid_argument("DispatchMessage: the body must be a (message id, ByteBuffer) pair, not " +
                                Message::BodyText(body));
  // Copied under the lock but called after it is released, so a script call that reaches
  // SetScriptCall does not deadlock on callMutex.
  ScriptCall call;
  {
    std::lock_guard lock(callMutex);
    call = scriptCall;
  }
  if (!call) {
    // Without the script host the message has nowhere to go; say so once, not per message.
    if (!warned.exchange(true)) engine::Log::Warning("DispatchMessage: no script host, Network.OnSocket not called");
    return;
  }
  call(payload->first, payload->second);
}

void SocketCommand::SetScriptCall(ScriptCall call) {
  std::lock_guard lock(callMutex);
  scriptCall = std::move(call);
}

void SocketCommand::ResetForTests() {
  SetScriptCall(nullptr);
  warned = false;
}
