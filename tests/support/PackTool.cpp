#include "support/PackTool.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace {
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
}  // namespace

PackRun RunPack(const std::vector<std::string>& args, const std::string& environment) {
  std::string command = environment.empty() ? std::string() : environment + " ";
  command += Quote(HOSTWERK_BINARY_DIR "/apps/hostwerk-pack");
  for (const std::string& a : args) command += " " + Quote(a);
  command += " 2>&1";
  PackRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  const int rc = ::pclose(pipe);
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return run;
}
