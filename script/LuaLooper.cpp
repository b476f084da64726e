/*
 * Looks up each loop event's table and Dispatch function once, when the machine is set, so that a
 * frame makes one protected call per event without a search by name.
 */
#include "script/LuaLooper.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "script/LuaError.h"
#include "script/LuaState.h"

namespace script {

HOSTWERK_COMPONENT(LuaLooper, engine::Behaviour);

LuaLooper::Event LuaLooper::Find(LuaState& vm, const char* name) {
  Event e;
  e.table = vm.GetTable(name);
  if (e.table) e.dispatch = e.table.GetFunction("Dispatch");
  if (!e.dispatch) engine::Log::Error(std::string("LuaLooper: the machine has no ") + name + " event");
  return e;
}

void LuaLooper::SetMachine(LuaState* vm) {
  if (!vm || vm->closed()) {
    update_ = lateUpdate_ = fixedUpdate_ = Event{};
    return;
  }
  update_ = Find(*vm, "Loop.Update");
  lateUpdate_ = Find(*vm, "Loop.LateUpdate");
  fixedUpdate_ = Find(*vm, "Loop.FixedUpdate");
}

void LuaLooper::Dispatch(const Event& e) {
  if (!e.dispatch.valid()) return;  // no machine, or it was closed
  // The loop script runs listeners under xpcall, so this catches failures of the dispatch itself.
  try {
    e.dispatch.Invoke(e.table);
  } catch (const LuaError& err) {
    engine::Log::Error(err.what());
  }
}

}  // namespace script
