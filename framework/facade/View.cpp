/*
 * Registers the component and gives it a message handler that ignores its input.
 */
#include "framework/facade/View.h"

#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(View, Base);

void View::OnMessage(IMessage&) {}

HOSTWERK_WRAP(View) {}
