#pragma once
// Runs a command line through /bin/sh, for tests that drive real tools (archivers, servers).
#include <string>

struct ShellRun {
  int status = -1;     // exit status; -1 when it could not run or was killed
  std::string output;  // standard output and error together
};

ShellRun RunShell(const std::string& command);
// `s` as one shell word.
std::string ShellQuote(const std::string& s);
