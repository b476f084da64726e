/*
 * Finds one stored entry of a zip archive and exposes its bytes inside a read-only mapping of the
 * whole file. Map() maps the archive, lets FindDirectory() locate the central directory from the
 * end of the file, and walks its headers until the name matches. Archive fields are read through
 * Reader, whose bounds checks turn a cut or damaged file into a ZipError. The MappedZipEntry owns
 * the mapping from before parsing starts, passes it on when moved and unmaps it when destroyed.
 */
#include "engine/io/MappedZipEntry.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/io/ZipArchive.h"

namespace engine {
namespace {

constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint32_t kEndOfDirectory64 = 0x06064b50;
constexpr uint32_t kEndLocator64 = 0x07064b50;
constexpr uint32_t kDirectoryHeader = 0x02014b50;
constexpr uint32_t kLocalHeader = 0x04034b50;

// Little-endian reads within a bounded view; any read past its end throws.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size, const std::string& what) : data_(data), size_(size), what_(what) {}
  // The position is tested first so that `size_ - at` cannot wrap, even for a huge offset taken
  // from the file. The lowest byte comes first: 50 4b reads as 0x4b50.
  uint64_t Get(size_t at, size_t width) const {
    if (at > size_ || size_ - at < width) throw ZipError(what_ + ": truncated zip archive");
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(data_[at + i]) << (8 * i);
    return v;
  }
  std::string_view Text(size_t at, size_t length) const {
    Get(at, 0);
    if (size_ - at < length) throw ZipError(what_ + ": truncated zip archive");
    return {reinterpret_cast<const char*>(data_ + at), length};
  }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  // A reference: the string given to the constructor must outlive the reader.
  const std::string& what_;
};

struct Directory {
  uint64_t offset = 0;
  uint64_t entries = 0;
};

Directory FindDirectory(const Reader& r, const std::string& what) {
  // The end record is the last 22 bytes plus a comment of up to 65535.
  if (r.size() < 22) throw ZipError(what + ": not a zip archive");
  // For a file of 100000 bytes the scan stops at 100000 - 22 - 65535 = 34443; a shorter file than
  // the longest possible record is scanned down to 0.
  const size_t lowest = r.size() > 22 + 0xffff ? r.size() - 22 - 0xffff : 0;
  for (size_t at = r.size() - 22;; --at) {
    // The signature may also occur by chance inside the comment, so the record counts only if its
    // comment length ends exactly at the end of the file.
    if (r.Get(at, 4) == kEndOfDirectory && at + 22 + r.Get(at + 20, 2) == r.size()) {
      Directory d{r.Get(at + 16, 4), r.Get(at + 10, 2)};
      // A field filled with ones means the real value is in the zip64 record, found through the
      // 20-byte locator just before this one. Without a locator the values are taken as they
      // stand.
      if ((d.offset == 0xffffffff || d.entries == 0xffff) && at >= 20 && r.Get(at - 20, 4) == kEndLocator64) {
        const uint64_t end64 = r.Get(at - 12, 8);
        if (r.Get(end64, 4) != kEndOfDirectory64) throw ZipError(what + ": damaged zip64 directory record");
        d.entries = r.Get(end64 + 32, 8);
        d.offset = r.Get(end64 + 48, 8);
      }
      return d;
    }
    if (at == lowest) break;
  }
  throw ZipError(what + ": not a zip archive (no end of central directory)");
}

}  // namespace

