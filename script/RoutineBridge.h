#pragma once
// Lets scripts run resumable routines on the engine's routine scheduler, hosted by a component
// (they stop with it). Installs into the machine's coroutine table:
//
//   coroutine.start(f, ...)   runs f(...) as a routine, at once up to its first wait; returns
//                             the routine's coroutine
//   coroutine.wait(seconds)   waits that many seconds of scaled time
//   coroutine.step([frames])  waits one frame (or that many)
//   coroutine.www(op)         waits until an engine operation (a URL fetch) is done
//   coroutine.stop(co)        ends a started routine; it is never resumed again
//
// The waits raise a script error outside a routine started this way; a plain
// coroutine.yield() inside one waits one frame. A script error inside a routine is logged at
// error level (with its traceback) by the engine and ends that routine.
#include <cstddef>
#include <memory>

#include "engine/core/Behaviour.h"

namespace script {

class LuaState;

namespace detail {
struct BridgeState;
}

class RoutineBridge {
 public:
  RoutineBridge(LuaState& vm, engine::Behaviour& host);
  // Stops every routine it started; the script functions then raise an error.
  ~RoutineBridge();
  RoutineBridge(const RoutineBridge&) = delete;
  RoutineBridge& operator=(const RoutineBridge&) = delete;

  // Routines started and not yet ended.
  size_t running() const;
  void StopAll();

 private:
  std::shared_ptr<detail::BridgeState> state_;
};

}  // namespace script
