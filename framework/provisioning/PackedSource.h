#pragma once
// Where the packed resource file is read from, front to back:
//   - bytes in memory (a folder package's file, mapped by the fetch; a download), used in place;
//   - a stored entry of a zip package, read in place from the mapped package (no copy); its
//     CRC is checked by the unpacker as it goes;
//   - a compressed entry of a zip package, inflated as a stream: only the bytes of the batch
//     being written are held, never the whole file; the zip reader checks the CRC at its end.
// Views returned by Take() stay valid until Recycle(). Used by one thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/io/MappedZipEntry.h"
#include "engine/io/ZipArchive.h"
#include "engine/io/ZipEntryReader.h"

class PackedSource {
 public:
  // `bytes` must outlive the source.
  explicit PackedSource(std::span<const uint8_t> bytes);
  explicit PackedSource(engine::MappedZipEntry stored);
  // Inflates entry `index` of `archive`.
  PackedSource(engine::ZipArchive archive, uint64_t index);
  // The entry `name` of the zip package `archive`: in place when stored, else inflated.
  // Throws engine::ZipError when the package cannot be read or has no such entry.
  static PackedSource OpenPackageEntry(const std::filesystem::path& archive, const std::string& name);

  PackedSource(PackedSource&&) noexcept;
  PackedSource& operator=(PackedSource&&) noexcept;
  ~PackedSource();

  bool streamed() const { return reader_.has_value(); }
  // The CRC the bytes must have, when the reader of the source is to check it (stored entries).
  std::optional<uint32_t> expectedCrc() const { return expectedCrc_; }
  size_t size() const { return size_; }
  size_t position() const { return pos_; }

  // The next `count` bytes. Throws std::out_of_range ("ByteBuffer: end of stream reading
  // <what> ...") when fewer are left; a damaged compressed entry throws engine::ZipError.
  std::span<const uint8_t> Take(size_t count, const char* what);
  // Everything taken so far is no longer looked at: held buffers are freed, mapped pages
  // released.
  void Recycle();
  // After the last entry: the bytes left over (in place) or read to the end of the stream, so
  // that the zip reader checks its CRC.
  std::span<const uint8_t> Rest();
  // Throws as Take() would when fewer than `count` bytes are left.
  void Need(size_t count, const char* what) const;

 private:

  std::span<const uint8_t> bytes_;  // in place
  std::optional<engine::MappedZipEntry> stored_;
  std::unique_ptr<engine::ZipArchive> archive_;  // stable address for the reader
  std::optional<engine::ZipEntryReader> reader_;
  // Streamed bytes taken since Recycle(), carved out of chunks that are used again.
  static constexpr size_t kChunk = size_t{1} << 20;
  uint8_t* Room(size_t count);
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;  // in use; the last has `chunkUsed_` taken
  size_t chunkUsed_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> spare_;  // emptied by Recycle()
  std::vector<std::unique_ptr<uint8_t[]>> large_;  // runs larger than a chunk
  std::optional<uint32_t> expectedCrc_;
  size_t size_ = 0;
  size_t pos_ = 0;
};
