// The web panel driving the web view stand-in, which loads pages from the real nginx.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/device/WebView.h"
#include "framework/device/WebPanel.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"
#include "tests/framework/device/DeviceFixture.h"

using engine::EdgeInsets;
using engine::LogLevel;
using engine::Screen;
using engine::ScreenOrientation;

namespace {

// Logged when a page is shown; the tests also take its absence as proof that the panel never tried
// to show one.
constexpr const char* kShown = "OnLoadComplete !!!!!!!!!!!!!!!!!!!!!!!!!";

// Puts a web view and a panel on one object and drives the panel from script, as game code would.
// The view is then read directly from C++, so a test sees both what the panel asked for and what
// the view did.
class WebPanelTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The margins derive from the screen size, so each test starts from a known landscape screen.
    Screen::SetResolution(1920, 1080);
    Screen::set_orientation(ScreenOrientation::LandscapeLeft);
    www.Write("page.html", "<html>hello</html>");
    www.Write("other.html", "<html>other</html>");
    server = std::make_unique<NginxServer>(www.path());
    engine::GameObject* go = engine::GameObject::Create("Web");
    view = go->AddComponent<engine::WebView>();
    panel = go->AddComponent<WebPanel>();
    Eval("panel = GameObject.Find('Web'):GetComponent('WebPanel')");
  }
  // The screen settings are put back to 1280 x 720 landscape, since the tests here turn and resize
  // it.
  void TearDown() override {
    Screen::SetResolution(1280, 720);
    Screen::set_orientation(ScreenOrientation::LandscapeLeft);
    DeviceTest::TearDown();
  }
  void Open(const std::string& url) {
    // The address travels as a script global, so it needs no quoting inside the script text.
    vm().SetGlobal("url", url);
    Eval("panel:OpenWeb(url)");
  }
  // Steps frames until the view has stopped loading, whether the load worked or failed; callers
  // assert the result and then check which it was.
  bool Settle() { return StepUntil([&] { return !view->loading(); }); }

  TempDir www;
  std::unique_ptr<NginxServer> server;
  engine::WebView* view = nullptr;
  WebPanel* panel = nullptr;
};

