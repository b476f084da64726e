#pragma once
// Brings a file from the version on the disk to a newer one through a patch (DeltaPatch),
// run on the caller's thread. The patch is fetched into memory, no larger than the file it
// declares it makes (which must be the size the caller expects, when it knows one); its digest is checked, it is applied to the file on the disk, the
// result's digest is checked, and only then the result replaces the file (AtomicFile). Any
// failure leaves the file as it was and says why: the caller fetches the whole file instead.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/io/TransferSettings.h"

namespace engine {

class PatchDownload {
 public:
  // Its progress reports the patch's bytes.
  struct Request : TransferSettings {
    std::string url;       // of the patch
    std::string patchMd5;  // of the patch
    std::filesystem::path target;  // the file to patch, in place
    std::string md5;       // of the patched file
    uint64_t fileBytes = 0;  // of the patched file when known (0: not known); a patch that makes another size is refused
  };
  struct Result {
    uint64_t patchBytes = 0;  // transferred
    uint64_t fileBytes = 0;   // of the patched file
    std::string error;        // empty on success
    bool ok() const { return error.empty(); }
  };

  // The largest file a patch may make.
  static constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;

  static Result Run(const Request& request);
};

}  // namespace engine
