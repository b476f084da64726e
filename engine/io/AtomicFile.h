#pragma once
// Replacing a file whole: the new content goes to a temporary file beside the target, is
// flushed to the disk, and only then renamed over the target. A reader (or a later start after
// a killed process or a power cut) sees the old file or the new one, never a mix or an empty
// file under the good name.
//
//   engine::AtomicFile out(path, engine::AtomicFile::Sync::DataAndFolder);
//   out.Write(chunk); ... out.Commit();
//   engine::AtomicFile::Write(path, bytes, /*syncFolder=*/true);
//
// The temporary is named "<target name>.~<pid>.<n>.tmp" (n counts per process) and created
// exclusively, so writers in other threads or processes never share one. It is removed when
// a write fails or the object goes away without Commit(). Temporaries a killed process left
// behind are removed the first time this process writes into their folder (only those of
// processes no longer running).
//
// Errors throw std::system_error: "cannot write <target>: <cause>" or "cannot replace
// <target>: <cause>". Not thread-safe per object; distinct objects are independent.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class AtomicFile {
 public:
  enum class Sync {
    Data,           // flush the data before the rename
    DataAndFolder,  // and the folder after it, so that the rename itself survives a power cut
    // No flush per file: the caller writes many files, then calls FlushBatch() once before it
    // records that they are complete (a marker, a list). Until then a power cut may leave
    // any of them empty.
    Batch,
  };

  // Creates the temporary beside `target`; the target's folder must exist.
  explicit AtomicFile(std::filesystem::path target, Sync sync = Sync::Data);
  // A temporary named by the caller that outlives the object (a download resumed by a later
  // run): it is opened for appending (created when missing) and kept, not removed, when the
  // object goes away without Commit() or Discard().
  AtomicFile(std::filesystem::path target, std::filesystem::path keptTemporary, Sync sync);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // removes the temporary unless committed

  void Write(const void* data, size_t size);
  void Write(std::span<const uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // Flushes (per Sync), closes and renames over the target. On failure the temporary is
  // removed and the target is left as it was.
  void Commit();
  // Removes the temporary; the target is left as it was.
  void Discard();
  // Empties the temporary, to write it again from the start.
  void Truncate();
  // Bytes in the temporary.
  uint64_t size() const;

  // The open temporary, for writers that seek (an archive writer); -1 once closed.
  int fd() const { return fd_; }
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temp_; }

  // The whole of `bytes` as the new content of `target`, data flushed, and the folder too
  // when `syncFolder`.
  static void Write(const std::filesystem::path& target, std::span<const uint8_t> bytes, bool syncFolder);
  static void Write(const std::filesystem::path& target, std::string_view text, bool syncFolder);
  static void Write(const std::filesystem::path& target, std::span<const uint8_t> bytes, Sync sync);

  // Flushes everything written on the file system that holds `folder` (one call for a batch
  // of Sync::Batch writes, their renames included).
  static void FlushBatch(const std::filesystem::path& folder);
  // Flushes a folder's entries (after renames into it).
  static void SyncFolder(const std::filesystem::path& folder);

  // Whether `fileName` (no folder) is a temporary of this class; `pid` gets its writer.
  static bool IsTemporaryName(std::string_view fileName, long* pid = nullptr);
  // Removes the temporaries of processes no longer running from `folder` (not below it);
  // returns how many. Done once per folder per process by the constructor.
  static size_t RemoveLeftovers(const std::filesystem::path& folder);
  // Forgets which folders were cleaned (tests).
  static void ResetForTests();

 private:
  void Fail(const char* what, int err);

  std::filesystem::path target_;
  std::filesystem::path temp_;
  Sync sync_;
  int fd_ = -1;
  bool keep_ = false;
};

}  // namespace engine
