#pragma once
// The subcommands of hostwerk-pack. Each lives in its own source file and is listed once in
// the table of main.cpp. A subcommand gets the arguments after its name, prints what it
// wrote, and returns the exit status; it throws PackError (or any exception) for bad input.
#include <stdexcept>
#include <string>
#include <vector>

namespace pack {

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

int Bundles(const Args& args);
int Lua(const Args& args);
int Proto(const Args& args);

}  // namespace pack
