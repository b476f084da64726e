/*
 * Runs the socket client against a TCP server on the local machine. What the server sends is cut
 * into frames by the client, queued in NetworkManager, and brought by Pump on the test's own
 * thread into got_, where the tests compare ids and bytes. Connects and endings travel through the
 * same queue as messages, so their order can be checked too. That queue is shared by the whole
 * process, which is why the fixture empties it before and after each test. Later tests close, drop
 * or starve the client while the server is streaming.
 */
#include "framework/net/SocketClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "framework/config/AppConst.h"
#include "framework/net/NetworkManager.h"
#include "framework/net/Protocal.h"
#include "support/TcpTestServer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using engine::LogCapture;
using engine::LogLevel;
using namespace std::chrono_literals;

// Puts the 16-bit payload length in front, low byte first and not counting itself: five bytes give
// 05 00 and then the five. A payload must not exceed 65535 bytes, since the length would wrap.
Bytes Frame(const Bytes& payload) {
  Bytes f(2 + payload.size());
  f[0] = static_cast<uint8_t>(payload.size() & 0xFF);
  f[1] = static_cast<uint8_t>(payload.size() >> 8);
  std::copy(payload.begin(), payload.end(), f.begin() + 2);
  return f;
}

// A frame whose payload is the 16-bit id followed by `body`.
Bytes Message(uint16_t id, const Bytes& body) {
  Bytes payload(2 + body.size());
  payload[0] = static_cast<uint8_t>(id & 0xFF);
  payload[1] = static_cast<uint8_t>(id >> 8);
  std::copy(body.begin(), body.end(), payload.begin() + 2);
  return Frame(payload);
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// rest is copied at delivery and stays as it was when a test later reads from buffer, which moves
// that buffer's position.
struct Received {
  int32_t id;
  Bytes rest;  // the unread bytes of the buffer
  ByteBufferPtr buffer;
  size_t pump;  // which pump delivered it
};

class SocketClientTest : public ::testing::Test {
 protected:
  void SetUp() override { Drain(); }
  void TearDown() override { Drain(); }

  static void Drain() {
    NetworkManager::PumpEvents([](int32_t, ByteBufferPtr) {});
  }

  size_t Pump() {
    ++pumps_;
    return NetworkManager::PumpEvents([this](int32_t id, ByteBufferPtr b) {
      // ToBytes gives the whole content including what was already read, so the bytes before
      // Position, which hold a message's id, are skipped to leave the body.
      Bytes all = b->ToBytes();
      got_.push_back({id, Bytes(all.begin() + static_cast<std::ptrdiff_t>(b->Position()), all.end()), b, pumps_});
    });
  }

  // Pumps as a frame loop would, until `done` holds or the time is up.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    // The steady clock keeps the time limit right even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // Pumping comes before the question, so `done` sees the events just delivered and is asked
      // at least once. A `done` that returns false forever turns the call into a fixed wait that
      // goes on collecting, which tests use to show that nothing more arrives.
      Pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(200us);
    }
  }
  // n counts everything in got_, including events from before the call, so tests clear the list
  // first or add to its size.
  bool PumpUntilCount(size_t n, std::chrono::milliseconds timeout = 5s) {
    return PumpUntil([&] { return got_.size() >= n; }, timeout);
  }
  // Waits until the client has taken and framed `total` bytes, pumping meanwhile.
  bool WaitForClientBytes(uint64_t total) {
    // Compares with a running total, so callers take a reading before they send and add the new
    // bytes to it.
    return PumpUntil([&] { return net_.socket.BytesReceived() >= total; });
  }

  // May be called again for a reconnect: it waits for one event more than got_ has now and for one
  // accept more than before. The server is waited for separately because a TCP connect can succeed
  // on the client's side before the server has accepted it. The connect event stays in got_ as its
  // last entry.
  void Connect() {
    net_.socket.ConnectServer("127.0.0.1", server_.port());
    ASSERT_TRUE(PumpUntilCount(got_.size() + 1));
    ASSERT_EQ(got_.back().id, Protocal::Connect);
    ASSERT_TRUE(server_.WaitForAccepted(accepts_ + 1));
    ++accepts_;
    ASSERT_TRUE(net_.socket.IsConnected());
  }

  static ByteBufferPtr Buffer(const Bytes& bytes) {
    auto b = std::make_shared<ByteBuffer>();
    // Single bytes carry no length prefix, so the buffer holds exactly these bytes.
    for (uint8_t v : bytes) b->WriteByte(v);
    return b;
  }

  size_t CountOf(int32_t id) const {
    size_t n = 0;
    for (const auto& r : got_) n += r.id == id;
    return n;
  }

  TcpTestServer server_;
  // Declared after server_ and so destroyed before it: the client is gone by the time the server
  // shuts down.
  NetworkManager net_;
  std::vector<Received> got_;
  size_t pumps_ = 0;
  size_t accepts_ = 0;
};

