#pragma once
// A TCP server on a loopback port for tests: accepts connections, records what each sends,
// writes bytes to the latest one, and can end it with a close (FIN) or a reset (RST).
// All socket work runs on the server's own thread; the calls below wait for it, boundedly.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class TcpTestServer {
 public:
  using Bytes = std::vector<uint8_t>;
  static constexpr std::chrono::milliseconds kWait{5000};

  TcpTestServer();  // listens on 127.0.0.1, on a port the system picks
  ~TcpTestServer();
  TcpTestServer(const TcpTestServer&) = delete;
  TcpTestServer& operator=(const TcpTestServer&) = delete;

  uint16_t port() const { return port_; }

  // Connections accepted so far, and a wait for the total to reach `count`.
  size_t Accepted() const;
  bool WaitForAccepted(size_t count, std::chrono::milliseconds timeout = kWait);

  // Writes `bytes` to the latest connection; true once all of them are written.
  bool Send(Bytes bytes, std::chrono::milliseconds timeout = kWait);
  // Writes `block` to the latest connection again and again, at most `times` times, until
  // StopStreaming(), the connection ends or a write fails. Returns at once.
  void Stream(Bytes block, size_t times);
  void StopStreaming();
  // How many blocks of the current or last Stream() have been written.
  size_t Streamed() const;

  // Bytes received so far on the latest connection, and a wait for at least `count` of them.
  Bytes Received() const;
  bool WaitForReceived(size_t count, std::chrono::milliseconds timeout = kWait);
  // Whether the latest connection has seen the peer close it (end of stream or an error).
  bool PeerClosed() const;
  bool WaitForPeerClosed(std::chrono::milliseconds timeout = kWait);

  // Ends the latest connection: an orderly close, or a reset (SO_LINGER 0).
  void CloseClient();
  void ResetClient();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  uint16_t port_ = 0;
};
