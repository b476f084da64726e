#pragma once
// Writes resource files into the patch data folder. Names come from outside (the packed
// resource file, the update list) and are confined to the folder. Each file is written to a
// temporary name beside its target and renamed over it once complete (engine::AtomicFile), so
// a process killed mid-write leaves the old file (or none) under the final name, never a
// truncated one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/io/AtomicFile.h"

class ResourceWriter {
 public:
  explicit ResourceWriter(std::filesystem::path root);

  // The path of `relativeName` below the root; throws std::runtime_error naming the entry when
  // it is absolute, has a drive prefix or climbs out of the root.
  std::filesystem::path Resolve(std::string_view relativeName) const;
  // Writes the whole file `relativeName` below the root, creating its folders; returns its
  // path, its data flushed. Throws std::runtime_error for a refused name or a failed write (the
  // target is then left as it was).
  std::filesystem::path Write(std::string_view relativeName, const uint8_t* data, size_t size);
  // The first half of Write: resolves the name and creates its folders; the file is left to
  // WriteWhole (which any thread may call).
  std::filesystem::path Prepare(std::string_view relativeName);

  // The same temporary-then-rename write for any path. Sync::Batch leaves the flush to one
  // AtomicFile::FlushBatch() of the caller's.
  static void WriteWhole(const std::filesystem::path& file, const uint8_t* data, size_t size,
                         engine::AtomicFile::Sync sync = engine::AtomicFile::Sync::Data);
  static void WriteWhole(const std::filesystem::path& file, std::string_view text,
                         engine::AtomicFile::Sync sync = engine::AtomicFile::Sync::Data) {
    WriteWhole(file, reinterpret_cast<const uint8_t*>(text.data()), text.size(), sync);
  }

  const std::filesystem::path& root() const { return root_; }

  // `name` fit for an error message: control bytes (NUL above all, which would end the
  // message there) written as \xNN.
  static std::string Printable(std::string_view name);

 private:
  std::filesystem::path root_;
  std::unordered_set<std::string> madeFolders_;  // made once each: entries revisit a few folders
};
