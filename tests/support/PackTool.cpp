/*
 * Builds a shell line from the binary path and arguments, and runs it with RunShell.
 */
#include "support/PackTool.h"

#include "support/Shell.h"

PackRun RunPack(const std::vector<std::string>& args, const std::string& environment) {
  // Stays unquoted so the shell can read NAME=value assignments.
  std::string command = environment.empty() ? std::string() : environment + " ";
  command += ShellQuote(HOSTWERK_BINARY_DIR "/apps/hostwerk-pack");
  for (const std::string& a : args) command.append(" ").append(ShellQuote(a));
  const ShellRun run = RunShell(command);
  return PackRun{run.status, run.output};
}
