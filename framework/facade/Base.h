#pragma once
// A scene component with the facade and the managers at hand. Each manager is looked up under
// its name and cached; the lookup runs again while the cached one is empty or destroyed.
// Main thread only.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"

class IView;
class Manager;
class LuaManager;
class ResourceManager;
class NetworkManager;
class ThreadManager;
class AssetBundleManager;

class Base : public engine::Behaviour {
 public:

  // Registers or removes `view` for the names; an empty list does nothing.
  void RegisterMessage(IView* view, const std::vector<std::string>& messages);
  void RemoveMessage(IView* view, const std::vector<std::string>& messages);

  AppFacade* facade();

  // The manager classes are completed where they are used: include the manager's header.
  template <class T = ::LuaManager>
  T* LuaManager() { return Cached<T>(m_LuaMgr, ManagerName::Lua); }
  template <class T = ::ResourceManager>
  T* ResManager() { return Cached<T>(m_ResMgr, ManagerName::Resource); }
  template <class T = ::NetworkManager>
  T* NetManager() { return Cached<T>(m_NetMgr, ManagerName::Network); }
  // No class of the system registers under these two names.
  template <class T = ::Manager>
  T* SoundManager() { return Cached<T>(m_SoundMgr, ManagerName::Sound); }
  template <class T = ::Manager>
  T* TimerManager() { return Cached<T>(m_TimerMgr, ManagerName::Timer); }
  template <class T = ::ThreadManager>
  T* ThreadManager() { return Cached<T>(m_ThreadMgr, ManagerName::Thread); }
  template <class T = ::AssetBundleManager>
  T* AssetBundleManager() { return Cached<T>(m_AssetBundleMgr, ManagerName::AssetBundle); }

 private:
  template <class T>
  T* Cached(engine::Ref<engine::Object>& field, const char* name) {
    if (!field) field = facade()->GetManager<T>(name);
    return dynamic_cast<T*>(field.get());
  }

  AppFacade* m_Facade = nullptr;
  engine::Ref<engine::Object> m_LuaMgr;
  engine::Ref<engine::Object> m_ResMgr;
  engine::Ref<engine::Object> m_NetMgr;
  engine::Ref<engine::Object> m_SoundMgr;
  engine::Ref<engine::Object> m_TimerMgr;
  engine::Ref<engine::Object> m_ThreadMgr;
  engine::Ref<engine::Object> m_AssetBundleMgr;
};
