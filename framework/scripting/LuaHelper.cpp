/*
 * Gives scripts a lookup of bound classes, access to the managers and two relays that pass data to
 * a script function. The lookup compares dotted names built from the C++ type names, and the
 * binding at the end turns the class found into the global value scripts know it by. Managers are
 * asked from the facade at each call and not cached, so a replaced manager is seen at the next
 * call.
 */
#include "framework/scripting/LuaHelper.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "framework/assets/AssetBundleManager.h"
#include "framework/assets/ResourceManager.h"
#include "framework/config/ClassName.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/net/NetworkManager.h"
#include "script/Binding.h"
#include "script/ClassBuilder.h"

namespace {

// The class's full name as scripts write it: "Tkits::UUID" is "Tkits.UUID".
std::string ScriptFullName(const std::type_info& type) {
  std::string cpp = ClassName(type), out;
  for (size_t i = 0; i < cpp.size(); ++i) {
    // In "Tkits::UUID" the match is at index 5: a dot is written, the extra increment moves to the
    // second colon and the loop's own to the "U" at 7. A single colon does not match and is
    // copied.
    if (cpp.compare(i, 2, "::") == 0) {
      out += '.';
      ++i;
    } else {
      out += cpp[i];
    }
  }
  return out;
}

bool IsSystemClass(const std::string& fullName) {
  // rfind with position 0 tests the start of the string and nothing further on. The dot belongs to
  // the prefix, so "engineX.Foo" still counts as a system class.
  return fullName.rfind("engine.", 0) != 0 && fullName.rfind("script.", 0) != 0 && fullName.rfind("std.", 0) != 0;
}

// Characters, not bytes: UTF-8 continuation bytes do not count.
size_t CharacterCount(const std::string& s) {
  size_t n = 0;
  // The two bytes C3 A9 are one character: C3 masked gives C0 and counts, A9 masked gives 80 and
  // does not. The unsigned type keeps bytes above 7F from turning negative.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

const script::ClassInfo* LuaHelper::GetType(const std::string& classname) {
  for (const script::ClassInfo* c : script::Binding::Classes()) {
    // The name is derived from the C++ type, not from the name the class was bound under, and it
    // is rebuilt for each class on each lookup.
    const std::string full = ScriptFullName(*c->type);
    if (full == classname && IsSystemClass(full)) return c;
  }
  return nullptr;
}

Manager* LuaHelper::GetPanelManager() { return AppFacade::Instance()->GetManager<Manager>(ManagerName::Panel); }

ResourceManager* LuaHelper::GetResManager() {
  return AppFacade::Instance()->GetManager<ResourceManager>(ManagerName::Resource);
}

NetworkManager* LuaHelper::GetNetManager() { return AppFacade::Instance()->GetManager<NetworkManager>(ManagerName::Network); }

Manager* LuaHelper::GetSoundManager() { return AppFacade::Instance()->GetManager<Manager>(ManagerName::Sound); }

AssetBundleManager* LuaHelper::GetAssetBundleManager() {
  return AppFacade::Instance()->GetManager<AssetBundleManager>(ManagerName::AssetBundle);
}

void LuaHelper::OnCallLuaFunc(const std::optional<std::vector<uint8_t>>& data, const script::FunctionRef& func) {
  // The call comes before the check, so without data the function still runs once and receives
  // nil.
  if (func.valid()) func.Call({data ? script::Value(*data) : script::Value()});
  if (!data) throw std::invalid_argument("OnCallLuaFunc: no data");
  engine::Log::Warning("OnCallLuaFunc length:>>" + std::to_string(data->size()));
}

void LuaHelper::OnJsonCallFunc(const std::optional<std::string>& data, const script::FunctionRef& func) {
  if (!data) throw std::invalid_argument("OnJsonCallFunc: no data");
  engine::Log::Warning("OnJsonCallback data:>>" + *data + " lenght:>>" + std::to_string(CharacterCount(*data)));
  if (func.valid()) func.Call({script::Value(*data)});
}

// Managers go to scripts as Manager, so that one whose class has no binding of its own still
// arrives (as a Manager); one that has arrives as its own class.
HOSTWERK_BIND(LuaHelper) {
  cls.method("GetType",
             [](lua_State* L, const std::string& classname) -> script::Value {
               const script::ClassInfo* c = LuaHelper::GetType(classname);
               if (!c) return {};
               // The search went by full name, but the global is found under the bound name. If no
               // such global exists, the script gets nil, the same as for an unknown class.
               lua_getfield(L, LUA_GLOBALSINDEX, c->name);
               script::Value v = script::Value::FromStack(L, -1);
               lua_pop(L, 1);
               return v;
             })
      .method("GetPanelManager", [] { return LuaHelper::GetPanelManager(); })
      .method("GetResManager", []() -> Manager* { return LuaHelper::GetResManager(); })
      .method("GetNetManager", []() -> Manager* { return LuaHelper::GetNetManager(); })
      .method("GetSoundManager", [] { return LuaHelper::GetSoundManager(); })
      .method("GetAssetBundleManager", []() -> Manager* { return LuaHelper::GetAssetBundleManager(); })
      .method("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
      .method("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc);
}