TEST_F(SocketClientTest, ConnectDeliversAnEmptyReadableBuffer) {
  Connect();
  ASSERT_EQ(got_.size(), 1u);
  EXPECT_TRUE(got_[0].buffer->CanRead());
  // Unlike the events for an ending, whose buffer holds their code, a connect brings no data.
  EXPECT_EQ(got_[0].buffer->Length(), 0u);
}

TEST_F(SocketClientTest, FramesGoBothWaysByteExact) {
  Connect();
  got_.clear();

  // Client to server: the bytes written into the buffer, behind their 16-bit length.
  auto five = Buffer({1, 2, 3, 4, 5});
  net_.SendMessage(five);
  // Sending uses the buffer up. The tests below show that it is closed just the same when nothing
  // could be sent.
  EXPECT_TRUE(five->IsClosed());
  Bytes big(65535);
  // The pattern changes from byte to byte, so a lost, doubled or shifted byte shows up in the
  // comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  net_.SendMessage(Buffer(big));
  const Bytes expected = Concat({{0x05, 0x00, 1, 2, 3, 4, 5}, Frame(big)});
  ASSERT_TRUE(server_.WaitForReceived(expected.size()));
  EXPECT_EQ(server_.Received(), expected);

  // Server to client: the id read off, the buffer positioned just after it.
  Bytes body(65533);
  // With the two bytes of the id, 65533 makes a payload of 65535, the largest a frame can
  // announce. The id 0xFFFF that goes with it must arrive as 65535, not as -1.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 13 + 1);
  ASSERT_TRUE(server_.Send(Concat({Message(0x1234, Text("hello")), Message(0xFFFF, body)})));
  ASSERT_TRUE(PumpUntilCount(2));
  EXPECT_EQ(got_[0].id, 0x1234);
  EXPECT_EQ(got_[0].rest, Text("hello"));
  EXPECT_EQ(got_[0].buffer->Position(), 2u);
  EXPECT_EQ(got_[1].id, 0xFFFF);
  EXPECT_EQ(got_[1].rest, body);
}

TEST_F(SocketClientTest, TwoFramesInOneReadArriveInOrderInOnePump) {
  Connect();
  got_.clear();
  const Bytes both = Concat({Message(1, Text("first")), Message(2, Text("second"))});
  const uint64_t before = net_.socket.BytesReceived();
  ASSERT_TRUE(server_.Send(both));
  // Wait for the bytes before pumping, so one pump finds both.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (net_.socket.BytesReceived() < before + both.size() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(Pump(), 2u);
  ASSERT_EQ(got_.size(), 2u);
  EXPECT_EQ(got_[0].id, 1);
  EXPECT_EQ(got_[0].rest, Text("first"));
  EXPECT_EQ(got_[1].id, 2);
  EXPECT_EQ(got_[1].rest, Text("second"));
  EXPECT_EQ(got_[0].pump, got_[1].pump);
}

