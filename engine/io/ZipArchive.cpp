/*
 * Reads and edits zip archives through libzip, turning its error codes into ZipError. Each
 * ZipArchive owns at most one libzip handle, and handle() refuses once it is gone. Additions and
 * removals are only staged there; Commit() has libzip write them, and for a writable archive that
 * output passes through WritableFile's callback into an AtomicFile that replaces the original.
 * Commit() and Discard() both give up the handle. Bytes are read by opening an entry and filling a
 * buffer bounded by its declared size.
 */
#include "engine/io/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/core/ProcessState.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/ZipEntryReader.h"

namespace engine {
namespace {

// Copies the text before zip_error_fini, which may free it. The error is finished here, so callers
// call zip_error_fini themselves only on their success path.
std::string ErrorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

// libzip deletes an archive whose last entry is gone; we keep an empty archive instead. This
// is the whole of an empty archive: the end-of-central-directory record with no entries.
void WriteEmptyArchive(const std::filesystem::path& file) {
  static const uint8_t kEmpty[22] = {'P', 'K', 5, 6};
  try {
    AtomicFile::Write(file, std::span<const uint8_t>(kEmpty), true);
  } catch (const std::system_error& e) {
    throw ZipError(file.string() + ": cannot write the archive: " + e.what());
  }
}

// The archive file as libzip sees it when it may change: reads come from the file on disk, a
// commit writes the new archive into an AtomicFile beside it, which then replaces the file
// (data and folder flushed). Removing the file (its last entry went) is left to Commit(),
// which writes an empty archive over it instead.
struct WritableFile {
  std::string path;
  // -1 while closed. Reads go through pread at `readPos`, so the descriptor's own offset plays no
  // part.
  int readFd = -1;
  uint64_t readPos = 0;
  uint64_t size = 0;
  std::unique_ptr<AtomicFile> out;
  zip_error_t error;

  // Keeps the error for the ZIP_SOURCE_ERROR command, by which libzip asks for it after seeing -1.
  zip_int64_t Refuse(int zipError, int systemError) {
    zip_error_set(&error, zipError, systemError);
    return -1;
  }

  zip_int64_t Stat(void* data, zip_uint64_t len) {
    struct stat st;
    // Also answers before Open(), by path. For a file that does not exist yet this gives
    // ZIP_ER_READ with ENOENT, which libzip takes as "missing" rather than as a failure, so that
    // ZIP_CREATE can start a new archive.
    if ((readFd >= 0 ? ::fstat(readFd, &st) : ::stat(path.c_str(), &st)) != 0) return Refuse(ZIP_ER_READ, errno);
    auto* zst = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error);
    if (!zst) return -1;
    zip_stat_init(zst);
    zst->size = static_cast<zip_uint64_t>(st.st_size);
    zst->mtime = st.st_mtime;
    zst->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    return sizeof(*zst);
  }

  zip_int64_t Read(void* data, zip_uint64_t len) {
    for (;;) {
      const ssize_t n = ::pread(readFd, data, len, static_cast<off_t>(readPos));
      if (n >= 0) {
        readPos += static_cast<uint64_t>(n);
        return n;
      }
      if (errno != EINTR) return Refuse(ZIP_ER_READ, errno);
    }
  }

  zip_int64_t Open() {
    readFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (readFd < 0) return Refuse(ZIP_ER_OPEN, errno);
    struct stat st;
    if (::fstat(readFd, &st) != 0) return Refuse(ZIP_ER_READ, errno);
    size = static_cast<uint64_t>(st.st_size);
    readPos = 0;
    return 0;
  }

  // Exceptions must not pass through libzip's C code, so a system_error from AtomicFile becomes an
  // error code here. Dropping `out` ends the write attempt.
  zip_int64_t Guarded(int zipError, const std::function<void()>& step) {
    try {
      step();
      return 0;
    } catch (const std::system_error& e) {
      out.reset();
      return Refuse(zipError, e.code().value());
    }
  }

