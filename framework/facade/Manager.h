#pragma once
// Base of every manager: a component on the boot object, registered in the facade.
#include "framework/facade/Base.h"
#include "framework/facade/IManager.h"

class Manager : public Base, public IManager {
 public:
};
