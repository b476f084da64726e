#pragma once
// One fetch started by UrlFetcher. A routine waits for it with `co_await`; when isCompleted() it
// holds either the bytes or an error text (never both, and never an exception).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace engine {

class UrlFetch : public AsyncOperation {
 public:
  // A read-only mapping of a whole local file; unmapped when destroyed.
  class Mapping {
   public:
    Mapping() = default;
    Mapping(void* data, size_t size) : data_(data), size_(size) {}
    Mapping(Mapping&& other) noexcept : data_(other.data_), size_(other.size_) { other.data_ = nullptr, other.size_ = 0; }
    Mapping& operator=(Mapping&& other) noexcept;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { Reset(); }

    std::span<const uint8_t> span() const { return {static_cast<const uint8_t*>(data_), size_}; }
    void Reset();

   private:
    void* data_ = nullptr;
    size_t size_ = 0;
  };

  const std::string& url() const { return url_; }
  // The bytes without a copy (a large local file is mapped rather than read); empty until
  // done, and empty on error. Valid while the fetch lives and until TakeBytes().
  std::span<const uint8_t> data() const { return mapped_ ? mapping_.span() : std::span<const uint8_t>(bytes_); }
  // The same bytes as a vector: a mapped file is copied on the first call.
  const std::vector<uint8_t>& bytes() const;
  std::string text() const {
    const auto d = data();
    return std::string(d.begin(), d.end());
  }
  // The HTTP status of the last response, 0 when there was none (local files, no connection).
  long httpStatus() const { return status_; }
  // Moves the bytes out, for a consumer that keeps them (the asset bundle loader builds a bundle
  // from them); bytes() and data() are empty afterwards.
  std::vector<uint8_t> TakeBytes();

  // Advances every pending transfer (UrlFetcher::PollAll).
  void Poll() override;

 private:
  friend class UrlFetcher;
  explicit UrlFetch(std::string url) : url_(std::move(url)) {}
  void Finish(std::vector<uint8_t> bytes, std::string error, long status);
  void Finish(Mapping mapping, std::string error);

  std::string url_;
  mutable std::vector<uint8_t> bytes_;  // a mapped file's copy, made by bytes()
  Mapping mapping_;
  bool mapped_ = false;
  mutable bool copied_ = false;
  long status_ = 0;
};

}  // namespace engine
