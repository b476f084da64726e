#pragma once
// The application's facade. Created on first use, on the main thread, and kept for the process;
// worker threads that send messages read it once it exists.
#include <atomic>

#include "framework/facade/Facade.h"
#include "framework/facade/ICommand.h"

class AppFacade : public Facade {
 public:
  static AppFacade* Instance();

  void InitFramework() override;
  // Sends "StartUp", then drops its binding: the start-up command runs at most once.
  void StartUp();

  // For tests only: forgets the facade, the controller's bindings and views, the managers,
  // the boot-object cache and the start-up's one-time state, as a fresh process has them.
  // Destroy the scene objects first (engine::World::Reset), since components cache the facade.
  static void ResetForTests();

  // Set by the code above the facade when the program loads: the command that "StartUp"
  // runs (bound when the facade is made).
  static void SetStartUpCommand(CommandType type);

 private:
  AppFacade() = default;
  static inline std::atomic<AppFacade*> _instance{nullptr};
};
