#pragma once
// Streaming read of one zip entry's uncompressed content. Must not outlive its archive.
// Read errors (damaged data, CRC mismatch at the end) throw engine::ZipError.
#include <cstddef>
#include <cstdint>
#include <string>

struct zip_file;

namespace engine {

class ZipEntryReader {
 public:
  ZipEntryReader(zip_file* file, std::string what);
  ZipEntryReader(ZipEntryReader&& other) noexcept;
  ZipEntryReader& operator=(ZipEntryReader&& other) noexcept;
  ZipEntryReader(const ZipEntryReader&) = delete;
  ZipEntryReader& operator=(const ZipEntryReader&) = delete;
  ~ZipEntryReader();

  // Fills up to `size` bytes; returns how many, 0 at the end of the entry.
  size_t Read(void* buffer, size_t size);
  void Close();

 private:
  zip_file* file_ = nullptr;
  std::string what_;  // "archive: entry", for error texts
};

}  // namespace engine
