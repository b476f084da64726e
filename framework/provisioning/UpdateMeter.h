#pragma once
// Progress over a whole update rather than one file: bytes done against the update's total,
// how fast they come, and what patches saved. The update routine plans it (how many files,
// and their bytes when the list gives every size); the download worker's threads report each
// transfer as it goes. Any thread.
//
// With every size known up front the fraction is bytes done over bytes planned; a size the
// server reports otherwise replaces the planned one as soon as it is known. A list without
// sizes falls back to counting files: each finished file counts one, a file under way the
// fraction of its own size that has arrived.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

class UpdateMeter {
 public:
  struct Reading {
    uint64_t done = 0;   // bytes on the disk toward the update's files (resumed ones included)
    uint64_t total = 0;  // bytes of the whole update as far as known
    bool totalKnown = false;  // every file's size was known from the start
    uint64_t saved = 0;  // bytes patches saved against the whole files
    size_t files = 0;
    size_t filesDone = 0;
    double seconds = 0;   // since the update started
    double fraction = 0;  // 0..1
    double KbPerSecond() const { return seconds > 0 ? static_cast<double>(done) / 1024.0 / seconds : 0.0; }
  };

  // A new update of `files` transfers; `bytes`, their planned bytes when every size is known.
  void Start(size_t files, std::optional<uint64_t> bytes);
  // A transfer of `planned` bytes (0 when not known) begins; returns its id.
  int Begin(uint64_t planned);
  // The transfer's current attempt has `received` of `size` bytes (0 while not known).
  void Progress(int id, uint64_t received, uint64_t size);
  // Its current attempt ended with what it received; another of `planned` bytes follows (a
  // patch that failed, replaced by the whole file).
  void Retry(int id, uint64_t planned);
  // The transfer ended; `saved`, the bytes a patch saved.
  void End(int id, uint64_t saved);

  Reading Read() const;

 private:
  struct Transfer {
    uint64_t earlier = 0;  // received by attempts that ended
    uint64_t received = 0;
    uint64_t size = 0;  // of the current attempt: planned, then as reported
  };
  void Settle(Transfer& t);
  double FractionLocked() const;

  mutable std::mutex mutex_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::map<int, Transfer> running_;
  int nextId_ = 0;
  size_t files_ = 0, filesDone_ = 0;
  bool totalKnown_ = false;
  uint64_t done_ = 0, total_ = 0, saved_ = 0;
};
