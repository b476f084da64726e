#include "engine/io/ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/io/ZipEntryReader.h"

namespace engine {
namespace {

std::string ErrorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

// libzip deletes an archive whose last entry is gone; we keep an empty archive instead. This
// is the whole of an empty archive: the end-of-central-directory record with no entries.
void WriteEmptyArchive(const std::filesystem::path& file) {
  static const char kEmpty[22] = {'P', 'K', 5, 6};
  std::filesystem::path temp = file;
  temp += ".tmp-empty";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(kEmpty, sizeof kEmpty);
    out.close();
    if (!out) throw ZipError(file.string() + ": cannot write the archive");
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    throw ZipError(file.string() + ": cannot write the archive: " + ec.message());
  }
}

}  // namespace

ZipArchive::ZipArchive(zip* za, std::string name, bool readOnly)
    : za_(za), name_(std::move(name)), readOnly_(readOnly) {}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : za_(std::exchange(other.za_, nullptr)),
      name_(std::move(other.name_)),
      readOnly_(other.readOnly_),
      level_(other.level_),
      owned_(std::move(other.owned_)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
  if (this != &other) {
    Discard();
    za_ = std::exchange(other.za_, nullptr);
    name_ = std::move(other.name_);
    readOnly_ = other.readOnly_;
    level_ = other.level_;
    owned_ = std::move(other.owned_);
  }
  return *this;
}

ZipArchive::~ZipArchive() { Discard(); }

ZipArchive ZipArchive::Open(const std::filesystem::path& file, Mode mode) {
  const std::string name = file.string();
  int flags = 0;
  switch (mode) {
    case Mode::ReadOnly: flags = ZIP_RDONLY; break;
    case Mode::Update: flags = ZIP_CREATE; break;
    case Mode::Create: flags = ZIP_CREATE | ZIP_TRUNCATE; break;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) throw ZipError(name + ": is a folder, not an archive");
  if (mode == Mode::ReadOnly && !std::filesystem::exists(file, ec)) throw ZipError(name + ": no such archive file");

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_file_create(name.c_str(), 0, -1, &error);
  if (!src) throw ZipError(name + ": " + ErrorText(&error));
  zip* za = zip_open_from_source(src, flags, &error);
  if (!za) {
    zip_source_free(src);
    throw ZipError(name + ": " + ErrorText(&error));
  }
  zip_error_fini(&error);
  return ZipArchive(za, name, mode == Mode::ReadOnly);
}

ZipArchive ZipArchive::OpenMemory(std::span<const uint8_t> data) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(data.empty() ? nullptr : data.data(), data.size(), 0, &error);
  if (!src) throw ZipError("<memory>: " + ErrorText(&error));
  zip* za = zip_open_from_source(src, ZIP_RDONLY, &error);
  if (!za) {
    zip_source_free(src);
    throw ZipError("<memory>: " + ErrorText(&error));
  }
  zip_error_fini(&error);
  return ZipArchive(za, "<memory>", true);
}

ZipArchive ZipArchive::OpenMemory(std::vector<uint8_t>&& data) {
  std::vector<uint8_t> owned = std::move(data);
  ZipArchive archive = OpenMemory(std::span<const uint8_t>(owned));
  archive.owned_ = std::move(owned);  // a moved vector keeps its buffer, so the view stays valid
  return archive;
}

zip* ZipArchive::handle() const {
  if (!za_) throw ZipError(name_ + ": archive is closed");
  return za_;
}

void ZipArchive::Fail(std::string_view what) const {
  std::string text = name_;
  text += ": ";
  text += what;
  if (za_) {
    text += ": ";
    text += zip_strerror(za_);
  }
  throw ZipError(text);
}

uint64_t ZipArchive::EntryCount() const {
  zip_int64_t n = zip_get_num_entries(handle(), 0);
  return n < 0 ? 0 : static_cast<uint64_t>(n);
}

