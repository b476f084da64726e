#pragma once
// The scripts' way to the managers (they hold no reference to the facade), and two relays
// that hand a byte buffer or a text to a script function.
#include <optional>
#include <string>
#include <vector>

#include "script/ClassInfo.h"
#include "script/FunctionRef.h"

class Manager;
class ResourceManager;
class NetworkManager;
class AssetBundleManager;

class LuaHelper {
 public:
  // The bound class of the system (not of the engine or the script layer) whose full name,
  // namespace and name joined by ".", is `classname`; null when there is none.
  static const script::ClassInfo* GetType(const std::string& classname);

  // The manager registered under that name in the facade, or null.
  static Manager* GetPanelManager();
  static ResourceManager* GetResManager();
  static NetworkManager* GetNetManager();
  static Manager* GetSoundManager();
  static AssetBundleManager* GetAssetBundleManager();

  // Calls `func` (when valid) with `data`, then logs the buffer's length as a warning. No
  // data throws, after the call.
  static void OnCallLuaFunc(const std::optional<std::vector<uint8_t>>& data, const script::FunctionRef& func);
  // Logs the text and its length in characters as a warning, then calls `func` (when valid)
  // with it. No data throws, before the call.
  static void OnJsonCallFunc(const std::optional<std::string>& data, const script::FunctionRef& func);
};
