// Receive throughput of the game-server connection: 64-byte frames streamed by a loopback
// server, taken through SocketClient -> NetworkManager's queue -> the main-thread pump, against
// a plain asio client that reads and frames the same byte stream itself, in the same run.
// And all the way to the scripts: the product's own path (NetworkManager::Update with
// "DispatchMessage" bound to SocketCommand and the script host registered, as the start-up
// leaves them) to Network.OnSocket, against a hand-written asio reader that frames the stream
// and calls the same Lua function per message through lua_rawgeti + lua_pcall.
// Also counts heap allocations per message (global operator new is replaced below), and the
// script machine's own allocations per message (its allocator is wrapped).
#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/facade/NotiConst.h"
#include "framework/net/ByteBuffer.h"
#include "framework/net/NetworkManager.h"
#include "framework/net/Protocal.h"
#include "framework/net/SocketCommand.h"
#include "framework/scripting/LuaManager.h"
#include "script/Binding.h"
#include "script/FunctionRef.h"
#include "script/LuaState.h"
#include "script/Stack.h"
#include "script/Value.h"

#include "bench/CountedAllocations.h"

namespace {
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr size_t kFrame = 64;  // 2 length bytes, 2 id bytes, 60 body bytes
constexpr size_t kMessages = 2'000'000;
constexpr int kRounds = 5;

std::vector<uint8_t> MakeStream() {
  std::vector<uint8_t> s(kFrame * kMessages);
  for (size_t i = 0; i < kMessages; ++i) {
    uint8_t* f = s.data() + i * kFrame;
    f[0] = kFrame - 2;
    f[1] = 0;
    f[2] = static_cast<uint8_t>(i & 0xFF);
    f[3] = static_cast<uint8_t>((i >> 8) & 0xFF);
    for (size_t k = 4; k < kFrame; ++k) f[k] = static_cast<uint8_t>(i + k);
  }
  return s;
}

// Accepts one connection per round, writes the whole stream, closes its side and waits for
// the client to close.
class StreamServer {
 public:
  explicit StreamServer(const std::vector<uint8_t>& stream, int connections)
      : stream_(stream), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this, connections] {
      for (int c = 0; c < connections; ++c) {
        tcp::socket s(io_);
        acceptor_.accept(s);
        s.set_option(tcp::no_delay(true));
        asio::error_code ec;
        for (size_t off = 0; off < stream_.size() && !ec; off += 65536)
          asio::write(s, asio::buffer(stream_.data() + off, std::min<size_t>(65536, stream_.size() - off)), ec);
        s.shutdown(tcp::socket::shutdown_send, ec);
        uint8_t sink[256];
        while (!ec) s.read_some(asio::buffer(sink), ec);
      }
    });
  }
  ~StreamServer() { thread_.join(); }
  uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  const std::vector<uint8_t>& stream_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

struct Result {
  double seconds;
  uint64_t allocations;
  uint64_t idSum;
};

// Streams the server's frames through SocketClient -> queue -> pump; `deliver` gets each message.
template <class F>
Result RunThroughPump(uint16_t port, F&& deliver) {
  NetworkManager net;
  size_t received = 0;
  uint64_t idSum = 0;
  bool connected = false;
  const NetworkManager::Dispatch dispatch = [&](int32_t id, ByteBufferPtr buffer) {
    if (!connected && id == Protocal::Connect) {
      connected = true;
      return;
    }
    if (received == kMessages) return;  // the server's close, after the last message
    idSum += static_cast<uint64_t>(id);
    ++received;
    deliver(id, std::move(buffer));
  };
  const uint64_t a0 = gAllocations.load();
  const auto t0 = Clock::now();
  net.socket.ConnectServer("127.0.0.1", port);
  while (received < kMessages) {
    if (NetworkManager::PumpEvents(dispatch) == 0) std::this_thread::yield();
  }
  const auto t1 = Clock::now();
  const uint64_t a1 = gAllocations.load();
  net.socket.Close();
  NetworkManager::PumpEvents([](int32_t, ByteBufferPtr) {});  // nothing of this round is left
  return {std::chrono::duration<double>(t1 - t0).count(), a1 - a0, idSum};
}

Result RunOurs(uint16_t port) {
  return RunThroughPump(port, [](int32_t, ByteBufferPtr) {});
}

constexpr const char* kOnSocket =
    "Network = {n = 0}\nfunction Network.OnSocket(id, buffer) Network.n = Network.n + 1; Network.sum = (Network.sum or 0) + id end";

