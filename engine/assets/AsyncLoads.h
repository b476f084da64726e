#pragma once
// The staging of asynchronous bundle, asset and scene loads: work queued in one frame runs in a
// later one, at the start of the frame or earlier when a routine waiting on the operation polls
// it. Loads therefore never complete inside the call that starts them, and complete in the
// order they were started. Main thread only.
#include <cstddef>
#include <functional>

namespace engine {

class AsyncLoads {
 public:
  static void Queue(std::function<void()> work);
  // Runs the work queued before the current frame.
  static void RunDue();
  // Runs everything queued, whatever the frame.
  static void RunAll();
  static size_t pending();
};

}  // namespace engine
