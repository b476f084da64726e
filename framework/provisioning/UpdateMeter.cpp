/*
 * Keeps an update's byte and file totals current by adding differences as transfers report. Begin
 * gives an id that Progress, Retry and End look up, and an unknown id is ignored. One mutex guards
 * it all; Settle and FractionLocked expect it held.
 */
#include "framework/provisioning/UpdateMeter.h"

#include <algorithm>

void UpdateMeter::Start(size_t files, std::optional<uint64_t> bytes) {
  std::lock_guard lock(mutex_);
  started_ = std::chrono::steady_clock::now();
  // Ids go on counting across updates, so a late report from an earlier one finds nothing here.
  running_.clear();
  files_ = files;
  filesDone_ = 0;
  totalKnown_ = bytes.has_value();
  total_ = bytes.value_or(0);
  done_ = saved_ = 0;
}

int UpdateMeter::Begin(uint64_t planned) {
  std::lock_guard lock(mutex_);
  const int id = nextId_++;
  running_[id].size = planned;
  // A transfer nobody planned (a script's own job) still counts.
  if (running_.size() + filesDone_ > files_) {
    ++files_;
    total_ += planned;
  }
  return id;
}

void UpdateMeter::Progress(int id, uint64_t received, uint64_t size) {
  std::lock_guard lock(mutex_);
  auto it = running_.find(id);
  if (it == running_.end()) return;
  Transfer& t = it->second;
  done_ += received - t.received;  // wraps back correctly when an attempt starts over
  t.received = received;
  if (size > 0 && size != t.size) {
    // A plan of 1000 reported as 1200 adds 200; a smaller size lowers the total through unsigned
    // wrap-around.
    total_ += size - t.size;
    t.size = size;
  }
}

// What an attempt planned gives way to what it received.
void UpdateMeter::Settle(Transfer& t) {
  // 4000 planned and 1000 received take 3000 off the total; the 1000 stay in done_.
  total_ += t.received - t.size;
  t.earlier += t.received;
  t.received = t.size = 0;
}

void UpdateMeter::Retry(int id, uint64_t planned) {
  std::lock_guard lock(mutex_);
  auto it = running_.find(id);
  if (it == running_.end()) return;
  Settle(it->second);
  it->second.size = planned;
  total_ += planned;
}

void UpdateMeter::End(int id, uint64_t saved) {
  std::lock_guard lock(mutex_);
  auto it = running_.find(id);
  if (it == running_.end()) return;
  Settle(it->second);
  running_.erase(it);
  ++filesDone_;
  saved_ += saved;
}

double UpdateMeter::FractionLocked() const {
  if (files_ == 0) return 1.0;
  if (totalKnown_) return total_ > 0 ? std::min(1.0, static_cast<double>(done_) / static_cast<double>(total_)) : 1.0;
  double files = static_cast<double>(filesDone_);
  for (const auto& [id, t] : running_)
    if (t.size > 0) files += std::min(1.0, static_cast<double>(t.received) / static_cast<double>(t.size));
  // One of four files finished and one half received give 1.5 / 4 = 0.375.
  return std::min(1.0, files / static_cast<double>(files_));
}

UpdateMeter::Reading UpdateMeter::Read() const {
  std::lock_guard lock(mutex_);
  Reading r;
  r.done = done_;
  // done_ can pass the total while a size is unknown, hence the larger of the two.
  r.total = std::max(total_, done_);
  r.totalKnown = totalKnown_;
  r.saved = saved_;
  r.files = files_;
  r.filesDone = filesDone_;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  r.fraction = FractionLocked();
  return r;
}
