#pragma once
// A download into a file that survives its own interruption, run on the caller's thread.
//
// The body goes to "<target>.~part" beside the target, and the response's validator (its ETag,
// else its Last-Modified) to "<target>.~part-tag" before the first byte. A later attempt (a
// retry in the same run, or the next start after the process was killed) asks only for the
// rest: "Range: bytes=<have>-" with "If-Range: <validator>", so a file changed on the server
// comes back whole (200) and starts the partial file over. A 206 is appended only when its
// Content-Range starts exactly where the partial file ends and carries the same validator;
// any other range, and a 416, drop the partial file and fetch the whole file once more.
//
// The finished file must match `md5` when one is given: a resumed file that does not is
// removed and fetched whole once more; a whole one that does not fails. Only a checked file
// replaces the target (through AtomicFile: flushed, renamed, folder flushed), and then the
// partial file and its validator are gone. A failed transfer keeps them for the next attempt,
// except after an HTTP error (the server has no such file).
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/io/TransferSettings.h"

namespace engine {

class ResumableDownload {
 public:
  // Its progress reports the bytes of the file on the disk so far (kept ones included) and
  // the file's size (0 while unknown).
  struct Request : TransferSettings {
    std::string url;
    std::filesystem::path target;
    std::string md5;  // lower-case hex; empty: not checked
  };

  struct Result {
    long httpStatus = 0;
    uint64_t bytes = 0;        // body bytes transferred by this call
    uint64_t resumedFrom = 0;  // bytes kept from an earlier attempt (0: fetched whole)
    std::string error;         // empty on success
    bool timedOut = false;
    bool ok() const { return error.empty(); }
  };

  static Result Run(const Request& request);

  static std::filesystem::path PartialPath(const std::filesystem::path& target);
  static std::filesystem::path ValidatorPath(const std::filesystem::path& target);
  // Whether `fileName` (no folder) is a partial file or validator of this class.
  static bool IsPartialName(std::string_view fileName);
};

}  // namespace engine
