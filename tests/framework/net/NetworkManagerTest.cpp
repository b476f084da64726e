/*
 * Exercises the event queue between the threads that receive and the thread that dispatches.
 * AddEvent, AddPending and PumpEvents are static and share one queue for the whole process, so
 * each test drains it first. A pump hands events to the callback in the order they were queued.
 */
#include "framework/net/NetworkManager.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

void Drain() {
  NetworkManager::PumpEvents([](int32_t, ByteBufferPtr) {});
}

TEST(NetworkManager, EventsFromManyThreadsArriveOnceInEachThreadsOrder) {
  Drain();
  constexpr int kThreads = 4;
  constexpr int kEach = 5000;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        auto b = std::make_shared<ByteBuffer>();
        b->WriteInt(i);
        NetworkManager::AddEvent(t, b);
      }
    });
  }
  // An id is a producer's number and the payload its counter, so next holds the value due from
  // each thread. Order between threads is left open.
  std::map<int32_t, int32_t> next;
  size_t total = 0;
  auto dispatch = [&](int32_t id, ByteBufferPtr b) {
    // The queued buffer was made for writing and refuses reads, so its bytes go into a reading
    // one.
    ByteBuffer r(b->ToBytes());
    EXPECT_EQ(r.ReadInt(), next[id]++) << "thread " << id;
    ++total;
  };
  // Pump while they produce, as the frame loop would.
  while (total < static_cast<size_t>(kThreads * kEach)) {
    NetworkManager::PumpEvents(dispatch);
    if (total == static_cast<size_t>(kThreads * kEach)) break;
    std::this_thread::yield();
  }
  for (auto& p : producers) p.join();
  EXPECT_EQ(NetworkManager::PumpEvents(dispatch), 0u);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEach);
}

TEST(NetworkManager, EventsAddedDuringAPumpWaitForTheNextOne) {
  Drain();
  NetworkManager::AddEvent(1, nullptr);
  NetworkManager::AddEvent(2, nullptr);
  std::vector<int32_t> seen;
  // Each dispatch queues another event, as a flood from the server would.
  auto dispatch = [&](int32_t id, ByteBufferPtr) {
    seen.push_back(id);
    if (id < 100) NetworkManager::AddEvent(id + 10, nullptr);
  };
  // The first pump sees 1 and 2 and queues 11 and 12 for the second, which queues 21 and 22; the
  // final Drain removes those.
  EXPECT_EQ(NetworkManager::PumpEvents(dispatch), 2u);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(NetworkManager::PumpEvents(dispatch), 2u);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 11, 12}));
  Drain();
}

TEST(NetworkManager, PendingPayloadsBecomeBuffersPositionedAfterTheId) {
  Drain();
  auto block = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{7, 0, 'h', 'i', 8, 0});
  // Both entries point into one block, but only the last one owns it. The block must therefore
  // live until the last entry has been handled.
  std::vector<NetworkManager::Pending> batch = {{7, nullptr, block->data(), 4, nullptr},
                                                {8, nullptr, block->data() + 4, 2, block}};
  NetworkManager::AddEvent(6, nullptr);
  NetworkManager::AddPending(batch);
  EXPECT_TRUE(batch.empty());
  // Once block is reset, the queue holds the only owner, and the watch shows whether the pump let
  // go of it.
  std::weak_ptr<const std::vector<uint8_t>> watch = block;
  block.reset();
  std::vector<int32_t> seen;
  NetworkManager::PumpEvents([&](int32_t id, ByteBufferPtr b) {
    seen.push_back(id);
    if (id == 7) {
      EXPECT_EQ(b->Position(), 2u);
      EXPECT_EQ(b->ReadByte(), 'h');
      EXPECT_EQ(b->ReadByte(), 'i');
    }
    if (id == 8) {
      EXPECT_EQ(b->Remaining(), 0u);
    }
  });
  EXPECT_EQ(seen, (std::vector<int32_t>{6, 7, 8}));
  EXPECT_TRUE(watch.expired());
}

TEST(NetworkManager, ADispatchThatThrowsLeavesTheRestQueued) {
  Drain();
  for (int32_t id = 1; id <= 4; ++id) NetworkManager::AddEvent(id, nullptr);
  std::vector<int32_t> seen;
  auto dispatch = [&](int32_t id, ByteBufferPtr) {
    seen.push_back(id);
    if (id == 2) throw std::runtime_error("script error");
  };
  EXPECT_THROW(NetworkManager::PumpEvents(dispatch), std::runtime_error);
  NetworkManager::AddEvent(5, nullptr);
  // Event 2 counts as delivered although it threw. 3 and 4 keep their place ahead of the new 5.
  EXPECT_EQ(NetworkManager::PumpEvents(dispatch), 3u);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

}  // namespace
