#pragma once
// Blocking HTTP(S) download into a file, run on the caller's thread (the update worker).
// The body is written to exactly the path given, created on the first byte of a successful
// response (or at the end for an empty body); a response >= 400 writes nothing. On any failure
// what was written is removed again. Writing to a temporary path and renaming it into place
// is the caller's business: `into` takes the body instead of `path` (an AtomicFile the caller
// commits once the download checks out).
// Bodies in a content encoding the HTTP library decodes (gzip, deflate) are written decoded.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/io/TransferSettings.h"

namespace engine {

class AtomicFile;

class HttpDownload {
 public:
  // Response header names in lower case, with their last value.
  using Headers = std::map<std::string, std::string>;

  // A receiver of the body that decides what to do with each response (a resumed transfer
  // appends a 206 and starts over on a 200). Called on the downloading thread.
  struct Sink {
    virtual ~Sink() = default;
    // Before the first body byte of a response below 400 (or at its end when it has no body);
    // a non-empty error text aborts the transfer with that error.
    virtual std::string Begin(long status, const Headers& headers) = 0;
    virtual std::string Write(const char* data, size_t size) = 0;
  };

  struct Request : TransferSettings {
    std::string url;
    std::filesystem::path path;
    // When set, the body goes here (from the first byte) and `path` is not used; the caller
    // commits or discards it.
    AtomicFile* into = nullptr;
    // When set, the body goes here instead (and neither `into` nor `path` is used).
    Sink* sink = nullptr;
    // Further request headers ("Range: bytes=10-").
    std::vector<std::string> headers;
  };

  struct Result {
    long httpStatus = 0;  // 0 when no response arrived
    uint64_t bytes = 0;   // body bytes received (removed again when the download failed)
    std::string error;    // empty on success
    bool timedOut = false;  // connect or stall timeout
    bool ok() const { return error.empty(); }
  };

  static Result Run(const Request& request);
};

}  // namespace engine