TEST_F(SocketClientTest, FrameSplitOverThreeReadsIsDeliveredOnceAfterTheLast) {
  const Bytes frame = Message(7, Text("split body"));
  struct Split {
    size_t a, b;  // the three reads are [0,a) [a,b) [b,end)
  };
  // One length byte; exactly the header (two bytes wait for more); header and id, empty rest.
  const std::vector<Split> splits = {{1, 5}, {2, 3}, {2, 4}, {1, 2}};
  Connect();
  for (const auto& s : splits) {
    SCOPED_TRACE(testing::Message() << "split " << s.a << "," << s.b);
    got_.clear();
    const uint64_t base = net_.socket.BytesReceived();
    ASSERT_TRUE(server_.Send(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(s.a))));
    // Without this wait TCP could join the parts, and the client would see them in one read. The
    // wait also pumps, so an event delivered too early would already be in got_.
    ASSERT_TRUE(WaitForClientBytes(base + s.a));
    EXPECT_TRUE(got_.empty());
    ASSERT_TRUE(server_.Send(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(s.a),
                                   frame.begin() + static_cast<std::ptrdiff_t>(s.b))));
    ASSERT_TRUE(WaitForClientBytes(base + s.b));
    EXPECT_TRUE(got_.empty());
    ASSERT_TRUE(server_.Send(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(s.b), frame.end())));
    ASSERT_TRUE(WaitForClientBytes(base + frame.size()));
    // The last bytes may be counted just after the wait's final pump, which leaves the finished
    // message in the queue. One more pump fetches it.
    Pump();
    ASSERT_EQ(got_.size(), 1u);
    EXPECT_EQ(got_[0].id, 7);
    EXPECT_EQ(got_[0].rest, Text("split body"));
  }
}

TEST_F(SocketClientTest, FrameOfJustAnIdHasAnEmptyBody) {
  Connect();
  got_.clear();
  // Written out by hand: length 2, then the id 0x012A with its low byte first, and nothing behind
  // it.
  ASSERT_TRUE(server_.Send({0x02, 0x00, 0x2A, 0x01}));
  ASSERT_TRUE(PumpUntilCount(1));
  EXPECT_EQ(got_[0].id, 0x012A);
  EXPECT_TRUE(got_[0].rest.empty());
  EXPECT_THROW(got_[0].buffer->ReadByte(), ByteBuffer::EndOfStream);
}

// A payload needs two bytes for its id, so a length of 0 or 1 cannot be a message. The stream is
// not picked up again after it: the client reports an exception and closes. Good frames ahead of
// the bad one are still delivered, and before the exception.
TEST_F(SocketClientTest, PayloadTooShortForAnIdBreaksTheConnection) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<int32_t> before;  // ids delivered ahead of the break
  };
  const std::vector<Case> cases = {
      {"length 0", {0x00, 0x00, 0x09}, {}},
      {"length 1", {0x01, 0x00, 0x09}, {}},
      {"after a good frame", Concat({Message(5, Text("ok")), {0x01, 0x00, 0x09, 0x02, 0x00}}), {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Connect();
    got_.clear();
    ASSERT_TRUE(server_.Send(c.bytes));
    // One event more than the good messages, for the exception that ends the connection.
    ASSERT_TRUE(PumpUntilCount(c.before.size() + 1));
    for (size_t i = 0; i < c.before.size(); ++i) EXPECT_EQ(got_[i].id, c.before[i]);
    EXPECT_EQ(got_.back().id, Protocal::Exception);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Connection was closed by the server:>ByteBuffer: end of stream"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, " Distype:>Exception"));
    EXPECT_FALSE(net_.socket.IsConnected());
    EXPECT_TRUE(server_.WaitForPeerClosed());
  }
}

// An orderly close makes the client's read return no bytes and counts as a disconnect. A reset
// makes the read fail and counts as an exception.
TEST_F(SocketClientTest, ServerCloseAndResetEndTheConnection) {
  struct Case {
    const char* name;
    std::function<void(TcpTestServer&)> end;
    int32_t code;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"close", [](TcpTestServer& s) { s.CloseClient(); }, Protocal::Disconnect,
       "Connection was closed by the server:>bytesRead < 1 Distype:>Disconnect"},
      {"reset", [](TcpTestServer& s) { s.ResetClient(); }, Protocal::Exception,
       "Connection was closed by the server:>Connection reset by peer Distype:>Exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Connect();
    got_.clear();
    // Set beforehand so that the check after the ending shows it was cleared, and not that it had
    // never been set.
    SocketClient::loggedIn = true;
    c.end(server_);
    ASSERT_TRUE(PumpUntilCount(1));
    EXPECT_EQ(got_[0].id, c.code);
    // The buffer holds the code, so a script that reads the id finds it.
    EXPECT_EQ(got_[0].buffer->ReadShort(), c.code);
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.log)) << c.log;
    EXPECT_FALSE(net_.socket.IsConnected());
    EXPECT_FALSE(SocketClient::loggedIn);
    // One event per ending.
    PumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(got_.size(), 1u);
  }
}

