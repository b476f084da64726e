#include "framework/provisioning/ResourceUnpacker.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

// A few threads that write one batch's files side by side.
class ResourceUnpacker::Pool {
 public:
  explicit Pool(unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // Runs job(i) for every i below n, on the workers and the caller; returns once all ran.
  void Run(size_t n, std::function<void(size_t)> job) {
    std::unique_lock lock(mutex_);
    job_ = std::move(job);
    next_ = 0;
    count_ = n;
    left_ = n;
    lock.unlock();
    wake_.notify_all();
    lock.lock();
    RunJobs(lock);
    done_.wait(lock, [this] { return left_ == 0; });
    job_ = nullptr;
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stop_ || next_ < count_; });
      if (stop_) return;
      RunJobs(lock);
    }
  }
  // Takes jobs until none is left; `lock` is held between jobs, not during one.
  void RunJobs(std::unique_lock<std::mutex>& lock) {
    while (next_ < count_) {
      const size_t i = next_++;
      lock.unlock();
      job_(i);
      lock.lock();
      if (--left_ == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::function<void(size_t)> job_;
  size_t next_ = 0, count_ = 0, left_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

ResourceUnpacker::ResourceUnpacker(std::span<const uint8_t> packed, fs::path root, std::string source, unsigned threads)
    : bytes_(packed), writer_(std::move(root)), source_(std::move(source)) {
  try {
    count_ = static_cast<int32_t>(ReadLE(4, "an int"));
  } catch (const std::exception& e) {
    throw std::runtime_error("extraction stopped: " + source_ + " has no entry count: " + e.what());
  }
  if (count_ < 0)
    throw std::runtime_error("extraction stopped: " + source_ + " announces " + std::to_string(count_) + " entries");
  pool_ = std::make_unique<Pool>(threads > 1 ? threads - 1 : 0);
}

ResourceUnpacker::~ResourceUnpacker() = default;

void ResourceUnpacker::Need(size_t count, const char* what) const {
  const size_t left = bytes_.size() - pos_;
  if (left < count)
    throw std::out_of_range(std::string("ByteBuffer: end of stream reading ") + what + " (needs " +
                            std::to_string(count) + " bytes at position " + std::to_string(pos_) + ", " +
                            std::to_string(left) + " left)");
}

uint32_t ResourceUnpacker::ReadLE(size_t width, const char* what) {
  Need(width, what);
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(bytes_[pos_ + i]) << (8 * i);
  pos_ += width;
  return v;
}

ResourceUnpacker::Entry ResourceUnpacker::ReadEntry() {
  Entry e;
  e.index = read_;
  Need(2, "a string length");
  const size_t length = bytes_[pos_] | (static_cast<size_t>(bytes_[pos_ + 1]) << 8);
  Need(2 + length, "a string");
  e.path = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_ + 2), length);
  pos_ += 2 + length;
  try {
    const auto count = static_cast<int32_t>(ReadLE(4, "a byte count"));
    if (count < 0) {
      pos_ -= 4;
      throw std::out_of_range("ByteBuffer: negative byte count " + std::to_string(count) + " at position " +
                              std::to_string(pos_));
    }
    Need(static_cast<size_t>(count), "bytes");
    e.data = bytes_.subspan(pos_, static_cast<size_t>(count));
    pos_ += static_cast<size_t>(count);
  } catch (const std::exception& err) {
    throw EntryError(e.index, e.path, err.what());
  }
  ++read_;
  return e;
}

std::runtime_error ResourceUnpacker::EntryError(int32_t index, std::string_view path, const std::string& what) const {
  return std::runtime_error("extraction stopped at entry " + std::to_string(index + 1) + " of " + std::to_string(count_) +
                            (path.empty() ? std::string() : " (" + ResourceWriter::Printable(path) + ")") + ": " + what);
}

int32_t ResourceUnpacker::WriteNext(int32_t max) {
  struct Pending {
    Entry entry;
    fs::path target;
    std::string error;
  };
  std::vector<Pending> batch;
  std::unordered_set<std::string> targets;
  std::optional<std::runtime_error> stop;
  while (static_cast<int32_t>(batch.size()) < max && (carried_ || read_ < count_)) {
    Entry e;
    fs::path target;
    try {
      if (carried_) {
        e = *carried_;
        carried_.reset();
      } else {
        try {
          e = ReadEntry();
        } catch (const std::runtime_error&) {
          throw;
        } catch (const std::exception& err) {
          throw EntryError(read_, {}, err.what());
        }
      }
      try {
        target = writer_.Resolve(e.path);
        // Written side by side, two entries for one file (or one file below the other) would
        // race: the later one waits for the next batch.
        bool clash = targets.count(target.native()) > 0;
        for (fs::path p = target.parent_path(); !clash && p.native().size() > writer_.root().native().size();
             p = p.parent_path())
          clash = targets.count(p.native()) > 0;
        if (clash) {
          carried_ = e;
          break;
        }
        writer_.Prepare(e.path);
      } catch (const std::exception& err) {
        throw EntryError(e.index, e.path, err.what());
      }
    } catch (const std::runtime_error& err) {
      stop.emplace(err);
      break;
    }
    targets.insert(target.native());
    batch.push_back({e, std::move(target), {}});
  }

  pool_->Run(batch.size(), [&batch](size_t i) {
    try {
      ResourceWriter::WriteWhole(batch[i].target, batch[i].entry.data.data(), batch[i].entry.data.size(),
                                 engine::AtomicFile::Sync::Batch);
    } catch (const std::exception& e) {
      batch[i].error = e.what();
    }
  });
  // The first failure in entry order stops the unpacking, as one write after another would.
  for (size_t i = 0; i < batch.size(); ++i) {
    if (!batch[i].error.empty()) {
      written_ += static_cast<int32_t>(i);
      throw EntryError(batch[i].entry.index, batch[i].entry.path, batch[i].error);
    }
  }
  written_ += static_cast<int32_t>(batch.size());
  if (stop) throw *stop;
  return static_cast<int32_t>(batch.size());
}
