// asio's handler fences are not modelled by ThreadSanitizer, and GCC says so at every handler;
// the I/O here hands work between threads through asio's mutexes, which it does model.
#if defined(__SANITIZE_THREAD__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#include "framework/net/SocketClient.h"

#include "framework/net/SocketFramer.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <asio.hpp>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "framework/config/AppConst.h"
#include "framework/net/NetworkManager.h"
#include "framework/net/Protocal.h"

using asio::ip::tcp;

namespace {
constexpr int kTimeoutMs = 1000;

ByteBufferPtr EventBuffer(const uint8_t* bytes, size_t size) { return std::make_shared<ByteBuffer>(bytes, size); }

// A readable buffer holding `code` as a 16-bit value, so a script that reads the id finds it.
ByteBufferPtr CodeBuffer(int32_t code) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>((code >> 8) & 0xFF)};
  return EventBuffer(bytes, 2);
}

// Receive blocks: each read lands in one, after the bytes not yet framed, and the messages
// framed from it point into it. A block of the usual size whose last holder (the last message
// framed from it, or the reader) lets go comes back here from whichever thread that is, and
// the next block is made of it, so a steady stream allocates none. At most kBudget of them are
// out at a time: a reader that needs one more waits for the main thread to dispatch what it
// holds, and the server is held back by the connection's own flow control. Process-wide and
// never destroyed: messages queued at exit still hold blocks.
class BlockPool {
 public:
  static constexpr size_t kBlock = 2 * SocketClient::MAX_READ;  // bytes of the usual block
  static constexpr size_t kBudget = 128;                         // blocks out at most (2 MB)

  static BlockPool& Instance() {
    static BlockPool* pool = new BlockPool;
    return *pool;
  }
  bool Spent() {
    std::lock_guard lock(mutex_);
    return out_ >= kBudget;
  }
  void* Take(size_t size) {
    {
      std::lock_guard lock(mutex_);
      if (size_ == 0) size_ = size;
      if (size == size_) {
        ++out_;
        if (!free_.empty()) {
          void* p = free_.back();
          free_.pop_back();
          return p;
        }
      }
    }
    return ::operator new(size);
  }
  void Give(void* p, size_t size) {
    {
      std::lock_guard lock(mutex_);
      if (size == size_) {
        --out_;
        if (free_.size() < kBudget) {
          free_.push_back(p);
          return;
        }
      }
    }
    ::operator delete(p);
  }

 private:
  BlockPool() { free_.reserve(kBudget); }
  std::mutex mutex_;
  size_t size_ = 0;  // the allocation of a usual block with its count: the one size kept
  size_t out_ = 0;   // allocations of that size not yet given back
  std::vector<void*> free_;
};