TEST_F(SocketClientTest, SendingWhileDisconnectedLogsAndSendsNothing) {
  LogCapture log;
  auto buffer = Buffer({1, 2, 3});
  // No connection has been made yet. The second half repeats the attempt after one was made and
  // lost.
  net_.SendMessage(buffer);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "client.connected----->>false"));
  EXPECT_TRUE(buffer->IsClosed());

  Connect();
  server_.CloseClient();
  ASSERT_TRUE(PumpUntil([&] { return CountOf(Protocal::Disconnect) == 1; }));
  // Drops the entry from the first attempt, so that the count of one belongs to this send alone.
  log.Clear();
  net_.SendMessage(Buffer({4}));
  EXPECT_EQ(log.Count(LogLevel::Error, "client.connected----->>false"), 1u);
  EXPECT_TRUE(server_.Received().empty());
}

TEST_F(SocketClientTest, OverlongMessageIsRefusedAndNothingIsSent) {
  Connect();
  LogCapture log;
  // One byte more than a 16-bit length can express.
  auto huge = Buffer(Bytes(65536, 0xEE));
  net_.SendMessage(huge);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "65536 bytes is longer than a frame can carry"));
  EXPECT_TRUE(huge->IsClosed());
  // The next message is the first thing the server sees.
  net_.SendMessage(Buffer({9, 9}));
  ASSERT_TRUE(server_.WaitForReceived(4));
  // Gives stray bytes time to turn up, so the comparison also shows that nothing follows the four
  // expected ones.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(server_.Received(), (Bytes{0x02, 0x00, 9, 9}));
  EXPECT_TRUE(net_.socket.IsConnected());
}

TEST_F(SocketClientTest, ReconnectAfterADisconnectStartsAFreshStream) {
  Connect();
  // Half a frame, then the server goes away: the half belongs to no later connection.
  ASSERT_TRUE(server_.Send({0x09, 0x00, 0x01, 0x02}));
  server_.CloseClient();
  ASSERT_TRUE(PumpUntil([&] { return CountOf(Protocal::Disconnect) == 1; }));

  got_.clear();
  Connect();
  // Were the half frame kept, its length of 9 with only two bytes present would swallow the first
  // 7 bytes of this message, and they would come out under the id 0x0201.
  ASSERT_TRUE(server_.Send(Message(3, Text("fresh"))));
  ASSERT_TRUE(PumpUntilCount(2));
  EXPECT_EQ(got_[1].id, 3);
  EXPECT_EQ(got_[1].rest, Text("fresh"));
  // The sender writes the id itself; SendMessage adds only the length. Here that is 4: two bytes
  // of id and two of text.
  net_.SendMessage(Buffer({3, 0, 'o', 'k'}));
  ASSERT_TRUE(server_.WaitForReceived(6));
  EXPECT_EQ(server_.Received(), (Bytes{4, 0, 3, 0, 'o', 'k'}));
}

TEST_F(SocketClientTest, ConnectingAgainReplacesALiveConnectionSilently) {
  Connect();
  got_.clear();
  // Called directly because the event and the accept are checked one by one here. A caller sees
  // just the new connect, with no disconnect for the connection it replaced.
  net_.socket.ConnectServer("127.0.0.1", server_.port());
  ASSERT_TRUE(PumpUntilCount(1));
  EXPECT_EQ(got_[0].id, Protocal::Connect);
  ASSERT_TRUE(server_.WaitForAccepted(accepts_ + 1));
  // The first connection is closed without an event for it.
  PumpUntil([] { return false; }, 50ms);
  EXPECT_EQ(got_.size(), 1u);
}

TEST_F(SocketClientTest, FailedConnectIsReportedAsAnException) {
  uint16_t deadPort;
  {
    // Listens just long enough to obtain a port number. Once it is destroyed nobody answers there,
    // and a connect is refused.
    TcpTestServer gone;
    deadPort = gone.port();
  }
  LogCapture log;
  net_.socket.ConnectServer("127.0.0.1", deadPort);
  ASSERT_TRUE(PumpUntilCount(1));
  EXPECT_EQ(got_[0].id, Protocal::Exception);
  EXPECT_EQ(got_[0].buffer->ReadShort(), Protocal::Exception);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "refused"));
  EXPECT_FALSE(net_.socket.IsConnected());

  got_.clear();
  // Port numbers end at 65535. The bad value is reported by the same event as a refused
  // connection, not thrown at the caller.
  net_.socket.ConnectServer("127.0.0.1", 70000);
  ASSERT_TRUE(PumpUntilCount(1));
  EXPECT_EQ(got_[0].id, Protocal::Exception);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "invalid port 70000"));
}

