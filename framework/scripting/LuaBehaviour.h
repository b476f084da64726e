#pragma once
// A scene object's behaviour played by a script table. The engine's calls (start, enable and
// disable, every frame, every fixed step, contacts, focus, destruction) go to functions of the
// table under fixed names; without a table the generic ones go to the module named after the
// object. Nothing reaches a script before `initialize` is set (the start of scripts sets it).
//
// Generic events (Awake, Start, OnEnable, OnDisable, OnClick, OnDestroy) look the function up
// at each call and hand it the table and the arguments as one array. Bound events (Update,
// FixedUpdate, LateUpdate, contacts, focus, OnOccurCollider) call the functions OnInit read,
// with the table and the arguments spread; a table without "Update" costs no call per frame.
//
// An error raised by a script during an engine event is logged at error level (the frame goes
// on); from a script's own call (OnInit, a click it raises) it reaches that script.
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "framework/facade/View.h"
#include "script/FunctionRef.h"
#include "script/TableRef.h"
#include "script/Value.h"

namespace engine {
class Collider;
class Collision;
class GameObject;
class Transform;
}  // namespace engine

class LuaBehaviour : public View {
 public:
  // Process-wide: whether the script host runs. Scripts read and write it.
  static inline bool initialize = false;

 private:
  // What a frame's call reads, together in one cache line that the frame passes fetch ahead
  // (set in the constructor): inline copies of the per-frame functions and of the table they
  // were bound with (`inlineSelfOf`), and the table itself. A call every frame reaches no
  // shared cell.
  alignas(64) script::TableRef inlineSelfOf;

 public:
  script::TableRef luaTableObject;

 private:
  enum FrameSlot { kSlotUpdate, kSlotFixedUpdate, kSlotLateUpdate };
  script::InlineMethods inlineCalls;
  // Click handlers by the name of their button's object.
  std::map<std::string, script::FunctionRef> buttons;

 public:

  // Binds `luatable` (an empty one keeps the current table), reads its functions when the
  // script host runs, then calls its "Awake". `text` is not used.
  LuaBehaviour();

  void OnInit(script::TableRef luatable, const std::string& text);
  void setLuaScript(script::TableRef luaTable) { luaTableObject = std::move(luaTable); }
  script::TableRef getLuaScript() const { return luaTableObject; }

  // Throws std::invalid_argument for a name registered already and for an object without a
  // button (after the handler has been entered).
  void AddClick(engine::GameObject* go, script::FunctionRef luafunc);
  // Throws std::invalid_argument for an object without a button.
  void RemoveClick(engine::GameObject* go);
  void ClearClick();

  // A generic event: none before `initialize`; the module's function without a table; the
  // table's function with (table, argument array) otherwise.
  std::optional<script::Values> CallMethod(const std::string& func, const script::Values& args);
  // The table's function `func` with `args` spread; none when the key holds no function.
  std::optional<script::Values> CallMethodLuaTable(const std::string& func, const script::Values& args);
  static script::Values CallLuaFunction(const script::FunctionRef& func, const script::Values& args);

  void OnClick();
  void OnClickEvent(engine::GameObject* go);
  void OnOccurCollider(engine::Transform* occur, engine::Transform* source);

  // Engine events.
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnApplicationFocus(bool focused) override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // A key of the table as a function: empty when it holds nothing; a type error otherwise.
  script::FunctionRef TableFunction(const char* key) const;
  bool Bound(const script::FunctionRef& f) const { return initialize && f.valid() && luaTableObject.valid(); }
  // A per-frame event: through the inline copies while the table is the one they were made
  // for, the shared references otherwise.
  void FrameEvent(const char* name, const script::FunctionRef& f, FrameSlot slot);
  // Runs an engine event, logging what a script raises in it.
  template <class F>
  void Event(const char* name, F&& f);
  // Out of the frame's way: what a script raised in an engine event.
  [[gnu::cold, gnu::noinline]] void LogEventError(const char* name, const std::exception& e) const;

  script::FunctionRef updateFun;
  script::FunctionRef fixedUpdateFun;
  script::FunctionRef lateUpdateFun;
  script::FunctionRef appFocusFun;
  script::FunctionRef colliderFun;
  script::FunctionRef funcTrgExit;
  script::FunctionRef collisionFun;

 protected:
  script::FunctionRef funcCollider;
};
