#pragma once
// A web page over the game's screen, opened by address from the scripts. Drives the web view
// on the same object: margins fitted to the screen, the page loaded, the view shown once the
// page has loaded, hidden on request.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/device/WebView.h"

class WebPanel : public engine::Behaviour {
 public:
  // Loads `url`; the view shows when the load succeeds, unless CloseWeb came first.
  void OpenWeb(const std::string& url);
  void CloseWeb();

  void Awake() override;
  void OnDestroy() override;

  // The margins for the current screen, whatever the orientation: top H x 0.2, left and right
  // W x 0.133, bottom H x 0.12, each truncated.
  engine::EdgeInsets InsetsForScreenOreitation(engine::WebView& view, engine::ScreenOrientation orientation);

 private:
  // Takes the web view of this object and registers the margins provider and the load handler.
  void FindWebView();
  void OnLoadComplete(engine::WebView& view, bool success, const std::string& errorMessage);

  engine::Ref<engine::WebView> webView;
  bool wanted = false;  // OpenWeb and no CloseWeb since
};
