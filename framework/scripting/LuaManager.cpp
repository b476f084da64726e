/*
 * Owns the script machine with its loader and routine bridge, and brings network messages into it.
 * Awake builds the three through Create, but scripts cannot be found until InitStart has
 * registered their sources and started the machine. Restart goes through Close, Create and
 * InitStart in that order. Messages arrive through functions handed to NetworkManager and
 * SocketCommand, which lead to the script's Network table. A closed machine waits in `retired_`
 * until the next Update, because a script running in it may have asked for the close.
 */
#include "framework/scripting/LuaManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/net/ByteBuffer.h"
#include "framework/net/NetworkManager.h"
#include "framework/net/SocketCommand.h"
#include "framework/scripting/Util.h"
#include "script/ClassBuilder.h"
#include "script/LuaError.h"
#include "script/Stack.h"
#include "script/VmCore.h"

HOSTWERK_COMPONENT(LuaManager, Manager);

namespace {
void CallOnSocket(int32_t id, const std::shared_ptr<ByteBuffer>& buffer) {
  Util::CallMethod("Network", "OnSocket", {script::Value(id), script::Value(buffer)});
}

std::optional<script::Values> CallNetwork(const std::string& func, const script::Values& args) {
  return Util::CallMethod("Network", func, args);
}

bool DirectOnSocket(int32_t id, const uint8_t* message, uint32_t length) {
  // The registered host, looked up again only once the one found is gone.
  static engine::Ref<LuaManager> host;
  LuaManager* mgr = host.get();
  if (!mgr) {
    mgr = LuaManager::Registered();
    host = mgr;
  }
  // False tells the caller that there was no host. True means a host took the message, not that a
  // script function ran: DeliverSocket returns quietly when the machine is closed or
  // Network.OnSocket is missing.
  if (!mgr) return false;
  mgr->DeliverSocket(id, message, length);
  return true;
}
}  // namespace

// NetworkManager reaches Network.* in the scripts through the script host.
static const bool hostwerk_networkScriptCall [[maybe_unused]] =
    (NetworkManager::SetScriptCall(&CallNetwork), NetworkManager::SetDirectDispatch(&DirectOnSocket), true);

void LuaManager::DeliverSocket(int32_t id, const uint8_t* message, uint32_t length) {
  if (!lua || lua->closed()) return;
  script::detail::VmCore* core = script::detail::CoreOf(lua->L());
  script::detail::CallFrame frame(core);
  lua_State* L = frame.L();
  // First message for this machine: both key strings are stored in its registry, so later messages
  // fetch them by number instead of creating them. References from an earlier machine belong to
  // that machine's registry and are dropped, not released here.
  if (socketMachine_ != L) {
    lua_pushliteral(L, "Network");
    socketNetworkKey_ = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "OnSocket");
    socketOnSocketKey_ = luaL_ref(L, LUA_REGISTRYINDEX);
    socketBuffer_.reset();
    socketBufferRef_ = LUA_NOREF;
    socketMachine_ = L;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, socketNetworkKey_);
  lua_gettable(L, LUA_GLOBALSINDEX);
  if (!lua_istable(L, -1)) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, socketOnSocketKey_);
  // The function is looked up for each message, so a script that replaces Network.OnSocket gets
  // the next message in the new one.
  lua_gettable(L, -2);
  if (!lua_isfunction(L, -1)) return;
  // The one buffer, made again for each message. A native holder that kept it (it shares the
  // object) keeps its bytes: the next message gets a buffer of its own.
  if (!socketBuffer_ || socketBuffer_.use_count() > 2) {
    // Frees the registry slot of the buffer being replaced, so Lua can collect the script-side
    // object once no script holds it. A count of 2 is the normal state: this member and the
    // script-side object.
    if (socketBufferRef_ != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, socketBufferRef_);
    socketBuffer_ = std::make_shared<ByteBuffer>(message, length);
    script::Push(L, socketBuffer_);
    socketBufferRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
  } else {
    // Scripts keeping the object do not raise the count, since they share one script-side object;
    // its bytes change with this reset.
    socketBuffer_->Reset(message, length);
  }
  // Moves the read position past the id, which the script receives as its first argument, so its
  // own reading starts at the payload.
  socketBuffer_->ReadShort();  // the id
  lua_pushinteger(L, id);
  lua_rawgeti(L, LUA_REGISTRYINDEX, socketBufferRef_);
  // Two arguments, the id and the buffer, and no results.
  script::detail::ProtectedCall(L, frame.handler(), 2, 0);
}

LuaManager::LuaManager() = default;

LuaManager::~LuaManager() {
  // In this order: routines (hosted by this component), machine, loader (its bundles).
  bridge_.reset();
  if (lua) lua->Close();
  lua.reset();
  retired_.clear();
  loader.reset();
}

