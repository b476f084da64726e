#pragma once
// Fetches a URL's bytes:
//   file://<path>, file:///<path>          a local file (the path is taken as written, no
//                                          percent-decoding, as the callers build these URLs
//                                          by joining plain paths)
//   jar:file://<archive>!/<entry>          an entry of a zip package (the first "!/" splits)
//   http://..., https://...                libcurl; certificates are verified, redirects are
//                                          followed to http(s) only
// Local reads complete before Fetch() returns; a large local file is mapped read-only. HTTP transfers run on one curl multi handle
// driven from the main thread: by UrlFetch::Poll() of a waiting routine and by PollAll(),
// which the frame loop calls once per frame. A status >= 400, a refused connection, a missing
// file or entry all complete the fetch with an error text and no bytes.
#include <memory>
#include <string>
#include <vector>

#include "engine/io/UrlFetch.h"

namespace engine {

class UrlFetcher {
 public:
  // Main thread.
  static std::shared_ptr<UrlFetch> Fetch(std::string url);
  // Main thread, once per frame: advances HTTP transfers and completes the finished ones.
  static void PollAll();
  // HTTP transfers still running.
  static size_t PendingCount();

  // Blocking: returns the fetch already done. Touches no shared state, so any thread may call
  // it; callbacks registered on the result later run at once on the caller's thread.
  static std::shared_ptr<UrlFetch> ReadAll(std::string url);

  // Seconds allowed for an HTTP connection to be made.
  static constexpr long kConnectTimeoutSeconds = 30;

 private:
  // Local URLs complete at once, and so does a scheme we do not fetch; true when `fetch` is done.
  static bool FinishedWithoutHttp(const std::string& url, UrlFetch& fetch);
  static void FinishLocal(UrlFetch& fetch, std::vector<uint8_t> bytes, UrlFetch::Mapping mapping, bool mapped,
                          std::string error);
};

}  // namespace engine
