#pragma once
// The embedded web view laid over the game's screen, as a component: an address to load, show
// and hide, a toolbar, one margins provider (asked on show and whenever the screen turns while
// shown) and one load-complete handler (registering again replaces either), and messages from
// pages.
//
// This machine has no browser, so this is a stand-in. It loads the address through
// UrlFetcher: a 2xx answer (or a local file read) succeeds; an HTTP error or a server that
// cannot be reached fails with a text naming it and the address without its query. A newer
// load supersedes one in flight: the older one completes nothing. It records what it shows;
// a test hands it a page's message address with ReceivePageAddress.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Screen.h"
#include "engine/device/WebViewMessage.h"

namespace engine {

class UrlFetch;

struct EdgeInsets {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

class WebView : public Behaviour {
 public:
  using InsetsProvider = std::function<EdgeInsets(WebView&, ScreenOrientation)>;
  using LoadCompleteHandler = std::function<void(WebView&, bool success, const std::string& errorMessage)>;
  using MessageHandler = std::function<void(WebView&, const WebViewMessage&)>;

  const std::string& url() const { return url_; }
  void set_url(std::string url) { url_ = std::move(url); }
  // Starts loading url(); completes in a later frame through the load-complete handler.
  void Load();
  void Show();
  void Hide();
  void HideToolBar(bool animated);

  // Null unregisters.
  void SetInsetsProvider(InsetsProvider provider) { insetsProvider_ = std::move(provider); }
  void SetLoadCompleteHandler(LoadCompleteHandler handler) { loadComplete_ = std::move(handler); }
  void SetMessageHandler(MessageHandler handler) { messageHandler_ = std::move(handler); }

  // A page navigated to `address` of the message scheme: parsed and handed to the message
  // handler. A refused address is logged at error level with its reason; false then.
  bool ReceivePageAddress(const std::string& address);

  // --- what the stand-in records ---------------------------------------------------------------
  bool visible() const { return visible_; }
  bool toolbarShown() const { return toolbarShown_; }
  bool loading() const { return pending_ != nullptr; }
  // The address of the last load that succeeded.
  const std::string& loadedUrl() const { return loadedUrl_; }
  // The margins the provider gave last, and how often it was asked.
  const EdgeInsets& insets() const { return insets_; }
  int insetsAsked() const { return insetsAsked_; }
  int timesShown() const { return timesShown_; }

  void Update() override;
  void OnDestroy() override;

  // "scheme://host/path" of an address, without "?query" and "#fragment": what error texts
  // name, as a query may carry tokens.
  static std::string WithoutQuery(const std::string& address);

 private:
  void AskInsets();
  void Finish(uint64_t load, bool success, const std::string& error);

  std::string url_;
  std::string loadedUrl_;
  InsetsProvider insetsProvider_;
  LoadCompleteHandler loadComplete_;
  MessageHandler messageHandler_;
  std::shared_ptr<UrlFetch> pending_;
  uint64_t loads_ = 0;
  EdgeInsets insets_;
  int insetsAsked_ = 0;
  int timesShown_ = 0;
  ScreenOrientation askedFor_ = ScreenOrientation::Unknown;
  bool visible_ = false;
  bool toolbarShown_ = true;
};

}  // namespace engine
