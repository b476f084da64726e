/*
 * Sorts a subcommand's words into positionals, option values and flags, using the lists the caller
 * passes, and throws UsageError for whatever does not fit them. Options may stand before, between
 * or after the positionals, until a lone "--" makes every later word positional.
 */
#include <algorithm>
#include <cstdio>

#include "apps/pack/Subcommands.h"
#include "framework/provisioning/ResourceWriter.h"

namespace pack {

CommandArgs CommandArgs::Read(const Args& args, std::initializer_list<const char*> names,
                              std::initializer_list<const char*> valued, std::initializer_list<const char*> flagged) {
  auto in = [](std::initializer_list<const char*> list, const std::string& a) {
    return std::any_of(list.begin(), list.end(), [&](const char* o) { return a == o; });
  };
  CommandArgs out;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 1 && a[0] == '-') {
      if (in(flagged, a)) {
        out.flags[a] = true;
      } else if (in(valued, a)) {
        // The next word is the value whatever it looks like, so a "--" there is stored and does
        // not end the options. A repeated option keeps its last value.
        if (i + 1 >= args.size()) throw UsageError("the option " + a + " needs a value");
        out.values[a] = args[++i];
      } else {
        throw UsageError("unknown option " + Printable(a));
      }
    } else {
      out.positional.push_back(a);
    }
  }
  // With the names {"SRC", "OUT"} and one positional given, index 1 reports OUT as missing.
  if (out.positional.size() < names.size())
    throw UsageError(std::string(names.begin()[out.positional.size()]) + " is missing");
  if (out.positional.size() > names.size())
    throw UsageError("unexpected argument " + Printable(out.positional[names.size()]));
  return out;
}

const std::string& CommandArgs::required(const std::string& option) const {
  auto it = values.find(option);
  if (it == values.end()) throw UsageError("the option " + option + " is missing");
  return it->second;
}

std::string Printable(const std::string& text) { return ResourceWriter::Printable(text); }

}  // namespace pack