TEST_F(SocketClientTest, SendConnectUsesTheConfiguredAddress) {
  // SendConnect takes no arguments, so the address and the port must be in AppConst before the
  // call.
  AppConst::set_SocketAddress("127.0.0.1");
  AppConst::set_SocketPort(server_.port());
  net_.SendConnect();
  ASSERT_TRUE(PumpUntilCount(1));
  EXPECT_EQ(got_[0].id, Protocal::Connect);
  EXPECT_TRUE(server_.WaitForAccepted(1));
  engine::ProcessState::ResetAll();
}

TEST_F(SocketClientTest, RandomChunksOfALongStreamArriveWholeAndInOrder) {
  // HOSTWERK_TEST_SEED replays a run.
  const char* given = std::getenv("HOSTWERK_TEST_SEED");
  const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  std::cout << "[ seed     ] " << seed << std::endl;
  RecordProperty("seed", static_cast<int>(seed));
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);

  const size_t count = 3000;
  std::vector<Bytes> bodies(count);
  Bytes stream;
  for (size_t i = 0; i < count; ++i) {
    // Mostly small, some up to the largest frame.
    const size_t len = rng() % 8 == 0 ? rng() % 65534 : rng() % 200;
    // The longest body is 65533 bytes, which with the id fills a frame exactly. About one message
    // in eight is drawn from that full range, the others stay below 200 bytes.
    bodies[i].resize(len);
    for (auto& b : bodies[i]) b = static_cast<uint8_t>(rng());
    // The index serves as the id. 3000 messages fit in 16 bits, so no id repeats and a lost or
    // swapped message is found at once.
    const Bytes m = Message(static_cast<uint16_t>(i), bodies[i]);
    stream.insert(stream.end(), m.begin(), m.end());
  }

  Connect();
  got_.clear();
  const uint64_t base = net_.socket.BytesReceived();
  size_t sent = 0;
  while (sent < stream.size()) {
    // About a quarter of the chunks may reach 20000 bytes, the others 300. The added 1 keeps a
    // chunk from being empty, and the minimum stops at the end of the stream.
    const size_t max = rng() % 4 == 0 ? 20000 : 300;
    const size_t n = std::min(stream.size() - sent, 1 + rng() % max);
    ASSERT_TRUE(server_.Send(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(sent),
                                   stream.begin() + static_cast<std::ptrdiff_t>(sent + n))));
    sent += n;
    // Usually let the client catch up, so reads end where the chunks end.
    if (rng() % 4 != 0) {
      // The chunks that skip this wait can run together with the next one, so the client also
      // meets reads that span several chunks.
      ASSERT_TRUE(WaitForClientBytes(base + sent));
    }
  }
  ASSERT_TRUE(PumpUntilCount(count));
  // Keeps pumping a little longer so that a message delivered twice would raise the count.
  PumpUntil([] { return false; }, 20ms);
  ASSERT_EQ(got_.size(), count);
  for (size_t i = 0; i < count; ++i) {
    ASSERT_EQ(got_[i].id, static_cast<int32_t>(i & 0xFFFF)) << "message " << i;
    ASSERT_EQ(got_[i].rest, bodies[i]) << "message " << i;
  }
}

// The server streams numbered messages while the main thread closes or drops the client.
class SocketClientTrafficTest : public SocketClientTest {
 protected:
  // Each message takes 44 bytes, 2 of length, 2 of id and 40 of body, so a block has 4400. The
  // body repeats the id, which lets a message be checked without keeping a copy of the stream.
  static Bytes Block() {
    Bytes block;
    for (uint16_t i = 0; i < 100; ++i) {
      const Bytes m = Message(i, Bytes(40, static_cast<uint8_t>(i)));
      block.insert(block.end(), m.begin(), m.end());
    }
    return block;
  }

