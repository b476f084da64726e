#include "engine/io/ZipExtractor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/io/SafePath.h"
#include "engine/io/ZipEntryReader.h"

namespace engine {
namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// A new file beside `target`, created exclusively so that no existing file is touched.
int CreateBeside(const std::filesystem::path& target, std::filesystem::path& temp) {
  for (unsigned n = 0; n < 1000; ++n) {
    temp = target;
    temp += ".part" + std::to_string(n);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) throw ZipError(SystemError("cannot create " + temp.string()));
  }
  throw ZipError("cannot create a file beside " + target.string());
}

void WriteAll(int fd, const uint8_t* data, size_t size, const std::filesystem::path& file) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ZipError(SystemError("cannot write " + file.string()));
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

ZipExtractor::ZipExtractor(size_t readChunk)
    : readChunk_(std::max<size_t>(readChunk, 1)), buffer_(std::max<size_t>(readChunk_, 256 * 1024)) {}

std::vector<std::filesystem::path> ZipExtractor::PlanTargets(const std::vector<ZipEntry>& entries,
                                                             const std::filesystem::path& root) {
  std::vector<std::filesystem::path> targets;
  targets.reserve(entries.size());
  for (const ZipEntry& e : entries) {
    SafeName safe = NormaliseRelativeName(e.name);
    if (!safe.ok()) throw ZipError("refused entry '" + e.name + "': " + safe.reason);
    targets.push_back(root / safe.name);
  }
  return targets;
}

void ZipExtractor::EnsureFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  if (folders_.count(folder.native())) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder))
    throw ZipError("cannot create folder " + folder.string() + (ec ? ": " + ec.message() : ""));
  folders_.insert(folder.native());
}

void ZipExtractor::ExtractFile(const ZipArchive& archive, uint64_t index, const std::filesystem::path& target) {
  EnsureFolder(target.parent_path());
  std::filesystem::path temp;
  int fd = CreateBeside(target, temp);
  try {
    ZipEntryReader reader = archive.OpenReader(index);
    size_t filled = 0;
    for (;;) {
      const size_t want = std::min(readChunk_, buffer_.size() - filled);
      const size_t n = reader.Read(buffer_.data() + filled, want);
      filled += n;
      if (n == 0 || filled == buffer_.size()) {
        WriteAll(fd, buffer_.data(), filled, temp);
        filled = 0;
      }
      if (n == 0) break;
    }
    if (::close(std::exchange(fd, -1)) != 0) throw ZipError(SystemError("cannot write " + temp.string()));
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) throw ZipError("cannot replace " + target.string() + ": " + ec.message());
  } catch (...) {
    if (fd >= 0) ::close(fd);
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    throw;
  }
}

}  // namespace engine
