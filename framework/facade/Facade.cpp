/*
 * Forwards commands and messages to the process-wide controller and keeps managers under their
 * names. InitFramework has to run before the forwarding methods, which need the m_controller it
 * sets. The manager map and the boot object are static, so they outlast a facade until
 * ResetManagersForTests clears them.
 */
#include "framework/facade/Facade.h"

#include "engine/core/Behaviour.h"
#include "framework/facade/Controller.h"
#include "framework/facade/Message.h"

void Facade::InitFramework() {
  if (!m_controller) m_controller = Controller::Instance();
}

void Facade::RegisterCommand(const std::string& commandName, CommandType commandType) {
  m_controller->RegisterCommand(commandName, std::move(commandType));
}

void Facade::RemoveCommand(const std::string& commandName) { m_controller->RemoveCommand(commandName); }

bool Facade::HasCommand(const std::string& commandName) { return m_controller->HasCommand(commandName); }

void Facade::RegisterMultiCommand(const CommandType& commandType, const std::vector<std::string>& commandNames) {
  for (auto& name : commandNames) RegisterCommand(name, commandType);
}

void Facade::RemoveMultiCommand(const std::vector<std::string>& commandNames) {
  for (auto& name : commandNames) RemoveCommand(name);
}

void Facade::SendMessageCommand(const std::string& message, std::any body) {
  Message m(message, std::move(body));
  m_controller->ExecuteCommand(m);
}

void Facade::AddManager(const std::string& typeName, engine::Object* obj) {
  // try_emplace leaves an existing entry as it is, even one whose object has been destroyed;
  // RemoveManager frees the name for another.
  m_Managers.try_emplace(typeName, obj);
}

void Facade::RemoveManager(const std::string& typeName) {
  auto it = m_Managers.find(typeName);
  if (it == m_Managers.end()) return;
  // An object that is not a Behaviour is only forgotten, not destroyed.
  if (auto* b = dynamic_cast<engine::Behaviour*>(it->second.get())) engine::Destroy(b);
  m_Managers.erase(it);
}

engine::GameObject* Facade::AppGameManager() {
  if (!m_GameManager) m_GameManager = engine::GameObject::Find("GameManager");
  return m_GameManager.get();
}

void Facade::ResetManagersForTests() {
  m_Managers.clear();
  m_GameManager.reset();
}
