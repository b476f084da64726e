/*
 * Runs shell commands through popen and collects their output.
 */
#include "support/Shell.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

ShellRun RunShell(const std::string& command) {
  ShellRun run;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  // Reading to the end first keeps the child from blocking on a full pipe.
  const int rc = ::pclose(pipe);
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return run;
}

// Each inner quote closes, escapes and reopens: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
