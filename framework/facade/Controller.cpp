/*
 * Matches a message by name to one command or, failing that, to the views registered for it, then
 * runs them with the lock released. ExecuteCommand records each view delivery in m_delivering and
 * EndDelivery erases the record; ForgetView takes a view off the map and then waits on those
 * records. m_syncRoot guards both maps and the records and is not recursive, so a method holding
 * it must not call another that locks it.
 */
#include "framework/facade/Controller.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "framework/facade/IMessage.h"
#include "framework/facade/IView.h"

Controller::Controller() { InitializeController(); }

Controller* Controller::Instance() {
  Controller* c = m_instance.load(std::memory_order_acquire);
  if (!c) {
    // The second look under the lock is needed because another thread may have created the
    // controller while this one waited.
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
  // m_delivering is left alone: a delivery still under way erases its own record when it ends.
  std::lock_guard lock(m_syncRoot);
  m_commandMap.clear();
  m_viewCmdMap.clear();
}

void Controller::ResetForTests() { InitializeController(); }

// Call with m_syncRoot held; the pointer goes into the vector and is good only until an entry is
// added or removed.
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
    // A bound command takes the message alone: views registered for the same name hear it only
    // once the command is removed.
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
  // Names were matched once, above, so a view that drops this name during the loop still hears the
  // message; only leaving the map stops it.
  for (IView* view : views) {
    {
      // A view that an earlier one destroyed, or that another thread is destroying, has left
      // the map: skip it rather than call freed memory.
      std::lock_guard lock(m_syncRoot);
      if (!FindView(view)) continue;
      m_delivering.emplace(view, std::this_thread::get_id());
    }
    // Until this delivery ends, a thread that destroys the view waits in ForgetView.
    struct Delivered {
      Controller* c;
      IView* view;
      ~Delivered() { c->EndDelivery(view); }
    } delivered{this, view};
    view->OnMessage(message);
  }
}

void Controller::EndDelivery(IView* view) {
  {
    std::lock_guard lock(m_syncRoot);
    auto [first, last] = m_delivering.equal_range(view);
    // A view that sends again from OnMessage can have two records for this thread. Erasing just
    // one keeps the outer delivery on record, so a thread destroying the view goes on waiting for
    // it.
    for (auto it = first; it != last; ++it)
      if (it->second == std::this_thread::get_id()) {
        m_delivering.erase(it);
        break;
      }
  }
  m_delivered.notify_all();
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

bool Controller::IsBoundTo(const std::string& messageName, std::string_view commandName) {
  std::lock_guard lock(m_syncRoot);
  auto it = m_commandMap.find(messageName);
  return it != m_commandMap.end() && it->second.name == commandName;
}

void Controller::RemoveCommand(const std::string& messageName) {
  std::lock_guard lock(m_syncRoot);
  m_commandMap.erase(messageName);
}

void Controller::RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) {
  std::lock_guard lock(m_syncRoot);
  ViewEntry* e = FindView(view);
  if (!e) return;
  // The entry stays even with no names left, so the view keeps its place in the delivery order.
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
  std::unique_lock lock(c->m_syncRoot);
  auto& map = c->m_viewCmdMap;
  // The entry goes before the wait, so a delivery that has not started yet finds no view and skips
  // it. The wait lets go of the lock, which EndDelivery needs to erase its record.
  map.erase(std::remove_if(map.begin(), map.end(), [&](const ViewEntry& e) { return e.first == view; }), map.end());
  // Deliveries under way on other threads end before the view goes; one on this thread (a view
  // destroyed from inside a delivery) is the caller's own.
  c->m_delivered.wait(lock, [&] {
    auto [first, last] = c->m_delivering.equal_range(view);
    return std::none_of(first, last, [](const auto& d) { return d.second != std::this_thread::get_id(); });
  });
}
