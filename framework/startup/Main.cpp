/*
 * Hands control to the application facade when the component starts.
 */
#include "framework/startup/Main.h"

#include "engine/core/TypeRegistry.h"
#include "framework/facade/AppFacade.h"

HOSTWERK_COMPONENT(Main, engine::Behaviour);

void Main::Start() { AppFacade::Instance()->StartUp(); }
