#pragma once
// Base of every manager: a component on the boot object, registered in the facade.
#include "framework/core/Base.h"
#include "framework/core/IManager.h"

class Manager : public Base, public IManager {
 public:
  const char* TypeName() const override { return "Manager"; }
};
