// Engine operations and URL fetches for scripts: UrlFetcher.Fetch(url) starts one, a routine
// waits for it with coroutine.www(fetch), and its result is read from the fetch.
#include "engine/io/UrlFetch.h"

#include "engine/core/AsyncOperation.h"
#include "engine/io/UrlFetcher.h"
#include "script/ClassBuilder.h"

namespace {
using engine::AsyncOperation;
using engine::UrlFetch;
}  // namespace

HOSTWERK_BIND_AS(engine::AsyncOperation, "AsyncOperation") {
  cls.property("isDone", &AsyncOperation::isCompleted)
      .property("progress", &AsyncOperation::progress)
      .property("error", [](const AsyncOperation& o) { return o.error(); });
}

HOSTWERK_BIND_AS(engine::UrlFetch, "UrlFetch") {
  cls.base<engine::AsyncOperation>()
      .property("url", [](const UrlFetch& f) { return f.url(); })
      .property("text", &UrlFetch::text)
      .property("bytes", [](const UrlFetch& f) { return f.bytes(); })
      .property("httpStatus", &UrlFetch::httpStatus);
}

HOSTWERK_BIND_AS(engine::UrlFetcher, "UrlFetcher") {
  cls.method("Fetch", [](const std::string& url) { return engine::UrlFetcher::Fetch(url); });
}
