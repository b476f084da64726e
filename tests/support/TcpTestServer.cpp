// asio's handler fences are not modelled by ThreadSanitizer, and GCC says so at every handler;
// the I/O here hands work between threads through asio's mutexes, which it does model.
#if defined(__SANITIZE_THREAD__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#include "support/TcpTestServer.h"

#include <array>
#include <asio.hpp>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using asio::ip::tcp;

// Owns the sockets and the one thread that runs io. Public methods post socket work to io and read
// the shared state under the mutex; the handlers update that state and signal `changed`.
struct TcpTestServer::Impl {
  // Pending handlers hold a shared_ptr to their connection, so the socket and buffer outlive the
  // operation. Closed connections stay in conns, which keeps their received bytes readable.
  struct Conn {
    explicit Conn(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    std::array<uint8_t, 16384> buf;
    Bytes received;        // guarded by Impl::mutex
    bool peerClosed = false;  // guarded by Impl::mutex
  };

  asio::io_context io;
  // Keeps io.run() from returning while no operation is pending.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  tcp::acceptor acceptor{io};

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::shared_ptr<Conn>> conns;  // guarded by `mutex`; the last is the latest
  size_t accepted = 0;                       // guarded by `mutex`

  // Streaming state, I/O thread only except the counters.
  std::shared_ptr<Conn> streamConn;
  std::shared_ptr<Bytes> streamBlock;
  size_t streamLeft = 0;
  std::atomic<size_t> streamed{0};
  std::atomic<bool> streamStop{false};

  std::thread thread;

  // The socket is bound and listening before the thread starts, so the outer constructor can read
  // the chosen port at once and clients can connect as soon as it returns.
  Impl() {
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(ep.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(ep);
    acceptor.listen();
    Accept();
    thread = std::thread([this] { io.run(); });
  }

  // The closing is posted so that sockets are touched on the I/O thread. It cancels pending
  // operations, whose handlers then see an error and do not start new ones. Dropping the work
  // guard lets run() return once nothing is left, which join() waits for.
  ~Impl() {
    asio::post(io, [this] {
      asio::error_code ec;
      acceptor.close(ec);
      std::lock_guard lock(mutex);
      for (auto& c : conns) c->socket.close(ec);
    });
    work.reset();
    thread.join();
  }

  std::shared_ptr<Conn> Latest() const {
    std::lock_guard lock(mutex);
    return conns.empty() ? nullptr : conns.back();
  }

  // Each successful accept starts the next one, so conns is in order of acceptance and its last
  // entry is the latest.
  void Accept() {
    auto conn = std::make_shared<Conn>(io);
    acceptor.async_accept(conn->socket, [this, conn](const asio::error_code& ec) {
      if (ec) return;  // closed on shutdown
      asio::error_code ignored;
      // Sends small writes at once instead of letting the system gather them.
      conn->socket.set_option(tcp::no_delay(true), ignored);
      {
        std::lock_guard lock(mutex);
        conns.push_back(conn);
        ++accepted;
      }
      changed.notify_all();
      Read(conn);
      Accept();
    });
  }

  // One read at a time per connection, so buf needs no lock. End of stream or any other error sets
  // peerClosed and ends the chain.
  void Read(const std::shared_ptr<Conn>& conn) {
    conn->socket.async_read_some(asio::buffer(conn->buf), [this, conn](const asio::error_code& ec, size_t n) {
      {
        std::lock_guard lock(mutex);
        if (ec)
          conn->peerClosed = true;
        else
          conn->received.insert(conn->received.end(), conn->buf.begin(), conn->buf.begin() + n);
      }
      changed.notify_all();
      if (!ec) Read(conn);
    });
  }

  // The predicate runs with the mutex held: it may read guarded fields directly, but must not call
  // anything that locks the mutex again. On timeout the result is the predicate's last value.
  template <typename Pred>
  bool WaitFor(std::chrono::milliseconds timeout, Pred pred) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, pred);
  }

