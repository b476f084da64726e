#pragma once
// The process-wide controller. Its maps are touched only under its lock, so messages may be
// sent from any thread; commands and views run on the sending thread, outside the lock. A view
// being destroyed on one thread while another delivers to it is safe: ForgetView() waits for
// the deliveries under way on other threads, and none starts after it. A view that may hear a
// message from another thread calls ForgetView(this) first in its own destructor, before its
// members go (IView's destructor calls it too, but only after the derived parts are gone).
#include <atomic>
#include <condition_variable>
#include <thread>
#include <mutex>
#include <string>
#include <string_view>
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
  // Whether `messageName` is bound to the command class named `commandName`.
  bool IsBoundTo(const std::string& messageName, std::string_view commandName);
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
  void EndDelivery(IView* view);

  std::unordered_map<std::string, CommandType> m_commandMap;
  // Views in the order they were first registered: the order they hear a message in.
  std::vector<ViewEntry> m_viewCmdMap;
  static inline std::atomic<Controller*> m_instance{nullptr};
  // Views being delivered to, and on which thread.
  std::unordered_multimap<IView*, std::thread::id> m_delivering;
  std::condition_variable m_delivered;
  std::mutex m_syncRoot;
  static inline std::mutex m_staticSyncRoot;
};
