/*
 * Carries the events of one scene object into a Lua table. OnInit stores the table and reads its
 * fixed-name functions into references, which the frame, contact and focus events then call
 * directly, while CallMethod looks its function up anew each time. Replacing the table through
 * setLuaScript leaves those references as they were until OnInit runs again. Engine overrides run
 * their script call inside Event, which turns an exception into a log entry. Destruction first
 * tells the script, then releases the click handlers, the table and the inline copies.
 */
#include "framework/scripting/LuaBehaviour.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include <lua.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/ui/Button.h"
#include "framework/scripting/LuaManager.h"
#include "framework/scripting/Util.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(LuaBehaviour, View);

HOSTWERK_WRAP(LuaBehaviour) {
  cls.method("OnInit", &LuaBehaviour::OnInit)
      .method("AddClick", &LuaBehaviour::AddClick)
      .method("RemoveClick", &LuaBehaviour::RemoveClick)
      .method("ClearClick", &LuaBehaviour::ClearClick)
      .method("setLuaScript", &LuaBehaviour::setLuaScript)
      .method("getLuaScript", &LuaBehaviour::getLuaScript)
      .field("initialize", &LuaBehaviour::initialize)
      .field("luaTableObject", &LuaBehaviour::luaTableObject);
}

namespace {

// The argument array of a generic event, as one script value in the table's machine.
script::Value ArrayOf(const script::TableRef& owner, const script::Values& args) {
  // The array has to be created in the machine that owns the table, since Lua values cannot cross
  // between unrelated machines. Without a state the result is an empty value.
  lua_State* L = owner.state();
  if (!L) return {};
  // The array and the element being stored sit on the stack together, which takes two of the three
  // slots reserved.
  lua_checkstack(L, 3);
  lua_createtable(L, static_cast<int>(args.size()), 0);
  int i = 0;
  for (const script::Value& v : args) {
    v.Push(L);
    // The value is on top, so the array is at -2, and lua_rawseti pops the value again. The
    // pre-increment makes indices start at 1: arguments a, b become [1]=a, [2]=b. A nil argument
    // leaves a hole, so a script cannot rely on the length operator then.
    lua_rawseti(L, -2, ++i);
  }
  // The reference is taken while the array is still at -1; the pop after it restores the stack
  // height.
  script::Value array(script::LuaRef(L, -1));
  lua_pop(L, 1);
  return array;
}

const char* KindOf(const script::Value& v) {
  switch (v.type()) {
    case script::Value::Type::Nil: return "nil";
    case script::Value::Type::Boolean: return "boolean";
    case script::Value::Type::Number: return "number";
    case script::Value::Type::String: return "string";
    case script::Value::Type::Object: return "userdata";
    // A reference can stand for several Lua types, so the name comes from the machine, for example
    // "table" or "function".
    case script::Value::Type::Ref: return lua_typename(v.AsRef().state(), v.AsRef().type());
  }
  return "value";
}

}  // namespace

// Catches what derives from std::exception; something else thrown by `f` passes through to the
// engine. The name serves the log entry alone and does not choose the function called.
template <class F>
void LuaBehaviour::Event(const char* name, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    LogEventError(name, e);
  }
}

void LuaBehaviour::LogEventError(const char* name, const std::exception& e) const {
  // The behaviour may have no object at this point, and the name is then logged as "?". For an
  // object "Door" whose Start fails, the entry begins "LuaBehaviour Start of 'Door': ".
  const engine::GameObject* go = gameObject();
  engine::Log::Error("LuaBehaviour " + std::string(name) + " of '" + (go ? go->name() : std::string("?")) +
                     "': " + e.what());
}

script::FunctionRef LuaBehaviour::TableFunction(const char* key) const {
  script::Value v = luaTableObject.Get(key);
  if (v.IsNil()) return {};
  // A wrong type is refused when the key is read, not when the function would be called. With
  // Update = 5 in the table, OnInit throws that 'Update' is a number, the keys after it are not
  // read and Awake does not run.
  if (!v.IsFunction())
    throw std::invalid_argument(std::string("LuaBehaviour: the script table's '") + key + "' is a " + KindOf(v) +
                                ", not a function");
  return v.AsFunction();
}

LuaBehaviour::LuaBehaviour() {
  // The three inline members must fit the 64-byte line that the alignas on the first one starts.
  // Growing one of them beyond that stops the build here instead of silently spreading a frame's
  // data over two lines.
  static_assert(sizeof(inlineSelfOf) + sizeof(luaTableObject) + sizeof(inlineCalls) <= 64);
  SetFrameData(&inlineSelfOf);
}

