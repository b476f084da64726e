/*
 * Replaces files whole by writing a temporary in the target's folder and renaming it into place. A
 * constructor opens the temporary, Write() fills it, and Commit() flushes, closes and renames in
 * that order. fd_ and temp_ carry the state: an open descriptor means writing is still possible,
 * and a non-empty temp_ means there is a file to remove. Errors after opening pass through Fail(),
 * which discards before it throws. A process-wide set under a mutex remembers which folders were
 * already cleared of leftovers.
 */
#include "engine/io/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/core/ProcessState.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kMark = ".~";
constexpr std::string_view kSuffix = ".tmp";

std::atomic<unsigned long> g_sequence{0};
std::mutex g_cleanedMutex;
std::unordered_set<std::string> g_cleaned;  // folders whose leftovers were removed

[[noreturn]] void Throw(const std::string& what, int err) {
  throw std::system_error(err, std::generic_category(), what);
}

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  // A bare file name has an empty parent, which opendir and open would not accept, so it becomes
  // the current folder.
  return folder.empty() ? fs::path(".") : folder;
}

bool ParseNumber(std::string_view text, long& out) {
  // Eighteen digits stay below 10^18, which a 64-bit long holds, so the sum below cannot overflow.
  if (text.empty() || text.size() > 18) return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

void CleanOnce(const fs::path& folder) {
  {
    // The lock covers only the set, not the folder scan. The folder is entered before it is
    // scanned, so a second thread goes on without waiting for the scan to end.
    std::lock_guard lock(g_cleanedMutex);
    if (!g_cleaned.insert(folder.native()).second) return;
  }
  AtomicFile::RemoveLeftovers(folder);
}

// `sync` (fsync: the folder's entries; syncfs: its whole file system) through the folder.
void SyncThrough(const fs::path& folder, int (*sync)(int)) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Throw("cannot flush " + folder.string(), errno);
  const int rc = sync(fd);
  // Saved before close, which may overwrite errno.
  const int err = errno;
  ::close(fd);
  if (rc != 0) Throw("cannot flush " + folder.string(), err);
}

}  // namespace

bool AtomicFile::IsTemporaryName(std::string_view name, long* pid) {
  // <target>.~<pid>.<n>.tmp
  if (!name.ends_with(kSuffix)) return false;
  // Reads the name from its end, as the target's own name may hold dots or the mark.
  // "save.dat.~412.7.tmp" loses ".tmp", then yields n = 7 after the last dot, then writer 412
  // after the mark at index 8. A mark at index 0 is refused because no target name precedes it.
  name.remove_suffix(kSuffix.size());
  const size_t lastDot = name.rfind('.');
  if (lastDot == std::string_view::npos) return false;
  long n = 0, writer = 0;
  if (!ParseNumber(name.substr(lastDot + 1), n)) return false;
  name = name.substr(0, lastDot);
  const size_t mark = name.rfind(kMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  if (!ParseNumber(name.substr(mark + kMark.size()), writer) || writer <= 0) return false;
  if (pid) *pid = writer;
  return true;
}

size_t AtomicFile::RemoveLeftovers(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const long self = static_cast<long>(::getpid());
  size_t removed = 0;
  while (dirent* e = ::readdir(dir)) {
    long pid = 0;
    // This process's own temporaries are left alone, since another thread may be writing one now.
    if (!IsTemporaryName(e->d_name, &pid) || pid == self) continue;
    // Signal 0 sends nothing and only tests whether the process exists. A failure such as EPERM
    // still means that it does, so ESRCH alone lets the file be removed.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
    if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

void AtomicFile::ResetForTests() {
  std::lock_guard lock(g_cleanedMutex);
  g_cleaned.clear();
}

AtomicFile::AtomicFile(fs::path target, Sync sync) : target_(std::move(target)), sync_(sync) {
  if (target_.filename().empty()) Throw("cannot write " + target_.string(), EISDIR);
  CleanOnce(FolderOf(target_));
  // The temporary's name must fit where the target's does: a long target name is cut short
  // in it (room for the longest sequence number kept).
  constexpr size_t kMaxName = 255, kSequenceDigits = 20;
  const std::string tail = std::string(kMark) + std::to_string(::getpid()) + ".";
  const std::string name = target_.filename().string();
  // With pid 412 the tail ".~412." takes 6 bytes, leaving 255 - 6 - 20 - 4 = 225 for the target's
  // name.
  const size_t room = kMaxName - tail.size() - kSequenceDigits - kSuffix.size();
  const std::string prefix = name.substr(0, std::min(name.size(), room)) + tail;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = target_;
    // Only the file name changes, so the temporary shares the target's folder, as an atomic rename
    // needs both on one file system.
    temp_.replace_filename(prefix + std::to_string(g_sequence.fetch_add(1)) + std::string(kSuffix));
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ >= 0) return;
    // A name already taken is tried again with the next sequence number; another error would only
    // repeat, so it ends the loop.
    if (errno != EEXIST) break;
  }
  const int err = errno;
  temp_.clear();
  Throw("cannot write " + target_.string(), err);
}

AtomicFile::AtomicFile(fs::path target, fs::path keptTemporary, Sync sync)
    : target_(std::move(target)), temp_(std::move(keptTemporary)), sync_(sync), keep_(true) {
  // No O_EXCL here: an existing file is expected, and O_APPEND continues after the bytes it
  // already holds.
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    const int err = errno;
    temp_.clear();
    Throw("cannot write " + target_.string(), err);
  }
}

