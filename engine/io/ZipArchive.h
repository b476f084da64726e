#pragma once
// Zip archives over libzip: read a file or a memory buffer, list and read entries, and update
// an archive on disk.
//
// Errors: every failure throws engine::ZipError whose what() names the archive and the cause
// (not a zip, truncated, missing entry, CRC error, unwritable target...). Lookups that may
// legitimately miss (Find) return an empty optional instead.
//
// Changes (AddFile, AddDirectory, Remove) are staged in memory and written by Commit() into a
// temporary file beside the archive (AtomicFile), flushed and renamed over the old one: a
// failed commit leaves the previous archive untouched. Dropping an archive without Commit()
// discards the staged changes. An archive object is used by one thread at a time.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace engine {

class ZipEntryReader;

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ZipEntry {
  uint64_t index = 0;
  std::string name;  // as stored: "/" between components, folders end with "/"
  uint64_t size = 0;  // uncompressed
  uint64_t compressedSize = 0;
  uint32_t crc = 0;
  std::time_t mtime = 0;
  bool isDirectory() const { return !name.empty() && name.back() == '/'; }
};

class ZipArchive {
 public:
  enum class Mode {
    ReadOnly,  // the file must exist and be an archive
    Update,    // open an existing archive for changes, or start a new one if there is none
    Create,    // start a new archive; the file there (if any) is replaced at Commit()
  };

  static ZipArchive Open(const std::filesystem::path& file, Mode mode = Mode::ReadOnly);
  // Read-only view of an archive in memory; `data` must outlive the archive.
  static ZipArchive OpenMemory(std::span<const uint8_t> data);
  // Read-only archive that owns its bytes.
  static ZipArchive OpenMemory(std::vector<uint8_t>&& data);

  ZipArchive(ZipArchive&& other) noexcept;
  ZipArchive& operator=(ZipArchive&& other) noexcept;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();  // discards uncommitted changes

  bool isOpen() const { return za_ != nullptr; }
  // The archive file, or "<memory>".
  const std::string& displayName() const { return name_; }

  // Entries, staged changes included.
  uint64_t EntryCount() const;
  ZipEntry Entry(uint64_t index) const;
  std::vector<ZipEntry> Entries() const;
  // Exact, case-sensitive match on the full stored name.
  std::optional<uint64_t> Find(std::string_view name) const;

  // Whole uncompressed content; the CRC is checked. The declared size is outside input: an
  // entry declaring more than `maxSize` bytes is refused before anything is allocated, and
  // one whose data runs past (or ends before) its declared size is refused, so a read never
  // takes more memory than the entry announced.
  std::vector<uint8_t> Read(uint64_t index, uint64_t maxSize = UINT64_MAX) const;
  std::vector<uint8_t> Read(std::string_view name) const;  // throws when missing
  ZipEntryReader OpenReader(uint64_t index) const;

  // The most a read on behalf of outside callers (scripts) may take into memory for one entry:
  // pass it as Read()'s maxSize. Default kDefaultMemoryLimit.
  static constexpr uint64_t kDefaultMemoryLimit = uint64_t{256} << 20;
  static uint64_t MemoryLimit();
  static void SetMemoryLimit(uint64_t bytes);

  // Compression of entries added from now on: 0 stores, 1..9 deflate at that level,
  // -1 libzip's default (deflate, level 6).
  void SetCompressionLevel(int level);
  int compressionLevel() const { return level_; }

  // Adds a file entry, replacing one of the same name. Returns its index.
  uint64_t AddFile(std::string_view name, std::span<const uint8_t> bytes);
  uint64_t AddFile(std::string_view name, std::string_view bytes);
  // The file is read at Commit(); its modification time is kept unless `mtime` is given.
  uint64_t AddFileFromDisk(std::string_view name, const std::filesystem::path& file,
                           std::optional<std::time_t> mtime = std::nullopt);
  // Adds a folder entry ("a/b" is stored as "a/b/"); an existing one is kept.
  uint64_t AddDirectory(std::string_view name);
  void SetModificationTime(uint64_t index, std::time_t mtime);
  // An extra field in the entry's local header only (padding that aligns the entry's data).
  void SetLocalExtraField(uint64_t index, uint16_t id, std::span<const uint8_t> data);
  void Remove(uint64_t index);
  void Remove(std::string_view name);  // throws when missing

  // Writes the staged changes (atomically, see above) and closes the archive. A read-only
  // archive just closes. A writable archive left without entries is written as an empty
  // archive (libzip itself would delete the file). On failure the archive is closed, nothing is written, and ZipError
  // carries the cause.
  void Commit();
  // Closes without writing.
  void Discard();

 private:
  ZipArchive(zip* za, std::string name, bool readOnly);
  zip* handle() const;  // throws when closed
  [[noreturn]] void Fail(std::string_view what) const;
  uint64_t AddSource(std::string_view name, void* source, std::time_t mtime);

  zip* za_ = nullptr;
  std::string name_;
  bool readOnly_ = true;
  int level_ = -1;
  std::vector<uint8_t> owned_;  // bytes of OpenMemory(vector&&)
};

}  // namespace engine
