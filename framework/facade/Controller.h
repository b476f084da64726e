#pragma once
// The process-wide controller. Its maps are touched only under its lock, so messages may be
// sent from any thread; commands and views run on the sending thread, outside the lock.
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/facade/IController.h"

class Controller : public IController {
 public:
  static Controller* Instance();

  virtual void InitializeController();
  void ExecuteCommand(IMessage& message) override;
  void RegisterCommand(const std::string& messageName, CommandType commandType) override;
  void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) override;
  bool HasCommand(const std::string& messageName) override;
  void RemoveCommand(const std::string& messageName) override;
  void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) override;

  // The names a view is registered for, in order; empty when it has no entry.
  std::vector<std::string> ViewCommands(IView* view);
  bool HasView(IView* view);

  // Drops a view's entry; a destroyed view calls this.
  static void ForgetView(IView* view);

  // For tests only: empties both maps, as a fresh process would have them.
  void ResetForTests();

 protected:
  Controller();

 private:
  using ViewEntry = std::pair<IView*, std::vector<std::string>>;
  ViewEntry* FindView(IView* view);

  std::unordered_map<std::string, CommandType> m_commandMap;
  // Views in the order they were first registered: the order they hear a message in.
  std::vector<ViewEntry> m_viewCmdMap;
  static inline std::atomic<Controller*> m_instance{nullptr};
  std::mutex m_syncRoot;
  static inline std::mutex m_staticSyncRoot;
};
