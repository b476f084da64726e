/*
 * Drives the loading view with named messages and checks both the view's own pointers and what
 * stands in the loaded scenes. Each test begins from a reset process with one view on a bare
 * object, so no start-up code runs. Messages sent from the test's own thread show their effect at
 * once, while progress sent from another thread reaches the slider only when a frame is stepped.
 * The last two tests depend on that gap: they destroy the view between the sending and the frame.
 */
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/Controller.h"
#include "framework/facade/NotiConst.h"
#include "framework/provisioning/AppView.h"

namespace {

constexpr float kFrame = 1.0f / 30;

// The loading view on its own, as the start-up adds it.
class AppViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    view = engine::GameObject::Create("GameManager")->AddComponent<AppView>();
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    engine::ProcessState::ResetAll();
  }
  void Send(const char* name, std::any body = {}) { AppFacade::Instance()->SendMessageCommand(name, std::move(body)); }
  // Counts by name through every loaded scene instead of asking the view, so a duplicate or
  // leftover panel that the view no longer points to is found too.
  static size_t Panels() {
    size_t n = 0;
    for (auto* scene : engine::SceneManager::loadedScenes())
      for (auto* root : scene->roots())
        for (auto* t : root->GetComponentsInChildren<engine::Transform>(true))
          if (t->gameObject()->name() == "PanelLoading") ++n;
    return n;
  }
  // The placeholder turns a missing text element into a readable mismatch instead of a null
  // dereference.
  std::string Status() const { return view->text ? view->text->text() : std::string("<unbound>"); }
  AppView* view = nullptr;
};

TEST_F(AppViewTest, ItRegistersOnceForItsSevenNames) {
  const std::vector<std::string> names = {"LoadingStart",   "LoadingProgress", "LoadingEnd",    "UpdateExtract",
                                          "UpdateProgress", "UpdateMessage",   "UpdateDownload"};
  EXPECT_EQ(AppView::MessageList(), names);
  EXPECT_EQ(Controller::Instance()->ViewCommands(view), names);
  view->Awake();  // created again: still one entry per name
  EXPECT_EQ(Controller::Instance()->ViewCommands(view), names);
}

TEST_F(AppViewTest, ThePanelIsShownOnceWithItsElementsBoundAndTakenDown) {
  Send("LoadingEnd");  // hidden already: nothing
  EXPECT_EQ(Panels(), 0u);
  Send("LoadingStart", std::string("正在准备游戏"));
  Send("LoadingStart", std::string("again"));
  EXPECT_EQ(Panels(), 1u);
  ASSERT_TRUE(view->panel);
  EXPECT_EQ(view->panel->name(), "PanelLoading");
  ASSERT_TRUE(view->text) << "the panel's status text is bound";
  ASSERT_TRUE(view->progress) << "the panel's slider is bound";
  EXPECT_EQ(view->text->gameObject()->transform()->parent(), view->panel->transform());

  Send("LoadingEnd");
  EXPECT_FALSE(view->panel);
  EXPECT_FALSE(view->text);
  EXPECT_FALSE(view->progress);
  // The view's pointers are empty right after the message, but the scene is counted only after a
  // frame, which leaves the panel object until then to disappear.
  engine::Player::Step(kFrame);
  EXPECT_EQ(Panels(), 0u);

  Send("LoadingStart");
  EXPECT_EQ(Panels(), 1u) << "a new start shows a fresh panel";
  EXPECT_TRUE(view->text);
}

TEST_F(AppViewTest, ThePanelGoesUnderTheCanvasWithItsOwnLocalPlacement) {
  auto* canvas = engine::GameObject::Create("UI Root");
  canvas->set_tag("Canvas");
  // The canvas sits off the origin on purpose. A panel that kept a world position of (0, 0, 0)
  // when attached would end up with the local position (-100, -50, 0), and the last check would
  // fail.
  canvas->transform()->set_localPosition({100, 50, 0});
  Send("LoadingStart");
  ASSERT_TRUE(view->panel);
  EXPECT_EQ(view->panel->transform()->parent(), canvas->transform());
  EXPECT_EQ(view->panel->transform()->localPosition(), engine::Vector3(0, 0, 0));
}