  // Each write starts from the completion of the one before, so blocks do not overlap. A stop
  // takes effect between blocks; one already being written is finished. With streamLeft at 3,
  // three successful writes bring it to 0 and streamed to 3. The handler holds its own pointer to
  // the block, so a later Stream() cannot free the buffer during a write.
  void StreamNext() {
    if (streamStop || streamLeft == 0 || !streamConn) return;
    asio::async_write(streamConn->socket, asio::buffer(*streamBlock),
                      [this, block = streamBlock](const asio::error_code& ec, size_t) {
                        if (ec) return;
                        --streamLeft;
                        streamed.fetch_add(1);
                        StreamNext();
                      });
  }
};

TcpTestServer::TcpTestServer() : impl_(std::make_unique<Impl>()) {
  port_ = impl_->acceptor.local_endpoint().port();
}

TcpTestServer::~TcpTestServer() = default;

size_t TcpTestServer::Accepted() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->accepted;
}

bool TcpTestServer::WaitForAccepted(size_t count, std::chrono::milliseconds timeout) {
  return impl_->WaitFor(timeout, [&] { return impl_->accepted >= count; });
}

// False when there is no connection, the write fails or the time runs out. A timeout does not
// cancel the write, so the data and the promise are shared with the handler, which may finish
// after this call has returned.
bool TcpTestServer::Send(Bytes bytes, std::chrono::milliseconds timeout) {
  auto conn = impl_->Latest();
  if (!conn) return false;
  auto done = std::make_shared<std::promise<bool>>();
  auto result = done->get_future();
  auto data = std::make_shared<Bytes>(std::move(bytes));
  asio::post(impl_->io, [conn, data, done] {
    asio::async_write(conn->socket, asio::buffer(*data),
                      [data, done](const asio::error_code& ec, size_t) { done->set_value(!ec); });
  });
  return result.wait_for(timeout) == std::future_status::ready && result.get();
}

void TcpTestServer::Stream(Bytes block, size_t times) {
  auto conn = impl_->Latest();
  auto data = std::make_shared<Bytes>(std::move(block));
  // Reset here and not in the posted handler, so that a StopStreaming() called right after this is
  // not overwritten.
  impl_->streamStop = false;
  impl_->streamed = 0;
  asio::post(impl_->io, [impl = impl_.get(), conn, data, times] {
    impl->streamConn = conn;
    impl->streamBlock = data;
    impl->streamLeft = times;
    impl->StreamNext();
  });
}

void TcpTestServer::StopStreaming() { impl_->streamStop = true; }

size_t TcpTestServer::Streamed() const { return impl_->streamed.load(); }

// Returns a copy made under the lock, as the I/O thread may be appending.
TcpTestServer::Bytes TcpTestServer::Received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->conns.empty() ? Bytes{} : impl_->conns.back()->received;
}

bool TcpTestServer::WaitForReceived(size_t count, std::chrono::milliseconds timeout) {
  return impl_->WaitFor(timeout, [&] { return !impl_->conns.empty() && impl_->conns.back()->received.size() >= count; });
}

bool TcpTestServer::PeerClosed() const {
  std::lock_guard lock(impl_->mutex);
  return !impl_->conns.empty() && impl_->conns.back()->peerClosed;
}

bool TcpTestServer::WaitForPeerClosed(std::chrono::milliseconds timeout) {
  return impl_->WaitFor(timeout, [&] { return !impl_->conns.empty() && impl_->conns.back()->peerClosed; });
}

// Errors are ignored because the peer may already be gone. The wait makes the close visible to the
// caller on return, unless kWait passes first.
void TcpTestServer::CloseClient() {
  auto conn = impl_->Latest();
  if (!conn) return;
  auto done = std::make_shared<std::promise<void>>();
  asio::post(impl_->io, [conn, done] {
    asio::error_code ec;
    conn->socket.shutdown(tcp::socket::shutdown_both, ec);
    conn->socket.close(ec);
    done->set_value();
  });
  done->get_future().wait_for(kWait);
}

void TcpTestServer::ResetClient() {
  auto conn = impl_->Latest();
  if (!conn) return;
  auto done = std::make_shared<std::promise<void>>();
  asio::post(impl_->io, [conn, done] {
    asio::error_code ec;
    // Zero linger makes close() drop unsent data and send a reset. There is no shutdown() first,
    // as that would send an orderly FIN.
    conn->socket.set_option(asio::socket_base::linger(true, 0), ec);
    conn->socket.close(ec);
    done->set_value();
  });
  done->get_future().wait_for(kWait);
}
