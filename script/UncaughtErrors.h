#pragma once
// Script errors that got out to the host: a call from C++ into a machine that ended in an
// error (not one a bound function hands back to the script that called it), a routine that
// ended in one, a Loop listener that failed. The device build logs them and goes on; a
// headless host that gates a build on them asks here.
#include <cstdint>
#include <string>
#include <string_view>

namespace script {

class UncaughtErrors {
 public:
  static void Note(std::string_view text);
  // Errors noted since the process started (or the last Reset).
  static uint64_t Count();
  // The text of the first one: what a host reports when it ends on it.
  static const std::string& First();
  static void Reset();
};

}  // namespace script