void LuaManager::Awake() { Create(); }

void LuaManager::Update() {
  // A machine closed from inside one of its own calls is no longer running here.
  retired_.clear();
}

void LuaManager::OnDestroy() { Close(); }

void LuaManager::Create() {
  loader = std::make_unique<LuaLoader>();
  lua = std::make_unique<script::LuaState>();
  LuaLoader* scripts = loader.get();
  // Both functions hold the loader as a raw pointer, so the loader must outlive their use. Close
  // takes them off the machine before it destroys the loader.
  lua->SetLoader([scripts](const std::string& name) { return scripts->ReadFile(name); },
                 [scripts](const std::string& name) { return scripts->Where(name); });
  bridge_ = std::make_unique<script::RoutineBridge>(*lua, *this);
  SocketCommand::SetScriptCall(&CallOnSocket);
}

script::LuaState& LuaManager::Machine() {
  // InitStart and DoFile fail loudly through this check, while CallFunction, GetLuaTable and LuaGC
  // do nothing on a closed machine.
  if (!lua || lua->closed()) throw script::LuaError("LuaManager: the script machine is closed");
  return *lua;
}

void LuaManager::InitStart() {
  script::LuaState& vm = Machine();
  // The search path and the bundle are registered before Start, so that scripts requested during
  // the start can be found.
  loader->AddSearchPath(AppConst::PatchDataPath() + "lua");
  if (loader->beZip) loader->AddBundle(AppConst::LuaBundleName);
  vm.Start();
  // A looper left from an earlier InitStart is reused and pointed at the current machine, so there
  // are not two driving it.
  if (!loop) loop = gameObject()->AddComponent<script::LuaLooper>();
  loop->SetMachine(&vm);
}

script::Values LuaManager::DoFile(const std::string& filename) { return Machine().DoFile(filename); }

std::optional<script::Values> LuaManager::CallFunction(const std::string& funcName, const script::Values& args) {
  if (!lua || lua->closed()) return std::nullopt;
  return lua->CallFunction(funcName, args);
}

script::TableRef LuaManager::GetLuaTable(const std::string& name) {
  if (!lua || lua->closed()) return {};
  return lua->GetTable(name);
}

void LuaManager::LuaGC() {
  if (lua && !lua->closed()) lua->Collect();
}

void LuaManager::Close() {
  socketBuffer_.reset();
  // Forgetting the machine makes the next message set up its keys again, even if a new machine's
  // state happens to get the same address.
  socketMachine_ = nullptr;
  if (script::LuaLooper* l = loop.get()) {
    // The looper lets go of the machine before either of them is taken down.
    l->SetMachine(nullptr);
    engine::DestroyImmediate(l);
  }
  loop.reset();
  bridge_.reset();
  if (lua) {
    if (!lua->closed()) lua->SetLoader(nullptr);
    lua->Close();
    // Close and Restart are bound for scripts, so this may run inside a call of the machine being
    // closed. Destroying it here would pull the state from under that call; Update does it later.
    retired_.push_back(std::move(lua));
  }
  loader.reset();
}

void LuaManager::Restart() {
  // Search paths added besides the one from InitStart go with the old loader and must be added
  // again. Tables that other objects took from the old machine become invalid.
  Close();
  Create();
  InitStart();
}

void LuaManager::UnloadLuaBundle() {
  if (loader && loader->beZip) loader->RemoveBundle(AppConst::LuaBundleName);
}

void LuaManager::ResetLuaBundle() {
  // AddBundle leaves a registered name alone, so without unloading first the file would not be
  // read again.
  UnloadLuaBundle();
  if (loader && loader->beZip) loader->AddBundle(AppConst::LuaBundleName);
}

LuaManager* LuaManager::Registered() { return AppFacade::Instance()->GetManager<LuaManager>(ManagerName::Lua); }

HOSTWERK_WRAP(LuaManager) {
  cls.method("InitStart", &LuaManager::InitStart)
      .method("Restart", &LuaManager::Restart)
      .method("ResetLuaBundle", &LuaManager::ResetLuaBundle)
      .method("DoFile", &LuaManager::DoFile)
      .instanceMethod("CallFunction",
                      [](LuaManager& m, const std::string& funcName, std::optional<script::Values> args) {
                        // A script may leave out the argument list, which then counts as an empty
                        // one.
                        return m.CallFunction(funcName, args ? *args : script::Values{});
                      })
      .method("GetLuaTable", &LuaManager::GetLuaTable)
      .method("LuaGC", &LuaManager::LuaGC)
      .method("Close", &LuaManager::Close);
}