  // Everything delivered is a whole message of the stream, in order; no ending events.
  void ExpectOnlyStreamMessages(size_t from) {
    // from must be the index of a message with id 0, as ids start again with every block: the
    // 101st message has id 0 once more. An ending event would break the sequence and fail here.
    for (size_t i = from; i < got_.size(); ++i) {
      ASSERT_EQ(got_[i].id, static_cast<int32_t>((i - from) % 100)) << i;
      ASSERT_EQ(got_[i].rest, Bytes(40, static_cast<uint8_t>(got_[i].id))) << i;
    }
  }
};

TEST_F(SocketClientTrafficTest, CloseDuringTrafficStopsEventsAtOnce) {
  for (int round = 0; round < 15; ++round) {
    SCOPED_TRACE(round);
    Connect();
    got_.clear();
    server_.Stream(Block(), 5000);
    // The target grows from 50 to 568 over the rounds, in steps of 37, so the close falls on a
    // different place in the block each time.
    ASSERT_TRUE(PumpUntilCount(50 + static_cast<size_t>(round) * 37));
    net_.socket.Close();
    EXPECT_FALSE(net_.socket.IsConnected());
    Pump();  // what was queued before the close
    // From here on the count must stand still. Closing on purpose also queues no ending event,
    // which the check of the sequence below would notice.
    const size_t atClose = got_.size();
    ExpectOnlyStreamMessages(0);
    PumpUntil([] { return false; }, 30ms);
    EXPECT_EQ(got_.size(), atClose) << "events after Close";
    server_.StopStreaming();
    EXPECT_TRUE(server_.WaitForPeerClosed());
  }
}

// Received bytes that wait for the main thread are bounded: a main thread that does not pump
// holds the reader back (and the server with it) instead of letting memory grow; once it
// pumps, everything arrives, whole and in order.
TEST_F(SocketClientTrafficTest, AMainThreadThatDoesNotPumpHoldsTheReaderBackAndLosesNothing) {
  Connect();
  got_.clear();
  const uint64_t base = net_.socket.BytesReceived();
  // 1000 blocks of 4400 bytes.
  const size_t blocks = 1000;  // 4.4 MB
  server_.Stream(Block(), blocks);
  // Let the reader run as far as it may.
  std::this_thread::sleep_for(300ms);
  const uint64_t unpumped = net_.socket.BytesReceived() - base;
  EXPECT_GT(unpumped, 0u);
  // The limit is 3145728 bytes, well under the 4400000 on offer, so a reader that took in
  // everything without waiting for a pump would go over it.
  EXPECT_LT(unpumped, 3u << 20) << "received bytes kept growing while nothing was dispatched";
  ASSERT_TRUE(PumpUntilCount(blocks * 100, 20s));
  EXPECT_EQ(got_.size(), blocks * 100);
  ExpectOnlyStreamMessages(0);
}

TEST_F(SocketClientTrafficTest, DestroyingTheManagerDuringTrafficIsClean) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    LogCapture log;
    // Held in an optional so that the test can destroy it in the middle of the traffic. The
    // fixture's pump serves this manager too, because the queue is common to both.
    std::optional<NetworkManager> net;
    net.emplace();
    net->socket.ConnectServer("127.0.0.1", server_.port());
    // The Connect helper works on net_ and is not used here, so the accepted connections are
    // counted by the round.
    ASSERT_TRUE(server_.WaitForAccepted(static_cast<size_t>(round) + 1));
    ASSERT_TRUE(PumpUntil([&] { return net->socket.IsConnected(); }));
    server_.Stream(Block(), 5000);
    ASSERT_TRUE(PumpUntil([&] { return net->socket.BytesReceived() > 4000u; }));
    // Destruction has to end the receiving before it returns, with the server still sending.
    net.reset();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "~NetworkManager was destroy"));
    got_.clear();
    // Messages queued earlier may still come out, so their buffers must remain readable after the
    // manager is gone. An exception or disconnect must not be among them.
    Pump();
    PumpUntil([] { return false; }, 20ms);
    EXPECT_EQ(CountOf(Protocal::Exception) + CountOf(Protocal::Disconnect), 0u);
    server_.StopStreaming();
    EXPECT_TRUE(server_.WaitForPeerClosed());
  }
}

}  // namespace
