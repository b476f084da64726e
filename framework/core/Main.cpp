/*
 * Boots the game when the component starts, creating the facade if nothing has asked for it yet.
 */
#include "framework/core/Main.h"

#include "engine/core/TypeRegistry.h"
#include "framework/core/AppFacade.h"

HOSTWERK_COMPONENT(Main, Behaviour);

void Main::Start() { AppFacade::Instance()->StartUp(); }