// The expected values fit 0.2 and 0.12 of the height for the first and third margin and 0.133 of
// the width for the other two, each cut to a whole number. For 1920 x 1080 that is 216, 129.6 to
// 129, and 255.36 to 255.
TEST_F(WebPanelTest, MarginsFollowTheScreen) {
  struct Case {
    int w, h;
    ScreenOrientation o;
    EdgeInsets expected;
  } cases[] = {
      {1920, 1080, ScreenOrientation::LandscapeLeft, {216, 255, 129, 255}},
      {1080, 1920, ScreenOrientation::Portrait, {384, 143, 230, 143}},
      {1280, 720, ScreenOrientation::LandscapeRight, {144, 170, 86, 170}},
      {750, 1334, ScreenOrientation::PortraitUpsideDown, {266, 99, 160, 99}},
      {0, 0, ScreenOrientation::Unknown, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Screen::SetResolution(c.w, c.h);
    // The orientation is only passed in, not set on the screen, so the size given above stays as
    // it is.
    EXPECT_EQ(panel->InsetsForScreenOreitation(*view, c.o), c.expected) << c.w << " x " << c.h;
  }

  // Turning the device while the page shows: asked again, for the turned screen.
  Screen::SetResolution(1920, 1080);
  Open(server->url("/page.html"));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(view->visible());
  EXPECT_EQ(view->insets(), (EdgeInsets{216, 255, 129, 255}));
  // Counted from here, because opening the page has already asked for margins.
  const int asked = view->insetsAsked();
  Eval("Screen.orientation = ScreenOrientation.Portrait");
  // Turning swaps width and height at once, before any frame runs; the view asks for its margins
  // in the frame after.
  EXPECT_EQ(Screen::width(), 1080);
  Frame();
  EXPECT_EQ(view->insetsAsked(), asked + 1);
  EXPECT_EQ(view->insets(), (EdgeInsets{384, 143, 230, 143}));
  // Hidden, it is not asked; shown again, it is.
  Eval("panel:CloseWeb()");
  Screen::set_orientation(ScreenOrientation::LandscapeRight);
  Frame();
  // The turn back to landscape happened while hidden, so the count has not moved since the
  // portrait turn.
  EXPECT_EQ(view->insetsAsked(), asked + 1);
  Open(server->url("/page.html"));
  ASSERT_TRUE(Settle());
  // The landscape margins show that reopening asked again and did not reuse the portrait ones from
  // before the close.
  EXPECT_EQ(view->insets(), (EdgeInsets{216, 255, 129, 255}));
}

TEST_F(WebPanelTest, AServedPageShowsOnceLoaded) {
  Open(server->url("/page.html"));
  EXPECT_FALSE(view->toolbarShown());
  EXPECT_FALSE(view->visible());
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(view->visible());
  EXPECT_EQ(view->loadedUrl(), server->url("/page.html"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, kShown));
  Eval("panel:CloseWeb()");
  EXPECT_FALSE(view->visible());
  EXPECT_EQ(view->loadedUrl(), server->url("/page.html"));  // the page stays loaded
}

TEST_F(WebPanelTest, LocalPagesLoadInALaterFrameToo) {
  Open("file://" + (www / "page.html").string());
  EXPECT_FALSE(view->visible());  // never inside OpenWeb
  Frame();
  EXPECT_TRUE(view->visible());
  Eval("panel:CloseWeb()");
  Open("file://" + (www / "gone.html").string() + "?token=s3cr3t");
  Frame();
  EXPECT_FALSE(view->visible());
  // The reason names the file with its query cut off, so a token in the address stays out of the
  // log.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Something wrong in webview loading: cannot read " + (www / "gone.html").string()));
  EXPECT_FALSE(log.Contains("s3cr3t"));
}

// A page that cannot load leaves the game screen uncovered and says why, without the query.
TEST_F(WebPanelTest, FailedLoadsLogAndStayHidden) {
  // Nothing listens on this port, so the connection itself fails and there is no HTTP status to
  // report.
  const std::string dead = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/page.html";
  struct Case {
    std::string url, reason;
  } cases[] = {
      {server->url("/missing.html?token=s3cr3t"), "HTTP error 404 loading " + server->url("/missing.html")},
      {server->url("/status/503?token=s3cr3t"), "HTTP error 503 loading " + server->url("/status/503")},
      {dead + "?token=s3cr3t", dead},
  };
  for (const Case& c : cases) {
    // Each case must see only its own lines, since exactly one error is expected below.
    log.Clear();
    Open(c.url);
    ASSERT_TRUE(Settle()) << c.url;
    EXPECT_FALSE(view->visible()) << c.url;
    ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u) << c.url;
    const std::string line = log.Texts(LogLevel::Error).front();
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(line.rfind("Something wrong in webview loading: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
    EXPECT_FALSE(log.Contains(kShown));
  }
}

TEST_F(WebPanelTest, TheLastOpenWins) {
  // A page that never answers, then one that does: the second shows.
  Open(server->url("/stall/forever.html"));
  Open(server->url("/other.html"));
  // Would not settle if the view still waited for the stalled page.
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(view->visible());
  EXPECT_EQ(view->loadedUrl(), server->url("/other.html"));

  // A page that loads, superseded by one that fails before it is shown: nothing shows.
  Eval("panel:CloseWeb()");
  log.Clear();
  Open(server->url("/page.html"));
  Open(server->url("/missing.html"));
  ASSERT_TRUE(Settle());
  // Extra frames give the superseded page time to turn up late, which must not show the view.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(view->visible());
  EXPECT_FALSE(log.Contains(kShown));
  // One error for the missing page; being superseded is not logged as a failure.
  EXPECT_EQ(log.Count(LogLevel::Error, "Something wrong in webview loading: "), 1u);
}

TEST_F(WebPanelTest, CloseDuringALoadKeepsTheViewHidden) {
  Open(server->url("/page.html"));
  Eval("panel:CloseWeb()");
  // Closing does not cancel the load: it runs to its end and the address below is set, but the
  // view stays hidden.
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(view->visible());
  EXPECT_EQ(view->loadedUrl(), server->url("/page.html"));
  // The next open shows again.
  Open(server->url("/page.html"));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(view->visible());
}

TEST_F(WebPanelTest, ADestroyedPanelHearsNothing) {
  Open(server->url("/page.html"));
  // Only the panel component goes. The view lives on and finishes its load, so it must not call
  // back into the destroyed panel.
  engine::DestroyImmediate(panel);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(view->visible());
  EXPECT_FALSE(log.Contains(kShown));
}

TEST_F(WebPanelTest, NoWebViewOpensNothing) {
  engine::GameObject* bare = engine::GameObject::Create("Bare");
  bare->AddComponent<WebPanel>();
  Eval("GameObject.Find('Bare'):GetComponent('WebPanel'):OpenWeb('http://127.0.0.1/x')");
  // The warning names the object, and the script call returns without raising.
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no web view on Bare"));
  // One added later is found by the next open.
  auto* late = bare->AddComponent<engine::WebView>();
  vm().SetGlobal("url", server->url("/page.html"));
  Eval("GameObject.Find('Bare'):GetComponent('WebPanel'):OpenWeb(url)");
  ASSERT_TRUE(StepUntil([&] { return !late->loading(); }));
  // The panel looks for its view when opening, so a missing one is not remembered.
  EXPECT_TRUE(late->visible());
}

}  // namespace
