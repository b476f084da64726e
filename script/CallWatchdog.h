#pragma once
// Stops a call from the host into scripts that runs longer than a limit: the script gets an
// error naming the function it was in, and the error travels back to the host with its
// traceback like any other. A script that catches the error goes on getting it until control
// is back with the host.
//
// Compiled code never looks at hooks, so a machine with a limit runs its scripts interpreted.
// The limit is for hosts that can afford that (the headless player, tests); a device build
// leaves it off.
#include <lua.hpp>

namespace script {

class CallWatchdog {
 public:
  // The limit, in seconds, for machines made from now on; 0 (the default) is none.
  static void SetDefaultLimit(double seconds);
  static double DefaultLimit();
  // Puts a limit on one machine; 0 takes it off (and lets its scripts be compiled again).
  static void Apply(lua_State* L, double seconds);
};

}  // namespace script
