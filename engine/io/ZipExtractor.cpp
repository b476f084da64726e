#include "engine/io/ZipExtractor.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "engine/io/AtomicFile.h"
#include "engine/io/SafePath.h"
#include "engine/io/ZipEntryReader.h"

namespace engine {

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
  try {
    AtomicFile out(target, AtomicFile::Sync::Batch);
    ZipEntryReader reader = archive.OpenReader(index);
    size_t filled = 0;
    for (;;) {
      const size_t want = std::min(readChunk_, buffer_.size() - filled);
      const size_t n = reader.Read(buffer_.data() + filled, want);
      filled += n;
      if (n == 0 || filled == buffer_.size()) {
        out.Write(buffer_.data(), filled);
        filled = 0;
      }
      if (n == 0) break;
    }
    out.Commit();
  } catch (const std::system_error& e) {
    throw ZipError(e.what());
  }
  wrote_ = true;
}

void ZipExtractor::Finish(const std::filesystem::path& root) {
  if (!std::exchange(wrote_, false)) return;
  try {
    AtomicFile::FlushBatch(root);
  } catch (const std::system_error& e) {
    throw ZipError(e.what());
  }
}

}  // namespace engine
