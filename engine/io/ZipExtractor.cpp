/*
 * Turns archive entries into files below a root folder. Planning the targets and checking the
 * space are static steps that write nothing and belong before extraction; ExtractFile() then
 * streams one entry at a time through a shared buffer into an AtomicFile, and Finish() flushes the
 * batch. The buffer, folder cache and written flag are unguarded members, so calls on one
 * extractor must not overlap.
 */
#include "engine/io/ZipExtractor.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "engine/io/AtomicFile.h"
#include "engine/io/SafePath.h"
#include "engine/io/ZipEntryReader.h"

namespace engine {

// A chunk of 0 is raised to 1, because a zero-byte read returns 0 and would pass for the end of
// the entry.
ZipExtractor::ZipExtractor(size_t readChunk)
    : readChunk_(std::max<size_t>(readChunk, 1)), buffer_(std::max<size_t>(readChunk_, 256 * 1024)) {}

std::filesystem::path ZipExtractor::PlanTarget(const ZipEntry& e, const std::filesystem::path& root) {
  if (NamesTheFolderItself(e.name)) {
    // The empty path means "skip this entry", so callers must test for it before ExtractFile().
    if (e.isDirectory() || e.size == 0) return {};
    throw ZipError("refused entry '" + e.name + "': a file named as the target folder itself");
  }
  SafeName safe = NormaliseRelativeName(e.name);
  if (!safe.ok()) throw ZipError("refused entry '" + e.name + "': " + safe.reason);
  return root / safe.name;
}

std::vector<std::filesystem::path> ZipExtractor::PlanTargets(const std::vector<ZipEntry>& entries,
                                                             const std::filesystem::path& root) {
  std::vector<std::filesystem::path> targets;
  targets.reserve(entries.size());
  for (const ZipEntry& e : entries) targets.push_back(PlanTarget(e, root));
  return targets;
}

void ZipExtractor::CheckSpace(const std::vector<ZipEntry>& entries, const std::filesystem::path& root) {
  uint64_t needed = 0;
  // The sum saturates: two entries of 2^63 bytes would otherwise wrap to 0 and pass as needing no
  // space.
  for (const ZipEntry& e : entries)
    if (!e.isDirectory()) needed = e.size > UINT64_MAX - needed ? UINT64_MAX : needed + e.size;
  if (needed == 0) return;
  std::filesystem::path existing = root;
  std::error_code ec;
  // The space query needs an existing path, so this climbs to one. A root such as "/" is its own
  // parent, hence the has_relative_path() stop.
  while (!existing.empty() && !std::filesystem::exists(existing, ec) && existing.has_relative_path())
    existing = existing.parent_path();
  if (existing.empty()) existing = ".";
  const std::filesystem::space_info space = std::filesystem::space(existing, ec);
  if (ec) throw ZipError("cannot tell the free space at " + existing.string() + ": " + ec.message());
  const uint64_t usable = space.available > kFreeSpaceMargin ? space.available - kFreeSpaceMargin : 0;
  if (needed > usable)
    throw ZipError("the archive's files need " + std::to_string(needed) + " bytes, more than the " +
                   std::to_string(usable) + " bytes free at " + existing.string() + " (less a margin of " +
                   std::to_string(kFreeSpaceMargin) + ")");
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

void ZipExtractor::ExtractFile(const ZipArchive& archive, const ZipEntry& entry, const std::filesystem::path& target) {
  EnsureFolder(target.parent_path());
  try {
    AtomicFile out(target, AtomicFile::Sync::Batch);
    ZipEntryReader reader = archive.OpenReader(entry.index);
    uint64_t left = entry.size;  // one byte more than this is asked for, to see a lying size
    size_t filled = 0;
    for (;;) {
      // Declared 10 bytes: the first read asks for up to 11, and getting 11 proves the size wrong.
      // After exactly 10, one more byte is requested and 0 must come back.
      const size_t want = static_cast<size_t>(std::min<uint64_t>(std::min(readChunk_, buffer_.size() - filled), left + 1));
      const size_t n = reader.Read(buffer_.data() + filled, want);
      if (n > left)
        throw ZipError(archive.displayName() + ": " + entry.name + ": inflates past its declared size of " +
                       std::to_string(entry.size) + " bytes");
      if (n == 0 && left > 0)
        throw ZipError(archive.displayName() + ": " + entry.name + ": ends before its declared size of " +
                       std::to_string(entry.size) + " bytes");
      left -= n;
      filled += n;
      // The closing zero-byte read also writes out the partly filled buffer.
      if (n == 0 || filled == buffer_.size()) {
        out.Write(buffer_.data(), filled);
        filled = 0;
      }
      if (n == 0) break;
    }
    // Reached only when the data ended exactly at the declared size; an earlier throw skips the
    // rename.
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
