#include "framework/facade/Controller.h"

#include <algorithm>
#include <memory>

#include "framework/facade/IMessage.h"
#include "framework/facade/IView.h"

Controller::Controller() { InitializeController(); }

Controller* Controller::Instance() {
  Controller* c = m_instance.load(std::memory_order_acquire);
  if (!c) {
    std::lock_guard lock(m_staticSyncRoot);
    c = m_instance.load(std::memory_order_relaxed);
    if (!c) {
      // Lives for the whole process: views may leave it during static destruction.
      c = new Controller();
      m_instance.store(c, std::memory_order_release);
    }
  }
  return c;
}

void Controller::InitializeController() {
  std::lock_guard lock(m_syncRoot);
  m_commandMap.clear();
  m_viewCmdMap.clear();
}

void Controller::ResetForTests() { InitializeController(); }

Controller::ViewEntry* Controller::FindView(IView* view) {
  auto it = std::find_if(m_viewCmdMap.begin(), m_viewCmdMap.end(), [&](const ViewEntry& e) { return e.first == view; });
  return it == m_viewCmdMap.end() ? nullptr : &*it;
}

void Controller::ExecuteCommand(IMessage& message) {
  std::unique_ptr<ICommand> command;
  CommandType type;
  bool bound = false;
  std::vector<IView*> views;
  {
    std::lock_guard lock(m_syncRoot);
    if (auto it = m_commandMap.find(message.Name()); it != m_commandMap.end()) {
      type = it->second;
      bound = true;
    } else {
      for (auto& [view, names] : m_viewCmdMap)
        if (std::find(names.begin(), names.end(), message.Name()) != names.end()) views.push_back(view);
    }
  }
  if (bound) {
    command = type.create();
    if (command) command->Execute(message);
  }
  for (IView* view : views) {
    // A view that an earlier one destroyed has left the map; skip it rather than call freed memory.
    if (!HasView(view)) continue;
    view->OnMessage(message);
  }
}

void Controller::RegisterCommand(const std::string& messageName, CommandType commandType) {
  std::lock_guard lock(m_syncRoot);
  m_commandMap.insert_or_assign(messageName, std::move(commandType));
}

void Controller::RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) {
  if (!view) return;
  std::lock_guard lock(m_syncRoot);
  if (ViewEntry* e = FindView(view)) {
    for (auto& name : commandNames)
      if (std::find(e->second.begin(), e->second.end(), name) == e->second.end()) e->second.push_back(name);
  } else {
    m_viewCmdMap.emplace_back(view, commandNames);
  }
}

bool Controller::HasCommand(const std::string& messageName) {
  std::lock_guard lock(m_syncRoot);
  return m_commandMap.count(messageName) > 0;
}

void Controller::RemoveCommand(const std::string& messageName) {
  std::lock_guard lock(m_syncRoot);
  m_commandMap.erase(messageName);
}

void Controller::RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) {
  std::lock_guard lock(m_syncRoot);
  ViewEntry* e = FindView(view);
  if (!e) return;
  for (auto& name : commandNames)
    if (auto it = std::find(e->second.begin(), e->second.end(), name); it != e->second.end()) e->second.erase(it);
}

std::vector<std::string> Controller::ViewCommands(IView* view) {
  std::lock_guard lock(m_syncRoot);
  ViewEntry* e = FindView(view);
  return e ? e->second : std::vector<std::string>{};
}

bool Controller::HasView(IView* view) {
  std::lock_guard lock(m_syncRoot);
  return FindView(view) != nullptr;
}

void Controller::ForgetView(IView* view) {
  Controller* c = m_instance.load(std::memory_order_acquire);
  if (!c) return;
  std::lock_guard lock(c->m_syncRoot);
  auto& map = c->m_viewCmdMap;
  map.erase(std::remove_if(map.begin(), map.end(), [&](const ViewEntry& e) { return e.first == view; }), map.end());
}
