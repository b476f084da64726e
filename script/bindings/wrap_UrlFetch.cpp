// Engine operations and URL fetches for scripts: UrlFetcher.Fetch(url) starts one, a routine
// waits for it with coroutine.www(fetch), and its result is read from the fetch: text, bytes or
// an image as a texture.
#include "engine/io/UrlFetch.h"

#include <memory>

#include "engine/core/AsyncOperation.h"
#include "engine/core/World.h"
#include "engine/io/UrlFetcher.h"
#include "engine/render/Texture2D.h"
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
      .property("httpStatus", &UrlFetch::httpStatus)
      // A new texture with the fetched image on each read (the world keeps it until
      // Object.Destroy); nil when the fetch failed or its bytes are no image.
      .property("texture", [](const UrlFetch& f) -> engine::Texture2D* {
        if (!f.isCompleted() || !f.error().empty()) return nullptr;
        auto tex = std::make_unique<engine::Texture2D>(0, 0);
        if (!tex->LoadImage(f.data())) return nullptr;
        return engine::World::Instance().Keep(std::move(tex));
      });
}

HOSTWERK_BIND_AS(engine::UrlFetcher, "UrlFetcher") {
  cls.method("Fetch", [](const std::string& url) { return engine::UrlFetcher::Fetch(url); });
}