// Allocations the script machine makes, counted by wrapping its allocator (its user data, the
// machine's own state, stays).
lua_Alloc gLuaInner = nullptr;
uint64_t gLuaAllocations = 0;
void* CountingLuaAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  if (nsize > osize) ++gLuaAllocations;
  return gLuaInner(ud, ptr, osize, nsize);
}

uint64_t LuaNumber(lua_State* L, const char* field) {
  lua_getglobal(L, "Network");
  lua_getfield(L, -1, field);
  const auto v = static_cast<uint64_t>(lua_tonumber(L, -1));
  lua_pop(L, 2);
  return v;
}

// The product's path to Network.OnSocket: SocketClient -> queue -> NetworkManager::Update ->
// the script host -> the script function.
Result RunScripted(uint16_t port, uint64_t& luaAllocs) {
  engine::ProcessState::ResetAll();
  AppFacade::Instance()->RegisterCommand<SocketCommand>(NotiConst::DISPATCH_MESSAGE);
  auto* host = engine::GameObject::Create("GameManager");
  AppFacade::Instance()->AddManager<LuaManager>(ManagerName::Lua);  // a new one is not returned
  LuaManager* lua = LuaManager::Registered();
  auto* net = host->AddComponent<NetworkManager>();
  lua->lua->DoString(kOnSocket);
  lua_State* L = lua->lua->L();
  void* ud = nullptr;
  gLuaInner = lua_getallocf(L, &ud);
  lua_setallocf(L, &CountingLuaAlloc, ud);
  gLuaAllocations = 0;
  const uint64_t a0 = gAllocations.load();
  const auto t0 = Clock::now();
  net->socket.ConnectServer("127.0.0.1", port);
  // The connect event and the server's close also reach the function.
  while (LuaNumber(L, "n") < kMessages + 1) {
    const size_t before = LuaNumber(L, "n");
    net->Update();
    if (LuaNumber(L, "n") == before) std::this_thread::yield();
  }
  const auto t1 = Clock::now();
  const uint64_t a1 = gAllocations.load();
  luaAllocs = gLuaAllocations;
  // The connect event came first; the server's close may have come in the last frame.
  uint64_t idSum = LuaNumber(L, "sum") - Protocal::Connect;
  if (LuaNumber(L, "n") == kMessages + 2) idSum -= Protocal::Disconnect;
  lua_setallocf(L, gLuaInner, ud);
  net->socket.Close();
  NetworkManager::PumpEvents([](int32_t, ByteBufferPtr) {});
  engine::ProcessState::ResetAll();
  return {std::chrono::duration<double>(t1 - t0).count(), a1 - a0, idSum};
}

// The limit: a plain asio reader that frames the stream and calls the Lua function per message
// (the id and one buffer object, as the product passes) through lua_rawgeti + lua_pcall.
Result RunRawScripted(uint16_t port) {
  script::LuaState vm;
  script::Binding::BindAll(vm.L());
  vm.DoString(kOnSocket);
  lua_State* L = vm.L();
  lua_getglobal(L, "Network");
  lua_getfield(L, -1, "OnSocket");
  const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
  auto buffer = std::make_shared<ByteBuffer>();
  script::Push(L, buffer);
  const int bufferRef = luaL_ref(L, LUA_REGISTRYINDEX);
  asio::io_context io;
  const uint64_t a0 = gAllocations.load();
  const auto t0 = Clock::now();
  tcp::socket s(io);
  s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  s.set_option(tcp::no_delay(true));
  std::vector<uint8_t> pending;
  uint8_t buf[8192];
  size_t received = 0;
  while (received < kMessages) {
    const size_t n = s.read_some(asio::buffer(buf));
    pending.insert(pending.end(), buf, buf + n);
    size_t pos = 0;
    while (pending.size() - pos > 2) {
      const size_t len = pending[pos] | (pending[pos + 1] << 8);
      if (pending.size() - pos - 2 < len) break;
      lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
      lua_pushinteger(L, pending[pos + 2] | (pending[pos + 3] << 8));
      lua_rawgeti(L, LUA_REGISTRYINDEX, bufferRef);
      if (lua_pcall(L, 2, 0, 0) != 0) {
        std::fprintf(stderr, "socket: %s\n", lua_tostring(L, -1));
        std::_Exit(1);
      }
      ++received;
      pos += 2 + len;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pos));
  }
  const auto t1 = Clock::now();
  const uint64_t a1 = gAllocations.load();
  return {std::chrono::duration<double>(t1 - t0).count(), a1 - a0, LuaNumber(L, "sum")};
}