std::optional<MappedZipEntry> MappedZipEntry::Map(const std::filesystem::path& archive, std::string_view name) {
  const std::string what = archive.string();
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ZipError(what + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    ::close(fd);
    throw ZipError(what + ": not a zip archive");
  }
  const auto size = static_cast<size_t>(st.st_size);
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // Saved because close() may change errno. The mapping itself stays valid after the descriptor is
  // closed.
  const int mapErr = errno;
  ::close(fd);
  if (p == MAP_FAILED) throw ZipError(what + ": cannot map: " + std::strerror(mapErr));
  // Takes over the mapping before anything is parsed, so each throw or nullopt below unmaps it
  // through the destructor.
  MappedZipEntry entry;
  entry.base_ = static_cast<const uint8_t*>(p);
  entry.mapped_ = size;

  const Reader r(entry.base_, size, what);
  const Directory dir = FindDirectory(r, what);
  uint64_t at = dir.offset;
  // The count comes from the file, but a wrong one cannot run on: each step moves `at` by at least
  // 46 bytes, and Get() throws past the end.
  for (uint64_t i = 0; i < dir.entries; ++i) {
    if (r.Get(at, 4) != kDirectoryHeader) throw ZipError(what + ": damaged central directory");
    const uint64_t flags = r.Get(at + 8, 2);
    const uint64_t method = r.Get(at + 10, 2);
    const auto crc = static_cast<uint32_t>(r.Get(at + 16, 4));
    uint64_t compressed = r.Get(at + 20, 4);
    uint64_t uncompressed = r.Get(at + 24, 4);
    const size_t nameLength = r.Get(at + 28, 2), extraLength = r.Get(at + 30, 2), commentLength = r.Get(at + 32, 2);
    uint64_t local = r.Get(at + 42, 4);
    if (r.Text(at + 46, nameLength) == name) {
      // Sizes and offset that do not fit 32 bits are in the zip64 extra field, in this order.
      for (size_t x = at + 46 + nameLength, end = x + extraLength; x + 4 <= end;) {
        const uint64_t id = r.Get(x, 2), length = r.Get(x + 2, 2);
        if (id == 1) {
          // Only the saturated fields have a value here, 8 bytes each. If `uncompressed` and
          // `local` are saturated but `compressed` is not, they are read at x + 4 and x + 12.
          size_t f = x + 4;
          for (uint64_t* field : {&uncompressed, &compressed, &local})
            if (*field == 0xffffffff) *field = r.Get(std::exchange(f, f + 8), 8);
        }
        x += 4 + length;
      }
      if ((flags & 1) != 0 || method != 0 || compressed != uncompressed) return std::nullopt;
      if (r.Get(local, 4) != kLocalHeader) throw ZipError(what + ": damaged local header of " + std::string(name));
      // The local header has its own name and extra lengths, which may differ from the
      // directory's. With a 9-byte name and no extra field the data starts at local + 39.
      const uint64_t data = local + 30 + r.Get(local + 26, 2) + r.Get(local + 28, 2);
      if (data > size || size - data < uncompressed) throw ZipError(what + ": truncated zip archive");
      entry.offset_ = static_cast<size_t>(data);
      entry.size_ = static_cast<size_t>(uncompressed);
      entry.crc_ = crc;
      ::madvise(p, size, MADV_SEQUENTIAL);
      return entry;
    }
    at += 46 + nameLength + extraLength + commentLength;
  }
  throw ZipError(what + ": no entry named '" + std::string(name) + "'");
}

// Clearing base_ in the source is what keeps its destructor from unmapping the same range a second
// time.
MappedZipEntry::MappedZipEntry(MappedZipEntry&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      offset_(other.offset_),
      size_(other.size_),
      released_(other.released_),
      crc_(other.crc_) {}

MappedZipEntry& MappedZipEntry::operator=(MappedZipEntry&& other) noexcept {
  if (this != &other) {
    Unmap();
    base_ = std::exchange(other.base_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    offset_ = other.offset_;
    size_ = other.size_;
    released_ = other.released_;
    crc_ = other.crc_;
  }
  return *this;
}

MappedZipEntry::~MappedZipEntry() { Unmap(); }

void MappedZipEntry::Unmap() {
  if (base_) ::munmap(const_cast<uint8_t*>(base_), mapped_);
  base_ = nullptr;
  mapped_ = 0;
}

void MappedZipEntry::Release(size_t upTo) {
  if (!base_) return;
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // Rounded down, so a page still partly needed stays. With offset_ 100, upTo 10000 and 4096-byte
  // pages, 10100 becomes 8192. This also keeps released_ page-aligned, as madvise requires of its
  // start address.
  const size_t end = (offset_ + std::min(upTo, size_)) / page * page;
  if (end <= released_) return;
  // Read-only pages of a file: dropping them loses nothing, a later touch reads them again.
  ::madvise(const_cast<uint8_t*>(base_) + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

}  // namespace engine
