#pragma once
// An operation that finishes later (fetch, bundle load, asset load, scene load). Routines wait
// for one with `co_await op`. It is completed on the main thread; a worker that finishes off
// the main thread hands the completion over through MainThreadQueue.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
 public:
  virtual ~AsyncOperation() = default;

  // Whether Complete() ran. A name of its own: a subclass may offer scripts an IsDone() with
  // its own meaning (one that decides when to complete).
  bool isCompleted() const { return done_; }
  float progress() const { return done_ ? 1.0f : progress_; }
  // Empty on success.
  const std::string& error() const { return error_; }

  // Called once, on the main thread, when the operation completes (at once if it already has).
  void OnCompleted(std::function<void(AsyncOperation&)> callback);

  // For the operation's producer.
  void SetProgress(float p) { progress_ = p; }
  void Complete(std::string error = {});

  // Polled by the routine scheduler while something waits on the operation; an operation that
  // finishes by polling (a curl transfer, a staged load) overrides it.
  virtual void Poll() {}

 private:
  bool done_ = false;
  float progress_ = 0.0f;
  std::string error_;
  std::vector<std::function<void(AsyncOperation&)>> callbacks_;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace engine
