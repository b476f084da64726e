#pragma once
// What both tools do with a command line before they read it: "--opt=value" becomes "--opt"
// "value" (a lone "--" ends the options, and nothing after it is split). The version both print.
#include <string>
#include <vector>

namespace apps {

inline std::vector<std::string> SplitOptions(int argc, char** argv, int from) {
  std::vector<std::string> out;
  bool options = true;
  for (int i = from; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") options = false;
    const size_t eq = a.find('=');
    if (options && a.rfind("--", 0) == 0 && eq != std::string::npos && eq > 2) {
      out.push_back(a.substr(0, eq));
      out.push_back(a.substr(eq + 1));
    } else {
      out.push_back(std::move(a));
    }
  }
  return out;
}

#ifndef HOSTWERK_VERSION
#define HOSTWERK_VERSION "unknown"
#endif
constexpr const char* kVersion = HOSTWERK_VERSION;

}  // namespace apps
