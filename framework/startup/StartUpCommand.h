#pragma once
// The start-up: the loading view, the socket dispatch binding and the managers, in that order.
#include <vector>

#include "framework/facade/ControllerCommand.h"

class AppFacade;

class StartUpCommand : public ControllerCommand {
 public:
  void Execute(IMessage& message) override;

  // One manager of the start-up: its name, whether it joins in this run, and how it is added.
  struct ManagerStep {
    const char* name;
    bool (*when)();  // null: always
    void (*add)(AppFacade& facade, const char* name);
  };
  // The managers in the order the start-up registers them.
  static const std::vector<ManagerStep>& ManagerSteps();
};
