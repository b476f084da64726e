#pragma once
// The script host: owns the Lua machine, its script loader and its per-frame driver.
//
// Created (machine ready, classes bound, no script run) -> started (InitStart: search path and
// script bundle registered, the machine's own start-up run, driver attached) -> closed (Close)
// -> created and started again (Restart). Scripts may call Close and Restart themselves: the old
// machine finishes the call it is in and is then gone. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "framework/facade/Manager.h"
#include "framework/scripting/LuaLoader.h"
#include "script/LuaLooper.h"
#include "script/LuaState.h"
#include "script/RoutineBridge.h"
#include "script/TableRef.h"
#include "script/Value.h"

class ByteBuffer;

class LuaManager : public Manager {
 public:
  LuaManager();
  ~LuaManager() override;

  // Creation: loader, machine (native libraries, bound classes), routine bridge.
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // Adds PatchDataPath + "lua" as a search path, registers the script bundle in bundle mode,
  // starts the machine and attaches the per-frame driver to this object.
  void InitStart();
  // Runs the script `filename` through the loader; returns what the chunk returns. A missing
  // script or a script error throws script::LuaError.
  script::Values DoFile(const std::string& filename);
  // The function at the dotted name, called with `args`; nothing when there is none (or no
  // machine). A script error throws script::LuaError.
  std::optional<script::Values> CallFunction(const std::string& funcName, const script::Values& args = {});
  // The table at the dotted name, or an empty reference.
  script::TableRef GetLuaTable(const std::string& name);
  // A full garbage-collection cycle.
  void LuaGC();
  // Destroys the driver at once and disposes of the machine and the loader. References into
  // the machine read as invalid from then on.
  void Close();
  // Close, then everything creation does, then InitStart. Runs no script.
  void Restart();
  // Bundle mode: unregisters and unloads the script bundle.
  void UnloadLuaBundle();
  // UnloadLuaBundle, then registers the script bundle again (read afresh from its file).
  void ResetLuaBundle();

  // The manager registered under "LuaManager", or null.
  static LuaManager* Registered();

  std::unique_ptr<script::LuaState> lua;
  std::unique_ptr<LuaLoader> loader;
  engine::Ref<script::LuaLooper> loop;

  // A received socket message (its id first) to Network.OnSocket(id, buffer), if the scripts
  // have that function. The buffer is one object for every message of this machine: during
  // the call it holds this message, positioned after the id; a script that needs the bytes
  // later reads them (ReadBytes, ToBytes) before it returns, since the next message reuses it.
  void DeliverSocket(int32_t id, const uint8_t* message, uint32_t length);

 private:
  void Create();
  script::LuaState& Machine();

  std::unique_ptr<script::RoutineBridge> bridge_;
  // Machines closed while one of their calls may still be running; freed between frames.
  std::vector<std::unique_ptr<script::LuaState>> retired_;
  // The socket buffer scripts get, pinned in `socketMachine_` by `socketBufferRef_`, and the
  // names "Network" and "OnSocket" as strings of that machine, pinned there too, so that a
  // message looks the function up without making the strings again.
  std::shared_ptr<ByteBuffer> socketBuffer_;
  lua_State* socketMachine_ = nullptr;
  int socketBufferRef_ = -2;
  int socketNetworkKey_ = -2;
  int socketOnSocketKey_ = -2;
};
