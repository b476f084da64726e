#pragma once
// The update list ("files.txt") as the server sends it: one line per file, "path|md5" with any
// further fields ignored, lines separated by "\n" (a "\r" before it is white space), blank
// lines skipped. Paths come from the server and are confined to the patch data folder.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class UpdateList {
 public:
  struct Entry {
    std::string name;   // field 1, as written: the file's path on the server
    std::string local;  // the local path below the patch data folder
    bool hasDigest = false;
    std::string md5;  // field 2, trimmed
  };

  // A line whose path is refused; `name` is its first field, trimmed.
  struct Refused : std::runtime_error {
    Refused(std::string refusedName, const std::string& why) : std::runtime_error(why), name(std::move(refusedName)) {}
    std::string name;
  };

  // The entries of every non-blank line, in order. `dataPath` ends with "/". Throws Refused
  // for the first line whose path is empty, absolute or climbs out of `dataPath`.
  static std::vector<Entry> Parse(std::string_view list, const std::string& dataPath);
};
