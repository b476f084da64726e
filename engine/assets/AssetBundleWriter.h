#pragma once
// Writes bundle files in the format AssetBundle reads: entry "bundle.json" first, then each
// asset under "assets/<name>" in the order given. Every entry carries the same fixed time
// stamp and images are stored (they are compressed already) while the rest is deflated, so
// the same input gives the same bytes. The file is replaced atomically.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetKind.h"

namespace engine {

struct BundleAsset {
  std::string name;  // a file name: no "/" or "\"
  AssetKind kind;
  std::vector<uint8_t> bytes;
};

class AssetBundleWriter {
 public:
  // Creates missing parent folders. Throws std::runtime_error (or ZipError) on a bad asset
  // name, a name given twice, or a write that fails; a failed write leaves any old file as it was.
  static void Write(const std::filesystem::path& file, const std::string& bundleName, const std::vector<BundleAsset>& assets);
  // The entries' time stamp: 2000-01-01 00:00 local time, so that the stored date and time are
  // the same in every time zone.
  static std::time_t FixedTimestamp();
};

}  // namespace engine
