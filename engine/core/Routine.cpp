/*
 * Runs routines by parking a suspended coroutine with a record of what it waits for, and resuming
 * it when a pass finds that wait over. A `co_await` goes through `await_transform`, which builds
 * the wait; the awaiter stores it in the RoutineState, where Ready tests it after Update, while
 * end-of-frame waits have their own pass. The state outlives the coroutine frame, so a Coroutine
 * can still tell how its routine ended. Once started, a frame is destroyed through Finish, and
 * Compact later drops the finished state from the list.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// An empty handle counts as done, so code polling it does not wait forever.
bool Coroutine::isDone() const { return !state_ || state_->done; }
bool Coroutine::failed() const { return state_ && state_->failed; }

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

void Routine::Awaiter::await_suspend(Handle h) noexcept {
  // The frame is stamped at suspension, so Ready can hold next-frame and timed waits back until a
  // later frame.
  wait.frameSet = Time::frameCount();
  h.promise().state->wait = std::move(wait);
}

using Kind = RoutineWait::Kind;

namespace {
RoutineWait MakeWait(Kind k) {
  RoutineWait w;
  w.kind = k;
  return w;
}
}  // namespace

Routine::Awaiter Routine::promise_type::await_transform(NextFrame) { return {MakeWait(Kind::NextFrame)}; }
Routine::Awaiter Routine::promise_type::await_transform(WaitForEndOfFrame) { return {MakeWait(Kind::EndOfFrame)}; }
Routine::Awaiter Routine::promise_type::await_transform(WaitForSeconds w) {
  RoutineWait r = MakeWait(Kind::Seconds);
  // Waiting 0.5 s at time 10.0 gives 10.5. With zero seconds the time test passes at once, but the
  // frame stamp still delays the resume to a later frame.
  r.until = Time::time() + static_cast<double>(w.seconds);
  return {std::move(r)};
}
Routine::Awaiter Routine::promise_type::await_transform(WaitUntil w) {
  RoutineWait r = MakeWait(Kind::Predicate);
  r.predicate = std::move(w.predicate);
  return {std::move(r)};
}
Routine::Awaiter Routine::promise_type::await_transform(const Coroutine& c) {
  RoutineWait r = MakeWait(Kind::Routine);
  r.other = c.state();
  return {std::move(r)};
}
Routine::Awaiter Routine::promise_type::await_transform(Routine&& routine) {
  Behaviour* owner = state ? state->owner.get() : nullptr;
  RoutineWait r = MakeWait(Kind::Routine);
  // Without an owner `other` stays null, which Ready takes as a finished wait.
  if (owner) r.other = owner->StartCoroutine(std::move(routine)).state();
  return {std::move(r)};
}
Routine::Awaiter Routine::promise_type::await_transform(AsyncOperationPtr op) {
  RoutineWait r = MakeWait(Kind::Async);
  r.op = std::move(op);
  return {std::move(r)};
}

RoutineScheduler::~RoutineScheduler() { Clear(); }

Coroutine RoutineScheduler::Start(Behaviour* owner, Routine routine) {
  auto s = std::make_shared<RoutineState>();
  s->handle = routine.release();
  if (!s->handle) {
    s->done = true;
    return Coroutine(s);
  }
  // The promise needs its state before the first resume, since `await_suspend` writes the wait
  // through this pointer.
  s->handle.promise().state = s.get();
  s->owner = owner;
  if (!owner || owner->destroyed() || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
    // A routine cannot start on an inactive or destroyed component.
    Log::Warning("Coroutine couldn't be started because the game object is inactive");
    Finish(*s);
    return Coroutine(s);
  }
  routines_.push_back(s);
  Resume(s);  // runs at once up to its first wait
  return Coroutine(s);
}

void RoutineScheduler::Finish(RoutineState& s) {
  s.done = true;
  // A routine can stop itself while its own code is on the stack, and destroying the frame then
  // would be undefined behaviour. It is only marked done here; Resume calls Finish again once
  // control has come back and `running` is false.
  if (s.handle && !s.running) {
    s.handle.destroy();
    s.handle = {};
  }
  dirty_ = true;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& keep) {
  RoutineState& s = *keep;
  if (s.done || !s.handle) return;
  // Cleared before resuming, because the routine stores its next wait during `resume()`; clearing
  // afterwards would erase it.
  s.wait = RoutineWait{};
  s.running = true;
  s.handle.resume();
  s.running = false;
  if (s.handle.promise().error) {
    try {
      std::rethrow_exception(s.handle.promise().error);
    } catch (const std::exception& e) {
      Log::Error(e.what());
    } catch (...) {
      Log::Error("unknown exception in routine");
    }
    s.failed = true;
    Finish(s);
  } else if (s.stopped || s.handle.done()) {
    Finish(s);
  }
}

void RoutineScheduler::Stop(const Coroutine& c) {
  auto& s = c.state();
  if (!s || s->done) return;
  s->stopped = true;
  Finish(*s);
}

void RoutineScheduler::StopAll(Behaviour* owner) {
  for (auto& s : routines_) {
    if (!s->done && s->owner.get() == owner) {
      s->stopped = true;
      Finish(*s);
    }
  }
}

bool RoutineScheduler::Ready(RoutineState& s) {
  switch (s.wait.kind) {
    case Kind::None: return false;
    case Kind::NextFrame: return s.wait.frameSet < Time::frameCount();
    case Kind::Seconds: return s.wait.frameSet < Time::frameCount() && Time::time() >= s.wait.until;
    case Kind::EndOfFrame: return false;
    case Kind::Predicate: return s.wait.predicate && s.wait.predicate();
    case Kind::Routine:
      if (!s.wait.other || s.wait.other->done) {
        // The failure passes up the chain: if A waits on B and B threw, A ends as failed without
        // running again.
        if (s.wait.other && s.wait.other->failed) {
          s.failed = true;
          Finish(s);
          return false;
        }
        return true;
      }
      return false;
    case Kind::Async:
      if (!s.wait.op) return true;
      if (!s.wait.op->isCompleted()) s.wait.op->Poll();
      return s.wait.op->isCompleted();
  }
  return false;
}

void RoutineScheduler::ResumeAfterUpdate() {
  // Routines started while this runs wait for the next pass.
  const size_t n = routines_.size();
  // The second bound covers a resumed routine that empties the list through Clear.
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    // A copy, not a reference: a resumed routine may start others, and the growing vector would
    // move its elements.
    std::shared_ptr<RoutineState> s = routines_[i];
    if (s->done || s->running) continue;
    if (!s->owner) {
      s->stopped = true;
      Finish(*s);
      continue;
    }
    // `done` is checked again because a predicate run by Ready may have stopped this very routine.
    if (Ready(*s) && !s->done) Resume(s);
  }
  Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
  const size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    std::shared_ptr<RoutineState> s = routines_[i];
    if (s->done || s->running || s->wait.kind != Kind::EndOfFrame) continue;
    if (!s->owner) {
      s->stopped = true;
      Finish(*s);
      continue;
    }
    Resume(s);
  }
  Compact();
}

void RoutineScheduler::Compact() {
  if (!dirty_) return;
  dirty_ = false;
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& s) { return s->done; }), routines_.end());
}

void RoutineScheduler::Clear() {
  // The list is emptied first, so destructors run by destroying a frame cannot change the list
  // being walked.
  auto all = std::move(routines_);
  routines_.clear();
  for (auto& s : all) {
    s->stopped = true;
    Finish(*s);
  }
}

size_t RoutineScheduler::running() const {
  size_t n = 0;
  for (auto& s : routines_)
    if (!s->done) ++n;
  return n;
}

}  // namespace engine
