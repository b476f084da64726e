#pragma once
// Writing the entries of an archive into a folder, shared by the zip helpers.
//
// Entry names are outside input: PlanTargets() confines every name below the target folder
// (SafeJoin) before anything is written, and refuses the archive as a whole when one name
// would leave it. Each file is written beside its target (AtomicFile) and renamed over the
// target only once the entry was read whole and its CRC matched, so a damaged entry never
// replaces a good file and never leaves a half-written one. The files are flushed to the disk
// together, by Finish(), once the whole archive is out.
//
// Sizes are outside input too: CheckSpace() refuses an archive whose entries add up to more
// than the free space below the target (less kFreeSpaceMargin) before anything is written, and
// ExtractFile() refuses an entry that inflates past the size it declares, so no archive writes
// more than it announced.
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

  // Free space an extraction leaves untouched.
  static constexpr uint64_t kFreeSpaceMargin = uint64_t{64} << 20;

  // The confined target of one entry; empty for an entry that names the target folder itself
  // ("./", as some tools write it), which has nothing to extract. Throws ZipError naming the
  // entry and why it is refused.
  static std::filesystem::path PlanTarget(const ZipEntry& entry, const std::filesystem::path& root);
  // PlanTarget() of every entry, in entry order.
  static std::vector<std::filesystem::path> PlanTargets(const std::vector<ZipEntry>& entries,
                                                        const std::filesystem::path& root);
  // Throws ZipError when the file entries declare more bytes than `root` (or the nearest folder
  // above it that exists) has free, less kFreeSpaceMargin.
  static void CheckSpace(const std::vector<ZipEntry>& entries, const std::filesystem::path& root);

  // Writes the entry to `target`, creating missing parent folders; replaces a file there. An
  // entry whose data runs past its declared size is refused and nothing is replaced.
  void ExtractFile(const ZipArchive& archive, const ZipEntry& entry, const std::filesystem::path& target);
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
