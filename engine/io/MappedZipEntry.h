#pragma once
// A stored (uncompressed) entry of a zip file, read in place: the archive file is mapped
// read-only and the entry's bytes are a view into it, with no copy. Pages are read from the
// file as they are touched; Release() lets the process drop the ones it is done with (they stay
// in the file system's cache), so reading a large entry front to back keeps little resident.
//
// The bytes are not checked against the entry's CRC here: crc() gives the stored value for the
// reader to check.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class MappedZipEntry {
 public:
  // The entry `name` of `archive` when it is stored; nullopt when it is compressed or
  // encrypted. Throws engine::ZipError when the archive cannot be read, is not a zip (or is
  // cut short), or has no such entry.
  static std::optional<MappedZipEntry> Map(const std::filesystem::path& archive, std::string_view name);

  MappedZipEntry(MappedZipEntry&& other) noexcept;
  MappedZipEntry& operator=(MappedZipEntry&& other) noexcept;
  MappedZipEntry(const MappedZipEntry&) = delete;
  MappedZipEntry& operator=(const MappedZipEntry&) = delete;
  ~MappedZipEntry();

  std::span<const uint8_t> bytes() const { return {base_ + offset_, size_}; }
  uint32_t crc() const { return crc_; }
  // Where the entry's bytes start in the archive file.
  uint64_t offset() const { return offset_; }
  // The pages wholly before byte `upTo` of the entry are no longer needed by this process.
  void Release(size_t upTo);

 private:
  MappedZipEntry() = default;
  void Unmap();

  const uint8_t* base_ = nullptr;  // the whole archive file
  size_t mapped_ = 0;
  size_t offset_ = 0;
  size_t size_ = 0;
  size_t released_ = 0;  // archive bytes before this are released
  uint32_t crc_ = 0;
};

}  // namespace engine
