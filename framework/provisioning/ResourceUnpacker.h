#pragma once
// Unpacks the packed resource file ("data.zembrio": a 32-bit entry count, then for each entry
// a 16-bit path length, the path, a 32-bit data length and the data, all little-endian) into a
// folder, one entry per call, so the extraction routine can pause between entries. Entry names
// are confined to the folder and each file is replaced whole (ResourceWriter).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/ByteBuffer.h"
#include "framework/provisioning/ResourceWriter.h"

class ResourceUnpacker {
 public:
  // Reads the entry count. `source` names the packed file in errors. Throws
  // std::runtime_error when the count is missing or negative.
  ResourceUnpacker(std::vector<uint8_t> packed, std::filesystem::path root, std::string source);

  int32_t count() const { return count_; }
  int32_t written() const { return written_; }
  bool done() const { return written_ >= count_; }

  // Reads the next entry and writes its file; returns the file's path. Throws
  // std::runtime_error naming the entry when it is cut short, its name is refused or the write
  // fails; the files written before stay.
  std::filesystem::path WriteNext();

  // Drops the packed bytes.
  void Close() { buffer_.Close(); }

 private:
  ByteBuffer buffer_;
  ResourceWriter writer_;
  std::string source_;
  int32_t count_ = 0;
  int32_t written_ = 0;
};
