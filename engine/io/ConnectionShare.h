#pragma once
// Connections, name lookups and TLS sessions shared by transfers that run on several threads
// at once (HttpDownload::Request::share), so that side-by-side downloads from one server
// reuse their connections instead of opening one per file. Thread-safe; it must outlive
// every transfer that uses it.
#include <mutex>

namespace engine {

class ConnectionShare {
 public:
  ConnectionShare();
  ~ConnectionShare();
  ConnectionShare(const ConnectionShare&) = delete;
  ConnectionShare& operator=(const ConnectionShare&) = delete;

  // The CURLSH handle.
  void* handle() const { return share_; }

 private:
  void* share_ = nullptr;
  std::mutex locks_[8];
};

}  // namespace engine
