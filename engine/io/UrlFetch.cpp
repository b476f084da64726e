#include "engine/io/UrlFetch.h"

#include "engine/io/UrlFetcher.h"

namespace engine {

void UrlFetch::Poll() {
  if (!isDone()) UrlFetcher::PollAll();
}

void UrlFetch::Finish(std::vector<uint8_t> bytes, std::string error, long status) {
  status_ = status;
  if (error.empty()) bytes_ = std::move(bytes);
  else bytes_.clear();
  Complete(std::move(error));
}

}  // namespace engine
