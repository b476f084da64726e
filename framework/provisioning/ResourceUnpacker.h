#pragma once
// Unpacks the packed resource file ("data.zembrio": a 32-bit entry count, then for each entry
// a 16-bit path length, the path, a 32-bit data length and the data, all little-endian) into a
// folder, a batch of entries per call, so the extraction routine can pause between batches.
// The bytes are read in place (they may be a mapped file) and must outlive the unpacker.
// Entry names are confined to the folder and each file is replaced whole (ResourceWriter);
// the files of one batch are written side by side by a few threads, with the result of
// writing them one after another. Files are not flushed one by one: the caller flushes them
// all (engine::AtomicFile::FlushBatch) before it records the folder as complete.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/provisioning/ResourceWriter.h"

class ResourceUnpacker {
 public:
  // Reads the entry count; `source` names the packed file in errors, `threads` is how many
  // threads (the caller's included) write a batch. Throws std::runtime_error when the count is
  // missing or negative.
  ResourceUnpacker(std::span<const uint8_t> packed, std::filesystem::path root, std::string source, unsigned threads = 1);
  ~ResourceUnpacker();
  ResourceUnpacker(const ResourceUnpacker&) = delete;
  ResourceUnpacker& operator=(const ResourceUnpacker&) = delete;

  int32_t count() const { return count_; }
  int32_t written() const { return written_; }
  bool done() const { return written_ >= count_; }

  // Reads up to `max` entries in order and writes their files; returns how many were written.
  // A batch ends early before an entry whose file is one of the batch's (or lies below one), so
  // the later entry replaces the earlier as it would written after it. Throws
  // std::runtime_error naming the first entry, in order, that is cut short, refused or cannot
  // be written; the entries before it are written (and, for a write that failed, maybe others
  // of its batch).
  int32_t WriteNext(int32_t max);

 private:
  class Pool;
  struct Entry {
    int32_t index = 0;
    std::string_view path;
    std::span<const uint8_t> data;
  };

  Entry ReadEntry();
  uint32_t ReadLE(size_t width, const char* what);
  void Need(size_t count, const char* what) const;
  std::runtime_error EntryError(int32_t index, std::string_view path, const std::string& what) const;

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  ResourceWriter writer_;
  std::string source_;
  int32_t count_ = 0;
  int32_t read_ = 0;
  int32_t written_ = 0;
  std::optional<Entry> carried_;  // read, and left for the next batch
  std::unique_ptr<Pool> pool_;
};
