#pragma once
// The per-frame driver: a component that runs the scripts' per-frame work. Each frame it
// dispatches the machine's Loop.Update, Loop.LateUpdate and Loop.FixedUpdate events (the
// listeners scripts add with Loop.Update:Add(fn[, self])). A listener's error is logged at
// error level with its traceback and the others still run.
#include "engine/core/Behaviour.h"
#include "script/FunctionRef.h"
#include "script/TableRef.h"

namespace script {

class LuaState;

class LuaLooper : public engine::Behaviour {
 public:

  // The machine to drive (started: its Loop events exist); null stops driving.
  void SetMachine(LuaState* vm);

  void Update() override { Dispatch(update_); }
  void LateUpdate() override { Dispatch(lateUpdate_); }
  void FixedUpdate() override { Dispatch(fixedUpdate_); }
  void OnDestroy() override { SetMachine(nullptr); }

 private:
  struct Event {
    TableRef table;
    FunctionRef dispatch;
  };
  static Event Find(LuaState& vm, const char* name);
  static void Dispatch(const Event& e);

  Event update_, lateUpdate_, fixedUpdate_;
};

}  // namespace script
