#pragma once
// Base of the system's command classes; its Execute does nothing.
#include "framework/facade/ICommand.h"

class ControllerCommand : public ICommand {
 public:
  void Execute(IMessage& message) override;
};