namespace {
ZipEntry FromStat(uint64_t index, const zip_stat_t& st) {
  ZipEntry e;
  e.index = index;
  if (st.valid & ZIP_STAT_NAME) e.name = st.name;
  if (st.valid & ZIP_STAT_SIZE) e.size = st.size;
  if (st.valid & ZIP_STAT_COMP_SIZE) e.compressedSize = st.comp_size;
  if (st.valid & ZIP_STAT_CRC) e.crc = st.crc;
  if (st.valid & ZIP_STAT_MTIME) e.mtime = st.mtime;
  return e;
}
}  // namespace

ZipEntry ZipArchive::Entry(uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(handle(), index, 0, &st) != 0) Fail("entry " + std::to_string(index));
  return FromStat(index, st);
}

std::vector<ZipEntry> ZipArchive::Entries() const {
  std::vector<ZipEntry> out;
  const uint64_t n = EntryCount();
  out.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za_, i, 0, &st) != 0) {
      // Entries removed before a commit leave a hole in the index range.
      if (zip_error_code_zip(zip_get_error(za_)) == ZIP_ER_DELETED) {
        zip_error_clear(za_);
        continue;
      }
      Fail("entry " + std::to_string(i));
    }
    out.push_back(FromStat(i, st));
  }
  return out;
}

std::optional<uint64_t> ZipArchive::Find(std::string_view name) const {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  zip_int64_t i = zip_name_locate(handle(), std::string(name).c_str(), 0);
  if (i < 0) return std::nullopt;
  return static_cast<uint64_t>(i);
}

ZipEntryReader ZipArchive::OpenReader(uint64_t index) const {
  zip_file_t* f = zip_fopen_index(handle(), index, 0);
  if (!f) Fail("entry " + std::to_string(index));
  const char* entryName = zip_get_name(za_, index, 0);
  return ZipEntryReader(f, name_ + ": " + (entryName ? entryName : std::to_string(index)));
}

std::vector<uint8_t> ZipArchive::Read(uint64_t index) const {
  const ZipEntry info = Entry(index);
  ZipEntryReader reader = OpenReader(index);
  // The stored size is outside input: trust it for the first allocation only up to a bound.
  constexpr uint64_t kTrustedSize = 64u << 20;
  std::vector<uint8_t> out(static_cast<size_t>(std::min(info.size, kTrustedSize)));
  size_t have = 0;
  for (;;) {
    if (have == out.size()) {
      uint8_t probe[4096];
      size_t n = reader.Read(probe, sizeof probe);
      if (n == 0) break;
      out.insert(out.end(), probe, probe + n);
      have += n;
      out.resize(std::max(out.size(), have + std::min<size_t>(have, kTrustedSize)));
      continue;
    }
    size_t n = reader.Read(out.data() + have, out.size() - have);
    if (n == 0) break;
    have += n;
  }
  out.resize(have);
  return out;
}

std::vector<uint8_t> ZipArchive::Read(std::string_view name) const {
  auto index = Find(name);
  if (!index) throw ZipError(name_ + ": no entry named '" + std::string(name) + "'");
  return Read(*index);
}

void ZipArchive::SetCompressionLevel(int level) {
  if (level < -1 || level > 9) throw ZipError(name_ + ": compression level must be -1 to 9");
  level_ = level;
}

uint64_t ZipArchive::AddSource(std::string_view name, void* source, std::time_t mtime) {
  auto* src = static_cast<zip_source_t*>(source);
  if (readOnly_) {
    zip_source_free(src);
    throw ZipError(name_ + ": archive is read-only");
  }
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    zip_source_free(src);
    throw ZipError(name_ + ": invalid entry name");
  }
  zip_int64_t index = zip_file_add(handle(), std::string(name).c_str(), src, ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(src);
    Fail("cannot add '" + std::string(name) + "'");
  }
  const auto i = static_cast<uint64_t>(index);
  // Setting the time first also gives the entry its own change record, without which libzip
  // 1.7 dereferences a null pointer when a replaced entry is stat'ed.
  if (zip_file_set_mtime(za_, i, mtime, 0) != 0) Fail("cannot set the time of '" + std::string(name) + "'");
  int rc = 0;
  if (level_ == 0) {
    rc = zip_set_file_compression(za_, i, ZIP_CM_STORE, 0);
  } else if (level_ > 0) {
    rc = zip_set_file_compression(za_, i, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level_));
  }
  if (rc != 0) Fail("cannot set compression of '" + std::string(name) + "'");
  return i;
}

