#pragma once
// The message bus and the registry of managers. Managers are components on the boot scene
// object "GameManager"; the registry only refers to them. The manager map and the boot-object
// cache belong to the main thread; messages may be sent from any thread.
#include <any>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "framework/config/ClassName.h"
#include "framework/facade/ICommand.h"
#include "framework/facade/IController.h"

class Facade {
 public:
  virtual ~Facade() = default;
  Facade(const Facade&) = delete;
  Facade& operator=(const Facade&) = delete;

  virtual void InitFramework();
  virtual void RegisterCommand(const std::string& commandName, CommandType commandType);
  virtual void RemoveCommand(const std::string& commandName);
  virtual bool HasCommand(const std::string& commandName);

  template <class T>
  void RegisterCommand(const std::string& commandName) {
    RegisterCommand(commandName, CommandType::Of<T>());
  }
  void RegisterMultiCommand(const CommandType& commandType, const std::vector<std::string>& commandNames);
  void RemoveMultiCommand(const std::vector<std::string>& commandNames);

  // Delivers a message of that name and body, synchronously, on the caller's thread.
  void SendMessageCommand(const std::string& message, std::any body = {});

  // Registers `obj` unless a manager is registered under the name already (the first stays).
  void AddManager(const std::string& typeName, engine::Object* obj);

  // The manager registered under the name, as T; otherwise adds a new T to the boot object,
  // registers it and returns null (not the new component). Throws std::runtime_error when
  // there is no boot object, and std::logic_error when the registered manager is not a T.
  template <class T>
  T* AddManager(const std::string& typeName) {
    static_assert(std::is_base_of_v<engine::Component, T>);
    if (m_Managers.count(typeName)) return GetManager<T>(typeName);
    engine::GameObject* go = AppGameManager();
    if (!go)
      throw std::runtime_error("AddManager<" + ClassName(typeid(T)) + ">(\"" + typeName +
                               "\"): no scene object named \"GameManager\" to carry it");
    T* c = go->AddComponent<T>();
    AddManager(typeName, c);
    return nullptr;
  }

  // The manager registered under the name, as T; null when none is or it was destroyed.
  // A registered manager of another class is a programming error: std::logic_error.
  template <class T>
  T* GetManager(const std::string& typeName) const {
    auto it = m_Managers.find(typeName);
    if (it == m_Managers.end()) return nullptr;
    engine::Object* obj = it->second.get();
    if (!obj) return nullptr;
    if (auto* t = dynamic_cast<T*>(obj)) return t;
    throw std::logic_error("GetManager<" + ClassName(typeid(T)) + ">(\"" + typeName + "\"): the manager registered there is a " +
                           ClassName(typeid(*obj)) + ", not a " + ClassName(typeid(T)));
  }

  // Destroys the registered component (at the end of the frame) and forgets it.
  void RemoveManager(const std::string& typeName);

  // The boot scene object, found by name while the cache is empty.
  static engine::GameObject* AppGameManager();

  IController* controller() const { return m_controller; }

 protected:
  Facade() = default;
  // For tests only.
  static void ResetManagersForTests();

  IController* m_controller = nullptr;
  static inline engine::Ref<engine::GameObject> m_GameManager;
  static inline std::map<std::string, engine::Ref<engine::Object>> m_Managers;
};
