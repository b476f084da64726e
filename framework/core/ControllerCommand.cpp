/*
 * Supplies the base command's Execute(), which ignores its message and does nothing.
 */
#include "framework/core/ControllerCommand.h"

void ControllerCommand::Execute(IMessage&) {}