AtomicFile::~AtomicFile() {
  // After Commit() the descriptor is -1 and temp_ is empty, so Discard() finds nothing to do.
  if (keep_ && fd_ >= 0) ::close(std::exchange(fd_, -1));
  else Discard();
}

void AtomicFile::Truncate() {
  if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) Fail("cannot write ", fd_ < 0 ? EBADF : errno);
  // Without O_APPEND the offset has to come back too.
  if (::lseek(fd_, 0, SEEK_SET) < 0) Fail("cannot write ", errno);
}

uint64_t AtomicFile::size() const {
  // Asks the file itself, so bytes kept from an earlier run or written directly through fd() count
  // too.
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

void AtomicFile::Discard() {
  // Both members are reset as they are used, so calling this again does nothing.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_.empty()) ::unlink(std::exchange(temp_, fs::path()).c_str());
}

// The caller reads errno into err before the call, since the clean-up in Discard() may change it.
// A kept temporary is removed here as well.
void AtomicFile::Fail(const char* what, int err) {
  Discard();
  Throw(what + target_.string(), err);
}

void AtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0) Throw("cannot write " + target_.string(), EBADF);
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write ", errno);
    }
    // write may take fewer bytes than asked: if 6 of 10 are taken, the loop goes round again for
    // the other 4.
    p += n;
    size -= static_cast<size_t>(n);
  }
}

void AtomicFile::Commit() {
  if (fd_ < 0) Throw("cannot write " + target_.string(), EBADF);
  // The flush has to precede the rename. Otherwise the new name could reach the disk ahead of the
  // data, and a power cut would leave an incomplete file under it.
  if (sync_ != Sync::Batch && ::fsync(fd_) != 0) Fail("cannot write ", errno);
  // fd_ becomes -1 before the result is known, so a failed close is not repeated by Discard().
  if (::close(std::exchange(fd_, -1)) != 0) Fail("cannot write ", errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail("cannot replace ", errno);
  // The temporary's name no longer exists; forgetting it keeps the destructor from unlinking that
  // path.
  temp_.clear();
  if (sync_ == Sync::DataAndFolder) SyncFolder(FolderOf(target_));
}

void AtomicFile::SyncFolder(const fs::path& folder) { SyncThrough(folder, &::fsync); }

void AtomicFile::FlushBatch(const fs::path& folder) { SyncThrough(folder, &::syncfs); }

void AtomicFile::Write(const fs::path& target, std::span<const uint8_t> bytes, Sync sync) {
  AtomicFile out(target, sync);
  out.Write(bytes);
  out.Commit();
}

void AtomicFile::Write(const fs::path& target, std::span<const uint8_t> bytes, bool syncFolder) {
  Write(target, bytes, syncFolder ? Sync::DataAndFolder : Sync::Data);
}

void AtomicFile::Write(const fs::path& target, std::string_view text, bool syncFolder) {
  Write(target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), syncFolder);
}

}  // namespace engine

namespace {
// The callback empties the set of cleaned folders, so the next write into a folder scans it for
// leftovers again.
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kSettings, [] { engine::AtomicFile::ResetForTests(); });
}  // namespace
