/*
 * Creates the application's facade on first request and runs the start-up command through it.
 * Instance() builds the object and registers the command; StartUp() then sends the START_UP
 * message and unregisters the command. ResetForTests() drops the facade along with the controller,
 * manager and socket command state.
 */
#include "framework/core/AppFacade.h"

#include "framework/core/Controller.h"
#include "framework/core/NotiConst.h"
#include "framework/core/SocketCommand.h"
#include "framework/core/StartUpCommand.h"

AppFacade* AppFacade::Instance() {
  AppFacade* f = _instance.load(std::memory_order_acquire);
  if (!f) {
    // Initialised after construction: a constructor cannot reach the override.
    f = new AppFacade();
    // Runs before the pointer is stored, so a thread that loads it finds the start-up command
    // already registered.
    f->InitFramework();
    _instance.store(f, std::memory_order_release);
  }
  return f;
}

void AppFacade::InitFramework() {
  Facade::InitFramework();
  RegisterCommand<StartUpCommand>(NotiConst::START_UP);
}

void AppFacade::StartUp() {
  SendMessageCommand(NotiConst::START_UP);
  RemoveMultiCommand({NotiConst::START_UP});
}

void AppFacade::ResetForTests() {
  // The exchange clears the pointer, so the next Instance() builds a new facade; deleting null
  // does nothing.
  delete _instance.exchange(nullptr);
  Controller::Instance()->ResetForTests();
  ResetManagersForTests();
  SocketCommand::ResetForTests();
}
