#pragma once
// How one HTTP transfer runs: its time limits, its speed floor, who may cancel it, the
// connections it shares and where its progress goes. The download requests (HttpDownload,
// ResumableDownload, PatchDownload) carry these, and pass them on to the transfer below.
#include <atomic>
#include <cstdint>
#include <functional>

namespace engine {

struct TransferSettings {
  long connectTimeoutSeconds = 15;
  // Abort when the transfer stays slower than minBytesPerSecond for stallTimeoutSeconds
  // (0: never). A trickle is as good as a stall: it never ends in useful time.
  long stallTimeoutSeconds = 30;
  long minBytesPerSecond = 1024;
  // Called on the downloading thread as bytes arrive; total is 0 while unknown.
  std::function<void(uint64_t received, uint64_t total)> progress;
  // Set to true from any thread to abort.
  const std::atomic<bool>* cancel = nullptr;
  // Share connections with other transfers (CURLSH*, see ConnectionShare).
  void* share = nullptr;
};

}  // namespace engine
