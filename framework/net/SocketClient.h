#pragma once
// The game-server connection: one TCP client, 16-bit length-prefixed frames both ways.
//
// Connect, read and write run on the client's own I/O thread. Received messages and the
// connection events (Protocal) go to NetworkManager::AddEvent; the main thread takes them
// from there. The methods below may be called from any thread; after Close() returns, the
// closed connection adds no more events. Destroying the client closes it and joins its thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/net/ByteBuffer.h"
#include "framework/net/DisType.h"

class SocketClient {
 public:
  static constexpr int MAX_READ = 8192;       // bytes asked for by one network read
  static constexpr size_t kMaxPayload = 65535;  // the largest payload a 16-bit length can frame

  // Cleared by Close(); nothing here sets it, the scripts' login flow owns it.
  static inline std::atomic<bool> loggedIn{false};

  SocketClient();
  ~SocketClient();
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  // Starts with an empty receive stream.
  void OnRegister();
  // Close(), then drop any received bytes not yet framed.
  void OnRemove();

  // Connects to AppConst::SocketAddress() and AppConst::SocketPort() (settable by scripts).
  void SendConnect();
  // Closes any earlier connection (it sends no more events) and starts connecting. Events:
  // Protocal::Connect once connected, Protocal::Exception when the connect fails.
  void ConnectServer(const std::string& host, int32_t port);
  // Sends every byte written into `buffer` as one frame, then closes `buffer`.
  void SendMessage(const ByteBufferPtr& buffer);
  // Frames `message` and queues it for writing, in order; refuses payloads over 65535 bytes
  // and logs "client.connected----->>false" when not connected.
  void WriteMessage(std::vector<uint8_t> message);
  void Close();

  // Connected: the connect completed and the connection has not ended since.
  bool IsConnected() const;
  // Bytes taken from the network and framed, over the client's life (for diagnostics).
  uint64_t BytesReceived() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
