#pragma once
// How many network transfers are running and how many bytes they have received, over every
// kind of transfer (UrlFetcher's HTTP fetches, HttpDownload). A host that steps frames faster
// than real time asks here whether it is only waiting on the network. Any thread.
#include <atomic>
#include <cstdint>

namespace engine {

class TransferActivity {
 public:
  static size_t InFlight() { return inFlight_.load(std::memory_order_relaxed); }
  static uint64_t BytesReceived() { return bytes_.load(std::memory_order_relaxed); }

  static void Received(size_t n) { bytes_.fetch_add(n, std::memory_order_relaxed); }
  // A transfer that has been asked for counts from then on (a queued download job too).
  static void Begin() { inFlight_.fetch_add(1, std::memory_order_relaxed); }
  static void End() { inFlight_.fetch_sub(1, std::memory_order_relaxed); }

  // One transfer, counted while it lives.
  class Scope {
   public:
    Scope() { Begin(); }
    ~Scope() { End(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

 private:
  static inline std::atomic<size_t> inFlight_{0};
  static inline std::atomic<uint64_t> bytes_{0};
};

}  // namespace engine