  static zip_int64_t Callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<WritableFile*>(user);
    switch (cmd) {
      case ZIP_SOURCE_OPEN: return s->Open();
      case ZIP_SOURCE_READ: return s->Read(data, len);
      case ZIP_SOURCE_CLOSE:
        if (s->readFd >= 0) ::close(std::exchange(s->readFd, -1));
        return 0;
      case ZIP_SOURCE_STAT: return s->Stat(data, len);
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, len);
      // The last command libzip sends: the state deletes itself and `s` is dangling afterwards.
      case ZIP_SOURCE_FREE:
        if (s->readFd >= 0) ::close(s->readFd);
        zip_error_fini(&s->error);
        delete s;
        return 0;
      case ZIP_SOURCE_SEEK: {
        // Moves the read position only. With a size of 1000, an offset of -22 from the end gives
        // 978; a target outside the file is refused with -1.
        const zip_int64_t at = zip_source_seek_compute_offset(s->readPos, s->size, data, len, &s->error);
        if (at < 0) return -1;
        s->readPos = static_cast<uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(s->readPos);
      case ZIP_SOURCE_BEGIN_WRITE:
        return s->Guarded(ZIP_ER_TMPOPEN, [s] { s->out = std::make_unique<AtomicFile>(s->path, AtomicFile::Sync::DataAndFolder); });
      case ZIP_SOURCE_WRITE:
        if (s->Guarded(ZIP_ER_WRITE, [s, data, len] { s->out->Write(data, len); }) < 0) return -1;
        return static_cast<zip_int64_t>(len);
      case ZIP_SOURCE_SEEK_WRITE: {
        auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &s->error);
        if (!args) return -1;
        // libzip steps back to fill in a local header once the entry's sizes are known, so the
        // output must be seekable.
        if (::lseek(s->out->fd(), static_cast<off_t>(args->offset), args->whence) < 0) return s->Refuse(ZIP_ER_SEEK, errno);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE: {
        const off_t at = ::lseek(s->out->fd(), 0, SEEK_CUR);
        return at < 0 ? s->Refuse(ZIP_ER_TELL, errno) : static_cast<zip_int64_t>(at);
      }
      case ZIP_SOURCE_COMMIT_WRITE: {
        const zip_int64_t rc = s->Guarded(ZIP_ER_WRITE, [s] { s->out->Commit(); });
        s->out.reset();
        return rc;
      }
      case ZIP_SOURCE_ROLLBACK_WRITE: s->out.reset(); return 0;
      case ZIP_SOURCE_REMOVE: return 0;
      case ZIP_SOURCE_SUPPORTS:
        // libzip decides from this bitmap whether the source can seek and be written, so it must
        // list the commands handled above; -1 ends the list.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
            ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_REMOVE, -1);
      default: return s->Refuse(ZIP_ER_OPNOTSUPP, 0);
    }
  }
};

zip_source_t* WritableFileSource(const std::string& path, zip_error_t* error) {
  auto* state = new WritableFile;
  state->path = path;
  zip_error_init(&state->error);
  // On success the source owns `state` and frees it through ZIP_SOURCE_FREE; on failure that
  // command does not come, so it is freed below.
  zip_source_t* src = zip_source_function_create(&WritableFile::Callback, state, error);
  if (!src) {
    zip_error_fini(&state->error);
    delete state;
  }
  return src;
}

}  // namespace

ZipArchive::ZipArchive(zip* za, std::string name, bool readOnly)
    : za_(za), name_(std::move(name)), readOnly_(readOnly) {}

