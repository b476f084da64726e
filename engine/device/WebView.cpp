/*
 * Runs a component's page loads, visibility and margins without a browser. Load() starts a fetch
 * and routes its end through Finish(), which calls the load-complete handler. The counter loads_
 * ties these together: each load keeps its own number, and a completion whose number is no longer
 * current is dropped. Show() and Update() share AskInsets(), while ReceivePageAddress() stands
 * apart and passes parsed page messages to their handler.
 */
#include "engine/device/WebView.h"

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/UrlFetch.h"
#include "engine/io/UrlFetcher.h"

namespace engine {

HOSTWERK_COMPONENT(WebView, Behaviour);

std::string WebView::WithoutQuery(const std::string& address) {
  // With neither mark present the search gives npos, so substr returns the whole address.
  return address.substr(0, address.find_first_of("?#"));
}

void WebView::Load() {
  const uint64_t load = ++loads_;
  const std::string address = url_;
  pending_ = UrlFetcher::Fetch(address);
  Ref<WebView> self(this);
  auto complete = [self, load, address](const UrlFetch& fetch) {
    WebView* view = self.get();
    if (!view || view->loads_ != load) return;  // superseded, or the view went
    const long status = fetch.httpStatus();
    if (fetch.error().empty() && (status == 0 || (status >= 200 && status < 300))) {
      view->Finish(load, true, {});
      return;
    }
    // The fetcher's own text may name the address; ours names it without the query.
    std::string reason = status >= 300 ? "HTTP error " + std::to_string(status) : fetch.error();
    const std::string query = address.substr(WithoutQuery(address).size());
    if (!query.empty())
      for (size_t at = reason.find(query); at != std::string::npos; at = reason.find(query, at)) reason.erase(at, query.size());
    view->Finish(load, false, reason + " loading " + WithoutQuery(address));
  };
  if (pending_->isCompleted()) {
    // A local page is read at once; a page still completes in a later frame, as a browser's does.
    MainThreadQueue::Post([complete, fetch = pending_] { complete(*fetch); });
  } else {
    pending_->OnCompleted([complete](AsyncOperation& op) { complete(static_cast<UrlFetch&>(op)); });
  }
}

void WebView::Finish(uint64_t load, bool success, const std::string& error) {
  if (load != loads_) return;
  // Cleared before the handler runs, so loading() is already false there and a Load() made by the
  // handler keeps its own pending fetch.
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
  // Noted even without a provider, so Update() comes here once per turn of the screen and not on
  // each frame.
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
