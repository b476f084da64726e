/*
 * Accepts a message and ignores it; derived commands override this.
 */
#include "framework/facade/ControllerCommand.h"

void ControllerCommand::Execute(IMessage&) {}