// The moved-from object keeps no handle, so only one of the two discards it. Moving `owned_` keeps
// its buffer in place, which an in-memory archive still reads from.
ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : za_(std::exchange(other.za_, nullptr)),
      name_(std::move(other.name_)),
      readOnly_(other.readOnly_),
      level_(other.level_),
      owned_(std::move(other.owned_)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
  if (this != &other) {
    // Done before `owned_` is replaced, because the old handle may still point into that buffer.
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
  // Update opens the file or starts a new archive when there is none; Create ignores what the file
  // holds. In both, the file on disk stays as it is until Commit().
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
  // Start 0 and length -1 take the whole file. Read-only archives use libzip's own file source, as
  // nothing is written back.
  zip_source_t* src = mode == Mode::ReadOnly ? zip_source_file_create(name.c_str(), 0, -1, &error)
                                             : WritableFileSource(name, &error);
  if (!src) throw ZipError(name + ": " + ErrorText(&error));
  zip* za = zip_open_from_source(src, flags, &error);
  if (!za) {
    // zip_open_from_source takes over the source only when it succeeds.
    zip_source_free(src);
    throw ZipError(name + ": " + ErrorText(&error));
  }
  zip_error_fini(&error);
  return ZipArchive(za, name, mode == Mode::ReadOnly);
}

// The 0 passed for the free flag means libzip neither copies nor frees the bytes: the caller must
// keep `data` alive and unchanged for as long as the archive is open.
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

// Always throws. libzip's text describes the last error on the handle, so call this right after
// the failed call.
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

// The size of the index range, not the number of live entries: after removing one of 3 entries
// this stays 3 until Commit(), while Entries() returns 2.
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
        // The hole is expected; clearing the error keeps it out of the text of a later Fail().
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
  // c_str() would cut the name at the NUL, so "a\0b" would wrongly match an entry "a".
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

namespace {
std::atomic<uint64_t> memoryLimit{ZipArchive::kDefaultMemoryLimit};
const ProcessState::Reset kMemoryLimitReset(ProcessState::kSettings,
                                            [] { memoryLimit = ZipArchive::kDefaultMemoryLimit; });
}  // namespace

uint64_t ZipArchive::MemoryLimit() { return memoryLimit.load(); }
void ZipArchive::SetMemoryLimit(uint64_t bytes) { memoryLimit.store(bytes); }

std::vector<uint8_t> ZipArchive::Read(uint64_t index, uint64_t maxSize) const {
  const ZipEntry info = Entry(index);
  const std::string what = name_ + ": " + info.name;
  if (info.size > maxSize)
    throw ZipError(what + ": declares " + std::to_string(info.size) + " bytes, more than the " +
                   std::to_string(maxSize) + " bytes an entry may take in memory");
  if (info.size > std::vector<uint8_t>().max_size()) throw ZipError(what + ": too large to read into memory");
  ZipEntryReader reader = OpenReader(index);
  // Grown as data arrives, never past the declared size: a size that lies about the data
  // cannot make us allocate for data that is not there.
  constexpr size_t kFirstAllocation = 64u << 20;
  const auto declared = static_cast<size_t>(info.size);
  std::vector<uint8_t> out(std::min(declared, kFirstAllocation));
  size_t have = 0;
  for (;;) {
    // Doubles, capped at the declared size: an entry of 200 MiB grows from 64 to 128 to 200 MiB,
    // and only once the earlier bytes have really arrived.
    if (have == out.size() && have < declared) out.resize(have + std::min(declared - have, std::max<size_t>(have, 4096)));
    if (have == declared) {
      uint8_t probe;
      // One more byte tells whether the data goes on past the declared size. An empty entry comes
      // here directly. Reading up to the end is also what makes libzip compare the CRC.
      if (reader.Read(&probe, 1) != 0)
        throw ZipError(what + ": inflates past its declared size of " + std::to_string(info.size) + " bytes");
      break;
    }
    const size_t n = reader.Read(out.data() + have, out.size() - have);
    if (n == 0)
      throw ZipError(what + ": ends before its declared size of " + std::to_string(info.size) + " bytes");
    have += n;
  }
  return out;
}

std::vector<uint8_t> ZipArchive::Read(std::string_view name) const {
  auto index = Find(name);
  if (!index) throw ZipError(name_ + ": no entry named '" + std::string(name) + "'");
  return Read(*index);
}

void ZipArchive::SetCompressionLevel(int level) {
  // -1 leaves the choice to libzip, 0 stores and 1 to 9 deflate. AddSource() reads the level, so
  // it affects entries added later, not earlier ones.
  if (level < -1 || level > 9) throw ZipError(name_ + ": compression level must be -1 to 9");
  level_ = level;
}

uint64_t ZipArchive::AddSource(std::string_view name, void* source, std::time_t mtime) {
  // Until zip_file_add accepts the source, refusing it means freeing it here; afterwards the
  // archive owns it and freeing it again would be a double free.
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
  // Throws on a closed archive before a source exists that would need freeing.
  handle();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = nullptr;
  // malloc(0) may return null, which below would pass for being out of memory.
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

// Only the path is kept: libzip reads the file at Commit(), so it must still be there and
// unchanged by then.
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
  // "docs//" has become "docs" here and is looked up as "docs/", the form zip_dir_add stores, so
  // adding a folder twice returns the first index.
  if (auto existing = Find(dir + "/")) return *existing;
  zip_int64_t index = zip_dir_add(handle(), dir.c_str(), 0);
  if (index < 0) Fail("cannot add folder '" + dir + "'");
  return static_cast<uint64_t>(index);
}

void ZipArchive::SetModificationTime(uint64_t index, std::time_t mtime) {
  if (zip_file_set_mtime(handle(), index, mtime, 0) != 0) Fail("cannot set the time of entry " + std::to_string(index));
}

void ZipArchive::SetLocalExtraField(uint64_t index, uint16_t id, std::span<const uint8_t> data) {
  // The extra data has a 16-bit length that also covers the 4 bytes of id and size, which leaves
  // 65531. The check also keeps the cast below from cutting the size.
  if (data.size() > 0xffff - 4) throw ZipError(name_ + ": extra field too large");
  if (zip_file_extra_field_set(handle(), index, id, ZIP_EXTRA_FIELD_NEW, data.data(), static_cast<zip_uint16_t>(data.size()),
                               ZIP_FL_LOCAL) != 0)
    Fail("cannot set an extra field of entry " + std::to_string(index));
}

void ZipArchive::Remove(uint64_t index) {
  if (readOnly_) throw ZipError(name_ + ": archive is read-only");
  // The index stays as a hole, so the other entries keep theirs until Commit().
  if (zip_delete(handle(), index) != 0) Fail("cannot remove entry " + std::to_string(index));
}

void ZipArchive::Remove(std::string_view name) {
  auto index = Find(name);
  if (!index) throw ZipError(name_ + ": no entry named '" + std::string(name) + "'");
  Remove(*index);
}

void ZipArchive::Commit() {
  zip* za = handle();
  // Has to be worked out while the handle is open. Read-only archives are never counted as empty,
  // so nothing is written over them.
  bool empty = !readOnly_;
  for (uint64_t i = 0, n = readOnly_ ? 0 : EntryCount(); i < n && empty; ++i)
    empty = zip_get_name(za, i, 0) == nullptr;  // null for removed entries
  // A failed zip_close leaves the handle open. Its text is copied before zip_discard frees it, and
  // the staged changes are lost: there is no second try on this object.
  if (zip_close(za) != 0) {
    std::string text = name_ + ": cannot write the archive: " + zip_strerror(za);
    zip_discard(za);
    za_ = nullptr;
    throw ZipError(text);
  }
  za_ = nullptr;
  // Also gives an archive created without entries a file, which libzip would not write.
  if (empty) WriteEmptyArchive(name_);
}

void ZipArchive::Discard() {
  // Drops staged changes without touching the file. Does nothing on a closed archive, so move
  // assignment and the destructor can call it in any state.
  if (za_) zip_discard(std::exchange(za_, nullptr));
}

}  // namespace engine