uint64_t ZipArchive::AddFile(std::string_view name, std::span<const uint8_t> bytes) {
  handle();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = nullptr;
  if (bytes.empty()) {
    src = zip_source_buffer_create(nullptr, 0, 0, &error);
  } else {
    // libzip keeps the buffer until Commit() and frees it with free().
    void* copy = std::malloc(bytes.size());
    if (!copy) throw ZipError(name_ + ": out of memory");
    std::memcpy(copy, bytes.data(), bytes.size());
    src = zip_source_buffer_create(copy, bytes.size(), 1, &error);
    if (!src) std::free(copy);
  }
  if (!src) throw ZipError(name_ + ": " + ErrorText(&error));
  zip_error_fini(&error);
  return AddSource(name, src, std::time(nullptr));
}

uint64_t ZipArchive::AddFile(std::string_view name, std::string_view bytes) {
  return AddFile(name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

uint64_t ZipArchive::AddFileFromDisk(std::string_view name, const std::filesystem::path& file,
                                     std::optional<std::time_t> mtime) {
  handle();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw ZipError(name_ + ": cannot add '" + file.string() + "': not a readable file");
  // Fail now rather than at Commit(), where one unreadable source would sink the whole write.
  if (std::FILE* probe = std::fopen(file.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    throw ZipError(name_ + ": cannot add '" + file.string() + "': " + std::strerror(errno));
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_file_create(file.c_str(), 0, -1, &error);
  if (!src) throw ZipError(name_ + ": cannot add '" + file.string() + "': " + ErrorText(&error));
  zip_error_fini(&error);
  struct stat st;
  const std::time_t fileTime = ::stat(file.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
  return AddSource(name, src, mtime.value_or(fileTime));
}

uint64_t ZipArchive::AddDirectory(std::string_view name) {
  if (readOnly_) throw ZipError(name_ + ": archive is read-only");
  std::string dir(name);
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  if (dir.empty() || dir.find('\0') != std::string::npos) throw ZipError(name_ + ": invalid folder name");
  if (auto existing = Find(dir + "/")) return *existing;
  zip_int64_t index = zip_dir_add(handle(), dir.c_str(), 0);
  if (index < 0) Fail("cannot add folder '" + dir + "'");
  return static_cast<uint64_t>(index);
}

void ZipArchive::SetModificationTime(uint64_t index, std::time_t mtime) {
  if (zip_file_set_mtime(handle(), index, mtime, 0) != 0) Fail("cannot set the time of entry " + std::to_string(index));
}

void ZipArchive::Remove(uint64_t index) {
  if (readOnly_) throw ZipError(name_ + ": archive is read-only");
  if (zip_delete(handle(), index) != 0) Fail("cannot remove entry " + std::to_string(index));
}

void ZipArchive::Remove(std::string_view name) {
  auto index = Find(name);
  if (!index) throw ZipError(name_ + ": no entry named '" + std::string(name) + "'");
  Remove(*index);
}

void ZipArchive::Commit() {
  zip* za = handle();
  bool empty = !readOnly_;
  for (uint64_t i = 0, n = readOnly_ ? 0 : EntryCount(); i < n && empty; ++i)
    empty = zip_get_name(za, i, 0) == nullptr;  // null for removed entries
  if (zip_close(za) != 0) {
    std::string text = name_ + ": cannot write the archive: " + zip_strerror(za);
    zip_discard(za);
    za_ = nullptr;
    throw ZipError(text);
  }
  za_ = nullptr;
  if (empty) WriteEmptyArchive(name_);
}

void ZipArchive::Discard() {
  if (za_) zip_discard(std::exchange(za_, nullptr));
}

}  // namespace engine
