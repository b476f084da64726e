/*
 * Builds the application's facade on the first Instance() call and binds the start-up command to
 * it. SetStartUpCommand has to come before that call, because InitFramework reads the stored
 * command only once per facade.
 */
#include "framework/facade/AppFacade.h"

#include "engine/core/ProcessState.h"
#include "framework/facade/Controller.h"
#include "framework/facade/NotiConst.h"

namespace {
// Function-local, so that registrations from other files' static initialisers find them.
CommandType& StartUpType() {
  static CommandType type;
  return type;
}
}  // namespace

AppFacade* AppFacade::Instance() {
  AppFacade* f = _instance.load(std::memory_order_acquire);
  if (!f) {
    // Initialised after construction: a constructor cannot reach the override.
    f = new AppFacade();
    f->InitFramework();
    // Published only once InitFramework has finished, so a thread that reads the pointer sees the
    // set-up facade; InitFramework must therefore not call Instance() itself.
    _instance.store(f, std::memory_order_release);
  }
  return f;
}

void AppFacade::InitFramework() {
  Facade::InitFramework();
  if (StartUpType().create) RegisterCommand(NotiConst::START_UP, StartUpType());
}

void AppFacade::StartUp() {
  SendMessageCommand(NotiConst::START_UP);
  RemoveMultiCommand({NotiConst::START_UP});
}

void AppFacade::ResetForTests() {
  delete _instance.exchange(nullptr);
  Controller::Instance()->ResetForTests();
  ResetManagersForTests();
}

void AppFacade::SetStartUpCommand(CommandType type) { StartUpType() = std::move(type); }

namespace {
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kServices, [] { AppFacade::ResetForTests(); });
}  // namespace
