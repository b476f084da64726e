#pragma once
// Runs the real hostwerk-pack binary of this build.
#include <string>
#include <vector>

struct PackRun {
  int status = -1;     // exit status
  std::string output;  // standard output and error together
};

// The arguments are passed as they are (each one quoted for the shell).
PackRun RunPack(const std::vector<std::string>& args, const std::string& environment = {});
