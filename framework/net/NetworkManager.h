#pragma once
// Owns the game-server connection and hands what it receives to the main thread.
//
// Socket threads add (message id, buffer) pairs to one process-wide queue; the main thread
// pumps it once per frame and dispatches each pair outside the lock, so a dispatch may send,
// close or reconnect without deadlock.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/facade/Manager.h"
#include "framework/net/ByteBuffer.h"
#include "framework/net/SocketClient.h"
#include "script/Value.h"

class NetworkManager : public Manager {
 public:
  using Dispatch = std::function<void(int32_t, ByteBufferPtr)>;

  // A queued event: a ready buffer (`payload` null), or a received payload (`length` bytes at
  // `payload`, the id first) that the pump makes into a buffer on the main thread, so that
  // buffers are made and freed on one thread. The payload's bytes are kept alive by `block`,
  // which the last payload taken from a block holds.
  struct Pending {
    int32_t id = 0;
    ByteBufferPtr buffer;
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
    std::shared_ptr<const void> block;
  };

  NetworkManager();
  ~NetworkManager() override;

  // Network.Start() and Network.Unload() in the scripts.
  void OnInit();
  void Unload();
  // Util::CallMethod("Network", func, args); nothing when there is no script host.
  std::optional<script::Values> CallMethod(const std::string& func, const script::Values& args = {});
  // The way to Network.<func> in the scripts, set by the script host when the program loads.
  using ScriptCall = std::optional<script::Values> (*)(const std::string& func, const script::Values& args);
  static void SetScriptCall(ScriptCall call) { scriptCall_ = call; }
  // The script host's way straight to Network.OnSocket for a received message (`message`
  // holds its id first, then the body), set when the program loads. While "DispatchMessage"
  // is bound to SocketCommand, Update() hands received messages to it rather than sending each
  // through the facade: what the scripts see is the same, without a message object, a command
  // object and a buffer made per message. It returns false when it has no script machine: the
  // message then takes the facade's way.
  using DirectDispatch = bool (*)(int32_t id, const uint8_t* message, uint32_t length);
  static void SetDirectDispatch(DirectDispatch dispatch) { directDispatch_ = dispatch; }

  // Each frame: every event queued when the frame began goes out as "DispatchMessage".
  void Update() override;
  // Closes the connection and logs "~NetworkManager was destroy".
  void OnDestroy() override;

  // Any thread.
  static void AddEvent(int32_t id, ByteBufferPtr data);
  // Any thread: appends the events in order under one lock, and empties `events`.
  static void AddPending(std::vector<Pending>& events);
  // Main thread: dispatches, in order and outside the lock, the events queued when it began;
  // a received message arrives positioned just after its id. Returns how many were
  // dispatched. If a dispatch throws, the events after it stay queued.
  static size_t PumpEvents(const Dispatch& dispatch);
  // The same, with received messages handed to `direct` as their bytes, and ready buffers to
  // `dispatch`.
  static size_t PumpEvents(const Dispatch& dispatch, DirectDispatch direct);

  void SendConnect() { socket.SendConnect(); }
  void SendMessage(const ByteBufferPtr& buffer) { socket.SendMessage(buffer); }

  SocketClient socket;

 private:
  void Remove();

  bool removed_ = false;
  static inline ScriptCall scriptCall_ = nullptr;
  static inline DirectDispatch directDispatch_ = nullptr;
  static inline std::mutex m_lockObject;
  static inline std::vector<Pending> mEvents;
};
