#pragma once
// The subcommands of hostwerk-pack. Each lives in its own source file and is listed once in
// the table of main.cpp. A subcommand gets the arguments after its name, prints what it
// wrote, and returns the exit status; it throws UsageError for a bad command line (exit 2) and
// PackError (or any exception) for bad input (exit 1).
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace pack {

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

// A subcommand's arguments: the positional ones, options with a value, and flags.
struct CommandArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::map<std::string, bool> flags;

  // Reads `args` ("--opt=value" is split already); UsageError for an option that is neither
  // in `valued` nor in `flagged`, or one without its value, or a wrong number of positional
  // arguments (`names` says what they are, for the message).
  static CommandArgs Read(const Args& args, std::initializer_list<const char*> names,
                          std::initializer_list<const char*> valued = {}, std::initializer_list<const char*> flagged = {});

  bool has(const std::string& option) const { return values.count(option) > 0; }
  bool flag(const std::string& name) const { return flags.count(name) > 0; }
  // The value of a required option; UsageError naming it when it is missing.
  const std::string& required(const std::string& option) const;
};

// Text from outside (file names, arguments) as it may be printed: control bytes as \xNN.
std::string Printable(const std::string& text);

int Bundles(const Args& args);
int Lua(const Args& args);
int Proto(const Args& args);

}  // namespace pack