TEST_F(AppViewTest, StatusTextsAndProgress) {
  Send("UpdateMessage", std::string("before the panel"));  // nothing bound: ignored
  Send("LoadingStart");
  struct Case {
    const char* name;
    std::any body;
    std::string status;
    float slider;
  };
  // The rows run in order on one view and build on each other. The second row changes only the
  // text, so the slider still holds 0.48 from the first, and the last three rows must leave the
  // third row's text standing.
  const Case cases[] = {
      {"LoadingProgress", NotiConst::MsgProgress{"正在解压:(48%)", 0.48f}, "正在解压:(48%)", 0.48f},
      {"LoadingProgress", std::string("plain text"), "plain text", 0.48f},
      {"UpdateMessage", std::string("downloading>>http://h/a.txt"), "downloading>>http://h/a.txt", 0.48f},
      {"UpdateExtract", std::string("ignored"), "downloading>>http://h/a.txt", 0.48f},
      {"UpdateDownload", std::string("/data/game/x.orbis3d"), "downloading>>http://h/a.txt", 0.48f},
      {"SomethingElse", std::string("ignored"), "downloading>>http://h/a.txt", 0.48f},
  };
  for (auto& c : cases) {
    Send(c.name, c.body);
    EXPECT_EQ(Status(), c.status) << c.name;
    EXPECT_FLOAT_EQ(view->progress->value(), c.slider) << c.name;
  }
}

TEST_F(AppViewTest, ProgressFromTheWorkerThreadIsAppliedOnTheMainThread) {
  Send("LoadingStart");
  auto send = [](std::string text) {
    std::thread worker([&] { AppFacade::Instance()->SendMessageCommand("UpdateProgress", text); });
    // Joining here means the message has been sent in full before the caller checks anything, and
    // it keeps the captured text alive for as long as the thread uses it.
    worker.join();
  };
  send("0.25");
  EXPECT_FLOAT_EQ(view->progress->value(), 0.0f) << "not touched on the sending thread";
  engine::Player::Step(kFrame);
  EXPECT_FLOAT_EQ(view->progress->value(), 0.25f);

  // The text starts with a number, yet the slider must stay at 0.25; the text turns up in speed()
  // instead.
  send("12.50 kb/s");  // the worker's transfer speed is no fraction
  engine::Player::Step(kFrame);
  EXPECT_FLOAT_EQ(view->progress->value(), 0.25f);
  EXPECT_EQ(view->speed(), "12.50 kb/s");

  send("fast");
  engine::Player::Step(kFrame);
  EXPECT_FLOAT_EQ(view->progress->value(), 0.25f) << "a text without a number changes nothing";

  // The worker's report: the slider follows the whole update, the speed is its text.
  std::thread worker([] {
    AppFacade::Instance()->SendMessageCommand("UpdateProgress", NotiConst::MsgUpdateProgress{"3.00 kb/s", 40, 100, 7, 0.4f});
  });
  worker.join();
  EXPECT_FLOAT_EQ(view->progress->value(), 0.25f) << "not touched on the sending thread";
  engine::Player::Step(kFrame);
  EXPECT_FLOAT_EQ(view->progress->value(), 0.4f);
  EXPECT_EQ(view->speed(), "3.00 kb/s");
  ASSERT_TRUE(view->update());
  EXPECT_EQ(view->update()->done, 40u);
  EXPECT_EQ(view->update()->saved, 7u);
  Send("LoadingEnd");
  EXPECT_FALSE(view->update()) << "gone with the panel";
  Send("LoadingStart");

  // The order is the point: the value is handed over while the view lives, and the view is
  // destroyed before the frame that would apply it.
  send("0.5");
  engine::DestroyImmediate(view->gameObject());
  engine::Player::Step(kFrame);  // the view is gone: the handed-over value goes nowhere
}

TEST_F(AppViewTest, AViewDestroyedWhileTheWorkerSendsProgress) {
  for (int round = 0; round < 30; ++round) {
    // Round 0 uses the view from SetUp; later rounds need a new one because the round before
    // destroyed its own.
    if (round > 0) view = engine::GameObject::Create("GameManager")->AddComponent<AppView>();
    Send("LoadingStart");
    // Both are shared with the worker. The wait below lets 1 to 5 messages through, depending on
    // the round, so the destruction falls at different moments.
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread worker([&] {
      while (!stop) {
        AppFacade::Instance()->SendMessageCommand("UpdateProgress", std::string("0.5"));
        ++sent;
      }
    });
    while (sent < 1 + round % 5) std::this_thread::yield();
    engine::DestroyImmediate(view->gameObject());  // while deliveries go on
    // Read after the destruction has returned. The next count may belong to a send that was
    // already under way, so waiting for three more guarantees at least two that began with the
    // view gone.
    const int before = sent;
    while (sent < before + 3) std::this_thread::yield();  // and after
    stop = true;
    worker.join();
    engine::Player::Step(kFrame);  // the values handed over go nowhere
    EXPECT_EQ(Controller::Instance()->ViewCommands(view), std::vector<std::string>{});
  }
}

}  // namespace
