/*
 * Wraps one SDL window: Open starts SDL's video and creates the window, PumpEvents turns queued
 * mouse events into EventSystem calls, and Present copies a finished image onto the window's
 * surface. Pointer positions are given in the size passed to Open, with y up. The destructor
 * undoes what Open did, in reverse order.
 */
#include "engine/render/gl/SDLWindow.h"

#include <SDL.h>

#include <vector>

#include "engine/core/Application.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/EventSystem.h"

namespace engine {

// `mouse` is kept between events because the wheel is reported at the last known pointer position.
// `flipped` is kept between frames so that its memory is reused.
struct SDLWindow::State {
  SDL_Window* window = nullptr;
  int width = 0, height = 0;
  Vector2 mouse;
  std::vector<Color32> flipped;
};

std::unique_ptr<SDLWindow> SDLWindow::Open(int width, int height, const std::string& title, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display: SDL cannot start its video (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
  if (!w) {
    error = std::string("no display: SDL cannot open a window (") + SDL_GetError() + ")";
    // No SDLWindow exists yet whose destructor would balance the SDL_InitSubSystem above. The
    // error text is taken first, before another SDL call can change it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::unique_ptr<SDLWindow> out(new SDLWindow);
  out->state_ = std::make_unique<State>();
  out->state_->window = w;
  out->state_->width = width;
  out->state_->height = height;
  return out;
}

SDLWindow::~SDLWindow() {
  if (!state_) return;
  // The window has to go before the video subsystem it belongs to.
  SDL_DestroyWindow(state_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

bool ButtonOf(uint8_t sdl, PointerEventData::InputButton& out) {
  switch (sdl) {
    case SDL_BUTTON_LEFT: out = PointerEventData::InputButton::Left; return true;
    case SDL_BUTTON_RIGHT: out = PointerEventData::InputButton::Right; return true;
    case SDL_BUTTON_MIDDLE: out = PointerEventData::InputButton::Middle; return true;
    default: return false;
  }
}

}  // namespace

bool SDLWindow::PumpEvents() {
  State& s = *state_;
  bool open = true;
  // Window pixels (y down) to screen pixels (y up), in the window's current size.
  auto toScreen = [&](int x, int y) {
    // With Open's size 800 x 600 and a window now 1600 x 1200, the point (400, 300) is halved to
    // (200, 150) and flipped to (200, 450). A zero size falls back to a factor of 1.
    int w = s.width, h = s.height;
    SDL_GetWindowSize(s.window, &w, &h);
    const float sx = w > 0 ? static_cast<float>(s.width) / static_cast<float>(w) : 1;
    const float sy = h > 0 ? static_cast<float>(s.height) / static_cast<float>(h) : 1;
    return Vector2{static_cast<float>(x) * sx, static_cast<float>(s.height) - static_cast<float>(y) * sy};
  };
  EventSystem* events = EventSystem::current();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    PointerEventData::InputButton button{};
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_MOUSEMOTION:
        s.mouse = toScreen(e.motion.x, e.motion.y);
        if (events) events->InjectPointerMove(EventSystem::kMousePointer, s.mouse);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        s.mouse = toScreen(e.button.x, e.button.y);
        // The position above is stored even when no event system is current or the button is not
        // one of the three, so a later scroll still lands in the right place.
        if (!events || !ButtonOf(e.button.button, button)) break;
        if (e.type == SDL_MOUSEBUTTONDOWN) events->InjectPointerDown(EventSystem::kMousePointer, s.mouse, button);
        else events->InjectPointerUp(EventSystem::kMousePointer, s.mouse, button);
        break;
      case SDL_MOUSEWHEEL:
        if (events) events->InjectScroll(s.mouse, {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
        break;
      default:
        break;
    }
  }
  // Asked only after the queue is drained, so events queued behind the close are still delivered.
  if (!open) Application::Quit(0);
  return open;
}

void SDLWindow::Present(const Texture2D& image) {
  State& s = *state_;
  // Fetched for each frame, since SDL invalidates the window surface when the window is resized.
  SDL_Surface* target = SDL_GetWindowSurface(s.window);
  if (!target || image.width() <= 0 || image.height() <= 0) return;
  const int w = image.width(), h = image.height();
  s.flipped.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  const auto& px = image.GetPixels32();
  // SDL's surfaces start at the top row, so with h = 3 image row 0 goes to row 2.
  for (int y = 0; y < h; ++y)
    std::copy_n(px.begin() + static_cast<long>(y) * w, w, s.flipped.begin() + static_cast<long>(h - 1 - y) * w);
  // The surface borrows the pixels of `flipped` instead of copying them, so it must be freed
  // before that vector is resized again.
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(s.flipped.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!src) return;
  // Null rectangles stretch the whole image over the whole window, whatever their proportions.
  // Nothing shows until SDL_UpdateWindowSurface.
  SDL_BlitScaled(src, nullptr, target, nullptr);
  SDL_FreeSurface(src);
  SDL_UpdateWindowSurface(s.window);
}

}  // namespace engine