Result RunRaw(uint16_t port) {
  asio::io_context io;
  const uint64_t a0 = gAllocations.load();
  const auto t0 = Clock::now();
  tcp::socket s(io);
  s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  s.set_option(tcp::no_delay(true));
  std::vector<uint8_t> pending;
  uint8_t buf[8192];
  size_t received = 0;
  uint64_t idSum = 0;
  while (received < kMessages) {
    const size_t n = s.read_some(asio::buffer(buf));
    pending.insert(pending.end(), buf, buf + n);
    size_t pos = 0;
    while (pending.size() - pos > 2) {
      const size_t len = pending[pos] | (pending[pos + 1] << 8);
      if (pending.size() - pos - 2 < len) break;
      idSum += static_cast<uint64_t>(pending[pos + 2] | (pending[pos + 3] << 8));
      ++received;
      pos += 2 + len;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pos));
  }
  const auto t1 = Clock::now();
  const uint64_t a1 = gAllocations.load();
  return {std::chrono::duration<double>(t1 - t0).count(), a1 - a0, idSum};
}
}  // namespace

int main() {
  engine::LogCapture quiet;  // the closes log at error level; not part of the measure
  const std::vector<uint8_t> stream = MakeStream();
  uint64_t expectSum = 0;
  for (size_t i = 0; i < kMessages; ++i) expectSum += i & 0xFFFF;

  StreamServer server(stream, 4 * kRounds);
  double oursBest = 1e30, rawBest = 1e30, scriptBest = 1e30, rawScriptBest = 1e30;
  uint64_t oursAllocs = 0, rawAllocs = 0, scriptAllocs = 0, luaAllocs = 0;
  for (int r = 0; r < kRounds; ++r) {
    const Result ours = RunOurs(server.port());
    const Result raw = RunRaw(server.port());
    const Result scripted = RunScripted(server.port(), luaAllocs);
    const Result rawScripted = RunRawScripted(server.port());
    if (scripted.idSum != expectSum || rawScripted.idSum != expectSum) {
      std::fprintf(stderr, "socket: wrong messages through the script call\n");
      std::_Exit(1);
    }
    if (ours.idSum != expectSum || raw.idSum != expectSum) {
      std::fprintf(stderr, "socket: wrong messages (ours %llu, raw %llu, expected %llu)\n",
                   static_cast<unsigned long long>(ours.idSum), static_cast<unsigned long long>(raw.idSum),
                   static_cast<unsigned long long>(expectSum));
      std::_Exit(1);  // the server thread still waits for its next client
    }
    std::printf("socket: round %d: ours %.0f msg/s, raw %.0f msg/s; to Network.OnSocket ours %.0f msg/s, raw %.0f msg/s\n",
                r + 1, kMessages / ours.seconds, kMessages / raw.seconds, kMessages / scripted.seconds,
                kMessages / rawScripted.seconds);
    oursBest = std::min(oursBest, ours.seconds);
    rawBest = std::min(rawBest, raw.seconds);
    scriptBest = std::min(scriptBest, scripted.seconds);
    rawScriptBest = std::min(rawScriptBest, rawScripted.seconds);
    oursAllocs = ours.allocations;
    rawAllocs = raw.allocations;
    scriptAllocs = scripted.allocations;
  }
  const double ours = kMessages / oursBest, raw = kMessages / rawBest;
  std::printf("socket: ours %.0f msg/s, raw %.0f msg/s, ratio %.2f (target >= 0.5), best of %d\n", ours, raw, ours / raw,
              kRounds);
  std::printf("socket: heap allocations per message: ours %.2f, raw %.4f\n",
              static_cast<double>(oursAllocs) / kMessages, static_cast<double>(rawAllocs) / kMessages);
  const double scripted = kMessages / scriptBest, rawScripted = kMessages / rawScriptBest;
  const double perMessage = static_cast<double>(scriptAllocs) / kMessages;
  std::printf("socket: delivered to Network.OnSocket %.0f msg/s, limit (asio reader + lua_rawgeti/lua_pcall) %.0f msg/s, "
              "ratio %.2f (target >= 0.5%s), best of %d\n",
              scripted, rawScripted, scripted / rawScripted, scripted / rawScripted >= 0.5 ? "" : ": MISSED", kRounds);
  std::printf("socket: to Network.OnSocket, heap allocations per message %.4f (target 0: %s), script machine "
              "allocations per message %.4f (last round, connection set-up included)\n",
              perMessage, perMessage < 0.001 ? "met" : "MISSED", static_cast<double>(luaAllocs) / kMessages);
  return 0;
}
