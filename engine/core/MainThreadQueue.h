#pragma once
// Work handed to the main thread by other threads; the frame loop drains it once per frame.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
 public:
  // Thread-safe.
  static void Post(std::function<void()> work);
  // Main thread: runs everything posted so far, in order. Returns how many ran.
  static size_t Drain();
};

}  // namespace engine
