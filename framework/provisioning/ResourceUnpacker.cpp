#include "framework/provisioning/ResourceUnpacker.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

#include <zlib.h>

#include "engine/io/Crc32.h"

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

  // A batch: job(i) runs for each i added, on the workers as soon as it is added, and on the
  // caller in Finish(), which returns once every added job ran.
  void Start(std::function<void(size_t)> job) {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    next_ = count_ = left_ = 0;
  }
  void Add() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
      ++left_;
    }
    wake_.notify_one();
  }
  void Finish() {
    std::unique_lock lock(mutex_);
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

namespace {

uint32_t LittleEndian(std::span<const uint8_t> bytes) {
  uint32_t v = 0;
  for (size_t i = 0; i < bytes.size(); ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return v;
}

}  // namespace

ResourceUnpacker::ResourceUnpacker(std::span<const uint8_t> packed, fs::path root, std::string source, unsigned threads)
    : ResourceUnpacker(PackedSource(packed), std::move(root), std::move(source), threads) {}

ResourceUnpacker::ResourceUnpacker(PackedSource packed, fs::path root, std::string source, unsigned threads)
    : packed_(std::move(packed)),
      checkCrc_(packed_.expectedCrc().has_value()),
      writer_(std::move(root)),
      source_(std::move(source)) {
  try {
    const auto countBytes = packed_.Take(4, "an int");
    if (checkCrc_) crc_ = static_cast<uint32_t>(crc32(0, countBytes.data(), 4));
    count_ = static_cast<int32_t>(LittleEndian(countBytes));
  } catch (const std::exception& e) {
    throw std::runtime_error("extraction stopped: " + source_ + " has no entry count: " + e.what());
  }
  if (count_ < 0)
    throw std::runtime_error("extraction stopped: " + source_ + " announces " + std::to_string(count_) + " entries");
  pool_ = std::make_unique<Pool>(threads > 1 ? threads - 1 : 0);
}

ResourceUnpacker::~ResourceUnpacker() = default;


// The entry's path and byte count; its data is taken later (TakeData or in pieces).
ResourceUnpacker::Entry ResourceUnpacker::ReadEntry() {
  Entry e;
  e.index = read_;
  std::span<const uint8_t> lengthBytes, path;
  try {
    lengthBytes = packed_.Take(2, "a string length");
    path = packed_.Take(lengthBytes[0] | (static_cast<size_t>(lengthBytes[1]) << 8), "a string");
  } catch (const std::exception& err) {
    throw EntryError(e.index, {}, err.what());
  }
  e.path.assign(reinterpret_cast<const char*>(path.data()), path.size());
  try {
    const auto count = static_cast<int32_t>(LittleEndian(packed_.Take(4, "a byte count")));
    if (count < 0)
      throw std::out_of_range("ByteBuffer: negative byte count " + std::to_string(count) + " at position " +
                              std::to_string(packed_.position() - 4));
    e.size = static_cast<size_t>(count);
  } catch (const std::exception& err) {
    throw EntryError(e.index, e.path, err.what());
  }
  // In place the three parts are one run of the packed bytes.
  if (!packed_.streamed()) e.header = std::span<const uint8_t>(lengthBytes.data(), 2 + path.size() + 4);
  ++read_;
  return e;
}

void ResourceUnpacker::TakeData(Entry& e) {
  try {
    e.data = packed_.Take(e.size, "bytes");
  } catch (const std::exception& err) {
    throw EntryError(e.index, e.path, err.what());
  }
}

// An entry larger than a batch: read and written a piece at a time.
void ResourceUnpacker::WriteInPieces(Entry& e, const fs::path& target) {
  constexpr size_t kPiece = size_t{1} << 20;
  packed_.Need(e.size, "bytes");
  engine::AtomicFile out(target, engine::AtomicFile::Sync::Batch);
  engine::Crc32 crc;
  for (size_t left = e.size; left > 0;) {
    const auto piece = packed_.Take(std::min(left, kPiece), "bytes");
    if (checkCrc_) crc.Update(piece);
    out.Write(piece);
    left -= piece.size();
    packed_.Recycle();
  }
  out.Commit();
  e.crc = crc.Value();
}

// Folds a written entry into the running CRC, in entry order.
void ResourceUnpacker::Check(const Entry& e) {
  if (!checkCrc_) return;
  crc_ = static_cast<uint32_t>(crc32(crc_, e.header.data(), static_cast<uInt>(e.header.size())));
  crc_ = static_cast<uint32_t>(crc32_combine64(crc_, e.crc, static_cast<z_off64_t>(e.size)));
}

void ResourceUnpacker::CheckEnd() {
  try {
    const auto rest = packed_.Rest();
    if (!checkCrc_) return;
    engine::Crc32 tail;
    tail.Update(rest);
    crc_ = static_cast<uint32_t>(crc32_combine64(crc_, tail.Value(), static_cast<z_off64_t>(rest.size())));
  } catch (const std::exception& err) {
    throw std::runtime_error("extraction stopped: " + source_ + ": " + err.what());
  }
  if (crc_ != *packed_.expectedCrc())
    throw std::runtime_error("extraction stopped: " + source_ + " is damaged: its CRC does not match");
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
  // Sized up front: the writers read their entries while later ones are being read.
  constexpr int32_t kMaxBatch = 4096;
  const int32_t left = count_ - read_ + (carried_ ? 1 : 0);
  std::vector<Pending> batch(static_cast<size_t>(std::max(0, std::min({max, left, kMaxBatch}))));
  size_t added = 0;
  const bool crc = checkCrc_;
  pool_->Start([&batch, crc](size_t i) {
    Entry& e = batch[i].entry;
    try {
      if (crc) {
        engine::Crc32 sum;
        sum.Update(e.data);
        e.crc = sum.Value();
      }
      ResourceWriter::WriteWhole(batch[i].target, e.data.data(), e.data.size(), engine::AtomicFile::Sync::Batch);
    } catch (const std::exception& err) {
      batch[i].error = err.what();
    }
  });
  // However this call ends, no writer still looks at `batch` afterwards.
  struct Finished {
    Pool& pool;
    ~Finished() { pool.Finish(); }
  } finished{*pool_};
  std::unordered_set<std::string> targets;
  std::optional<std::runtime_error> stop;
  size_t bytes = 0;
  while (added < batch.size() && (carried_ || read_ < count_) && bytes < kBatchBytes) {
    Entry e;
    fs::path target;
    try {
      if (carried_) {
        e = std::move(*carried_);
        carried_.reset();
      } else {
        e = ReadEntry();
      }
      bool clash = false;
      try {
        target = writer_.Resolve(e.path);
        // Written side by side, two entries for one file (or one file below the other) would
        // race: the later one waits for the next batch.
        clash = targets.count(target.native()) > 0;
        for (fs::path p = target.parent_path(); !clash && p.native().size() > writer_.root().native().size();
             p = p.parent_path())
          clash = targets.count(p.native()) > 0;
      } catch (const std::exception& err) {
        throw EntryError(e.index, e.path, err.what());
      }
      // An entry larger than a batch is a batch of its own.
      if (clash || (e.size > kBatchBytes && added > 0)) {
        carried_ = std::move(e);
        break;
      }
      if (e.size > kBatchBytes) {
        pool_->Finish();
        try {
          writer_.Prepare(e.path);
          WriteInPieces(e, target);
        } catch (const std::exception& err) {
          throw EntryError(e.index, e.path, err.what());
        }
        Check(e);
        ++written_;
        if (done()) CheckEnd();
        return 1;
      }
      TakeData(e);
      try {
        writer_.Prepare(e.path);
      } catch (const std::exception& err) {
        throw EntryError(e.index, e.path, err.what());
      }
    } catch (const std::runtime_error& err) {
      stop.emplace(err);
      break;
    }
    bytes += e.size;
    targets.insert(target.native());
    batch[added] = {std::move(e), std::move(target), {}};
    ++added;
    pool_->Add();
  }
  pool_->Finish();

  // The first failure in entry order stops the unpacking, as one write after another would.
  for (size_t i = 0; i < added; ++i) {
    if (!batch[i].error.empty()) {
      written_ += static_cast<int32_t>(i);
      throw EntryError(batch[i].entry.index, batch[i].entry.path, batch[i].error);
    }
    Check(batch[i].entry);
  }
  written_ += static_cast<int32_t>(added);
  packed_.Recycle();
  if (stop) throw *stop;
  if (done()) CheckEnd();
  return static_cast<int32_t>(added);
}