void LuaBehaviour::OnInit(script::TableRef luatable, const std::string&) {
  // A table given before the script host runs is kept but not bound. A later OnInit with an empty
  // table then binds the one kept here.
  if (luatable.valid()) luaTableObject = std::move(luatable);
  if (LuaManager::Registered() && initialize && luaTableObject.valid()) {
    // Set before the functions are read and before Awake is called, so the script's Awake can
    // already use self.transform and self.gameObject.
    luaTableObject.Set("transform", transform());
    luaTableObject.Set("gameObject", gameObject());
    updateFun = TableFunction("Update");
    fixedUpdateFun = TableFunction("FixedUpdate");
    lateUpdateFun = TableFunction("LateUpdate");
    colliderFun = TableFunction("OnTriggerEnter");
    funcTrgExit = TableFunction("OnTriggerExit");
    appFocusFun = TableFunction("OnApplicationFocus");
    collisionFun = TableFunction("OnCollisionEnter");
    funcCollider = TableFunction("OnOccurCollider");
    // The order must match FrameSlot, because FrameEvent picks the entry by that number: 0 is
    // Update, 1 FixedUpdate, 2 LateUpdate.
    const script::LuaRef* const frameFns[script::InlineMethods::kSlots] = {&updateFun, &fixedUpdateFun, &lateUpdateFun};
    inlineCalls.Bind(luaTableObject, frameFns);
    // Records which table the inline copies belong to; FrameEvent compares it with the current
    // table before using them.
    inlineSelfOf = luaTableObject;
  }
  // The frame passes skip what the table lacks. A subclass may add per-frame work of its own:
  // it keeps taking part in every pass.
  if (typeid(*this) == typeid(LuaBehaviour))
    SetHooks((updateFun.valid() ? kUpdate : 0) | (fixedUpdateFun.valid() ? kFixedUpdate : 0) |
             (lateUpdateFun.valid() ? kLateUpdate : 0));
  CallMethod("Awake", {});
}

std::optional<script::Values> LuaBehaviour::CallMethod(const std::string& func, const script::Values& args) {
  if (!initialize) return std::nullopt;
  // Comparing with an empty reference separates "no table was ever given" from "the table's
  // machine is closed". Testing valid() alone would send both to the module.
  if (luaTableObject.SameAs(script::TableRef())) {  // no table at all
    const engine::GameObject* go = gameObject();
    // The arguments go on as they are here, without the table in front and without being packed
    // into an array.
    return Util::CallMethod(go ? go->name() : std::string(), func, args);
  }
  // A table of a machine that has been closed since (a restart) can take no calls; the
  // modules of the new machine are not this object's either.
  if (!luaTableObject.valid()) return std::nullopt;
  // OnClickEvent(go) reaches the script as OnClick(table, {go}), and Start as Start(table, {}).
  return CallMethodLuaTable(func, {script::Value(luaTableObject), ArrayOf(luaTableObject, args)});
}

std::optional<script::Values> LuaBehaviour::CallMethodLuaTable(const std::string& func, const script::Values& args) {
  // `initialize` is not looked at here; a caller that wants that gate goes through CallMethod.
  if (!luaTableObject.valid()) return std::nullopt;
  script::FunctionRef f = TableFunction(func.c_str());
  if (!f.valid()) return std::nullopt;
  return f.Call(args);
}

script::Values LuaBehaviour::CallLuaFunction(const script::FunctionRef& func, const script::Values& args) {
  return func.Call(args);
}

void LuaBehaviour::AddClick(engine::GameObject* go, script::FunctionRef luafunc) {
  if (!go || !luafunc.valid()) return;
  // The key is the object's name at this moment, not its identity. RemoveClick searches by the
  // name the object has then, so a rename in between hides the entry from it.
  const std::string key = go->name();
  if (buttons.count(key))
    throw std::invalid_argument("AddClick: a click handler is registered under the name '" + key + "' already");
  buttons.emplace(key, luafunc);
  auto* button = go->GetComponent<engine::Button>();
  if (!button) throw std::invalid_argument("AddClick: the object '" + key + "' has no Button component");
  // The listener can outlive the object, so it holds a Ref and asks for the pointer at the time of
  // the click instead of keeping a raw one.
  engine::Ref<engine::GameObject> target(go);
  // A handler released from the registry (RemoveClick, ClearClick) calls nothing any more.
  button->onClick()->AddListener([luafunc, target] {
    if (luafunc.valid()) luafunc.Invoke(target.get());
  });
}

