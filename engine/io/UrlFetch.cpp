/*
 * Holds the result of a fetch as either an owned vector or a file mapping, with `mapped_` choosing
 * which one readers see; both Finish overloads store the result before Complete(), so code that
 * runs on completion finds it ready.
 */
#include "engine/io/UrlFetch.h"

#include <sys/mman.h>

#include "engine/io/UrlFetcher.h"

namespace engine {

UrlFetch::Mapping& UrlFetch::Mapping::operator=(Mapping&& other) noexcept {
  if (this != &other) {
    Reset();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void UrlFetch::Mapping::Reset() {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

const std::vector<uint8_t>& UrlFetch::bytes() const {
  if (mapped_ && !copied_) {
    const auto d = mapping_.span();
    bytes_.assign(d.begin(), d.end());
    copied_ = true;
  }
  return bytes_;
}

std::vector<uint8_t> UrlFetch::TakeBytes() {
  if (mapped_) {
    bytes();
    // The copy must exist before the mapping goes. Clearing both flags then makes data() read
    // `bytes_`, which is empty after the move.
    mapping_.Reset();
    mapped_ = false;
    copied_ = false;
  }
  return std::move(bytes_);
}

void UrlFetch::Poll() {
  if (!isCompleted()) UrlFetcher::PollAll();
}

void UrlFetch::Finish(std::vector<uint8_t> bytes, std::string error, long status) {
  status_ = status;
  if (error.empty()) bytes_ = std::move(bytes);
  else bytes_.clear();
  Complete(std::move(error));
}

void UrlFetch::Finish(Mapping mapping, std::string error) {
  status_ = 0;
  bytes_.clear();
  if (error.empty()) {
    mapping_ = std::move(mapping);
    mapped_ = true;
  }
  Complete(std::move(error));
}

}  // namespace engine
