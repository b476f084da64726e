#pragma once
// Resumable routines as C++20 coroutines. A routine is a function returning Routine that
// co_awaits one of:
//   NextFrame{}            resume on the next frame, after Update
//   WaitForSeconds{s}      resume once s seconds of scaled time have passed
//   WaitForEndOfFrame{}    resume at the end of this frame
//   WaitUntil{pred}        resume on the first frame pred() is true (checked after Update)
//   Coroutine              resume when that started routine has ended
//   Routine                start it on the same component and resume when it has ended
//   AsyncOperationPtr      resume when the operation is done (fetches, loads)
// Routines always resume on the main thread. An exception thrown inside a routine is logged
// at error level and ends the routine, and every routine waiting on it.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Object.h"

namespace engine {

class Behaviour;
struct RoutineState;

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForSeconds {
  float seconds;
};
struct WaitUntil {
  std::function<bool()> predicate;
};

// Handle to a started routine.
class Coroutine {
 public:
  Coroutine() = default;
  explicit Coroutine(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool valid() const { return state_ != nullptr; }
  bool isDone() const;
  // Ended by an exception (its own or that of a routine it waited on).
  bool failed() const;
  const std::shared_ptr<RoutineState>& state() const { return state_; }

 private:
  std::shared_ptr<RoutineState> state_;
};

struct RoutineWait {
  enum class Kind { None, NextFrame, Seconds, EndOfFrame, Predicate, Routine, Async };
  Kind kind = Kind::None;
  int frameSet = 0;
  double until = 0;
  std::function<bool()> predicate;
  std::shared_ptr<RoutineState> other;
  AsyncOperationPtr op;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct Awaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    RoutineState* state = nullptr;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    Awaiter await_transform(NextFrame);
    Awaiter await_transform(WaitForEndOfFrame);
    Awaiter await_transform(WaitForSeconds w);
    Awaiter await_transform(WaitUntil w);
    Awaiter await_transform(const Coroutine& c);
    Awaiter await_transform(Routine&& r);
    Awaiter await_transform(AsyncOperationPtr op);
    template <class Op, class = std::enable_if_t<std::is_base_of_v<AsyncOperation, Op>>>
    Awaiter await_transform(const std::shared_ptr<Op>& op) {
      return await_transform(std::static_pointer_cast<AsyncOperation>(op));
    }
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  Handle h_;
};

struct RoutineState {
  Routine::Handle handle;
  Ref<Behaviour> owner;
  RoutineWait wait;
  bool done = false;
  bool failed = false;
  bool stopped = false;
  bool running = false;
};

// Owns every running routine; the frame loop drives it.
class RoutineScheduler {
 public:
  ~RoutineScheduler();
  Coroutine Start(Behaviour* owner, Routine routine);
  void Stop(const Coroutine& c);
  void StopAll(Behaviour* owner);
  // After Update: next-frame, seconds, predicate, routine and operation waits.
  void ResumeAfterUpdate();
  // At the end of the frame: end-of-frame waits.
  void ResumeEndOfFrame();
  void Clear();
  size_t running() const;

 private:
  void Resume(const std::shared_ptr<RoutineState>& s);
  void Finish(RoutineState& s);
  bool Ready(RoutineState& s);
  void Compact();
  std::vector<std::shared_ptr<RoutineState>> routines_;
  bool dirty_ = false;
};

}  // namespace engine
