#pragma once
// Writing the entries of an archive into a folder, shared by the zip helpers.
//
// Entry names are outside input: PlanTargets() confines every name below the target folder
// (SafeJoin) before anything is written, and refuses the archive as a whole when one name
// would leave it. Each file is written beside its target (AtomicFile) and renamed over the
// target only once the entry was read whole and its CRC matched, so a damaged entry never
// replaces a good file and never leaves a half-written one. The files are flushed to the disk
// together, by Finish(), once the whole archive is out.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/io/ZipArchive.h"

namespace engine {

class ZipExtractor {
 public:
  // `readChunk`: the size of each read from an entry.
  explicit ZipExtractor(size_t readChunk = 256 * 1024);

  // The confined target of every entry, in entry order. Throws ZipError naming the first
  // refused entry and why.
  static std::vector<std::filesystem::path> PlanTargets(const std::vector<ZipEntry>& entries,
                                                        const std::filesystem::path& root);

  // Writes entry `index` to `target`, creating missing parent folders; replaces a file there.
  void ExtractFile(const ZipArchive& archive, uint64_t index, const std::filesystem::path& target);
  // Flushes every file written so far to the disk (one flush of the file system under `root`).
  void Finish(const std::filesystem::path& root);
  // Creates the folder and its parents (remembered, so the files of one folder cost one check).
  void EnsureFolder(const std::filesystem::path& folder);

 private:
  size_t readChunk_;
  std::vector<uint8_t> buffer_;
  std::unordered_set<std::string> folders_;
  bool wrote_ = false;
};

}  // namespace engine
