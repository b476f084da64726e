#include "framework/startup/Main.h"

#include "engine/core/TypeRegistry.h"
#include "framework/facade/AppFacade.h"

HOSTWERK_COMPONENT(Main, Behaviour);

void Main::Start() { AppFacade::Instance()->StartUp(); }
