#include "engine/device/WebView.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/UrlFetch.h"
#include "engine/io/UrlFetcher.h"

namespace engine {

HOSTWERK_COMPONENT(WebView, Behaviour);

std::string WebView::WithoutQuery(const std::string& address) {
  return address.substr(0, address.find_first_of("?#"));
}

void WebView::Load() {
  const uint64_t load = ++loads_;
  const std::string address = url_;
  pending_ = UrlFetcher::Fetch(address);
  Ref<WebView> self(this);
  pending_->OnCompleted([self, load, address](AsyncOperation& op) {
    WebView* view = self.get();
    if (!view || view->loads_ != load) return;  // superseded, or the view went
    auto& fetch = static_cast<UrlFetch&>(op);
    const long status = fetch.httpStatus();
    if (fetch.error().empty() && (status == 0 || (status >= 200 && status < 300))) {
      view->Finish(load, true, {});
      return;
    }
    const std::string reason = status >= 300 ? "HTTP error " + std::to_string(status) : fetch.error();
    // The fetcher's own text may name the whole address; ours names it without the query.
    std::string shown = reason;
    if (const size_t at = shown.find(address); at != std::string::npos) shown.replace(at, address.size(), WithoutQuery(address));
    view->Finish(load, false, shown + (status >= 300 ? " loading " + WithoutQuery(address) : " (loading " + WithoutQuery(address) + ")"));
  });
}

void WebView::Finish(uint64_t load, bool success, const std::string& error) {
  if (load != loads_) return;
  pending_.reset();
  if (success) loadedUrl_ = url_;
  if (loadComplete_) {
    auto handler = loadComplete_;  // the handler may replace itself
    handler(*this, success, error);
  }
}

void WebView::Show() {
  if (!visible_) ++timesShown_;
  visible_ = true;
  AskInsets();
}

void WebView::Hide() { visible_ = false; }

void WebView::HideToolBar(bool /*animated*/) { toolbarShown_ = false; }

void WebView::AskInsets() {
  askedFor_ = Screen::orientation();
  if (!insetsProvider_) return;
  auto provider = insetsProvider_;
  insets_ = provider(*this, askedFor_);
  ++insetsAsked_;
}

void WebView::Update() {
  if (visible_ && Screen::orientation() != askedFor_) AskInsets();
}

void WebView::OnDestroy() {
  ++loads_;  // a load in flight completes nothing
  pending_.reset();
}

bool WebView::ReceivePageAddress(const std::string& address) {
  WebViewMessage message;
  try {
    message = WebViewMessage::Parse(address);
  } catch (const WebViewMessage::Refused& e) {
    Log::Error(e.what());
    return false;
  }
  if (messageHandler_) {
    auto handler = messageHandler_;
    handler(*this, message);
  }
  return true;
}

}  // namespace engine
