#pragma once
// Unpacks the packed resource file ("data.zembrio": a 32-bit entry count, then for each entry
// a 16-bit path length, the path, a 32-bit data length and the data, all little-endian) into a
// folder, a batch of entries per call, so the extraction routine can pause between batches.
// The bytes come from a PackedSource: in place (a mapped file, a stored zip entry) or inflated
// as a stream; a batch holds at most about kBatchBytes of entry data (a larger entry is a batch
// of its own, written in pieces), so the memory used does not grow with the packed file.
// A stored zip entry's CRC is checked as the batches are written: a mismatch stops the
// unpacking once the last entry is written, before the caller records the folder complete.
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

#include "framework/provisioning/PackedSource.h"
#include "framework/provisioning/ResourceWriter.h"

class ResourceUnpacker {
 public:
  // Reads the entry count; `source` names the packed file in errors, `threads` is how many
  // threads (the caller's included) write a batch. Throws std::runtime_error when the count is
  // missing or negative.
  ResourceUnpacker(PackedSource packed, std::filesystem::path root, std::string source, unsigned threads = 1);
  // `packed` must outlive the unpacker.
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

  // Entry data of one batch, about.
  static constexpr size_t kBatchBytes = size_t{8} << 20;

 private:
  class Pool;
  struct Entry {
    int32_t index = 0;
    std::string path;
    std::span<const uint8_t> header;  // its bytes in the packed file (in place only)
    size_t size = 0;
    std::span<const uint8_t> data;  // once taken
    uint32_t crc = 0;
  };

  Entry ReadEntry();
  void TakeData(Entry& e);
  void WriteInPieces(Entry& e, const std::filesystem::path& target);
  void Check(const Entry& e);
  void CheckEnd();
  std::runtime_error EntryError(int32_t index, std::string_view path, const std::string& what) const;

  PackedSource packed_;
  bool checkCrc_ = false;
  uint32_t crc_ = 0;  // of the bytes checked so far
  ResourceWriter writer_;
  std::string source_;
  int32_t count_ = 0;
  int32_t read_ = 0;
  int32_t written_ = 0;
  std::optional<Entry> carried_;  // read, and left for the next batch
  std::unique_ptr<Pool> pool_;
};
