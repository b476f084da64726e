#include "framework/facade/View.h"

#include "engine/core/TypeRegistry.h"

HOSTWERK_COMPONENT(View, Base);

void View::OnMessage(IMessage&) {}
