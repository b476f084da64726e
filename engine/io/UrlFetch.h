#pragma once
// One fetch started by UrlFetcher. A routine waits for it with `co_await`; when isDone() it
// holds either the bytes or an error text (never both, and never an exception).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace engine {

class UrlFetch : public AsyncOperation {
 public:
  const std::string& url() const { return url_; }
  // Empty until done, and empty on error.
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }
  // The HTTP status of the last response, 0 when there was none (local files, no connection).
  long httpStatus() const { return status_; }
  // Moves the bytes out, for a consumer that keeps them (the asset bundle loader builds a bundle
  // from them); bytes() is empty afterwards.
  std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

  // Advances every pending transfer (UrlFetcher::PollAll).
  void Poll() override;

 private:
  friend class UrlFetcher;
  explicit UrlFetch(std::string url) : url_(std::move(url)) {}
  void Finish(std::vector<uint8_t> bytes, std::string error, long status);

  std::string url_;
  std::vector<uint8_t> bytes_;
  long status_ = 0;
};

}  // namespace engine