template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(BlockPool::Instance().Take(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { BlockPool::Instance().Give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
};

void SetTimeouts(tcp::socket& socket) {
  timeval tv{};
  tv.tv_sec = kTimeoutMs / 1000;
  tv.tv_usec = (kTimeoutMs % 1000) * 1000;
  const int fd = socket.native_handle();
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}
}  // namespace

struct SocketClient::Impl {
  // One connection attempt and, once it succeeds, the connection. Its handlers keep it alive;
  // it is "current" while the client's `client` points at it, and a connection that is no
  // longer current neither reads on nor adds events.
  struct Connection {
    explicit Connection(asio::io_context& io) : outStream(io), resolver(io), wait(io) {}
    tcp::socket outStream;
    tcp::resolver resolver;
    tcp::resolver::results_type endpoints;
    tcp::resolver::results_type::const_iterator next;
    asio::steady_timer wait;  // a read waiting for a receive block
    std::deque<std::vector<uint8_t>> writeQueue;  // I/O thread only
    bool writing = false;                         // I/O thread only
    bool connected = false;                       // guarded by `mutex`
  };

  // Declared before everything that refers to it, so it is destroyed last.
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};

  mutable std::mutex mutex;  // guards `client` and Connection::connected
  std::shared_ptr<Connection> client;

  // Each read lands in `block` (`capacity` bytes) after the bytes not yet framed, [start, end).
  // The messages framed from it point into it, and the last of each read holds it; once they
  // do (`queued`), its bytes before `end` are theirs, and the reads go on after them until the
  // block is full. Then the unframed rest moves to the front of a new block. I/O thread only.
  std::shared_ptr<uint8_t[]> block;
  size_t capacity = 0;
  size_t start = 0;
  size_t end = 0;
  bool queued = false;
  // The messages framed from one read. I/O thread only.
  std::vector<NetworkManager::Pending> batch;
  std::atomic<uint64_t> bytesReceived{0};

  std::thread thread;

  Impl() {
    thread = std::thread([this] {
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception& e) {
          engine::Log::Error(std::string("SocketClient: ") + e.what());
        }
      }
    });
  }

  ~Impl() {
    Close();
    work.reset();
    io.stop();
    thread.join();
  }

  bool IsCurrent(const std::shared_ptr<Connection>& conn) const {
    std::lock_guard lock(mutex);
    return client == conn;
  }

  static void CloseSocket(Connection& conn) {
    asio::error_code ec;
    conn.resolver.cancel();
    conn.wait.cancel();
    conn.outStream.close(ec);
  }

  void Close() {
    std::shared_ptr<Connection> old;
    {
      std::lock_guard lock(mutex);
      old = std::move(client);
      if (old) old->connected = false;
      SocketClient::loggedIn = false;
    }
    // Socket objects are touched on the I/O thread only.
    if (old) asio::post(io, [old] { CloseSocket(*old); });
  }

  void ConnectServer(const std::string& host, int32_t port) {
    if (port < 1 || port > 65535) {
      Close();
      engine::Log::Error("ConnectServer: invalid port " + std::to_string(port));
      NetworkManager::AddEvent(Protocal::Exception, CodeBuffer(Protocal::Exception));
      return;
    }
    auto conn = std::make_shared<Connection>(io);
    std::shared_ptr<Connection> old;
    {
      std::lock_guard lock(mutex);
      old = std::exchange(client, conn);
      if (old) old->connected = false;
    }
    if (old) asio::post(io, [old] { CloseSocket(*old); });
    asio::post(io, [this, conn, host, port] {
      if (!IsCurrent(conn)) return;
      conn->resolver.async_resolve(host, std::to_string(port), tcp::resolver::numeric_service,
                                   [this, conn](const asio::error_code& ec, tcp::resolver::results_type results) {
                                     if (!IsCurrent(conn)) return;
                                     if (ec) return ConnectFailed(conn, ec);
                                     conn->endpoints = std::move(results);
                                     conn->next = conn->endpoints.begin();
                                     TryNextEndpoint(conn, asio::error::host_not_found);
                                   });
    });
  }

  void TryNextEndpoint(const std::shared_ptr<Connection>& conn, asio::error_code last) {
    while (conn->next != conn->endpoints.end()) {
      const tcp::endpoint ep = (conn->next++)->endpoint();
      asio::error_code ec;
      conn->outStream.close(ec);
      conn->outStream.open(ep.protocol(), ec);
      if (!ec) conn->outStream.set_option(tcp::no_delay(true), ec);
      if (ec) {
        last = ec;
        continue;
      }
      SetTimeouts(conn->outStream);
      conn->outStream.async_connect(ep, [this, conn](const asio::error_code& ec) {
        if (!IsCurrent(conn)) return;
        if (ec) return TryNextEndpoint(conn, ec);
        OnConnected(conn);
      });
      return;
    }
    ConnectFailed(conn, last);
  }

  void ConnectFailed(const std::shared_ptr<Connection>& conn, const asio::error_code& ec) {
    {
      std::lock_guard lock(mutex);
      if (client != conn) return;
      client.reset();
      SocketClient::loggedIn = false;
      engine::Log::Error(ec.message());
      // Scripts learn of the failure as a broken connection, so they know to retry.
      NetworkManager::AddEvent(Protocal::Exception, CodeBuffer(Protocal::Exception));
    }
    CloseSocket(*conn);
  }

  void OnConnected(const std::shared_ptr<Connection>& conn) {
    std::lock_guard lock(mutex);
    if (client != conn) return;
    conn->connected = true;
    // Bytes left over from an earlier connection belong to another stream.
    DropUnframed();
    StartRead(conn);
    NetworkManager::AddEvent(Protocal::Connect, EventBuffer(nullptr, 0));
  }

  void DropUnframed() { start = end; }

  void StartRead(const std::shared_ptr<Connection>& conn) {
    if (capacity - end < SocketClient::MAX_READ && !NextBlock()) {
      // Every usual block waits for the main thread: look again shortly.
      conn->wait.expires_after(std::chrono::microseconds(250));
      conn->wait.async_wait([this, conn](const asio::error_code& ec) {
        if (!ec && IsCurrent(conn)) StartRead(conn);
      });
      return;
    }
    conn->outStream.async_read_some(asio::buffer(block.get() + end, SocketClient::MAX_READ),
                                    [this, conn](const asio::error_code& ec, size_t n) { OnRead(conn, ec, n); });
  }

  // Room for a read after the unframed rest: in the same block if no message holds it, else in
  // a new one, a usual block unless the frame begun needs more. False when no usual block is
  // to be had now.
  bool NextBlock() {
    const size_t rest = end - start;
    size_t frame = rest;
    if (rest >= 2) frame = std::max(rest, 2 + (static_cast<size_t>(block[start]) | (static_cast<size_t>(block[start + 1]) << 8)));
    const size_t need = frame + SocketClient::MAX_READ;
    if (block && !queued && capacity >= need) {
      std::memmove(block.get(), block.get() + start, rest);
    } else {
      std::shared_ptr<uint8_t[]> next;
      size_t size = need;
      if (need <= BlockPool::kBlock) {
        if (BlockPool::Instance().Spent()) return false;
        size = BlockPool::kBlock;
        next = std::allocate_shared_for_overwrite<uint8_t[]>(PoolAllocator<uint8_t>(), size);
      } else {
        next = std::make_shared_for_overwrite<uint8_t[]>(size);
      }
      if (rest) std::memcpy(next.get(), block.get() + start, rest);
      block = std::move(next);
      capacity = size;
      queued = false;
    }
    start = 0;
    end = rest;
    return true;
  }

  void OnRead(const std::shared_ptr<Connection>& conn, const asio::error_code& ec, size_t n) {
    if (!IsCurrent(conn)) return;
    if (ec == asio::error::eof || (!ec && n < 1)) return OnDisconnected(conn, DisType::Disconnect, "bytesRead < 1");
    if (ec) return OnDisconnected(conn, DisType::Exception, ec.message());
    try {
      OnReceive(*conn, n);
    } catch (const std::exception& e) {
      Deliver(conn);  // what was framed before the fault still goes out, in order
      bytesReceived.fetch_add(n, std::memory_order_release);
      return OnDisconnected(conn, DisType::Exception, e.what());
    }
    const bool current = Deliver(conn);
    bytesReceived.fetch_add(n, std::memory_order_release);
    if (current) StartRead(conn);
  }

  // Frames the `length` bytes just read after the unframed rest; the messages collect in
  // `batch`, their bytes staying in the block.
  void OnReceive(Connection&, size_t length) {
    end += length;
    const uint8_t* data = block.get() + start;
    const size_t size = end - start;
    const size_t first = batch.size();
    auto scan = SocketFramer::Frames(data, size, [&](const uint8_t* payload, size_t len) {
      batch.push_back({SocketFramer::IdOf(payload), nullptr, payload, static_cast<uint32_t>(len), nullptr});
    });
    const size_t pos = scan.consumed;
    std::exception_ptr broken;
    if (scan.broken) {
      // No room for an id: the stream is broken. Reading the id says so, as for any short read.
      const size_t len = static_cast<size_t>(data[pos]) | (static_cast<size_t>(data[pos + 1]) << 8);
      try {
        ByteBuffer(data + pos + 2, len).ReadShort();
      } catch (...) {
        broken = std::current_exception();
      }
    }
    if (batch.size() > first) {
      batch.back().block = block;
      queued = true;
    }
    start += pos;
    if (broken) std::rethrow_exception(broken);
  }

  // Hands the batch on if the connection is still current; false (batch dropped) if not.
  bool Deliver(const std::shared_ptr<Connection>& conn) {
    std::lock_guard lock(mutex);
    if (client != conn) {
      batch.clear();
      return false;
    }
    NetworkManager::AddPending(batch);
    return true;
  }

  void OnDisconnected(const std::shared_ptr<Connection>& conn, DisType kind, const std::string& text) {
    const int32_t code = kind == DisType::Exception ? Protocal::Exception : Protocal::Disconnect;
    {
      std::lock_guard lock(mutex);
      if (client != conn) return;
      client.reset();
      conn->connected = false;
      SocketClient::loggedIn = false;
      // Logged before the event is queued, so whoever sees the event finds the reason logged.
      engine::Log::Error("Connection was closed by the server:>" + text + " Distype:>" + DisTypeName(kind));
      NetworkManager::AddEvent(code, CodeBuffer(code));
    }
    CloseSocket(*conn);
  }

  void WriteMessage(std::vector<uint8_t> message) {
    if (message.size() > SocketClient::kMaxPayload) {
      engine::Log::Error("WriteMessage--->>>a message of " + std::to_string(message.size()) +
                         " bytes is longer than a frame can carry (65535); nothing sent");
      return;
    }
    std::vector<uint8_t> frame(2 + message.size());
    frame[0] = static_cast<uint8_t>(message.size() & 0xFF);
    frame[1] = static_cast<uint8_t>(message.size() >> 8);
    if (!message.empty()) std::memcpy(frame.data() + 2, message.data(), message.size());
    std::shared_ptr<Connection> conn;
    {
      std::lock_guard lock(mutex);
      if (client && client->connected) conn = client;
    }
    if (!conn) {
      engine::Log::Error("client.connected----->>false");
      return;
    }
    asio::post(io, [this, conn, frame = std::move(frame)]() mutable {
      if (!IsCurrent(conn)) return;
      conn->writeQueue.push_back(std::move(frame));
      if (!conn->writing) StartWrite(conn);
    });
  }

  // One write at a time per connection, so frames never interleave on the wire.
  void StartWrite(const std::shared_ptr<Connection>& conn) {
    conn->writing = true;
    asio::async_write(conn->outStream, asio::buffer(conn->writeQueue.front()),
                      [this, conn](const asio::error_code& ec, size_t) { OnWrite(conn, ec); });
  }

  void OnWrite(const std::shared_ptr<Connection>& conn, const asio::error_code& ec) {
    conn->writing = false;
    if (ec) {
      conn->writeQueue.clear();
      // A write cut short by our own close is no error.
      if (ec != asio::error::operation_aborted || IsCurrent(conn)) engine::Log::Error("OnWrite--->>>" + ec.message());
      return;
    }
    conn->writeQueue.pop_front();
    if (!conn->writeQueue.empty()) StartWrite(conn);
  }
};

SocketClient::SocketClient() : impl_(std::make_unique<Impl>()) {}

SocketClient::~SocketClient() = default;

void SocketClient::OnRegister() {
  asio::post(impl_->io, [impl = impl_.get()] { impl->DropUnframed(); });
}

void SocketClient::OnRemove() {
  Close();
  asio::post(impl_->io, [impl = impl_.get()] { impl->DropUnframed(); });
}

void SocketClient::SendConnect() { ConnectServer(AppConst::SocketAddress(), AppConst::SocketPort()); }

void SocketClient::ConnectServer(const std::string& host, int32_t port) { impl_->ConnectServer(host, port); }

void SocketClient::SendMessage(const ByteBufferPtr& buffer) {
  if (!buffer) throw std::invalid_argument("SendMessage: no buffer");
  WriteMessage(buffer->ToBytes());
  buffer->Close();
}

void SocketClient::WriteMessage(std::vector<uint8_t> message) { impl_->WriteMessage(std::move(message)); }

void SocketClient::Close() { impl_->Close(); }

bool SocketClient::IsConnected() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->client && impl_->client->connected;
}

uint64_t SocketClient::BytesReceived() const { return impl_->bytesReceived.load(std::memory_order_acquire); }
