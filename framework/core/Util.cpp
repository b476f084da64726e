/*
 * Answers the environment check with a constant; nothing about the device is examined.
 */
#include "framework/core/Util.h"

bool Util::CheckEnvironment() { return true; }
