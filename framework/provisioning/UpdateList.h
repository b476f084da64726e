#pragma once
// The update list ("files.txt") as the server sends it: one line per file, "path|md5" with any
// further fields ignored, lines separated by "\n" (a "\r" before it is white space), blank
// lines skipped. Paths come from the server and are confined to the patch data folder.
//
// A third field "delta:<old md5>:<patch path>:<patch md5>" offers a patch from the file of
// <old md5> to this one, at <patch path> relative to the server root (hostwerk-pack files
// --delta-from); older readers ignore it. Further fields "size:<bytes>" (the file's) and
// "patch-size:<bytes>" (the patch's) let a client show the whole update's size before it
// starts (in any further field; a delta, when there is one, stays the third); a list without
// them still works. Fields of other forms are ignored.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class UpdateList {
 public:
  struct Entry {
    std::string name;   // field 1, as written: the file's path on the server
    std::string local;  // the local path below the patch data folder
    std::string md5;    // field 2, trimmed: 32 lower-case hexadecimal digits
    struct Delta {
      std::string oldMd5;
      std::string patchName;  // as written: its path on the server
      std::string patchMd5;
      std::optional<uint64_t> patchSize;
    };
    std::optional<Delta> delta;
    std::optional<uint64_t> size;  // of the file, when the list gives it
  };

  // A line that makes the whole list unusable. `name` is what the failure message names: the
  // line's first field, trimmed, when its path is refused; "files.txt:<line>" when the line
  // has no digest.
  struct Refused : std::runtime_error {
    Refused(std::string refusedName, size_t refusedLine, const std::string& why)
        : std::runtime_error(why), name(std::move(refusedName)), line(refusedLine) {}
    std::string name;
    size_t line;  // 1-based
  };

  // The entries of every non-blank line, in order. `dataPath` ends with "/". The list is
  // checked whole: throws Refused for the first line whose path is empty, absolute or climbs
  // out of `dataPath`, whose second field is not an MD5 digest text, or whose delta field is
  // or size field is not of its form (the text names the line). Anything else a server may answer with (an
  // HTML page, a list cut short) fails here, before any file is touched.
  static std::vector<Entry> Parse(std::string_view list, const std::string& dataPath);
};
