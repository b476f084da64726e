/*
 * Connects the scripts' open and close calls to a web view that reports its load result through a
 * callback. The panel finds the view in Awake and registers two callbacks on it. OpenWeb sets
 * `wanted` and starts the load, and the load callback shows the view only while `wanted` still
 * holds. OnDestroy takes both callbacks off the view again.
 */
#include "framework/device/WebPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(WebPanel, engine::Behaviour);

HOSTWERK_WRAP(WebPanel) {
  cls.method("OpenWeb", &WebPanel::OpenWeb)
      .method("CloseWeb", &WebPanel::CloseWeb);
}

void WebPanel::Awake() { FindWebView(); }

void WebPanel::FindWebView() {
  webView = gameObject()->GetComponent<engine::WebView>();
  engine::WebView* view = webView.get();
  if (!view) return;
  // The callbacks hold a Ref and resolve it on each call, so once the panel is gone they give zero
  // insets or do nothing.
  engine::Ref<WebPanel> self(this);
  view->SetInsetsProvider([self](engine::WebView& v, engine::ScreenOrientation o) {
    WebPanel* panel = self.get();
    return panel ? panel->InsetsForScreenOreitation(v, o) : engine::EdgeInsets{};
  });
  view->SetLoadCompleteHandler([self](engine::WebView& v, bool success, const std::string& error) {
    if (WebPanel* panel = self.get()) panel->OnLoadComplete(v, success, error);
  });
}

void WebPanel::OpenWeb(const std::string& url) {
  // Looks again when there is no view, so one added to the object after Awake is still picked up.
  if (!webView) FindWebView();
  engine::WebView* view = webView.get();
  if (!view) {
    engine::Log::Warning("WebPanel: no web view on " + gameObject()->name() + "; cannot open a page");
    return;
  }
  // Set before Load, so that a completion reported from within Load would already find it true.
  wanted = true;
  view->set_url(url);
  view->Load();
  view->HideToolBar(true);
}

void WebPanel::CloseWeb() {
  wanted = false;
  if (engine::WebView* view = webView.get()) view->Hide();
}

void WebPanel::OnLoadComplete(engine::WebView& view, bool success, const std::string& errorMessage) {
  if (!success) {
    engine::Log::Error("Something wrong in webview loading: " + errorMessage);
    return;
  }
  if (!wanted) return;  // closed while it loaded: the game screen stays uncovered
  view.Show();
  engine::Log::Info("OnLoadComplete !!!!!!!!!!!!!!!!!!!!!!!!!");
}

engine::EdgeInsets WebPanel::InsetsForScreenOreitation(engine::WebView& /*view*/, engine::ScreenOrientation /*orientation*/) {
  // On a 1920 x 1080 screen this gives top 216, left and right 255 (from 255.36) and bottom 129
  // (from 129.6).
  const double h = engine::Screen::height(), w = engine::Screen::width();
  return {static_cast<int>(h * 0.2), static_cast<int>(w * 0.133), static_cast<int>(h * 0.12), static_cast<int>(w * 0.133)};
}

void WebPanel::OnDestroy() {
  if (engine::WebView* view = webView.get()) {
    view->SetInsetsProvider(nullptr);
    view->SetLoadCompleteHandler(nullptr);
  }
}
