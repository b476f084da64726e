// The window's mouse on SDL's display-less "offscreen" video driver: events pushed into SDL's
// queue reach the UI as injected pointer input does, and closing the window quits.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/gl/SDLWindow.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

// Counts the drag events it gets.
class DragCounter : public UIBehaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  void OnBeginDrag(PointerEventData&) override { ++begun; }
  // Keeps the latest position, so that a test can check the conversion from window to screen
  // coordinates.
  void OnDrag(PointerEventData& e) override { last = e.position; ++drags; }
  void OnEndDrag(PointerEventData&) override { ++ended; }
  int begun = 0, drags = 0, ended = 0;
  Vector2 last;
};

// Opens a 64 x 48 window over a scene with one button and one draggable list. Tests queue SDL
// events with Push, and Frame pumps them into the engine's input and steps the player, which lets
// the UI react.
class SDLWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcessState::ResetAll();
    // Must be set before the window is opened, as SDL picks its video driver when it starts. The
    // last argument replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Screen::SetResolution(64, 48);
    std::string error;
    window_ = SDLWindow::Open(64, 48, "test", error);
    ASSERT_NE(window_, nullptr) << error;
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    Canvas* canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
    // A button of 20 x 10 pixels in the screen's upper left quarter: x 6..26, y 29..39.
    GameObject* go = GameObject::Create("button");
    go->transform()->SetParent(canvas->transform(), false);
    go->AddComponent<Image>()->rectTransform()->set_sizeDelta({20, 10});
    go->GetComponent<RectTransform>()->set_anchoredPosition({-16, 10});
    go->AddComponent<Button>()->onClick()->AddListener([this] { ++clicks_; });
    GameObject* list = GameObject::Create("list");
    list->transform()->SetParent(canvas->transform(), false);
    list->AddComponent<Image>()->rectTransform()->set_sizeDelta({20, 10});
    list->GetComponent<RectTransform>()->set_anchoredPosition({16, -10});
    drag_ = list->AddComponent<DragCounter>();
    // Runs a frame with the whole scene in place before any input is queued.
    Player::Step(1.0f / 30);
  }
  void TearDown() override {
    // The window is closed before the engine state is reset.
    window_.reset();
    ProcessState::ResetAll();
  }

  // SDL counts window pixels from the top.
  static void Push(uint32_t type, int x, int yFromTop) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so the coordinates must go into the member that matches the type.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = yFromTop;
    } else {
      e.button.x = x;
      e.button.y = yFromTop;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on an error.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void Frame() {
    // Pumping comes first, so the step sees the events queued since the last frame. It returns
    // false once the window was asked to close, which these frames do not expect.
    EXPECT_TRUE(window_->PumpEvents());
    Player::Step(1.0f / 30);
  }

  std::unique_ptr<SDLWindow> window_;
  int clicks_ = 0;
  DragCounter* drag_ = nullptr;
};

TEST_F(SDLWindowTest, PressAndReleaseOnAButtonClickIt) {
  struct Case {
    const char* what;
    int downX, downY, upX, upY;
    int clicks;
  };
  // The button's y of 29..39 from the bottom is 9..19 from the top.
  const Case cases[] = {
      {"press and release on it", 16, 14, 16, 14, 1},
      {"a press on it released elsewhere", 16, 14, 50, 40, 0},
      {"a press beside it released on it", 50, 40, 16, 14, 0},
      {"a press below it, as y runs up on the screen", 16, 34, 16, 34, 0},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so the counter starts again for each.
    clicks_ = 0;
    Push(SDL_MOUSEMOTION, c.downX, c.downY);
    Push(SDL_MOUSEBUTTONDOWN, c.downX, c.downY);
    // Press and release are handled in separate frames.
    Frame();
    Push(SDL_MOUSEMOTION, c.upX, c.upY);
    Push(SDL_MOUSEBUTTONUP, c.upX, c.upY);
    Frame();
    EXPECT_EQ(clicks_, c.clicks) << c.what;
  }
}

TEST_F(SDLWindowTest, ADragFromTheListReachesItsDragHandlers) {
  // The list spans x 38..58 and y 9..19 from the bottom: 29..39 from the top.
  Push(SDL_MOUSEBUTTONDOWN, 48, 34);
  Frame();
  // Moves 24 pixels up and out of the list. The drag still belongs to the object on which the
  // press began.
  Push(SDL_MOUSEMOTION, 48, 10);
  Frame();
  EXPECT_EQ(drag_->begun, 1);
  // Only a lower bound, as the number of drag calls for one movement is not what is tested.
  EXPECT_GE(drag_->drags, 1);
  EXPECT_FLOAT_EQ(drag_->last.x, 48);
  EXPECT_FLOAT_EQ(drag_->last.y, 38) << "window y 10 from the top of 48";
  Push(SDL_MOUSEBUTTONUP, 48, 10);
  Frame();
  EXPECT_EQ(drag_->ended, 1);
  // The pointer stayed at x 48, outside the button's x 6..26.
  EXPECT_EQ(clicks_, 0);
}

TEST_F(SDLWindowTest, ClosingTheWindowQuits) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  // Calls PumpEvents directly because Frame expects it to return true.
  EXPECT_FALSE(window_->PumpEvents());
  EXPECT_TRUE(Application::quitRequested());
}

}  // namespace