void LuaBehaviour::RemoveClick(engine::GameObject* go) {
  if (!go) return;
  if (auto it = buttons.find(go->name()); it != buttons.end()) {
    // Erasing the entry alone would leave the listener's own copy callable. Release also ends that
    // copy, because the two share one reference.
    it->second.Release();
    buttons.erase(it);
  }
  auto* button = go->GetComponent<engine::Button>();
  if (!button) throw std::invalid_argument("RemoveClick: the object '" + go->name() + "' has no Button component");
  // This empties the button's whole event, including listeners that others added to it.
  button->onClick()->RemoveAllListeners();
}

void LuaBehaviour::ClearClick() {
  // The listeners stay attached to their buttons, but each finds its function invalid and does
  // nothing.
  for (auto& [name, f] : buttons)
    if (f.valid()) f.Release();
  buttons.clear();
}

// Not run inside Event, so an error in the script's handler reaches the caller.
void LuaBehaviour::OnClick() { CallMethod("OnClick", {}); }

void LuaBehaviour::OnClickEvent(engine::GameObject* go) { CallMethod("OnClick", {script::Value(go)}); }

void LuaBehaviour::OnOccurCollider(engine::Transform* occur, engine::Transform* source) {
  if (Bound(funcCollider)) funcCollider.Invoke(luaTableObject, occur, source);
}

void LuaBehaviour::OnEnable() {
  // Unlike Start, which can fall back to the module of the object's name, this event is dropped
  // while there is no live table.
  if (initialize && luaTableObject.valid()) Event("OnEnable", [&] { CallMethod("OnEnable", {}); });
}

void LuaBehaviour::Start() {
  Event("Start", [&] { CallMethod("Start", {}); });
}

void LuaBehaviour::FrameEvent(const char* name, const script::FunctionRef& f, FrameSlot slot) {
  if (!initialize) return;
  // The short path needs a bound slot and the very table the copies were made for. After
  // setLuaScript the tables differ, so the call goes through the shared reference: the function
  // read by the last OnInit, with the new table as its first argument.
  if (script::detail::VmCore* core = inlineCalls.core(slot); core && luaTableObject.SameAs(inlineSelfOf)) {
    Event(name, [&] { inlineCalls.CallWithSelf(core, slot); });
  } else if (Bound(f)) {
    Event(name, [&] { f.Invoke(luaTableObject); });
  }
}

void LuaBehaviour::Update() { FrameEvent("Update", updateFun, kSlotUpdate); }
void LuaBehaviour::FixedUpdate() { FrameEvent("FixedUpdate", fixedUpdateFun, kSlotFixedUpdate); }
void LuaBehaviour::LateUpdate() { FrameEvent("LateUpdate", lateUpdateFun, kSlotLateUpdate); }

void LuaBehaviour::OnTriggerEnter(engine::Collider& other) {
  if (Bound(colliderFun)) Event("OnTriggerEnter", [&] { colliderFun.Invoke(luaTableObject, &other); });
}

void LuaBehaviour::OnTriggerExit(engine::Collider& other) {
  if (Bound(funcTrgExit)) Event("OnTriggerExit", [&] { funcTrgExit.Invoke(luaTableObject, &other); });
}

// The engine passes the record by reference for the length of the call. The script gets a shared
// copy, so it may keep the record afterwards.
void LuaBehaviour::OnCollisionEnter(const engine::Collision& collision) {
  if (Bound(collisionFun))
    Event("OnCollisionEnter", [&] { collisionFun.Invoke(luaTableObject, std::make_shared<engine::Collision>(collision)); });
}

void LuaBehaviour::OnApplicationFocus(bool focused) {
  if (Bound(appFocusFun)) Event("OnApplicationFocus", [&] { appFocusFun.Invoke(luaTableObject, focused); });
}

void LuaBehaviour::OnDisable() {
  if (initialize && luaTableObject.valid()) Event("OnDisable", [&] { CallMethod("OnDisable", {}); });
}

void LuaBehaviour::OnDestroy() {
  // The handlers are released and the table let go even when the script's OnDestroy fails.
  Event("OnDestroy", [&] { CallMethod("OnDestroy", {}); });
  ClearClick();
  // Cleared after the script's OnDestroy, which still needs the table as its argument. The inline
  // copies are references of their own and have to be let go separately.
  luaTableObject = {};
  inlineCalls.Release();
  inlineSelfOf = {};
}

namespace {
// `initialize` is static and would otherwise keep its value across a process state reset.
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kSettings, [] { LuaBehaviour::initialize = false; });
}  // namespace
